#pragma once

// Geometry of the stick markers and frames: pure functions of rectangles.

#include <cstdint>
#include <optional>
#include <string>

#include "tester/xinput_window/xinput_controls.h"

namespace xinput {

struct MarkerPlacement {
  // Where the marker's top-left corner goes; nullopt when it stays put.
  std::optional<Rect> moveTo;
  // Text of the stick's value control, "(x,y)" of the raw values.
  std::string valueText;
};

// Places a marker of `markerWidth` x `markerHeight` for raw stick values
// (x, y) inside `area`: 512 stick units a pixel, y up-positive, clamped into
// the area with a 5-pixel margin; positions too close to the edges leave the
// marker where it was.
MarkerPlacement PlaceStickMarker(const Rect& area, int markerWidth, int markerHeight,
                                 std::int16_t x, std::int16_t y);

// The marker centred in its area, as the display reset puts it.
Rect CentredMarker(const Rect& area, int markerWidth, int markerHeight);

// The frame drawn around a stick area: 3 pixels in from the sides, 4 from
// the top and bottom.
Rect StickFrameRect(const Rect& area);

// "(x,y)" of two signed values.
std::string StickValueText(int x, int y);

}  // namespace xinput
