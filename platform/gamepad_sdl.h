#pragma once

// gamepad::Slots over SDL2's game-controller layer.
//
// SDL's own HID drivers are switched off, so SDL reaches pads only through the
// kernel's joystick devices and never opens a pad that the tester reads as raw
// HID. Game controllers take the free slots 0..3 in the order they appear; a
// slot is freed when its controller goes away.
//
// Every call pumps SDL's joystick state under one lock, so a state is fresh
// for whichever thread asks and SDL is never entered by two threads at once.
//
// SDL's rumble call lasts for a duration and a new call replaces the last.
// The speeds in force are issued again, with a finite duration, every time the
// slot is set or read, so the motors keep running while a program polls and
// stop on their own soon after it stops polling or dies.

#include <SDL_gamecontroller.h>

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/gamepad.h"

namespace gamepad {

// Result of setVibration when SDL refuses the rumble.
inline constexpr std::uint32_t kRumbleRefused = 31;

class SdlSlots final : public Slots {
 public:
  // Starts SDL's game-controller subsystem. `rumbleDurationMs` is how long
  // each issued rumble lasts unless it is issued again.
  explicit SdlSlots(std::uint32_t rumbleDurationMs = 500);
  ~SdlSlots() override;
  SdlSlots(const SdlSlots&) = delete;
  SdlSlots& operator=(const SdlSlots&) = delete;

  // False when SDL could not be started; every slot then stays empty.
  bool available() const { return started_; }

  std::uint32_t getState(int slot, State& state) override;
  std::uint32_t setVibration(int slot, std::uint16_t leftSpeed, std::uint16_t rightSpeed) override;

 private:
  struct Slot {
    SDL_GameController* controller = nullptr;
    std::int32_t instanceId = -1;
    State state;
    std::uint16_t leftSpeed = 0;
    std::uint16_t rightSpeed = 0;
  };

  // The caller holds mutex_.
  void pump();
  void readState(Slot& slot);
  int issueRumble(Slot& slot);

  std::mutex mutex_;
  bool started_ = false;
  std::uint32_t rumbleDurationMs_;
  std::array<Slot, kSlotCount> slots_;
};

}  // namespace gamepad
