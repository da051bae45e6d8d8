#pragma once

// A pad in a simulated player slot that exercises itself: every button in
// turn, both sticks circling, the triggers pulled and released, all as a
// function of the clock's time.

#include <cstdint>

#include "platform/gamepad.h"
#include "sim/gamepad_slots.h"

namespace sim {

// Each button is held this long, then the next one.
inline constexpr std::uint64_t kAutopilotButtonMs = 600;
// One turn of the sticks, and one pull-and-release of the triggers.
inline constexpr std::uint64_t kAutopilotStickTurnMs = 4000;
inline constexpr std::uint64_t kAutopilotTriggerCycleMs = 3000;

// The autopilot's state at `nowMs`.
gamepad::State XInputAutopilotState(std::uint64_t nowMs);

// Puts the autopilot into `slot`, connected from now on.
void StartXInputAutopilot(GamepadSlots& slots, int slot = 0);

}  // namespace sim
