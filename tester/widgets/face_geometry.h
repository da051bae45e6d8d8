#pragma once

// Plain geometry of a lamp's face: rectangles with exclusive right and bottom
// edges, the shapes a face is painted from, and where the texts go. No
// drawing happens here, so the numbers can be checked without a display.

#include <cstdint>
#include <vector>

namespace tester {

// A rectangle whose right and bottom lie just outside it: width = right - left.
struct FaceRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const FaceRect&, const FaceRect&) = default;
};

struct FaceColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const FaceColour&, const FaceColour&) = default;
};

inline constexpr FaceColour kFaceRed{255, 0, 0};
inline constexpr FaceColour kFaceGreen{0, 255, 0};

// One stroke or circle of a face. A line runs from (x1, y1) to (x2, y2); an
// ellipse fills the box x1..x2, y1..y2 (x2, y2 exclusive). `filled` ellipses
// are filled with the face's white brush, others stay hollow.
struct FaceShape {
  enum class Kind : std::uint8_t { Line, Ellipse };
  Kind kind = Kind::Line;
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  FaceColour colour;
  int penWidth = 1;
  bool filled = false;
  friend bool operator==(const FaceShape&, const FaceShape&) = default;
};

using FaceShapes = std::vector<FaceShape>;

// Width and height of the frame the face is drawn with; the fill and the
// content sit inside it.
inline constexpr int kFaceEdge = 2;

// The item rectangle shrunk by the frame on each side.
FaceRect InsideFrame(const FaceRect& item);

struct TextPlace {
  int x = 0;
  int y = 0;
  friend bool operator==(const TextPlace&, const TextPlace&) = default;
};

// Top-left corner of a text of extent (textWidth, textHeight) centred in r.
TextPlace CentredTextTopLeft(const FaceRect& r, int textWidth, int textHeight);

// Top-left corner of a stick pad's marker text: its centre sits at the stick
// position (0..255 per axis) scaled onto r, 0 on the left/top edge.
TextPlace StickMarkerTopLeft(const FaceRect& r, int stickX, int stickY, int textWidth,
                             int textHeight);

}  // namespace tester
