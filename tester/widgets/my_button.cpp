/*
 * Paints a lamp button as a cached face pixmap plus, depending on the control id, centred text, a
 * stick marker or the touch area's coverage and contacts. The face is rebuilt only when its key
 * changes: size, device pixel ratio, lamp and button palette colour. The coverage layer is rebuilt
 * only when its size, ratio or shape list changes. PaintShapes turns FaceShape lists into
 * non-antialiased QPainter lines and ellipses.
 */
#include "tester/widgets/my_button.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tester {

namespace {

constexpr qreal kCornerRadius = 4.0;

QColor ToQColor(FaceColour colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

QRectF ToQRectF(const FaceRect& r) {
  return QRectF(r.left, r.top, r.width(), r.height());
}

}  // namespace

void PaintShapes(QPainter& painter, const FaceShapes& shapes) {
  // save and restore keep the pen, brush and render hint from leaking to the caller.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const FaceShape& shape : shapes) {
    QPen pen(ToQColor(shape.colour), shape.penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    if (shape.kind == FaceShape::Kind::Line) {
      painter.drawLine(shape.x1, shape.y1, shape.x2, shape.y2);
    } else {
      painter.setBrush(shape.filled ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
      // x2 and y2 are exclusive, so the box is x2 - x1 wide and y2 - y1 high.
      painter.drawEllipse(QRect(shape.x1, shape.y1, shape.x2 - shape.x1, shape.y2 - shape.y1));
    }
  }
  painter.restore();
}

CMyButton::CMyButton(int controlId, const QString& text, QWidget* parent)
    : QPushButton(text, parent), controlId_(controlId), coverage_(&touchCoverage()) {
  setAutoDefault(false);
  // The button never takes keyboard focus and never acts as a dialog's default button.
  setFocusPolicy(Qt::NoFocus);
}

void CMyButton::SetLamp(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        std::uint8_t mode) {
  // Repaints only when assign reports a change.
  if (lamp_.assign(red, green, blue, mode)) update();
}

void CMyButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawItem(painter, {0, 0, width(), height()});
}

void CMyButton::mouseDoubleClickEvent(QMouseEvent* event) {
  QPushButton::mouseDoubleClickEvent(event);
  // A button's double-click notice is the left button's only.
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}

void CMyButton::DrawItem(QPainter& painter, const FaceRect& item) {
  const FaceRect r = InsideFrame(item);
  painter.drawPixmap(item.left, item.top, Face(item, r));

  const QString label = text();
  // An empty label returns here, before the touch-area branch, so such a button shows only its
  // face.
  if (label.isEmpty()) return;
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(label);
  const int textHeight = metrics.height();

  if (controlId_ == kTouchAreaLampId) {
    // Every touch-area paint zeroes each cornerNow entry before the two ClassifyContact calls; the
    // relaxed stores give no ordering with other memory.
    for (auto& now : coverage_->cornerNow) now.store(0, std::memory_order_relaxed);
    ClassifyContact(*coverage_, cornerSeen, point1.x, point1.y);
    ClassifyContact(*coverage_, cornerSeen, point2.x, point2.y);
    // Coverage is drawn before the contacts, so the contacts lie on top.
    DrawCoverage(painter, item, r);
    DrawContact(painter, r, point1.x, point1.y);
    DrawContact(painter, r, point2.x, point2.y);
    return;
  }

  TextPlace place;
  if (controlId_ == kLeftStickLampId || controlId_ == kRightStickLampId) {
    painter.setPen(ToQColor(kFaceRed));
    place = StickMarkerTopLeft(r, point1.x, point1.y, textWidth, textHeight);
  } else {
    painter.setPen(palette().color(QPalette::ButtonText));
    place = CentredTextTopLeft(r, textWidth, textHeight);
  }
  // drawText takes the baseline, so ascent is added to the computed top.
  painter.drawText(place.x, place.y + metrics.ascent(), label);
}

const QPixmap& CMyButton::Face(const FaceRect& item, const FaceRect& inside) {
  const qreal ratio = devicePixelRatioF();
  const FaceKey key{item.width(), item.height(), ratio, lamp_,
                    palette().color(QPalette::Button).rgba()};
  // The cached face is reused while the key matches; the returned reference stays valid until the
  // next rebuild.
  if (!face_.isNull() && key == faceKey_) return face_;
  // The pixmap is sized in device pixels (a 100 x 30 item at ratio 2 gives 200 x 60), and
  // setDevicePixelRatio lets the painting use logical coordinates.
  face_ = QPixmap(QSize(item.width(), item.height()) * ratio);
  face_.setDevicePixelRatio(ratio);
  face_.fill(Qt::transparent);
  QPainter painter(&face_);
  // Moves the item's top-left corner to the pixmap origin, so drawing in item coordinates lands
  // inside the pixmap.
  painter.translate(-item.left, -item.top);
  DrawFace(painter, item, inside);
  faceKey_ = key;
  return face_;
}

void CMyButton::DrawFace(QPainter& painter, const FaceRect& item, const FaceRect& inside) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);

  // The frame: a rounded bevel lit from the top left when raised, from the
  // bottom right when pushed.
  const QRectF outer = ToQRectF(item).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor face = palette().color(QPalette::Button);
  const QColor light = face.lighter(160);
  const QColor dark = face.darker(190);
  QLinearGradient bevel(outer.topLeft(), outer.bottomRight());
  // When pushed, the gradient ends swap, so the light edge moves to the bottom right.
  bevel.setColorAt(0.0, lamp_.pushed() ? dark : light);
  bevel.setColorAt(1.0, lamp_.pushed() ? light : dark);
  painter.setPen(QPen(QBrush(bevel), kFaceEdge));
  painter.setBrush(face);
  // Two half-pixel insets keep the 2-pixel pen, which is centred on the path, inside the item.
  painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);

  // Modes 0, 1 and 2 fill the inside with the lamp colour; 255 leaves the button colour.
  if (lamp_.filled()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(lamp_.red, lamp_.green, lamp_.blue));
    painter.drawRoundedRect(ToQRectF(inside), kCornerRadius - 1, kCornerRadius - 1);
  }
  painter.restore();
}

void CMyButton::DrawCoverage(QPainter& painter, const FaceRect& item, const FaceRect& r) {
  FaceShapes shapes = CoverageShapes(*coverage_, cornerSeen, r);
  const qreal ratio = devicePixelRatioF();
  const QSize size = QSize(item.width(), item.height()) * ratio;
  // The layer is rebuilt only when its size, ratio or shapes differ from the cached ones;
  // otherwise the stored pixmap is reused.
  if (coverageLayer_.isNull() || coverageLayer_.size() != size ||
      coverageLayer_.devicePixelRatio() != ratio || shapes != coverageShapes_) {
    // Opaque, non-antialiased strokes: copied over the face they give the
    // same pixels as drawn on it.
    coverageLayer_ = QPixmap(size);
    coverageLayer_.setDevicePixelRatio(ratio);
    coverageLayer_.fill(Qt::transparent);
    QPainter layer(&coverageLayer_);
    layer.translate(-item.left, -item.top);
    PaintShapes(layer, shapes);
    coverageShapes_ = std::move(shapes);
  }
  painter.drawPixmap(item.left, item.top, coverageLayer_);
}

void CMyButton::DrawContact(QPainter& painter, const FaceRect& r, int x, int y) {
  // Contacts are painted straight onto the button each time, with no cache.
  PaintShapes(painter, ContactShapes(r, x, y));
}

}  // namespace tester
