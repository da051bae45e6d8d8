/*
 * Pure rectangle arithmetic for the stick display. PlaceStickMarker turns raw values into a pixel
 * offset from the area's centre, clamps it into the area, and moves the marker only when it stays
 * clear of the edges. The other functions give the reset position, the frame and the label.
 */
#include "tester/xinput_window/stick_marker.h"

#include <cstdio>

namespace xinput {

MarkerPlacement PlaceStickMarker(const Rect& area, int markerWidth, int markerHeight,
                                 std::int16_t x, std::int16_t y) {
  // Integer division truncates toward zero, which is the rule for both the
  // stick scale and the centring.
  const int dx = x / 512;
  // Truncation toward zero: y=1000 gives 1, y=-1000 gives -1, and the full range gives -64..63
  // pixels.
  const int dy = y / 512;
  int px = area.left() + (area.width - markerWidth) / 2 + dx;
  // dy is subtracted because screen y grows downward while stick y grows upward.
  int py = area.bottom() - area.height / 2 - dy - markerHeight;

  if (px > area.right()) {
    px = area.right() - markerWidth - 5;
  } else if (px < area.left()) {
    px = area.left() + 5;
  }
  if (py > area.bottom()) {
    py = area.bottom() - markerHeight - 5;
  } else if (py < area.top()) {
    py = area.top() + 5;
  }

  MarkerPlacement placement;
  if (area.left() < px - 3 && area.top() < py - 4 && px + 10 < area.right() &&
      py + 10 < area.bottom()) {
    placement.moveTo = Rect{px, py, markerWidth, markerHeight};
  }
  placement.valueText = StickValueText(x, y);
  return placement;
}

Rect CentredMarker(const Rect& area, int markerWidth, int markerHeight) {
  return Rect{area.left() + (area.width - markerWidth) / 2,
              area.bottom() - (markerHeight + area.height) / 2, markerWidth, markerHeight};
}

Rect StickFrameRect(const Rect& area) {
  const int left = area.left() + 3;
  const int top = area.top() + 4;
  return Rect{left, top, area.right() - 3 - left, area.bottom() - 4 - top};
}

std::string StickValueText(int x, int y) {
  char text[32];
  // "(%d,%d)" of two ints is at most 11+11+3 = 25 characters plus the terminator, which fits in
  // 32.
  std::snprintf(text, sizeof text, "(%d,%d)", x, y);
  return text;
}

}  // namespace xinput
