#include "tester/touchpad/touch_canvas.h"

#include <gtest/gtest.h>

#include "tester/touchpad/tests/test_app.h"

namespace tester {
namespace {

using testing_support::App;

constexpr int kWidth = 960;
constexpr int kHeight = 470;

TEST(ScaleToCanvas, MapsTheLastUnitToTheLastPixel) {
  struct Case {
    int x, y;
    CanvasPoint expected;
  };
  const Case cases[] = {
      {0, 0, {0, 0}},
      {1919, 941, {kWidth - 1, kHeight - 1}},
      {1918, 940, {1918 * kWidth / 1919, 940 * kHeight / 941}},  // 959, 469
      {960, 471, {480, 235}},
      {2000, 2000, {2000 * kWidth / 1919, 2000 * kHeight / 941}},  // off the surface
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleToCanvas(c.x, c.y, kWidth, kHeight), c.expected) << c.x << ", " << c.y;
  }
}

class CanvasTest : public testing::Test {
 protected:
  CanvasTest() {
    App();
    canvas.setPresentHook([this] { ++presented; });
    canvas.SetUpCanvas(kWidth, kHeight);
  }

  // Contact 1 moving from `from` to `to`, contact 2 not touching.
  static TouchSamples One(int fromX, int fromY, int toX, int toY, std::uint8_t id = 0x11) {
    return {fromX, fromY, toX, toY, 2000, 0, 2000, 0, id, 0x80};
  }

  QRgb At(int x, int y) const { return canvas.Snapshot().pixel(x, y); }

  bool Blank() const {
    const QImage image = canvas.Snapshot();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != kCanvasBackground) return false;
    return true;
  }

  // How many pixels of column x, or of row y, have the colour.
  int InColumn(int x, QRgb colour) const {
    const QImage image = canvas.Snapshot();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) count += image.pixel(x, y) == colour;
    return count;
  }
  int InRow(int y, QRgb colour) const {
    const QImage image = canvas.Snapshot();
    int count = 0;
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
    return count;
  }

  // Bounding box of the reddish pixels inside `area` (text is drawn smoothed,
  // so its pixels blend red into the background).
  QRect FindRed(QRect area) const {
    const QImage image = canvas.Snapshot();
    QRect box;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (qRed(pixel) > 100 && qGreen(pixel) < 60) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  }

  TouchCanvas canvas;
  int presented = 0;
};

TEST_F(CanvasTest, SetUpGivesABlankSurfaceOfTheSize) {
  EXPECT_EQ(canvas.Width(), kWidth);
  EXPECT_EQ(canvas.Height(), kHeight);
  EXPECT_TRUE(Blank());
  EXPECT_EQ(presented, 1);
}

TEST_F(CanvasTest, LineTraceStartsOnTheFirstSampleAndDrawsFromTheSecond) {
  // lastId1 is 0x80 at first: the first sample of id 0x11 only starts the trace.
  canvas.DrawLineTrace(One(500, 300, 1500, 300));
  EXPECT_TRUE(Blank());
  EXPECT_EQ(canvas.LastId1(), 0x11);

  canvas.DrawLineTrace(One(500, 300, 1500, 300));
  const int y = 300 * kHeight / 941;
  EXPECT_EQ(At(500, y), kContact1Colour);
  EXPECT_EQ(InColumn(500, kContact1Colour), 2);  // thin pen inside the pad
  EXPECT_EQ(At(200, y), kCanvasBackground);      // before the start
  EXPECT_EQ(presented, 3);

  // Lifting (previous parked at 2000) and touching again starts over.
  canvas.ClearCanvas();
  canvas.DrawLineTrace(One(2000, 0, 900, 500));
  EXPECT_TRUE(Blank());
  // A new id starts a new trace too, and an id with bit 7 set is not drawn.
  canvas.DrawLineTrace(One(900, 500, 1000, 600, 0x12));
  EXPECT_TRUE(Blank());
  EXPECT_EQ(canvas.LastId1(), 0x12);
  canvas.DrawLineTrace(One(900, 500, 1000, 600, 0x92));
  EXPECT_TRUE(Blank());
  EXPECT_EQ(canvas.LastId1(), 0x12);
}

