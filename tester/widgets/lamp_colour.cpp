/*
 * Stores a requested lamp colour and mode and reports whether any of the four differed, storing
 * modes from 3 up as the no-fill value.
 */
#include "tester/widgets/lamp_colour.h"

namespace tester {

bool LampColour::assign(std::uint8_t newRed, std::uint8_t newGreen, std::uint8_t newBlue,
                        std::uint8_t requestedMode) {
  if (newRed == red && newGreen == green && newBlue == blue && requestedMode == mode) return false;
  red = newRed;
  green = newGreen;
  blue = newBlue;
  mode = requestedMode < 3 ? requestedMode : kLampModeNoFill;
  return true;
}

}  // namespace tester
