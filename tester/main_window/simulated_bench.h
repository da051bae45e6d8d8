#pragma once

// The simulated bench of `tesvane --simulate[=SCENARIO]`: a simulated HID bus
// with a pad on its autopilot and the maker's calibration controller, and
// player playerSlots with an XInput pad in slot 0.
//
// Scenarios:
//   ps4     (default) a probed PS4-style pad with touchpad and authentication chip
//   ps3     a PS3-style pad
//   direct  a PS4-style pad found in the direct table
//   no-calibration  the PS4-style pad without the calibration controller (the
//           tester reports the missing device and ends)
//   model-0137  the calibration controller is the 0x0137 model
//   calibration-fails  a calibration run ends in failure
//   keyboard-mode  a 0x0137 controller in keyboard-and-mouse mode
//   calibrated  a 0x0137 controller that is calibrated already
//   no-xinput  player slot 0 is empty
//   xinput-unplug  the pad in player slot 0 leaves it 4 s after start
//   tpv-unplug  a PS4-style pad whose TPV query keeps failing, unplugged
//           while the query is being retried
//   line-pass  the PS4-style pad at rest, exercised for one round with two
//           fingers on the touchpad for a moment, then unplugged after 11 s
//   line-fail  the same with a Cross button that never registers

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sim/gamepad_slots.h"
#include "sim/sim_bus.h"

namespace tester {

struct SimulatedBench {
  std::unique_ptr<sim::Bus> bus;
  std::unique_ptr<sim::GamepadSlots> playerSlots;
  int padDevice = -1;          // bus id of the pad under test
  int calibrationDevice = -1;  // bus id of the calibration controller, -1 without
};

// The pad reports every `reportIntervalMs` (a real PS4-style pad: 4 ms).
// nullopt for an unknown scenario name.
std::optional<SimulatedBench> MakeSimulatedBench(std::string_view scenario,
                                                 std::uint32_t reportIntervalMs = 4);

// The names MakeSimulatedBench knows, for the usage text.
std::string SimulatedScenarios();

}  // namespace tester