TEST_F(CanvasTest, LineAlongAnEdgeIsThick) {
  struct Case {
    TouchSamples samples;
    bool vertical;
    int line;  // column or row index
    int expectedPixels;
  };
  // Strokes are centred on the edge pixel, so about half of the pen shows.
  const Case cases[] = {
      {One(0, 100, 0, 800), true, 0, 5},                  // left edge
      {One(1, 100, 1, 800), true, 0, 1},                  // one unit in: thin
      {One(1919, 100, 1919, 800), true, kWidth - 1, 5},   // right edge
      {One(100, 0, 1800, 0), false, 0, 5},                // top edge
      {One(100, 941, 1800, 941), false, kHeight - 1, 5},  // bottom edge
      {One(100, 940, 1800, 940), false, kHeight - 1, 1},  // one unit in: thin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples.previous1X << "," << c.samples.previous1Y);
    canvas.ClearCanvas();
    canvas.DrawLineTrace(c.samples);  // starts the trace (same id keeps it afterwards)
    canvas.DrawLineTrace(c.samples);
    const int across =
        c.vertical ? InRow(kHeight / 2, kContact1Colour) : InColumn(kWidth / 2, kContact1Colour);
    EXPECT_GE(across, c.expectedPixels);
    EXPECT_LE(across, c.expectedPixels + 1);
    const int along =
        c.vertical ? InColumn(c.line, kContact1Colour) : InRow(c.line, kContact1Colour);
    EXPECT_GT(along, 100);
  }
}

TEST_F(CanvasTest, ContactTwoIsYellowAndLastIdsSurviveAClear) {
  const TouchSamples two{2000, 0, 2000, 0, 400, 400, 600, 400, 0x80, 0x21};
  canvas.DrawLineTrace(two);
  canvas.ClearCanvas();
  EXPECT_EQ(canvas.LastId2(), 0x21);
  canvas.DrawLineTrace(two);  // same id after the clear: the trace goes on
  EXPECT_EQ(At(500 * kWidth / 1919, 400 * kHeight / 941), kContact2Colour);
  EXPECT_EQ(InColumn(500 * kWidth / 1919, kContact1Colour), 0);
}

TEST_F(CanvasTest, PointViewMarksTheLeftEdgeAndLabelsTheContact) {
  canvas.DrawPointView(One(0, 0, 0, 470), true);
  const EdgeMarks marks = canvas.Marks();
  EXPECT_EQ(marks.left[49], 1);  // 470 * 100 / 941
  int set = 0;
  for (auto mark : marks.left) set += mark;
  EXPECT_EQ(set, 1);

  const int y = 470 * kHeight / 941;  // 234, just above the middle
  // Red vertical stroke on the left edge from y - 5 to y + 5.
  EXPECT_EQ(At(0, y), kContact1Colour);
  EXPECT_EQ(At(0, y - 5), kContact1Colour);
  EXPECT_EQ(At(0, y + 5), kContact1Colour);
  EXPECT_EQ(At(0, y - 12), kCanvasBackground);
  EXPECT_EQ(At(0, y + 12), kCanvasBackground);
  // The label "0,470" stands left-aligned in the box right of the point:
  // x 10..90, y 234..254 (the point is limited to x >= 10).
  const QRect label = FindRed(QRect(6, y - 10, 200, 40));
  ASSERT_FALSE(label.isEmpty());
  EXPECT_GE(label.left(), 10);
  EXPECT_LE(label.left(), 12);
  EXPECT_GE(label.top(), y);
  EXPECT_LE(label.bottom(), y + 20);
  EXPECT_LT(label.right(), 90);

  // Without point data the label is gone.
  canvas.DrawPointView(One(0, 0, 0, 470), false);
  EXPECT_TRUE(FindRed(QRect(6, y - 10, 200, 40)).isEmpty());
  // The mark stays, drawn in green 10 pixels wide at its place, under the stroke.
  canvas.DrawPointView(One(0, 0, 500, 500), false);
  EXPECT_EQ(At(0, 941 * 49 / 100 * kHeight / 941), kCoverageColour);
  EXPECT_EQ(At(4, 941 * 49 / 100 * kHeight / 941), kCoverageColour);
}

