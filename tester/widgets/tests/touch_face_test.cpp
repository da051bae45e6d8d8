/*
 * Tests the touch-area helpers on touch units, x from 0 to 1920 and y from 0 to 942.
 * ClassifyContact sorts one contact into a corner, an edge cell or nothing, marking TouchCoverage
 * and the seen corners as it goes. ContactShapes and CoverageShapes turn a contact and the
 * recorded coverage into FaceShapes for a given face rectangle. Every check compares those plain
 * values with expected ones, so no widget is needed.
 */
#include "tester/widgets/touch_face.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tester {
namespace {

using Where = ContactClass::Where;

// Counts nonzero entries in any byte container; used for the cell arrays, cornerNow and the seen
// corners.
int CountSet(const auto& bytes) {
  return static_cast<int>(
      std::count_if(bytes.begin(), bytes.end(), [](const auto& byte) { return byte != 0; }));
}

// Total marked cells over all four edges; one classification should add at most one.
int CellsSet(const TouchCoverage& coverage) {
  return CountSet(coverage.leftCells) + CountSet(coverage.rightCells) +
         CountSet(coverage.topCells) + CountSet(coverage.bottomCells);
}

struct ClassifyCase {
  int x, y;
  ContactClass expected;
};

TEST(ClassifyContact, MarksTheFirstMatchingCornerOrCell) {
  const ClassifyCase cases[] = {
      {0, 0, {Where::Corner, kTopLeft}},
      {20, 20, {Where::Corner, kTopLeft}},
      {21, 20, {Where::Top, 0}},
      {0, 921, {Where::Corner, kBottomLeft}},
      {0, 941, {Where::Corner, kBottomLeft}},
      {1899, 0, {Where::Corner, kTopRight}},
      {1919, 941, {Where::Corner, kBottomRight}},
      {0, 500, {Where::Left, 4}},
      {0, 920, {Where::Left, 7}},  // 920 / 117 = 7
      {1919, 117, {Where::Right, 1}},
      {1898, 0, {Where::Top, 15}},
      {960, 941, {Where::Bottom, 8}},
      {1900, 500, {Where::Right, 4}},
      {960, 471, {Where::Nothing, 0}},
      // x is limited to 1920, which no right-hand rule accepts: a contact
      // beyond the pad near the top falls through to the last top cell.
      {1920, 10, {Where::Top, 15}},
      {2000, 5, {Where::Top, 15}},
      // The parked contact becomes (1920, 942) and matches nothing.
      {2000, 2000, {Where::Nothing, 0}},
      // y limited to 942 is past the bottom band, so only the left edge takes it.
      {0, 2000, {Where::Left, 7}},
  };
  for (const ClassifyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    // Fresh coverage and seen corners per case, so marks from earlier cases cannot leak into the
    // counts below.
    TouchCoverage coverage;
    CornerSeen seen{};
    const ContactClass got = ClassifyContact(coverage, seen, c.x, c.y);
    EXPECT_EQ(got, c.expected);
    switch (c.expected.where) {
      case Where::Corner:
        EXPECT_EQ(seen[c.expected.index], 1);
        EXPECT_EQ(coverage.cornerNow[c.expected.index], 1);
        EXPECT_EQ(coverage.cornerHits[c.expected.index], 1);
        // A corner contact marks exactly one seen corner and no edge cell.
        EXPECT_EQ(CountSet(seen), 1);
        EXPECT_EQ(CellsSet(coverage), 0);
        break;
      case Where::Left:
        EXPECT_EQ(coverage.leftCells[c.expected.index], 1);
        break;
      case Where::Right:
        EXPECT_EQ(coverage.rightCells[c.expected.index], 1);
        break;
      case Where::Top:
        EXPECT_EQ(coverage.topCells[c.expected.index], 1);
        break;
      case Where::Bottom:
        EXPECT_EQ(coverage.bottomCells[c.expected.index], 1);
        break;
      case Where::Nothing:
        EXPECT_EQ(CellsSet(coverage), 0);
        EXPECT_EQ(CountSet(seen), 0);
        break;
    }
    // Anything other than a corner leaves cornerNow clear, and an edge result marks exactly one
    // cell in total.
    if (c.expected.where != Where::Corner) {
      EXPECT_EQ(CountSet(coverage.cornerNow), 0);
      if (c.expected.where != Where::Nothing) {
        EXPECT_EQ(CellsSet(coverage), 1);
      }
    }
  }
}

TEST(ClassifyContact, FourthHitCompletesACornerAndRestartsTheCount) {
  TouchCoverage coverage;
  CornerSeen seen{};
  // The fourth hit sets cornerDone and resets the count to 0, so the fifth hit starts again at 1
  // while cornerDone stays set.
  const int expectedHits[] = {1, 2, 3, 0, 1};
  for (int hit = 0; hit < 5; ++hit) {
    ClassifyContact(coverage, seen, 1919, 0);
    EXPECT_EQ(coverage.cornerHits[kTopRight], expectedHits[hit]) << "hit " << hit + 1;
    EXPECT_EQ(coverage.cornerDone[kTopRight], hit >= 3 ? 1 : 0) << "hit " << hit + 1;
  }
  EXPECT_EQ(coverage.cornerDone[kTopLeft], 0);

  // Two contacts in one corner count twice: two such paints complete it.
  TouchCoverage pair;
  // (0, 941) and (5, 930) both fall in the bottom-left corner, so one pair of calls adds 2 hits.
  ClassifyContact(pair, seen, 0, 941);
  ClassifyContact(pair, seen, 5, 930);
  EXPECT_EQ(pair.cornerHits[kBottomLeft], 2);
  ClassifyContact(pair, seen, 0, 941);
  ClassifyContact(pair, seen, 5, 930);
  EXPECT_EQ(pair.cornerDone[kBottomLeft], 1);
  EXPECT_EQ(pair.cornerHits[kBottomLeft], 0);
}

FaceShape Line(int x1, int y1, int x2, int y2, FaceColour colour) {
  // Each stroke compared in these tests is built with the same two trailing values, 5 and false;
  // only ends and colour vary.
  return {FaceShape::Kind::Line, x1, y1, x2, y2, colour, 5, false};
}

// A face 1920 + 942 pixels large maps units 1:1 and shows the unit arithmetic.
constexpr FaceRect kUnitFace{0, 0, 1920, 942};
// A realistic face, offset as inside a frame.
constexpr FaceRect kFace{2, 2, 233, 112};  // w 231, h 110

TEST(ContactShapes, EdgeContactsAreStrokesAndOthersAreDots) {
  // (0, 500): left edge, y-units 442 to 558.
  EXPECT_EQ(ContactShapes(kUnitFace, 0, 500), FaceShapes{Line(0, 442, 0, 558, kFaceRed)});
  // Units map as left + w * x / 1920 and top + h * y / 942 with integer division: 442 gives 2 + 51
  // = 53, and 558 gives 2 + 65 = 67.
  EXPECT_EQ(ContactShapes(kFace, 0, 500),
            FaceShapes{Line(2, 2 + 110 * 442 / 942, 2, 2 + 110 * 558 / 942, kFaceRed)});
  // (960, 941): bottom edge, x-units 900 to 1020, on r.bottom.
  EXPECT_EQ(ContactShapes(kFace, 960, 941),
            FaceShapes{Line(2 + 231 * 900 / 1920, 112, 2 + 231 * 1020 / 1920, 112, kFaceRed)});
  // Near the start of an edge the stroke starts at 0.
  EXPECT_EQ(ContactShapes(kUnitFace, 1919, 30), FaceShapes{Line(1920, 0, 1920, 88, kFaceRed)});
  // Horizontal strokes reach 60 units each side: 60 starts exactly at 0, while 61 gives 1 to 121.
  EXPECT_EQ(ContactShapes(kUnitFace, 60, 0), FaceShapes{Line(0, 0, 120, 0, kFaceRed)});
  EXPECT_EQ(ContactShapes(kUnitFace, 61, 0), FaceShapes{Line(1, 0, 121, 0, kFaceRed)});

  // A corner contact is a dot 5 units each side of its mapped point: 231 * 1919 / 1920 = 230 and
  // 110 * 941 / 942 = 109, giving centre (232, 111).
  const FaceShape cornerDot{FaceShape::Kind::Ellipse,
                            2 + 231 * 1919 / 1920 - 5,
                            2 + 110 * 941 / 942 - 5,
                            2 + 231 * 1919 / 1920 + 5,
                            2 + 110 * 941 / 942 + 5,
                            kFaceRed,
                            1,
                            true};
  EXPECT_EQ(ContactShapes(kFace, 1919, 941), FaceShapes{cornerDot});
  // (960, 471) maps to 231 * 960 / 1920 = 115 and 110 * 471 / 942 = 55.
  const FaceShape innerDot{FaceShape::Kind::Ellipse,
                           2 + 115 - 5,
                           2 + 55 - 5,
                           2 + 115 + 5,
                           2 + 55 + 5,
                           kFaceRed,
                           1,
                           true};
  EXPECT_EQ(ContactShapes(kFace, 960, 471), FaceShapes{innerDot});
  // A parked contact's dot lies wholly outside the face.
  const FaceShapes parked = ContactShapes(kFace, 2000, 2000);
  ASSERT_EQ(parked.size(), 1u);
  // The dot is not limited to the pad: its left edge lies past kFace.right, which a position
  // limited to 1920 (mapping to 233) could not reach.
  EXPECT_GT(parked[0].x1, kFace.right);
  EXPECT_GT(parked[0].y1, kFace.bottom);
}

TEST(CoverageShapes, CellStrokesCentreOnCellStartsAndSeenCornersAreCircles) {
  TouchCoverage coverage;
  coverage.leftCells[0] = 1;
  coverage.leftCells[4] = 1;
  coverage.rightCells[7] = 1;
  coverage.topCells[0] = 1;
  coverage.bottomCells[15] = 1;
  CornerSeen seen{};
  seen[kTopLeft] = 1;
  seen[kBottomRight] = 1;
  coverage.cornerNow[kBottomRight] = 1;

  // The result lists left, right, top and bottom cell strokes in that order, then the seen
  // corners; a seen corner that is also in cornerNow is drawn red.
  const FaceShapes shapes = CoverageShapes(coverage, seen, kUnitFace);
  const FaceShapes expected = {
      Line(0, 0, 0, 58, kFaceGreen),           // left 0 starts at the top
      Line(0, 410, 0, 526, kFaceGreen),        // left 4: 468 +- 58
      Line(1920, 761, 1920, 877, kFaceGreen),  // right 7 on r.right: 819 +- 58
      Line(0, 0, 60, 0, kFaceGreen),           // top 0
      Line(1740, 942, 1860, 942, kFaceGreen),  // bottom 15 on r.bottom: 1800 +- 60
      {FaceShape::Kind::Ellipse, 0, 0, 10, 10, kFaceGreen, 5, true},
      {FaceShape::Kind::Ellipse, 1909, 931, 1919, 941, kFaceRed, 5, true},
  };
  // Whole-vector equality, so the order and the number of shapes matter as well as their values.
  EXPECT_EQ(shapes, expected);

  // Corner boxes on a real face: B = top + h * 941 / 942, Rr = left + w * 1919 / 1920.
  CornerSeen others{};
  others[kBottomLeft] = 1;
  others[kTopRight] = 1;
  // An empty TouchCoverage has no cells, so only the two seen corner circles appear, each 10 units
  // wide.
  const FaceShapes corners = CoverageShapes(TouchCoverage{}, others, kFace);
  // 110 * 941 / 942 = 109, so bottom is 111; right is 2 + 230 = 232.
  const int bottom = 2 + 110 * 941 / 942;
  const int right = 2 + 231 * 1919 / 1920;
  const FaceShapes expectedCorners = {
      {FaceShape::Kind::Ellipse, 2, bottom - 10, 12, bottom, kFaceGreen, 5, true},
      {FaceShape::Kind::Ellipse, right - 10, 2, right, 12, kFaceGreen, 5, true},
  };
  EXPECT_EQ(corners, expectedCorners);
}

}  // namespace
}  // namespace tester
