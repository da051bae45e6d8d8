/*
 * Checks the scripted XInput gamepad state. Sampling every 20 ms over fourteen button periods must
 * press fourteen distinct buttons, one at a time, never 0x0400, with some released samples. The
 * left stick must stay on a circle of 0.9 of full scale, and the triggers must sweep from 0 to
 * near 255. The second test checks that a started slot follows the virtual clock while other slots
 * stay disconnected.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

#include "sim/xinput_autopilot.h"

namespace {

TEST(XInputAutopilot, PressesAndReleasesEveryButtonCirclesSticksAndPullsTriggers) {
  std::set<std::uint16_t> pressed;
  bool released = false;
  int minTrigger = 255;
  int maxTrigger = 0;
  for (std::uint64_t now = 0; now < 14 * sim::kAutopilotButtonMs; now += 20) {
    gamepad::State state = sim::XInputAutopilotState(now);
    if (state.buttons == 0) released = true;
    EXPECT_LE(std::popcount(state.buttons), 1) << "one button at a time";
    if (state.buttons != 0) pressed.insert(state.buttons);
    const double radius = std::hypot(state.thumbLX, state.thumbLY);
    EXPECT_NEAR(radius, 0.9 * 32767, 2.0) << now;
    minTrigger = std::min(minTrigger, static_cast<int>(state.leftTrigger));
    maxTrigger = std::max(maxTrigger, static_cast<int>(state.rightTrigger));
  }
  EXPECT_EQ(pressed.size(), 14u);
  EXPECT_EQ(pressed.count(0x0400), 0u);
  EXPECT_TRUE(released);
  EXPECT_EQ(minTrigger, 0);
  EXPECT_GE(maxTrigger, 250);
}

TEST(XInputAutopilot, DrivesTheSlotFromTheClock) {
  timing::VirtualClock clock;
  sim::GamepadSlots slots(clock);
  sim::StartXInputAutopilot(slots, 0);
  gamepad::State first;
  ASSERT_EQ(slots.getState(0, first), gamepad::kSuccess);
  clock.advanceMs(sim::kAutopilotButtonMs);
  gamepad::State later;
  ASSERT_EQ(slots.getState(0, later), gamepad::kSuccess);
  EXPECT_NE(first.buttons, later.buttons);
  EXPECT_EQ(slots.getState(1, later), gamepad::kDeviceNotConnected);
}

}  // namespace
