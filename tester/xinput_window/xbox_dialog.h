#pragma once

// CXBoxDlg: the XInput test window. A thin Qt shell over
// XInputWindowBehaviour: it builds the controls of its layout table, paints
// the pad picture that matches connectedShown, and applies the workers'
// display changes on its own thread as they arrive through a CoalescingView.

#include <QDialog>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/gamepad.h"
#include "platform/hid.h"
#include "tester/resources/xinput/pad_pictures.h"
#include "tester/widgets/frame_pacer.h"
#include "tester/xinput_window/coalescing_view.h"
#include "tester/xinput_window/xinput_window_behaviour.h"
#include "tester/xinput_window/xinput_window_view.h"

class QComboBox;

namespace xinput {

inline constexpr int kXBoxDialogId = 133;
inline constexpr int kXBoxWindowWidth = 815;
inline constexpr int kXBoxWindowHeight = 545;

class CXBoxDlg : public QDialog {
  Q_OBJECT

 public:
  // The window polls `playerSlots` and looks for its calibration controller on
  // `bus`; both must outlive it. `frameMs` paces the window's batches of
  // changes to the screen's frames (see FramePacer); 0 applies each batch as
  // soon as the window thread gets to it.
  CXBoxDlg(hid::Bus& bus, gamepad::Slots& playerSlots, std::uint32_t frameMs = 0,
           QWidget* parent = nullptr);
  ~CXBoxDlg() override;

  // Initialisation (layout, display reset, calibration device, start-up
  // queries, poller). False when no calibration device was found: the
  // operator has been told and the program is asked to quit with 0.
  bool OnInitDialog();

  // Called on the window thread when the window closes (the main window's
  // 0x401 notice); the main window forgets this window on it.
  void setClosedNotice(std::function<void()> notice);

  // Selects player list entry 0..3 (the creator selects "player1"); another
  // slot than the polled one is taken as the operator's choice.
  void selectPlayer(int index);

  // Asks for a display reset at the end of the next connected cycle.
  void requestReset();

  bool quitRequested() const { return quitRequested_; }
  bool stopRequested() const { return behaviour_->stopRequested(); }
  bool isConnectedShown() const { return behaviour_->isConnectedShown(); }

  // Applies the pending display changes now (tests; normally paced calls).
  void applyPendingChanges();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  class WidgetView;

  void buildControls();
  void applyConnectedControls();

  pictures::PadPictureSet pictures_;
  std::unique_ptr<WidgetView> widgetView_;
  std::unique_ptr<tester::FramePacer> pacer_;
  std::unique_ptr<CoalescingView> queue_;
  QComboBox* playerList_ = nullptr;
  std::vector<QRect> stickFrames_;
  bool quitRequested_ = false;
  bool closing_ = false;
  // Last, so its workers stop before the views they write to go away.
  std::unique_ptr<XInputWindowBehaviour> behaviour_;
};

// Creates and shows an XInput window as the main window does: paced to the
// screen's frames, initialised,
// 815 x 545 pixels, centred on the screen, "player1" selected, `onEnded`
// called when it closes. nullptr when its initialisation found no
// calibration device (the operator was told, the program asked to quit).
std::unique_ptr<CXBoxDlg> OpenXInputWindow(hid::Bus& bus, gamepad::Slots& playerSlots,
                                           std::function<void()> onEnded);

}  // namespace xinput
