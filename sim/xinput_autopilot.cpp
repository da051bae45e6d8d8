/*
 * Computes a self-exercising pad state from nothing but the clock's time, and installs it as a
 * slot's script. XInputAutopilotState derives every field on its own: the held button from which
 * button period the time falls in, both sticks from the angle within one stick turn, and each
 * trigger from a triangle wave. StartXInputAutopilot gives the slot a lambda that calls it, so the
 * autopilot keeps no state and the same time always yields the same pad state.
 */
#include "sim/xinput_autopilot.h"

#include <array>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

// The buttons the tester shows, in the order a person would try them.
constexpr std::array<std::uint16_t, 14> kButtonOrder = {gamepad::A,
                                                        gamepad::B,
                                                        gamepad::X,
                                                        gamepad::Y,
                                                        gamepad::LeftShoulder,
                                                        gamepad::RightShoulder,
                                                        gamepad::Back,
                                                        gamepad::Start,
                                                        gamepad::DpadUp,
                                                        gamepad::DpadRight,
                                                        gamepad::DpadDown,
                                                        gamepad::DpadLeft,
                                                        gamepad::LeftThumb,
                                                        gamepad::RightThumb};

// Maps a unit value to the signed 16-bit axis range, e.g. 0.9 gives round(29490.3) = 29490; the
// clamps keep values beyond ±1 from overflowing the cast.
std::int16_t Axis(double unit) {
  double value = std::round(unit * 32767.0);
  if (value > 32767.0) value = 32767.0;
  if (value < -32768.0) value = -32768.0;
  return static_cast<std::int16_t>(value);
}

// 0 -> 255 -> 0 over one period.
std::uint8_t TriggerRamp(std::uint64_t nowMs, std::uint64_t offsetMs) {
  // Triangle wave: with a 3000 ms cycle, half is 1500, so phase 750 gives 750 * 255 / 1500 = 127,
  // and phase 2250 also gives 127 on the way down.
  const std::uint64_t phase = (nowMs + offsetMs) % kAutopilotTriggerCycleMs;
  const std::uint64_t half = kAutopilotTriggerCycleMs / 2;
  const std::uint64_t rising = phase < half ? phase : kAutopilotTriggerCycleMs - phase;
  return static_cast<std::uint8_t>(rising * 255 / half);
}

}  // namespace

gamepad::State XInputAutopilotState(std::uint64_t nowMs) {
  gamepad::State state;
  // The packet number advances once every 10 ms.
  state.packetNumber = static_cast<std::uint32_t>(nowMs / 10);
  const std::uint64_t step = nowMs / kAutopilotButtonMs;
  // Held for the first four fifths of its turn, so every press has a release.
  if (nowMs % kAutopilotButtonMs < kAutopilotButtonMs * 4 / 5) {
    // The step wraps through the 14 buttons; with 600 ms turns each button is held for 0..479 ms
    // and released for 480..599 ms.
    state.buttons = kButtonOrder[step % kButtonOrder.size()];
  }
  const double angle = 2.0 * std::numbers::pi * static_cast<double>(nowMs % kAutopilotStickTurnMs) /
                       static_cast<double>(kAutopilotStickTurnMs);
  state.thumbLX = Axis(0.9 * std::cos(angle));
  state.thumbLY = Axis(0.9 * std::sin(angle));
  // The right stick turns the other way and starts a quarter turn ahead: at angle 0 it sits at (0,
  // 29490).
  state.thumbRX = Axis(0.9 * std::cos(-angle + std::numbers::pi / 2));
  state.thumbRY = Axis(0.9 * std::sin(-angle + std::numbers::pi / 2));
  state.leftTrigger = TriggerRamp(nowMs, 0);
  // Half a cycle of offset puts the right trigger at its peak while the left one is released.
  state.rightTrigger = TriggerRamp(nowMs, kAutopilotTriggerCycleMs / 2);
  return state;
}

// The slot's script ignores everything but the time it is given.
void StartXInputAutopilot(GamepadSlots& slots, int slot) {
  slots.setScript(slot, [](std::uint64_t nowMs) -> std::optional<gamepad::State> {
    return XInputAutopilotState(nowMs);
  });
}

}  // namespace sim
