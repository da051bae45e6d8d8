/*
 * Drives XInputPadDisplay against simulated gamepad slots and a RecordingView, all on a virtual
 * clock, and checks what single poll cycles write to the view. Each PollXInputOnce reads the
 * selected slot and updates button pictures, trigger bars and texts, stick texts and the rumble
 * sent back to that slot. It returns whether the pad was connected. The fixture's hold() writes
 * slot 0 only, so tests that select another player write that slot through slots.setState. The
 * tests cover lit versus seen pictures, player changes, trigger-to-rumble scaling, connection
 * repaints and the threaded poller's stop path.
 */
#include <gtest/gtest.h>

#include "platform/timing.h"
#include "sim/gamepad_slots.h"
#include "tester/xinput_window/pad_display.h"
#include "tester/xinput_window/tests/recording_view.h"

namespace xinput {
namespace {

using testing::RecordingView;

class PadDisplayTest : public ::testing::Test {
 protected:
  // Sets the whole state of slot 0, so anything not passed is zero. The trigger values also come
  // back as the rumble speeds the display writes to slot 0 (see currentVibration(0) below).
  void hold(std::uint16_t buttons, std::uint8_t left = 0, std::uint8_t right = 0) {
    gamepad::State state;
    state.buttons = buttons;
    state.leftTrigger = left;
    state.rightTrigger = right;
    slots.setState(0, state);
  }

