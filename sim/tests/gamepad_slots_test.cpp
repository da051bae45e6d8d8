/*
 * Checks the simulated gamepad slot table. Every index from -1 to 4 starts disconnected. setState
 * fixes a slot's state, a script computes it from the clock until the script returns nullopt, and
 * disconnect empties the slot. Vibration calls are recorded whether they succeed or not, in a
 * bounded record that keeps the latest ones.
 */
#include <gtest/gtest.h>

#include "sim/gamepad_slots.h"

namespace {

TEST(GamepadSlots, EmptySlotsAreNotConnectedAndScriptsFollowTheClock) {
  timing::VirtualClock clock;
  sim::GamepadSlots slots(clock);
  gamepad::State state;
  for (int slot : {-1, 0, 1, 2, 3, 4}) {
    EXPECT_EQ(slots.getState(slot, state), gamepad::kDeviceNotConnected) << slot;
  }
  gamepad::State held;
  held.buttons = gamepad::A;
  held.leftTrigger = 255;
  slots.setState(0, held);
  ASSERT_EQ(slots.getState(0, state), gamepad::kSuccess);
  EXPECT_EQ(state.buttons, gamepad::A);
  EXPECT_EQ(state.leftTrigger, 255);

  // The script runs at each getState with the clock's time. Before 100 ms it gives thumbLY 32767;
  // from 100 on it gives nullopt, which reads as not connected. Advancing exactly 100 ms crosses
  // that edge.
  slots.setScript(1, [](std::uint64_t now) -> std::optional<gamepad::State> {
    if (now >= 100) return std::nullopt;
    gamepad::State scripted;
    scripted.thumbLY = 32767;
    return scripted;
  });
  ASSERT_EQ(slots.getState(1, state), gamepad::kSuccess);
  EXPECT_EQ(state.thumbLY, 32767);
  clock.advanceMs(100);
  EXPECT_EQ(slots.getState(1, state), gamepad::kDeviceNotConnected);
  slots.disconnect(0);
  EXPECT_EQ(slots.getState(0, state), gamepad::kDeviceNotConnected);
}

TEST(GamepadSlots, RecordsEveryVibrationCallAndReportsRefusals) {
  sim::GamepadSlots slots;
  slots.setState(2, gamepad::State{});
  EXPECT_EQ(slots.setVibration(2, 257, 65535), gamepad::kSuccess);
  EXPECT_EQ(slots.setVibration(3, 1, 1), gamepad::kDeviceNotConnected);
  slots.setVibrationRefused(2, true);
  EXPECT_NE(slots.setVibration(2, 0, 0), gamepad::kSuccess);
  auto calls = slots.vibrationCalls();
  // Three entries are kept: the accepted call, the call on the empty slot 3, and the refused call
  // on slot 2.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].leftSpeed, 257);
  EXPECT_EQ(calls[0].rightSpeed, 65535);
  EXPECT_EQ(slots.currentVibration(2).rightSpeed, 65535) << "a refused call changes nothing";
}

}  // namespace

namespace {

TEST(GamepadSlots, VibrationRecordKeepsTheLatestCallsWithinItsBound) {
  sim::GamepadSlots slots;
  slots.setState(0, gamepad::State{});
  // Twice the bound plus 7 calls forces old entries out; the last two must still be the newest
  // two, in call order.
  const int total = static_cast<int>(sim::GamepadSlots::kMaxRecordedCalls) * 2 + 7;
  for (int i = 0; i < total; ++i) {
    slots.setVibration(0, static_cast<std::uint16_t>(i), 0);
  }
  auto calls = slots.vibrationCalls();
  EXPECT_LE(calls.size(), sim::GamepadSlots::kMaxRecordedCalls);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().leftSpeed, total - 1);
  EXPECT_EQ(calls[calls.size() - 2].leftSpeed, total - 2);
}

}  // namespace
