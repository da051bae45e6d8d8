#pragma once

// CMyButton: the owner-drawn lamp of the tester's windows. A lamp shows a
// colour on a raised or pushed face with its text centred. Three ids draw
// more: the stick pads 1002 and 1004 put their text in red at point1 (stick
// bytes 0..255), and the touch area 1026 shows the pad's surface with the two
// contacts point1 and point2 (touch units) and the progress of the edge test,
// filling the program-wide TouchCoverage record as it paints.
//
// Window thread only: owners write point1, point2 and cornerSeen directly and
// then call SetLamp, which repaints only when something changed (mode 3
// always repaints). Workers go through the window's display model.

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QString>

#include <cstdint>

#include "tester/link/display.h"
#include "tester/link/touch_coverage.h"
#include "tester/widgets/face_geometry.h"
#include "tester/widgets/lamp_colour.h"
#include "tester/widgets/touch_face.h"

class QPainter;

namespace tester {

// Ids whose faces draw more than a centred text.
inline constexpr int kLeftStickLampId = 1002;
inline constexpr int kRightStickLampId = 1004;
inline constexpr int kTouchAreaLampId = 1026;

class CMyButton : public QPushButton {
  Q_OBJECT

 public:
  // `controlId` picks the face (1002/1004 stick pad, 1026 touch area, any
  // other a plain lamp); the builder also makes it the objectName.
  CMyButton(int controlId, const QString& text, QWidget* parent = nullptr);

  // Stores the colour and face style and repaints when they differ from what
  // the lamp holds (see LampColour::assign). Modes: 0 raised and filled,
  // 1 pushed and filled, 2 as 0, 3..255 raised without fill (stored as 255).
  void SetLamp(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t mode);

  const LampColour& lamp() const { return lamp_; }
  int controlId() const { return controlId_; }

  // The record the touch area fills; the program-wide one unless a test
  // gives its own.
  void setCoverage(TouchCoverage& coverage) { coverage_ = &coverage; }

  // Stick position on a stick pad; contact 1 on the touch area.
  LampPoint point1{128, 128};
  // Contact 2 on the touch area.
  LampPoint point2{2000, 2000};
  // Corners of the touch area a contact was seen in (tester::Corner order);
  // the owner clears all four at once to restart the corner test.
  CornerSeen cornerSeen{};

 signals:
  // A double-click on the lamp (the main window opens the touchpad window
  // from the touch area).
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void DrawItem(QPainter& painter, const FaceRect& item);
  void DrawFace(QPainter& painter, const FaceRect& item, const FaceRect& inside);
  // The face (frame and fill) as last drawn: a stick marker or a contact
  // moves far more often than the face changes, so a repaint copies it.
  const QPixmap& Face(const FaceRect& item, const FaceRect& inside);
  // The touch coverage over `item`: it changes far less often than the
  // contacts move, so its strokes are drawn into a layer that a repaint
  // copies while they stay the same.
  void DrawCoverage(QPainter& painter, const FaceRect& item, const FaceRect& r);
  void DrawContact(QPainter& painter, const FaceRect& r, int x, int y);

  struct FaceKey {
    int width = 0;
    int height = 0;
    qreal pixelRatio = 0;
    LampColour lamp;
    QRgb button = 0;
    bool operator==(const FaceKey& other) const {
      return width == other.width && height == other.height && pixelRatio == other.pixelRatio &&
             lamp.red == other.lamp.red && lamp.green == other.lamp.green &&
             lamp.blue == other.lamp.blue && lamp.mode == other.lamp.mode && button == other.button;
    }
  };

  int controlId_;
  LampColour lamp_;
  FaceKey faceKey_;
  QPixmap face_;
  FaceShapes coverageShapes_;
  QPixmap coverageLayer_;
  TouchCoverage* coverage_;
};

// Paints face shapes with pixel-exact, non-antialiased pens (round caps, as
// a wide solid pen draws), filled ellipses with white.
void PaintShapes(QPainter& painter, const FaceShapes& shapes);

}  // namespace tester
