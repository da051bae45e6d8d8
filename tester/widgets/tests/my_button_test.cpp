#include "tester/widgets/my_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

namespace tester {
namespace {

int argc = 1;
char name[] = "my_button_test";
char* argv[] = {name, nullptr};

// Kept until the process ends: Qt's input-device registry is torn down by
// static destructors that must not run after the application's.
QApplication& App() {
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

QImage Paint(CMyButton& lamp) {
  return lamp.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class LampTest : public testing::Test {
 protected:
  LampTest() { App(); }
};

TEST_F(LampTest, FillsWithTheColourUnlessModeHasNoFill) {
  CMyButton lamp(1021, QString());
  lamp.resize(26, 26);
  const QPoint centre(13, 13);

  lamp.SetLamp(255, 0, 0, 1);
  EXPECT_EQ(Paint(lamp).pixelColor(centre), QColor(255, 0, 0));
  lamp.SetLamp(0, 255, 0, 0);
  EXPECT_EQ(Paint(lamp).pixelColor(centre), QColor(0, 255, 0));

  // Mode 7 is stored as 255: a raised face showing the button colour.
  lamp.SetLamp(0, 0, 255, 7);
  EXPECT_EQ(lamp.lamp().mode, 255);
  const QImage noFill = Paint(lamp);
  EXPECT_EQ(noFill.pixelColor(centre), lamp.palette().color(QPalette::Button));
  // The frame's rounded corner leaves the very corner pixel unpainted.
  EXPECT_NE(noFill.pixelColor(2, 2), noFill.pixelColor(0, 0));
}

// Bounding box of the clearly red pixels (text is drawn smoothed, so its
// edges blend with the white fill).
QRect RedPixels(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = image.pixelColor(x, y);
      if (colour.red() - colour.green() > 64 && colour.green() == colour.blue())
        box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST_F(LampTest, StickPadCentresItsRedMarkerOnThePoint) {
  CMyButton pad(kLeftStickLampId, QStringLiteral("+"));
  pad.resize(90, 90);  // R = (2, 2) .. (88, 88), 86 wide
  pad.SetLamp(255, 255, 255, 0);
  pad.point1 = {255, 0};
  const QRect marker = RedPixels(Paint(pad));
  ASSERT_FALSE(marker.isEmpty());
  const int expectedX = 2 + 86 * 255 / 256;  // just left of R.right
  EXPECT_NEAR(marker.center().x(), expectedX, 2);
  EXPECT_LE(marker.top(), 2);  // centred on the top edge: the upper part is cut off

  pad.point1 = {128, 128};
  pad.SetLamp(255, 255, 255, 3);
  const QRect middle = RedPixels(Paint(pad));
  EXPECT_NEAR(middle.center().x(), 2 + 43, 2);
  EXPECT_NEAR(middle.center().y(), 2 + 43, 2);
}

class TouchAreaTest : public LampTest {
 protected:
  TouchAreaTest() : area(kTouchAreaLampId, QStringLiteral("+")) {
    area.setCoverage(coverage);
    area.resize(235, 114);  // R = (2, 2) .. (233, 112)
    area.SetLamp(255, 255, 255, 3);
    area.point2 = {2000, 2000};
  }
  TouchCoverage coverage;
  CMyButton area;
  // A pixel on the ring of the top-left corner circle, clear of the contact dot.
  const QPoint topLeftRing{2 + 9, 2 + 5};
};

TEST_F(TouchAreaTest, ContactHeldInACornerCompletesItOnTheFourthPaint) {
  area.point1 = {0, 0};
  for (int paint = 1; paint <= 4; ++paint) {
    const QImage image = Paint(area);
    EXPECT_EQ(image.pixelColor(topLeftRing), QColor(255, 0, 0)) << "paint " << paint;
    EXPECT_EQ(coverage.cornerDone[kTopLeft], paint == 4 ? 1 : 0) << "paint " << paint;
  }
  EXPECT_EQ(area.cornerSeen[kTopLeft], 1);
  EXPECT_EQ(coverage.cornerHits[kTopLeft], 0);

  // The contact leaves: the corner stays seen, drawn green, and nothing counts.
  area.point1 = {960, 471};
  const QImage left = Paint(area);
  EXPECT_EQ(left.pixelColor(topLeftRing), QColor(0, 255, 0));
  EXPECT_EQ(coverage.cornerNow[kTopLeft], 0);
  EXPECT_EQ(coverage.cornerHits[kTopLeft], 0);
  // The inner contact is a red-outlined white dot at (2 + 115, 2 + 55).
  EXPECT_EQ(left.pixelColor(117, 57), QColor(255, 255, 255));
  EXPECT_EQ(left.pixelColor(117, 57 - 5), QColor(255, 0, 0));
}

TEST_F(TouchAreaTest, EdgeContactMarksItsCellAndDrawsBothStrokes) {
  area.point1 = {0, 500};
  area.point2 = {960, 941};
  const QImage image = Paint(area);
  EXPECT_EQ(coverage.leftCells[4], 1);
  EXPECT_EQ(coverage.bottomCells[8], 1);
  // The red contact stroke covers y-units 442..558 on the left edge; the
  // green cell stroke (410..526) lies under it, so only its top shows green.
  EXPECT_EQ(image.pixelColor(2, 2 + 110 * 500 / 942), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(2, 2 + 110 * 415 / 942), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(2 + 231 * 960 / 1920, 112 - 1), QColor(255, 0, 0));
}

TEST_F(TouchAreaTest, EmptyTextDrawsOnlyTheFace) {
  area.setText(QString());
  area.point1 = {0, 0};
  area.SetLamp(0, 0, 0, 0);
  const QImage image = Paint(area);
  EXPECT_EQ(area.cornerSeen[kTopLeft], 0);
  EXPECT_EQ(coverage.cornerHits[kTopLeft], 0);
  EXPECT_EQ(image.pixelColor(topLeftRing), QColor(0, 0, 0));
}

TEST_F(LampTest, DoubleClickIsSignalled) {
  CMyButton lamp(kTouchAreaLampId, QStringLiteral("+"));
  lamp.resize(40, 40);
  int doubleClicks = 0;
  QObject::connect(&lamp, &CMyButton::doubleClicked, [&] { ++doubleClicks; });
  const QPointF inside(20, 20);
  QMouseEvent press(QEvent::MouseButtonPress, inside, lamp.mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, inside, lamp.mapToGlobal(inside),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&lamp, &press);
  EXPECT_EQ(doubleClicks, 0);
  QApplication::sendEvent(&lamp, &doubleClick);
  EXPECT_EQ(doubleClicks, 1);
}

}  // namespace
}  // namespace tester
