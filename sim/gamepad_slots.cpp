/*
 * Simulates the player slots behind gamepad::Slots. Each slot has one source: a fixed state, a
 * script run against the clock, or nothing. setState, setScript and disconnect each clear the
 * other source. getState returns a copy of the fixed state or the script's result, and "not
 * connected" when there is neither. setVibration records every call in calls_, and it updates the
 * slot's speeds only when the slot is connected and does not refuse vibration.
 */
#include "sim/gamepad_slots.h"

namespace sim {

namespace {
bool validSlot(int slot) {
  return slot >= 0 && slot < gamepad::kSlotCount;
}
}  // namespace

GamepadSlots::GamepadSlots(timing::Clock& clock) : clock_(clock) {
  // Each slot's vibration record carries its own index, so an untouched slot i reports slot i with
  // speeds 0/0.
  for (int i = 0; i < gamepad::kSlotCount; ++i)
    slots_[static_cast<std::size_t>(i)].vibration.slot = i;
}

void GamepadSlots::setState(int slot, const gamepad::State& state) {
  if (!validSlot(slot)) return;
  std::lock_guard guard(mutex_);
  Slot& entry = slots_[static_cast<std::size_t>(slot)];
  entry.script = nullptr;
  entry.state = state;
  // One counter serves all slots and overwrites the caller's value: setting slot 0 and then slot 1
  // stamps them 1 and 2.
  entry.state->packetNumber = ++packetNumber_;
}

void GamepadSlots::disconnect(int slot) {
  if (!validSlot(slot)) return;
  std::lock_guard guard(mutex_);
  Slot& entry = slots_[static_cast<std::size_t>(slot)];
  entry.script = nullptr;
  entry.state.reset();
}

void GamepadSlots::setScript(int slot, Script script) {
  if (!validSlot(slot)) return;
  std::lock_guard guard(mutex_);
  Slot& entry = slots_[static_cast<std::size_t>(slot)];
  entry.script = std::move(script);
  entry.state.reset();
}

void GamepadSlots::setVibrationRefused(int slot, bool refused) {
  if (!validSlot(slot)) return;
  std::lock_guard guard(mutex_);
  slots_[static_cast<std::size_t>(slot)].vibrationRefused = refused;
}

std::vector<VibrationCall> GamepadSlots::vibrationCalls() {
  std::lock_guard guard(mutex_);
  return calls_;
}

VibrationCall GamepadSlots::currentVibration(int slot) {
  std::lock_guard guard(mutex_);
  if (!validSlot(slot)) return {};
  return slots_[static_cast<std::size_t>(slot)].vibration;
}

std::uint32_t GamepadSlots::getState(int slot, gamepad::State& state) {
  if (!validSlot(slot)) return gamepad::kDeviceNotConnected;
  Script script;
  {
    std::lock_guard guard(mutex_);
    Slot& entry = slots_[static_cast<std::size_t>(slot)];
    if (!entry.script) {
      if (!entry.state) return gamepad::kDeviceNotConnected;
      state = *entry.state;
      return gamepad::kSuccess;
    }
    // A copy of the function is taken, so the lock can be dropped before calling it even if
    // setScript replaces the slot's script meanwhile.
    script = entry.script;
  }
  // The script runs without the lock so it may read the clock freely.
  std::optional<gamepad::State> scripted = script(clock_.nowMs());
  if (!scripted) return gamepad::kDeviceNotConnected;
  state = *scripted;
  return gamepad::kSuccess;
}

std::uint32_t GamepadSlots::setVibration(int slot, std::uint16_t leftSpeed,
                                         std::uint16_t rightSpeed) {
  if (!validSlot(slot)) return gamepad::kDeviceNotConnected;
  std::lock_guard guard(mutex_);
  Slot& entry = slots_[static_cast<std::size_t>(slot)];
  // A long simulated session calls this at the poller's rate: keep the most
  // recent calls only, so the record cannot grow without bound.
  if (calls_.size() >= kMaxRecordedCalls)
    calls_.erase(calls_.begin(), calls_.begin() + kMaxRecordedCalls / 2);
  // Recorded before the connection check, so calls that are not connected or are refused appear in
  // the record too.
  calls_.push_back(VibrationCall{slot, leftSpeed, rightSpeed});
  bool connected = entry.state.has_value() || static_cast<bool>(entry.script);
  if (!connected) return gamepad::kDeviceNotConnected;
  // A refused call leaves the slot's last speeds unchanged.
  if (entry.vibrationRefused) return 1;  // ERROR_INVALID_FUNCTION-like refusal
  entry.vibration = VibrationCall{slot, leftSpeed, rightSpeed};
  return gamepad::kSuccess;
}

}  // namespace sim