TEST_F(CanvasTest, PointViewTopStrokeStopsAtTheRightEdge) {
  canvas.DrawPointView(One(0, 0, 1918, 0), false);
  EXPECT_EQ(canvas.Marks().top[199], 1);  // 1918 * 200 / 1919
  // X = 959 > W - 5: the stroke runs from X - 5 to W, the pen reaching the last pixel.
  EXPECT_EQ(At(kWidth - 1, 0), kContact1Colour);
  EXPECT_EQ(At(kWidth - 6, 0), kContact1Colour);
  EXPECT_EQ(At(kWidth - 20, 0), kCanvasBackground);
}

TEST_F(CanvasTest, CornerCirclesStayUntilClear) {
  // Contact 1 in the top-left, contact 2 in the bottom-right corner.
  const TouchSamples corners{0, 0, 0, 0, 0, 0, 1919, 941, 0x01, 0x02};
  canvas.DrawPointView(corners, true);
  const EdgeMarks marks = canvas.Marks();
  EXPECT_EQ(marks.corners[EdgeMarks::kTopLeft], 1);
  EXPECT_EQ(marks.corners[EdgeMarks::kBottomRight], 1);
  EXPECT_EQ(marks.corners[EdgeMarks::kTopRight], 0);

  // With the contacts elsewhere the green white-filled circles remain.
  canvas.DrawPointView(One(0, 0, 960, 471), false);
  EXPECT_EQ(At(10, 2), kCoverageColour);
  EXPECT_EQ(At(10, 10), qRgb(255, 255, 255));
  EXPECT_EQ(At(kWidth - 10, kHeight - 3), kCoverageColour);
  EXPECT_EQ(At(kWidth - 3, 10), kCanvasBackground);  // top-right never touched

  canvas.ClearCanvas();
  canvas.DrawPointView(One(0, 0, 960, 471), false);
  EXPECT_EQ(At(10, 2), kCanvasBackground);
  EXPECT_EQ(At(kWidth - 10, kHeight - 3), kCanvasBackground);
  EXPECT_EQ(canvas.Marks().corners[EdgeMarks::kTopLeft], 0);
}

TEST_F(CanvasTest, NotTouchingIdsDrawNothingInEitherMode) {
  const TouchSamples lifted{0, 0, 0, 470, 100, 0, 1919, 941, 0x80, 0xFF};
  canvas.DrawLineTrace(lifted);
  canvas.DrawLineTrace(lifted);
  EXPECT_TRUE(Blank());
  canvas.DrawPointView(lifted, true);
  EXPECT_TRUE(Blank());
  const EdgeMarks marks = canvas.Marks();
  EXPECT_EQ(marks.left[49], 0);
  EXPECT_EQ(marks.corners[EdgeMarks::kBottomRight], 0);
}

TEST_F(CanvasTest, PositionsBeyondThePadMarkNoCellOutsideTheEdges) {
  // A touching contact on an edge with the other coordinate out of range
  // (a pad that reports more than 941 or 1919) must not write past the marks.
  canvas.DrawPointView({0, 0, 0, 2000, 0, 0, 4000, 941, 0x01, 0x02}, true);
  canvas.DrawPointView({0, 0, 1919, 60000, 0, 0, 3000, 0, 0x01, 0x02}, true);
  const EdgeMarks marks = canvas.Marks();
  for (auto mark : marks.left) EXPECT_EQ(mark, 0);
  for (auto mark : marks.right) EXPECT_EQ(mark, 0);
  for (auto mark : marks.top) EXPECT_EQ(mark, 0);
  for (auto mark : marks.bottom) EXPECT_EQ(mark, 0);
}

}  // namespace
}  // namespace tester
