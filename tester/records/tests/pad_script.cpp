#include "tester/records/tests/pad_script.h"

#include <cmath>
#include <numbers>

namespace tester::records::testing {

namespace {

constexpr int kTouchLap = 400;  // samples of one lap of the four edges

TouchRaw lapPoint(int step) {
  const int leg = step / (kTouchLap / 4);
  const int along = step % (kTouchLap / 4);
  switch (leg) {
    case 0:
      return {static_cast<std::uint16_t>(along * 1919 / 99), 0};
    case 1:
      return {1919, static_cast<std::uint16_t>(along * 941 / 99)};
    case 2:
      return {static_cast<std::uint16_t>(1919 - along * 1919 / 99), 941};
    default:
      return {0, static_cast<std::uint16_t>(941 - along * 941 / 99)};
  }
}

}  // namespace

std::vector<Sample> OperatorRun(const ScriptOptions& options) {
  std::vector<Sample> samples;
  std::uint64_t ms = 1000;
  LinkFacts facts;
  facts.auth = CheckOutcome::Pending;
  facts.tpv = CheckOutcome::Pending;
  auto add = [&](PadState state) {
    state.family = options.family;
    state.pressed &= ~options.deadButtons;
    samples.push_back({state, facts, ms});
    ms += options.intervalMs;
  };
  PadState rest;
  rest.leftStick = {static_cast<std::uint8_t>(options.restX), 128};
  rest.rightStick = {static_cast<std::uint8_t>(options.restX), 128};

  for (int i = 0; i < 20; ++i) add(rest);
  facts.auth = options.family == PadFamily::Ps4Style ? options.auth : CheckOutcome::Skipped;
  facts.tpv = options.family == PadFamily::Ps4Style ? CheckOutcome::Passed : CheckOutcome::Skipped;

  for (std::uint32_t bit = 1; bit <= kAllPadButtons; bit <<= 1) {
    if (options.family == PadFamily::Ps3Style && bit == ButtonBit(PadButton::TouchClick)) continue;
    PadState pressed = rest;
    pressed.pressed = bit;
    for (int i = 0; i < 5; ++i) add(pressed);
    for (int i = 0; i < 5; ++i) add(rest);
  }

  for (int step = 0; step <= 360; ++step) {
    const double angle = step * std::numbers::pi / 180.0;
    PadState state = rest;
    state.leftStick = {
        static_cast<std::uint8_t>(std::lround(127.5 + options.leftStickReach * std::cos(angle))),
        static_cast<std::uint8_t>(std::lround(127.5 + options.leftStickReach * std::sin(angle)))};
    state.rightStick = {static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * std::cos(angle))),
                        static_cast<std::uint8_t>(std::lround(127.5 - 127.5 * std::sin(angle)))};
    add(state);
  }

  for (int value = 0; value <= 255; value += 15) {
    PadState state = rest;
    state.leftTrigger = static_cast<std::uint8_t>(value);
    state.rightTrigger = static_cast<std::uint8_t>(value);
    facts.rumbleDriven = value != 0;
    facts.lightDriven = value != 0;
    add(state);
  }
  facts.rumbleDriven = false;
  facts.lightDriven = false;
  add(rest);

  if (options.family == PadFamily::Ps4Style) {
    for (int step = 0; step < kTouchLap; ++step) {
      PadState state = rest;
      state.touchId1 = 0x01;
      state.touchRaw1 = lapPoint(step);
      if (step > 40 && step < 60) {
        state.touchId2 = 0x02;
        state.touchRaw2 = {960, 470};
      }
      state.headphone = step > 200;
      state.microphone = step > 300;
      add(state);
    }
  }
  // The sticks rest again for a while.
  for (int i = 0; i < 300; ++i) add(rest);
  return samples;
}

}  // namespace tester::records::testing
