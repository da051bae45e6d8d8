#pragma once

// The start-up queries of the calibration block: calibration state and
// firmware version, shown in the status and version texts. Each returns
// false when a transfer failed (the text it would set stays as it was).

#include "tester/xinput_window/calibration_link.h"
#include "tester/xinput_window/xinput_window_view.h"

namespace xinput {

// Fetches of the 0x0135 version reply before the query gives up on 0xAA.
inline constexpr int kVersionFetchLimit = 20;

// 0x0135 model: command 0x31, then the state text.
bool QueryCalibrationState(CalibrationLink& link, XInputWindowView& view);

// 0x0135 model: command 0x10 once, then fetches until byte 8 is 0xAA (at most
// kVersionFetchLimit), then the version text "X...K...".
bool QueryFirmwareVersion(CalibrationLink& link, XInputWindowView& view);

// 0x0137 model: command 0x20, one reply with state and version "%X.%02X".
bool QueryStateAndVersion(CalibrationLink& link, XInputWindowView& view);

}  // namespace xinput
