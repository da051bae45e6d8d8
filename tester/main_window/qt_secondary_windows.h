#pragma once

// The program's secondary windows: the XInput test window (CXBoxDlg) and the
// touchpad window (CNewDlg). Every window made here lives until the program
// ends: an XInput window that closed stays hidden, as the touchpad window does.

#include <functional>
#include <memory>
#include <vector>

#include "platform/gamepad.h"
#include "platform/hid.h"
#include "tester/main_window/secondary_windows.h"

namespace tester {

class CRecordDlg;

class QtSecondaryWindows final : public SecondaryWindows {
 public:
  // `bus` and `playerSlots` must outlive this object.
  QtSecondaryWindows(hid::Bus& bus, gamepad::Slots& playerSlots);
  ~QtSecondaryWindows() override;
  QtSecondaryWindows(const QtSecondaryWindows&) = delete;
  QtSecondaryWindows& operator=(const QtSecondaryWindows&) = delete;

  XInputWindowPort* openXInputWindow(std::function<void()> onEnded) override;
  TouchWindowPort* createTouchWindow() override;
  PadSessionObserver* sessionObserver() override;
  void showRecordWindow() override;

  // The "Test record" window; it must outlive the main window's worker.
  void setRecordWindow(CRecordDlg* window) { recordWindow_ = window; }

 private:
  class XInputWindow;
  class TouchWindow;

  hid::Bus& bus_;
  gamepad::Slots& slots_;
  std::vector<std::unique_ptr<XInputWindow>> xinputWindows_;
  std::unique_ptr<TouchWindow> touchWindow_;
  CRecordDlg* recordWindow_ = nullptr;
};

}  // namespace tester
