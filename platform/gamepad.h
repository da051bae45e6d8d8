#pragma once

// XInput-style player slots 0..3: the state of a controller in a slot and its
// two rumble motors. Nothing here throws.

#include <cstdint>

namespace gamepad {

// Result codes of getState / setVibration.
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kDeviceNotConnected = 1167;
inline constexpr int kSlotCount = 4;

// Button word masks.
enum ButtonMask : std::uint16_t {
  DpadUp = 0x0001,
  DpadDown = 0x0002,
  DpadLeft = 0x0004,
  DpadRight = 0x0008,
  Start = 0x0010,
  Back = 0x0020,
  LeftThumb = 0x0040,
  RightThumb = 0x0080,
  LeftShoulder = 0x0100,
  RightShoulder = 0x0200,
  Guide = 0x0400,
  A = 0x1000,
  B = 0x2000,
  X = 0x4000,
  Y = 0x8000,
};

struct State {
  std::uint32_t packetNumber = 0;  // changes whenever the state changes
  std::uint16_t buttons = 0;
  std::uint8_t leftTrigger = 0;   // 0..255
  std::uint8_t rightTrigger = 0;  // 0..255
  std::int16_t thumbLX = 0;       // -32768..32767, right positive
  std::int16_t thumbLY = 0;       // -32768..32767, up positive
  std::int16_t thumbRX = 0;
  std::int16_t thumbRY = 0;
};

class Slots {
 public:
  virtual ~Slots() = default;

  // kSuccess and the slot's state when a controller answers in `slot` (0..3);
  // kDeviceNotConnected (state untouched) when the slot is empty or out of range.
  // Callable from any thread.
  virtual std::uint32_t getState(int slot, State& state) = 0;

  // Sets both motor speeds (0..65535); they stay in force until changed, and
  // 0/0 stops the motors. kSuccess, or a non-zero code when the slot is empty
  // or the controller refused. Callable from any thread.
  virtual std::uint32_t setVibration(int slot, std::uint16_t leftSpeed,
                                     std::uint16_t rightSpeed) = 0;
};

}  // namespace gamepad
