#pragma once

// The colour and face style a lamp holds, with the rule that decides whether
// a new SetLamp call changes anything (and so needs a repaint).

#include <cstdint>

namespace tester {

// Face styles as stored: 0 raised and filled, 1 pushed and filled, 2 the same
// as 0, 255 raised without fill. Any requested mode from 3 up is stored as 255.
inline constexpr std::uint8_t kLampModeNoFill = 255;

struct LampColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t mode = 0;

  // Compares the request with what is held, mode as given: a request equal in
  // all four returns false and changes nothing. Otherwise the colour is
  // stored, the mode is stored as given when below 3 and as 255 otherwise,
  // and true is returned. A request with mode 3..254 never equals a stored
  // 255, which is how owners force a repaint.
  bool assign(std::uint8_t newRed, std::uint8_t newGreen, std::uint8_t newBlue,
              std::uint8_t requestedMode);

  bool pushed() const { return mode == 1; }
  bool filled() const { return mode < 3; }
};

}  // namespace tester
