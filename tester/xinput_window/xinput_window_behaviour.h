#pragma once

// Everything the XInput test window does, without the window: initialisation
// with the calibration device search, the player list, the calibration
// button, closing, and the two worker threads. The window forwards its
// events here and carries out the view calls.

#include <functional>
#include <list>
#include <thread>

#include "platform/gamepad.h"
#include "platform/hid.h"
#include "tester/xinput_window/calibration_link.h"
#include "tester/xinput_window/calibration_run.h"
#include "tester/xinput_window/pad_display.h"
#include "tester/xinput_window/stop_signal.h"
#include "tester/xinput_window/xinput_window_view.h"

namespace xinput {

class XInputWindowBehaviour {
 public:
  XInputWindowBehaviour(hid::Bus& bus, gamepad::Slots& slots, XInputWindowView& view);
  // Stops and joins the workers (the window thread waits here only when the
  // window object itself goes away, at the end of the program or a test).
  ~XInputWindowBehaviour();
  XInputWindowBehaviour(const XInputWindowBehaviour&) = delete;
  XInputWindowBehaviour& operator=(const XInputWindowBehaviour&) = delete;

  // Initialisation after the window's controls exist. Without a calibration
  // device: message box, program told to quit with 0, false, no poller.
  // Otherwise the start-up queries run and the poller starts; true.
  bool OnInitDialog();

  // Places every control of the layout table (except the player list and the
  // unused button); the markers become 7 x 7 at (0, 0).
  void LayOutControls();

  // Player list selection changed.
  void OnPlayerSelected(int selection);

  // Start calibration button: text emptied, button disabled, run started.
  void OnCalibrateClicked();

  // Close or cancel: the poller is told to stop, then the closed notice runs
  // (synchronously, on the caller's thread).
  void OnClose();

  // Called on close; the main window forgets this window on it.
  void setClosedNotice(std::function<void()> notice) { closedNotice_ = std::move(notice); }

  // Asks for a display reset at the end of the next connected cycle.
  void RequestReset() { display_.RequestReset(); }

  bool stopRequested() const { return display_.stopRequested(); }
  bool isConnectedShown() const { return display_.isConnectedShown(); }
  XInputPadDisplay& display() { return display_; }
  CalibrationLink& calibration() { return link_; }

 private:
  hid::Bus& bus_;
  XInputWindowView& view_;
  XInputPadDisplay display_;
  CalibrationLink link_;
  StopSignal calibrationStop_;
  std::function<void()> closedNotice_;
  std::thread poller_;
  std::list<std::thread> calibrationRuns_;
};

}  // namespace xinput
