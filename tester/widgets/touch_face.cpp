/*
 * Maps raw touch-pad contacts, in units of 1920 by 942, onto corner and edge-cell marks in the
 * shared TouchCoverage record. It also turns those marks and the current contacts into shapes
 * scaled into a face rectangle. ClassifyContact writes the record with relaxed atomic stores, and
 * CoverageShapes reads it with relaxed loads. Pad units become pixels through ScaleX and ScaleY,
 * which multiply before dividing.
 */
#include "tester/widgets/touch_face.h"

#include <algorithm>

namespace tester {

namespace {

constexpr int kUnitsX = 1920;  // x of the pad runs 0..1919
constexpr int kUnitsY = 942;   // y of the pad runs 0..941
constexpr int kLastX = kUnitsX - 1;
constexpr int kLastY = kUnitsY - 1;
constexpr int kBorder = 21;  // units from an edge that still count as on it
constexpr int kSideCell = 117;
constexpr int kTopCell = 120;
constexpr int kStrokeWidth = 5;
constexpr int kCornerCircle = 10;
constexpr int kDotRadius = 5;

// Marks the corner as seen for this face and as present now, then counts the hit. The count wraps:
// from a stored 3, the next hit stores 0 and sets cornerDone.
ContactClass HitCorner(TouchCoverage& coverage, CornerSeen& cornerSeen, Corner corner) {
  cornerSeen[corner] = 1;
  coverage.cornerNow[corner].store(1, std::memory_order_relaxed);
  const int hits = coverage.cornerHits[corner].load(std::memory_order_relaxed) + 1;
  if (hits > 3) {
    coverage.cornerHits[corner].store(0, std::memory_order_relaxed);
    coverage.cornerDone[corner].store(1, std::memory_order_relaxed);
  } else {
    coverage.cornerHits[corner].store(static_cast<std::uint8_t>(hits), std::memory_order_relaxed);
  }
  return {ContactClass::Where::Corner, corner};
}

template <std::size_t N>
ContactClass MarkCell(std::array<TouchCoverage::Byte, N>& cells, int position, int cellSize,
                      ContactClass::Where where) {
  // The cell is position / cellSize, clamped to the last cell. A left-edge contact at y = 500
  // lands in cell 500 / 117 = 4. A top contact at x = 1919 lands in cell 1919 / 120 = 15, unless N
  // is smaller.
  const std::size_t index = std::min(static_cast<std::size_t>(position / cellSize), N - 1);
  cells[index].store(1, std::memory_order_relaxed);
  return {where, index};
}

bool Set(const TouchCoverage::Byte& byte) {
  return byte.load(std::memory_order_relaxed) != 0;
}

// Gives an integer pixel within r. With r.left = 0 and width 960, x = 1919 gives 960 * 1919 / 1920
// = 959.
int ScaleX(const FaceRect& r, int x) {
  return r.left + r.width() * x / kUnitsX;
}
int ScaleY(const FaceRect& r, int y) {
  return r.top + r.height() * y / kUnitsY;
}

FaceShape Stroke(int x1, int y1, int x2, int y2, FaceColour colour) {
  return {FaceShape::Kind::Line, x1, y1, x2, y2, colour, kStrokeWidth, false};
}

// A vertical stroke at edge x covering y units centre - half .. centre + half.
FaceShape SideStroke(const FaceRect& r, int edgeX, int centre, int half, FaceColour colour) {
  // The start is clamped at 0, so the first cell's stroke begins at the edge instead of above it.
  // The far end is not clamped.
  const int from = centre <= half ? 0 : centre - half;
  return Stroke(edgeX, ScaleY(r, from), edgeX, ScaleY(r, centre + half), colour);
}

// A horizontal stroke at edge y covering x units centre - half .. centre + half.
FaceShape TopStroke(const FaceRect& r, int edgeY, int centre, int half, FaceColour colour) {
  const int from = centre <= half ? 0 : centre - half;
  return Stroke(ScaleX(r, from), edgeY, ScaleX(r, centre + half), edgeY, colour);
}

}  // namespace

ContactClass ClassifyContact(TouchCoverage& coverage, CornerSeen& cornerSeen, int x, int y) {
  // Clamping sends a parked contact at 2000 to x = 1920, y = 942. That point lies outside all four
  // bands, because the right and bottom bands stop at 1919 and 941, so it returns Where::Nothing.
  x = std::min(x, kUnitsX);
  y = std::min(y, kUnitsY);
  const bool nearLeft = x < kBorder;
  const bool nearRight = x >= kUnitsX - kBorder && x < kUnitsX;
  const bool nearTop = y < kBorder;
  const bool nearBottom = y >= kUnitsY - kBorder && y <= kLastY;
  using Where = ContactClass::Where;
  // A point in both a side band and a top or bottom band counts only as that corner, never as an
  // edge cell.
  if (nearLeft && nearTop) return HitCorner(coverage, cornerSeen, kTopLeft);
  if (nearLeft && nearBottom) return HitCorner(coverage, cornerSeen, kBottomLeft);
  if (nearRight && nearTop) return HitCorner(coverage, cornerSeen, kTopRight);
  if (nearRight && nearBottom) return HitCorner(coverage, cornerSeen, kBottomRight);
  if (nearLeft) return MarkCell(coverage.leftCells, y, kSideCell, Where::Left);
  if (nearRight) return MarkCell(coverage.rightCells, y, kSideCell, Where::Right);
  if (nearTop) return MarkCell(coverage.topCells, x, kTopCell, Where::Top);
  if (nearBottom) return MarkCell(coverage.bottomCells, x, kTopCell, Where::Bottom);
  return {};
}

FaceShapes CoverageShapes(const TouchCoverage& coverage, const CornerSeen& cornerSeen,
                          const FaceRect& r) {
  FaceShapes shapes;
  // Each stroke is centred on the start of its cell.
  for (std::size_t i = 0; i < kSideCellCount; ++i) {
    // Cell i's stroke spans centre ± 58 units. Cell 3 covers 351 - 58 = 293 through 409, scaled
    // onto the left or right edge of r.
    const int centre = kSideCell * static_cast<int>(i);
    if (Set(coverage.leftCells[i]))
      shapes.push_back(SideStroke(r, r.left, centre, kSideCell / 2, kFaceGreen));
    if (Set(coverage.rightCells[i]))
      shapes.push_back(SideStroke(r, r.right, centre, kSideCell / 2, kFaceGreen));
  }
  for (std::size_t k = 0; k < kTopCellCount; ++k) {
    const int centre = kTopCell * static_cast<int>(k);
    if (Set(coverage.topCells[k]))
      shapes.push_back(TopStroke(r, r.top, centre, kTopCell / 2, kFaceGreen));
    if (Set(coverage.bottomCells[k]))
      shapes.push_back(TopStroke(r, r.bottom, centre, kTopCell / 2, kFaceGreen));
  }

  // The right and bottom corner boxes are placed at the scaled last units, 1919 and 941, not at
  // r.right and r.bottom.
  const int bottom = ScaleY(r, kLastY);
  const int right = ScaleX(r, kLastX);
  const std::array<FaceRect, kCornerCount> boxes = {{
      {r.left, r.top, r.left + kCornerCircle, r.top + kCornerCircle},    // top-left
      {r.left, bottom - kCornerCircle, r.left + kCornerCircle, bottom},  // bottom-left
      {right - kCornerCircle, r.top, right, r.top + kCornerCircle},      // top-right
      {right - kCornerCircle, bottom - kCornerCircle, right, bottom},    // bottom-right
  }};
  for (std::size_t corner = 0; corner < kCornerCount; ++corner) {
    // Unseen corners draw nothing. cornerSeen belongs to this face, while the colour comes from
    // the shared cornerNow byte.
    if (cornerSeen[corner] != 1) continue;
    const FaceRect& box = boxes[corner];
    const FaceColour colour = Set(coverage.cornerNow[corner]) ? kFaceRed : kFaceGreen;
    shapes.push_back({FaceShape::Kind::Ellipse, box.left, box.top, box.right, box.bottom, colour,
                      kStrokeWidth, true});
  }
  return shapes;
}

FaceShapes ContactShapes(const FaceRect& r, int x, int y) {
  // Only a contact exactly on one edge unit gets a stroke: x = 0 with y = 300 draws units 242
  // through 358 on r.left. Points on two edges, inner points and parked contacts get a 10-pixel
  // dot centred on their scaled point.
  const bool cornerPoint = (x == 0 || x == kLastX) && (y == 0 || y == kLastY);
  if (!cornerPoint) {
    if (x == 0) return {SideStroke(r, r.left, y, 58, kFaceRed)};
    if (x == kLastX) return {SideStroke(r, r.right, y, 58, kFaceRed)};
    if (y == 0) return {TopStroke(r, r.top, x, 60, kFaceRed)};
    if (y == kLastY) return {TopStroke(r, r.bottom, x, 60, kFaceRed)};
  }
  const int px = ScaleX(r, x);
  const int py = ScaleY(r, y);
  return {{FaceShape::Kind::Ellipse, px - kDotRadius, py - kDotRadius, px + kDotRadius,
           py + kDotRadius, kFaceRed, 1, true}};
}

}  // namespace tester
