#pragma once

// The touch area's face: classifying each contact into a corner or an edge
// cell of the program-wide TouchCoverage record, and the shapes that show the
// covered cells, the corners and the two contacts. Touch units run x 0..1919
// and y 0..941; 2000 parks a contact that is not touching.

#include <array>
#include <cstdint>

#include "tester/link/touch_coverage.h"
#include "tester/widgets/face_geometry.h"

namespace tester {

// One byte per corner (indexes of tester::Corner): 1 once a contact was
// classified into that corner of this lamp.
using CornerSeen = std::array<std::uint8_t, kCornerCount>;

struct ContactClass {
  enum class Where : std::uint8_t { Nothing, Corner, Left, Right, Top, Bottom };
  Where where = Where::Nothing;
  // Corner index for Where::Corner, cell index for the edges.
  std::size_t index = 0;
  friend bool operator==(const ContactClass&, const ContactClass&) = default;
};

// Limits x to 1920 and y to 942, then marks the first matching corner or edge
// cell: a corner sets cornerSeen and cornerNow and counts one hit (the fourth
// counted hit completes the corner and restarts the count); an edge sets its
// cell. Returns what was marked.
ContactClass ClassifyContact(TouchCoverage& coverage, CornerSeen& cornerSeen, int x, int y);

// Green 5-pixel strokes for every covered edge cell on its edge of r, then a
// 10 x 10 circle for each seen corner: red while a contact is in it in this
// paint, green otherwise.
FaceShapes CoverageShapes(const TouchCoverage& coverage, const CornerSeen& cornerSeen,
                          const FaceRect& r);

// A contact at raw (x, y): a red 5-pixel stroke along the edge it lies on, or
// a red-outlined dot (corner points, inner points, parked contacts).
FaceShapes ContactShapes(const FaceRect& r, int x, int y);

}  // namespace tester