  timing::VirtualClock clock;
  // Declared after clock and before slots and display, so the virtual clock is installed before
  // they are built. The display's pause then shows up as an advance of clock.nowMs().
  timing::ScopedClock scoped{clock};
  sim::GamepadSlots slots{clock};
  RecordingView view;
  // Built last and holding slots and view, which are declared above it and so outlive it.
  XInputPadDisplay display{slots, view};
};

TEST_F(PadDisplayTest, HeldButtonsLightAndReleasedOnesStaySeen) {
  display.InitialiseFields();
  display.ResetPadDisplay();
  // Besides Back and the left stick click, two more bits are set. None of them is a button the
  // loop below expects to see.
  hold(gamepad::Back | gamepad::LeftThumb | 0x0400 | 0x0800);
  ASSERT_TRUE(display.PollXInputOnce());
  EXPECT_EQ(view.pictures[control::kBack], PictureId::LitBack);
  EXPECT_EQ(view.pictures[control::kLeftStickClick], PictureId::StickClickLit);
  for (const ButtonPictureRow& row : ButtonPictureTable) {
    const bool held = row.controlId == control::kBack || row.controlId == control::kLeftStickClick;
    // ResetPadDisplay cleared every seen flag, so after the first poll only the two held buttons
    // may be visible.
    EXPECT_EQ(view.visible(row.controlId), held) << row.controlId;
  }

  hold(gamepad::A);
  ASSERT_TRUE(display.PollXInputOnce());
  // Releasing a button swaps its lit picture for the seen one and keeps it visible, while B, never
  // pressed, stays hidden.
  EXPECT_EQ(view.pictures[control::kBack], PictureId::SeenBack);
  EXPECT_EQ(view.pictures[control::kLeftStickClick], PictureId::StickClickSeen);
  EXPECT_EQ(view.pictures[control::kButtonA], PictureId::LitA);
  EXPECT_TRUE(view.visible(control::kBack));
  EXPECT_FALSE(view.visible(control::kButtonB));
}

TEST_F(PadDisplayTest, PlayerChangeHidesSeenButtonsUntilPressedAgain) {
  display.InitialiseFields();
  hold(gamepad::Y);
  display.PollXInputOnce();
  hold(0);
  display.PollXInputOnce();
  ASSERT_EQ(view.pictures[control::kButtonY], PictureId::SeenY);

  display.SelectPlayer(7);  // not an entry of the list: ignored
  EXPECT_EQ(display.player(), 0);
  hold(0, 255, 255);  // slot 0 rumbles until the player changes
  display.PollXInputOnce();
  display.SelectPlayer(1);
  // Slot 1 is connected but idle, so after the switch no button is lit or seen.
  slots.setState(1, gamepad::State{});
  display.PollXInputOnce();  // the reset runs at the end of this cycle
  EXPECT_EQ(slots.currentVibration(0).leftSpeed, 0) << "the previous pad stops rumbling";
  EXPECT_EQ(display.player(), 1);
  EXPECT_FALSE(view.visible(control::kButtonY));
  display.PollXInputOnce();
  EXPECT_FALSE(view.visible(control::kButtonY)) << "seen flag alone does not show it";

  gamepad::State pressed;
  pressed.buttons = gamepad::Y;
  slots.setState(1, pressed);
  // Only a fresh press on the new player shows Y again: lit while held, then seen once released.
  display.PollXInputOnce();
  EXPECT_TRUE(view.visible(control::kButtonY));
  EXPECT_EQ(view.pictures[control::kButtonY], PictureId::LitY);
  slots.setState(1, gamepad::State{});
  display.PollXInputOnce();
  EXPECT_EQ(view.pictures[control::kButtonY], PictureId::SeenY);
}

TEST_F(PadDisplayTest, TriggersDriveBarsTextsAndRumble) {
  for (int value = 0; value < 256; ++value) {
    // Every trigger value maps to value * 257, so 0..255 spans the full 0..65535 motor range: 255
    // * 257 = 65535 and 128 * 257 = 32896.
    EXPECT_EQ(RumbleSpeed(static_cast<std::uint8_t>(value)), value * 257) << value;
  }
  hold(0, 255, 0);
  display.PollXInputOnce();
  EXPECT_EQ(view.bars[control::kLeftTriggerBar], 255);
  EXPECT_EQ(view.text(control::kLeftTriggerText), "255");
  EXPECT_EQ(view.bars[control::kRightTriggerBar], 0);
  EXPECT_TRUE(view.visible(control::kLeftTriggerBar));
  sim::VibrationCall rumble = slots.currentVibration(0);
  EXPECT_EQ(rumble.leftSpeed, 65535);
  EXPECT_EQ(rumble.rightSpeed, 0);

  // The smallest nonzero trigger gives 1 * 257 = 257. The right side gives 128 * 257 = 32896, and
  // its text shows the raw trigger value.
  hold(0, 1, 128);
  display.PollXInputOnce();
  rumble = slots.currentVibration(0);
  EXPECT_EQ(rumble.leftSpeed, 257);
  EXPECT_EQ(rumble.rightSpeed, 128 * 257);
  EXPECT_EQ(view.text(control::kRightTriggerText), "128");
}

TEST_F(PadDisplayTest, ConnectionChangesRepaintOnceAndEmptySlotHidesThePad) {
  display.InitialiseFields();
  display.SelectPlayer(2);
  hold(gamepad::A, 200, 0);  // slot 0 only; slot 2 stays empty
  const std::uint64_t before = clock.nowMs();
  EXPECT_FALSE(display.PollXInputOnce());
  EXPECT_EQ(clock.nowMs(), before) << "a disconnected cycle has no pause";
  EXPECT_EQ(view.invalidations, 0) << "already showing the disconnected picture";
  EXPECT_FALSE(display.isConnectedShown());
  EXPECT_FALSE(view.visible(control::kLeftTriggerBar));
  // The disconnected state still writes the trigger and stick texts, as zero values.
  EXPECT_EQ(view.text(control::kLeftTriggerText), "0");
  EXPECT_EQ(view.text(control::kLeftStickText), "(0,0)");

  gamepad::State moved;
  moved.thumbLX = -32768;
  moved.thumbLY = 32767;
  slots.setState(2, moved);
  // Connecting returns true and pauses for kConnectedPauseMs of virtual time. It repaints once,
  // and two stick frames are drawn.
  EXPECT_TRUE(display.PollXInputOnce());
  EXPECT_EQ(clock.nowMs() - before, kConnectedPauseMs);
  EXPECT_TRUE(display.isConnectedShown());
  EXPECT_EQ(view.invalidations, 1);
  EXPECT_EQ(view.frames.size(), 2u);
  EXPECT_EQ(view.text(control::kLeftStickText), "(0,0)") << "the player change's reset";
  display.PollXInputOnce();
  EXPECT_EQ(view.invalidations, 1) << "one repaint per change";
  // The stick at (-32768, 32767) puts the marker at the area's top-left margin, offset (5, 5) from
  // (156, 73).
  EXPECT_EQ(view.geometries[control::kLeftStickMarker], (Rect{156 + 5, 73 + 5, 7, 7}));
  EXPECT_EQ(view.text(control::kLeftStickText), "(-32768,32767)");

  slots.disconnect(2);
  display.PollXInputOnce();
  EXPECT_EQ(view.invalidations, 2);
  EXPECT_FALSE(display.isConnectedShown());
  // Losing the pad repaints a second time and moves the marker back to the centred reset place,
  // offset (51, 52).
  EXPECT_EQ(view.geometries[control::kLeftStickMarker], (Rect{156 + 51, 73 + 52, 7, 7}));
}

TEST_F(PadDisplayTest, PollerRunsUntilStopRequested) {
  hold(0, 10, 20);
  // XInputPoller loops on its own thread until stopped. The test waits for three vibration calls,
  // so the loop has run several cycles.
  std::thread poller([this] { display.XInputPoller(); });
  while (slots.vibrationCalls().size() < 3) std::this_thread::yield();
  EXPECT_EQ(slots.currentVibration(0).rightSpeed, 20 * 257);
  // Stop is requested through the display's stop token; join returns only once the loop has left
  // and stopped the motors.
  display.stop().requestStop();
  poller.join();
  EXPECT_EQ(slots.currentVibration(0).rightSpeed, 0) << "motors stopped on the way out";
}

}  // namespace
}  // namespace xinput
