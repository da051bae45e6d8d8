#pragma once

// What the operator sees for every worker cycle: lamps, texts, sliders, the
// connected look and the disconnection reset.

#include "tester/link/controller_link.h"
#include "tester/link/display.h"

namespace tester {

// The display half of a worker cycle: drops a device whose read failed,
// applies the reset once a pad is gone, otherwise shows the decoded report.
void UpdateDisplay(ControllerLink& link, Display& display);

// "The device is connected" on the main window and the touchpad window.
void ShowConnected(Display& display);

// The disconnection reset of the link fields and of every control.
void ResetDisplay(ControllerLink& link, Display& display);

// Shows or hides the Ps4Style group (lightbar, headset) and the Ps3Style group
// (player LEDs); the latter also places the headset labels under slider 1046.
void ShowPs4Controls(Display& display, bool show);
void ShowPs3Controls(Display& display, bool show);

}  // namespace tester
