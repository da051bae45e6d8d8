#pragma once

// Simulated player slots: each slot is empty, holds a fixed state, or follows
// a script of the clock's time. Every vibration call is recorded.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gamepad.h"
#include "platform/timing.h"

namespace sim {

struct VibrationCall {
  int slot = 0;
  std::uint16_t leftSpeed = 0;
  std::uint16_t rightSpeed = 0;
};

class GamepadSlots final : public gamepad::Slots {
 public:
  // A script gives the slot's state at a time on the clock, or nullopt for
  // "not connected".
  using Script = std::function<std::optional<gamepad::State>(std::uint64_t nowMs)>;

  explicit GamepadSlots(timing::Clock& clock = timing::clock());

  void setState(int slot, const gamepad::State& state);  // connects the slot
  void disconnect(int slot);
  void setScript(int slot, Script script);
  void setVibrationRefused(int slot, bool refused);

  // The recorded calls, oldest first; at most the last kMaxRecordedCalls.
  static constexpr std::size_t kMaxRecordedCalls = 4096;
  std::vector<VibrationCall> vibrationCalls();
  // Speeds last set on the slot (0/0 before any call).
  VibrationCall currentVibration(int slot);

  std::uint32_t getState(int slot, gamepad::State& state) override;
  std::uint32_t setVibration(int slot, std::uint16_t leftSpeed, std::uint16_t rightSpeed) override;

 private:
  struct Slot {
    std::optional<gamepad::State> state;
    Script script;
    bool vibrationRefused = false;
    VibrationCall vibration;
  };

  timing::Clock& clock_;
  std::mutex mutex_;
  std::array<Slot, gamepad::kSlotCount> slots_;
  std::vector<VibrationCall> calls_;
  std::uint32_t packetNumber_ = 0;
};

}  // namespace sim
