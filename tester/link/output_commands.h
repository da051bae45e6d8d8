#pragma once

// Outputs produced from each report: rumble, lightbar and colour sliders of a
// Ps4Style pad, rumble and player LEDs of a Ps3Style pad, and the sleep request.
// Write failures are ignored.

#include "tester/link/controller_link.h"
#include "tester/link/display.h"

namespace tester {

// After each Ps4Style report with id 1: trigger-driven rumble and lightbar,
// the switch-off report on release, slider read-back and manual colour.
void DrivePs4Outputs(ControllerLink& link, Display& display);

// After each Ps3Style report: RumbleOn/RumbleOff, then LedOn/LedOff.
void DrivePs3Outputs(ControllerLink& link);

// The "Sleep" button (window thread): five requests for string 248.
void SendSleepRequest(ControllerLink& link);

}  // namespace tester
