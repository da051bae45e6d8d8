#pragma once

// The stick-and-trigger calibration run: start command, then up to 90 state
// polls a second apart, with the outcome in the status text and the start
// button enabled again at the end. Runs on its own thread.

#include "tester/xinput_window/calibration_link.h"
#include "tester/xinput_window/stop_signal.h"
#include "tester/xinput_window/xinput_window_view.h"

namespace xinput {

enum class CalibrationOutcome {
  Success,
  AlreadyCalibrated,
  KeyboardMouseMode,
  Failure,
  TransferFailed,  // a transfer failed; shown as a failure
  Stopped,         // the window went away during the run; nothing shown
};

inline constexpr int kStartAttempts = 5;
inline constexpr int kWatchPolls = 90;

CalibrationOutcome CalibrationRun(CalibrationLink& link, XInputWindowView& view, StopSignal& stop);

}  // namespace xinput
