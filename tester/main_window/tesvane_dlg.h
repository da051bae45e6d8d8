#pragma once

// CTesvaneDlg: the tester's main window (dialog 102). It owns the link to the
// pad and its poll worker, hosts every control the live display shows, opens
// the XInput window at start and the touchpad window on a double-click of the
// touch area, and stops the worker at once when it closes.

#include <QDialog>
#include <QFont>

#include <atomic>
#include <memory>

#include "platform/gamepad.h"
#include "platform/hid.h"
#include "tester/link/controller_link.h"
#include "tester/main_window/qt_display.h"
#include "tester/main_window/secondary_windows.h"
#include "tester/widgets/screen_rate_painting.h"

namespace tester {

struct DeviceChangeGuard;

// Command id of the "&Help" item (string 101).
inline constexpr int kHelpCommand = 0x10;

class CTesvaneDlg : public QDialog {
  Q_OBJECT

 public:
  // `frameMs` paces the display's batches (see QtDisplay): by default one
  // frame of the screen.
  CTesvaneDlg(hid::Bus& bus, gamepad::Slots& playerSlots, SecondaryWindows& windows,
              std::uint32_t frameMs = ScreenFrameMs(), QWidget* parent = nullptr);
  ~CTesvaneDlg() override;

  // Runs OnInitDialog, then the window modally; returns at once when the
  // start-up already ended the program (no calibration device).
  int DoModal();

  // The initialisation: disconnection reset, poll worker, label font, PS3
  // group hidden, XInput window. False when the program is to end.
  bool OnInitDialog();

  // Handlers of the message map.
  void OnSysCommand(int commandId);
  void OnTouchAreaDoubleClicked();
  void OnXInputClicked();
  void OnSleepClicked();
  void OnXInputWindowEnded();
  bool OnDeviceChange();

  ControllerLink& link() { return link_; }
  QtDisplay& display() { return *display_; }
  XInputWindowPort* xinputWindow() const { return xinputWindow_; }
  TouchWindowPort* touchWindow() const { return touchWindow_; }
  // Set once an XInput window failed to start: the program is ending.
  bool quitRequested() const { return quitRequested_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OpenXInputWindow();
  void StopWorker();
  void RefreshTextColours();

  hid::Bus& bus_;
  gamepad::Slots& slots_;
  SecondaryWindows& windows_;
  ControllerLink link_;
  std::unique_ptr<QtDisplay> display_;
  XInputWindowPort* xinputWindow_ = nullptr;
  TouchWindowPort* touchWindow_ = nullptr;
  QFont labelFont_;
  std::shared_ptr<DeviceChangeGuard> deviceChangeGuard_;
  int busToken_ = 0;
  bool workerStarted_ = false;
  bool quitRequested_ = false;
  bool touch1Red_ = false;
  bool touch2Red_ = false;
};

}  // namespace tester
