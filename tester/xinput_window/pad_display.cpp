/*
 * Runs the poller's cycle for one chosen player slot. A connected cycle draws both stick frames,
 * shows triggers and drives the motors from them, shows held and seen buttons, places the stick
 * markers, then pauses. A disconnected cycle blanks the display. The window thread only writes the
 * atomics, through SelectPlayer and RequestReset, and the poller picks them up on its next reads.
 * connectedShown records which state was last shown, so the window is invalidated only when that
 * state changes.
 */
#include "tester/xinput_window/pad_display.h"

#include <string>

#include "tester/xinput_window/stick_marker.h"

namespace xinput {

namespace {

// The bars ResetPadDisplay sets back to 0.
constexpr int kTriggerBars[] = {control::kLeftTriggerBar, control::kRightTriggerBar};

struct StickControls {
  int area;
  int marker;
  int text;
};
constexpr StickControls kLeftStick{control::kLeftStickArea, control::kLeftStickMarker,
                                   control::kLeftStickText};
constexpr StickControls kRightStick{control::kRightStickArea, control::kRightStickMarker,
                                    control::kRightStickText};

}  // namespace

// The product is computed in int, and 255*257 is exactly 65535, so the cast never wraps; a
// half-pressed 128 gives 32896.
std::uint16_t RumbleSpeed(std::uint8_t trigger) {
  // 65535 / 255 is exactly 257; integer arithmetic avoids a floating-point
  // truncation landing one below.
  return static_cast<std::uint16_t>(trigger * 257);
}

XInputPadDisplay::XInputPadDisplay(gamepad::Slots& slots, XInputWindowView& view)
    : slots_(slots), view_(view) {}

void XInputPadDisplay::InitialiseFields() {
  playerIndex.store(0, std::memory_order_relaxed);
  connectedShown.store(0, std::memory_order_relaxed);
  buttonSeen.fill(0);
}

void XInputPadDisplay::ReadPadSnapshot() {
  gamepad::State state;
  slots_.getState(player(), state);  // the result is the connection check's job
  buttonNibbles = SplitButtonWord(state.buttons);
  leftStickPos = {state.thumbLX, state.thumbLY};
  rightStickPos = {state.thumbRX, state.thumbRY};
}

// The slot is read three times per connected cycle: the snapshot, this connection check, and a
// fresh read for the triggers. The triggers can therefore come from a later state than the buttons
// and sticks.
bool XInputPadDisplay::PollXInputOnce() {
  ReadPadSnapshot();

  gamepad::State check;
  if (slots_.getState(player(), check) == gamepad::kDeviceNotConnected) {
    buttonNibbles.fill(0);
    leftStickPos = {};
    ResetPadDisplay();
    // Invalidated only on the connected-to-disconnected change, not on every 10 ms disconnected
    // cycle.
    if (connectedShown.load(std::memory_order_relaxed) == 1) {
      connectedShown.store(0, std::memory_order_relaxed);
      view_.invalidateWindow();
    }
    return false;
  }

  // Drawn on every connected cycle; behind a CoalescingView only the latest frame at each position
  // is kept.
  view_.drawStickFrame(StickFrameRect(LayoutRect(control::kLeftStickArea)));
  view_.drawStickFrame(StickFrameRect(LayoutRect(control::kRightStickArea)));
  view_.setVisible(control::kRightStickArea, false);
  view_.setVisible(control::kLeftStickArea, false);
  if (connectedShown.load(std::memory_order_relaxed) == 0) {
    connectedShown.store(1, std::memory_order_relaxed);
    view_.invalidateWindow();
  }
  ShowTriggersAndRumble();
  ShowButtons(buttonNibbles, buttonSeen, view_);
  PlaceMarkers();
  // The pause result is ignored, so a stop that cuts it short still lets the rest of the cycle
  // run; the loop exits at its next check.
  stop_.pauseMs(kConnectedPauseMs);
  buttonNibbles.fill(0);
  leftStickPos = {};
  // exchange reads and clears in one step, so each request causes one reset. A request that
  // arrives after this line waits for the next connected cycle.
  if (resetRequested.exchange(0, std::memory_order_relaxed) == 1) ResetPadDisplay();
  return true;
}

void XInputPadDisplay::XInputPoller() {
  while (!stop_.stopRequested()) {
    // Each disconnected cycle is followed by a 10 ms pause, and a stop ends that pause early.
    if (!PollXInputOnce()) stop_.pauseMs(kDisconnectedPauseMs);
  }
  // Runs on the poller thread, the only thread that uses rumbleSlot_.
  StopRumble();
}

void XInputPadDisplay::StopRumble() {
  // -1 means no slot has been driven since the last stop, so repeated calls send nothing.
  if (rumbleSlot_ < 0) return;
  slots_.setVibration(rumbleSlot_, 0, 0);
  rumbleSlot_ = -1;
}

// The value text and the marker's "+" are set on every cycle. The marker only moves when
// PlaceStickMarker returns a position.
void XInputPadDisplay::PlaceMarkers() {
  const std::pair<StickControls, StickPos> sticks[] = {{kLeftStick, leftStickPos},
                                                       {kRightStick, rightStickPos}};
  for (const auto& [controls, position] : sticks) {
    MarkerPlacement placement = PlaceStickMarker(LayoutRect(controls.area), kMarkerSize,
                                                 kMarkerSize, position.x, position.y);
    if (placement.moveTo) view_.setGeometry(controls.marker, *placement.moveTo);
    view_.setText(controls.marker, "+");
    view_.setText(controls.text, placement.valueText);
  }
}

void XInputPadDisplay::ShowTriggersAndRumble() {
  gamepad::State state;
  slots_.getState(player(), state);
  const std::uint16_t leftSpeed = RumbleSpeed(state.leftTrigger);
  const std::uint16_t rightSpeed = RumbleSpeed(state.rightTrigger);

  // The bars take the raw 0..255 trigger value; only the motors get the scaled speed.
  view_.setVisible(control::kLeftTriggerBar, true);
  view_.setVisible(control::kLeftTriggerText, true);
  view_.setBarValue(control::kLeftTriggerBar, state.leftTrigger);
  view_.setText(control::kLeftTriggerText, std::to_string(state.leftTrigger));

  view_.setVisible(control::kRightTriggerText, true);
  view_.setVisible(control::kRightTriggerBar, true);
  view_.setBarValue(control::kRightTriggerBar, state.rightTrigger);
  view_.setText(control::kRightTriggerText, std::to_string(state.rightTrigger));

  // A pad left behind by a change of player must not keep rumbling.
  if (rumbleSlot_ != player()) StopRumble();
  slots_.setVibration(player(), leftSpeed, rightSpeed);  // a refusal changes nothing here
  rumbleSlot_ = player();
}

// Hides every button picture and both trigger controls, zeroes the bars and texts, and puts both
// markers back at their centres.
void XInputPadDisplay::ResetPadDisplay() {
  for (const ButtonPictureRow& row : ButtonPictureTable) view_.setVisible(row.controlId, false);
  for (int bar : kTriggerBars) view_.setBarValue(bar, 0);
  view_.setVisible(control::kLeftTriggerBar, false);
  view_.setVisible(control::kRightTriggerBar, false);
  view_.setVisible(control::kLeftTriggerText, false);
  view_.setVisible(control::kRightTriggerText, false);
  view_.setText(control::kLeftStickText, "(0,0)");
  view_.setText(control::kRightStickText, "(0,0)");
  view_.setText(control::kLeftTriggerText, "0");
  view_.setText(control::kRightTriggerText, "0");
  for (const StickControls& stick : {kLeftStick, kRightStick}) {
    view_.setGeometry(stick.marker,
                      CentredMarker(LayoutRect(stick.area), kMarkerSize, kMarkerSize));
  }
}

void XInputPadDisplay::SelectPlayer(int selection) {
  // Values outside 0..kSlotCount-1 are dropped. The new slot applies from the poller's next
  // player() read, which can come partway through a cycle.
  if (selection < 0 || selection >= gamepad::kSlotCount) return;
  playerIndex.store(selection, std::memory_order_relaxed);
  resetRequested.store(1, std::memory_order_relaxed);
}

}  // namespace xinput
