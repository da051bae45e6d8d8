#pragma once

// One decoded input report.

#include <array>
#include <cstdint>

#include "tester/link/controller_link.h"

namespace tester {

// The 18 buttons the tester tracks, each with its fixed bit in `seenMask`
// and in PadState::pressed.
enum class PadButton : std::uint32_t {
  Right = 0x00001,
  Left = 0x00002,
  Up = 0x00004,
  Down = 0x00008,
  Square = 0x00010,
  Cross = 0x00020,
  Circle = 0x00040,
  Triangle = 0x00080,
  L1 = 0x00100,
  R1 = 0x00200,
  L2 = 0x00400,
  R2 = 0x00800,
  Select = 0x01000,
  Start = 0x02000,
  L3 = 0x04000,
  R3 = 0x08000,
  PS = 0x10000,
  TouchClick = 0x20000,
};

inline constexpr std::uint32_t kAllPadButtons = 0x3FFFF;

constexpr std::uint32_t ButtonBit(PadButton button) {
  return static_cast<std::uint32_t>(button);
}

struct StickPosition {
  std::uint8_t x = 0x80;
  std::uint8_t y = 0x80;
  friend bool operator==(const StickPosition&, const StickPosition&) = default;
};

struct TouchRaw {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const TouchRaw&, const TouchRaw&) = default;
};

struct PadState {
  std::uint32_t pressed = 0;  // PadButton bits down in this report
  StickPosition leftStick;
  StickPosition rightStick;
  std::uint8_t triggerValue = 0;  // candidate for shownValue
  std::uint8_t leftTrigger = 0;   // raw analog L2 (Ps3Style: L2 pressure)
  std::uint8_t rightTrigger = 0;  // raw analog R2 (Ps3Style: R2 pressure)
  bool headphone = false;         // Ps4Style only
  bool microphone = false;        // Ps4Style only
  std::uint8_t touchId1 = 0x80;   // bit 7 set: not touching (Ps4Style with Touchpad)
  std::uint8_t touchId2 = 0x80;
  TouchRaw touchRaw1;  // positions as the report gives them
  TouchRaw touchRaw2;
  std::uint16_t steering = 0;  // Ps4Style only
  std::uint16_t accelerator = 0;
  std::uint16_t brake = 0;
  PadFamily family = PadFamily::None;

  bool isPressed(PadButton button) const { return (pressed & ButtonBit(button)) != 0; }
};

}  // namespace tester
