#pragma once

// CTesvaneApp: runs the main window modally and ends with it.

#include "platform/gamepad.h"
#include "platform/hid.h"
#include "tester/main_window/secondary_windows.h"

namespace tester {

class CTesvaneApp {
 public:
  CTesvaneApp(hid::Bus& bus, gamepad::Slots& playerSlots, SecondaryWindows& windows)
      : bus_(bus), slots_(playerSlots), windows_(windows) {}

  // Creates CTesvaneDlg without a parent, runs it modally and returns false,
  // so the program ends when the dialog ends.
  bool InitInstance();

 private:
  hid::Bus& bus_;
  gamepad::Slots& slots_;
  SecondaryWindows& windows_;
};

}  // namespace tester
