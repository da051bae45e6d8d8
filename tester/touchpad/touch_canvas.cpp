/*
 * Keeps an off-screen RGB32 picture of the touchpad and draws touch reports into it, either as
 * traces that build up between clears or as a fresh view of the current contacts over
 * edge-coverage marks. One mutex guards the picture, the edge marks and the last trace ids. Each
 * drawing method holds that mutex for all of its drawing and releases it before Present runs the
 * hook on the calling thread. SetUpCanvas must run first: until then the image is null, and both
 * drawing methods return without drawing or presenting. Both drawing methods map touch units to
 * pixels through ScaleToCanvas.
 */
#include "tester/touchpad/touch_canvas.h"

#include <QPainter>

#include <algorithm>

namespace tester {

namespace {

// Last touch unit on each axis. A previous position beyond it means the contact was not touching
// in the previous report, and this unit maps to the last pixel.
constexpr int kLastX = 1919;
constexpr int kLastY = 941;
constexpr int kParked = 2000;
// Wide pen for trace segments whose ends lie on the same edge, for coverage marks and for
// contacts; thin pen for other trace segments.
constexpr int kWidePen = 10;
constexpr int kThinPen = 2;
constexpr int kMarkHalf = 5;       // half length of a coverage mark and an edge stroke
constexpr int kCornerCircle = 20;  // size of a coverage corner circle
// Radius in pixels of a contact circle; contact centres are kept this far from the surface border.
constexpr int kPointRadius = 10;
// Size of a coordinate label box in pixels.
constexpr int kLabelWidth = 80;
constexpr int kLabelHeight = 20;

bool NotTouching(std::uint8_t id) {
  // Bit 7 set means not touching: for example 0x80 and 0x85 are not touching, and 0x05 is
  // touching.
  return (id & 0x80) != 0;
}

// Integer division of a 64-bit product, truncating toward zero, kept in range.
int Scale(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  // The product is taken in 64 bits, so a touch value times a width cannot overflow int, and the
  // clamp keeps the cast back to int in range for any input.
  const std::int64_t scaled = value * numerator / denominator;
  return static_cast<int>(std::clamp<std::int64_t>(scaled, -1'000'000, 1'000'000));
}

QPen SolidPen(QRgb colour, int width) {
  return QPen(QColor(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A line as a wide solid pen draws it; a line of no length draws nothing.
void Line(QPainter& painter, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;
  painter.drawLine(x1, y1, x2, y2);
}

// An ellipse in the box left..right, top..bottom (right and bottom exclusive).
void Ellipse(QPainter& painter, int left, int top, int right, int bottom) {
  // Converts exclusive corners to Qt's width and height; for example 0, 0, 20, 20 gives a 20 x 20
  // box.
  painter.drawEllipse(QRect(left, top, right - left, bottom - top));
}

// Sets one mark when the index lies inside its array; positions beyond the
// pad's range give indexes past the end, which mark nothing.
template <std::size_t N>
void Mark(std::array<std::uint8_t, N>& marks, std::int64_t index) {
  if (index >= 0 && index < static_cast<std::int64_t>(N))
    marks[static_cast<std::size_t>(index)] = 1;
}

// One contact of a sample: its previous and current position in touch units, its id byte and the
// colour it is drawn in.
struct Contact {
  int previousX;
  int previousY;
  int currentX;
  int currentY;
  std::uint8_t id;
  QRgb colour;
};

}  // namespace

CanvasPoint ScaleToCanvas(int x, int y, int width, int height) {
  // The last unit maps to width - 1 and height - 1 because the general formula would give width
  // and height, one pixel outside the image. With width 800, x 960 gives 960 * 800 / 1919 = 400,
  // and x 1919 gives 799.
  return {x == kLastX ? width - 1 : Scale(x, width, kLastX),
          y == kLastY ? height - 1 : Scale(y, height, kLastY)};
}

TouchCanvas::TouchCanvas() {
  // Label font used by DrawPointView unless setLabelFont replaces it.
  labelFont_.setPointSize(8);
}

void TouchCanvas::SetUpCanvas(int width, int height) {
  {
    std::lock_guard lock(mutex_);
    // Sizes below 1 are raised to 1, so the image is not null after setup. The fill that follows
    // sets every pixel, which a freshly allocated QImage does not do.
    image_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    FillLocked();
  }
  // Present runs after the lock scope ends, so a hook that calls back into this object (PaintTo,
  // for example) does not lock the non-recursive mutex twice.
  Present();
}

void TouchCanvas::ClearCanvas() {
  {
    std::lock_guard lock(mutex_);
    FillLocked();
  }
  Present();
}

// The caller must hold mutex_. Pixels and coverage marks are reset, but the last ids are kept, so
// a trace in progress continues from its previous point after a clear.
void TouchCanvas::FillLocked() {
  image_.fill(kCanvasBackground);
  marks_ = EdgeMarks{};
}

// Any id with bit 7 set never equals a touching id, so after storing one the next touching sample
// for that contact starts a new trace.
void TouchCanvas::SetLastIds(std::uint8_t id1, std::uint8_t id2) {
  std::lock_guard lock(mutex_);
  lastId1_ = id1;
  lastId2_ = id2;
}

CanvasPoint TouchCanvas::ScaleToCanvas(int x, int y) const {
  std::lock_guard lock(mutex_);
  return tester::ScaleToCanvas(x, y, image_.width(), image_.height());
}

void TouchCanvas::DrawLineTrace(const TouchSamples& samples) {
  {
    std::lock_guard lock(mutex_);
    // Before SetUpCanvas the image is null, so return without drawing or presenting.
    if (image_.isNull()) return;
    const int width = image_.width();
    const int height = image_.height();
    QPainter painter(&image_);
    // Both contacts are built the same way so the loop below can handle them by index: index 0 is
    // contact 1 in red, index 1 is contact 2 in yellow.
    const Contact contacts[] = {
        {samples.previous1X, samples.previous1Y, samples.current1X, samples.current1Y, samples.id1,
         kContact1Colour},
        {samples.previous2X, samples.previous2Y, samples.current2X, samples.current2Y, samples.id2,
         kContact2Colour},
    };
    // Pointers into the members, so the loop updates the remembered id of the contact it is
    // working on.
    std::uint8_t* lastIds[] = {&lastId1_, &lastId2_};
    for (int index = 0; index < 2; ++index) {
      // A copy, so a new trace can reset its start point without touching the const samples.
      Contact contact = contacts[index];
      if (NotTouching(contact.id)) continue;
      std::uint8_t& lastId = *lastIds[index];
      // A previous position past the last unit (such as 2000) means the contact was not touching
      // in the previous report.
      if (contact.previousX > kLastX || contact.previousY > kLastY || contact.id != lastId) {
        // Not touching one report earlier, or another finger: a new trace.
        lastId = contact.id;
        // Equal ends make Line draw nothing, so the first sample of a new trace draws nothing.
        contact.previousX = contact.currentX;
        contact.previousY = contact.currentY;
      }
      // Both ends must lie on the same edge: (0,100) to (0,200) gets the 10-pixel pen, while
      // (0,100) to (5,200) leaves the edge and gets the 2-pixel pen.
      const bool alongEdge = (contact.previousX == 0 && contact.currentX == 0) ||
                             (contact.previousX == kLastX && contact.currentX == kLastX) ||
                             (contact.previousY == 0 && contact.currentY == 0) ||
                             (contact.previousY == kLastY && contact.currentY == kLastY);
      painter.setPen(SolidPen(contact.colour, alongEdge ? kWidePen : kThinPen));
      const CanvasPoint from =
          tester::ScaleToCanvas(contact.previousX, contact.previousY, width, height);
      const CanvasPoint to =
          tester::ScaleToCanvas(contact.currentX, contact.currentY, width, height);
      Line(painter, from.x, from.y, to.x, to.y);
    }
  }
  Present();
}

void TouchCanvas::DrawPointView(const TouchSamples& samples, bool showPointData) {
  {
    std::lock_guard lock(mutex_);
    if (image_.isNull()) return;
    const int width = image_.width();
    const int height = image_.height();
    auto scale = [&](int x, int y) { return tester::ScaleToCanvas(x, y, width, height); };
    // Every sample starts from a blank surface, so the pixels show only the coverage and the
    // current contacts; coverage persists in marks_, not in the pixels.
    image_.fill(kCanvasBackground);
    QPainter painter(&image_);
    painter.setFont(labelFont_);

    // Coverage since the last clear.
    painter.setPen(SolidPen(kCoverageColour, kWidePen));
    // The white brush fills the corner circles; edge marks are lines and ignore it.
    painter.setBrush(Qt::white);
    const int c = kCornerCircle;
    // Each corner circle is c = 20 pixels across and flush with its corner; for example
    // bottom-right spans width - 20 to width.
    if (marks_.corners[EdgeMarks::kTopLeft]) Ellipse(painter, 0, 0, c, c);
    if (marks_.corners[EdgeMarks::kBottomLeft]) Ellipse(painter, 0, height - c, c, height);
    if (marks_.corners[EdgeMarks::kBottomRight])
      Ellipse(painter, width - c, height - c, width, height);
    if (marks_.corners[EdgeMarks::kTopRight]) Ellipse(painter, width - c, 0, width, c);
    // Left and right edges have 100 cells, and cell i is drawn at touch y = 941 * i / 100. Cell 50
    // sits at y 470, which is pixel 470 * 600 / 941 = 299 on a surface 600 pixels high.
    for (int i = 0; i < 100; ++i) {
      const int y = kLastY * i / 100;
      if (marks_.left[i]) {
        const CanvasPoint p = scale(0, y);
        // Clamping keeps the 10-pixel mark inside the surface: cell 0 at pixel 0 is drawn from 0
        // to 10. std::max keeps the upper bound at least the lower one, as std::clamp requires, on
        // surfaces under 10 pixels high.
        const int markY = std::clamp(p.y, kMarkHalf, std::max(kMarkHalf, height - kMarkHalf));
        Line(painter, p.x, markY - kMarkHalf, p.x, markY + kMarkHalf);
      }
      if (marks_.right[i]) {
        const CanvasPoint p = scale(kLastX, y);
        const int markY = std::clamp(p.y, kMarkHalf, std::max(kMarkHalf, height - kMarkHalf));
        Line(painter, p.x, markY - kMarkHalf, p.x, markY + kMarkHalf);
      }
    }
    // Top and bottom edges have 200 cells, and cell i is drawn at touch x = 1919 * i / 200.
    for (int i = 0; i < 200; ++i) {
      const int x = kLastX * i / 200;
      if (marks_.top[i]) {
        const CanvasPoint p = scale(x, 0);
        const int markX = std::clamp(p.x, kMarkHalf, std::max(kMarkHalf, width - kMarkHalf));
        Line(painter, markX - kMarkHalf, p.y, markX + kMarkHalf, p.y);
      }
      if (marks_.bottom[i]) {
        const CanvasPoint p = scale(x, kLastY);
        const int markX = std::clamp(p.x, kMarkHalf, std::max(kMarkHalf, width - kMarkHalf));
        Line(painter, markX - kMarkHalf, p.y, markX + kMarkHalf, p.y);
      }
    }

    // The contacts where they are now, drawn hollow.
    painter.setBrush(Qt::NoBrush);
    // Previous positions are not used in this view, so they are zero.
    const Contact contacts[] = {
        {0, 0, samples.current1X, samples.current1Y, samples.id1, kContact1Colour},
        {0, 0, samples.current2X, samples.current2Y, samples.id2, kContact2Colour},
    };
    for (const Contact& contact : contacts) {
      if (NotTouching(contact.id)) continue;
      // Edge and corner tests below use raw touch units, so a contact counts as on an edge only at
      // exactly 0 or the last unit.
      const int x = contact.currentX;
      const int y = contact.currentY;
      const CanvasPoint scaled = scale(x, y);
      // The circle centre is kept kPointRadius from the border, so the whole circle stays on the
      // surface.
      const int px =
          std::clamp(scaled.x, kPointRadius, std::max(kPointRadius, width - kPointRadius));
      const int py =
          std::clamp(scaled.y, kPointRadius, std::max(kPointRadius, height - kPointRadius));
      painter.setPen(SolidPen(contact.colour, kWidePen));
      const QString label = QStringLiteral("%1,%2").arg(x).arg(y);

      // Default label box: it goes left of and above the point when the point lies in the right or
      // bottom half, so the 80 x 20 text stays on the surface. The corner cases below replace it.
      QRect box(px > width / 2 ? px - kLabelWidth : px, py > height / 2 ? py - kLabelHeight : py,
                kLabelWidth, kLabelHeight);
      Qt::Alignment align = Qt::AlignHCenter;
      auto circle = [&] {
        Ellipse(painter, px - kPointRadius, py - kPointRadius, px + kPointRadius,
                py + kPointRadius);
      };
      // A box given by its corners, right and bottom exclusive.
      auto corners = [](int left, int top, int right, int bottom) {
        return QRect(left, top, right - left, bottom - top);
      };
      auto verticalStroke = [&] {
        // Edge strokes use the unclamped point and are cut at the border instead; for example
        // scaled.y 3 gives a stroke from 0 to 8.
        const int from = scaled.y < kMarkHalf ? 0 : scaled.y - kMarkHalf;
        const int to = scaled.y > height - kMarkHalf ? height : scaled.y + kMarkHalf;
        Line(painter, scaled.x, from, scaled.x, to);
      };
      auto horizontalStroke = [&] {
        const int from = scaled.x < kMarkHalf ? 0 : scaled.x - kMarkHalf;
        const int to = scaled.x > width - kMarkHalf ? width : scaled.x + kMarkHalf;
        Line(painter, from, scaled.y, to, scaled.y);
      };

      // Corners are tested before edges, so a corner contact sets only its corner flag and no edge
      // cell. Marks set here appear from the next call, because the coverage was drawn before this
      // loop.
      if (x == 0 && y == 0) {
        marks_.corners[EdgeMarks::kTopLeft] = 1;
        circle();
        // The label sits 10 pixels right of and below the point and is left-aligned; the other
        // corners mirror this offset.
        box = corners(px + 10, py + 10, px + 90, py + 30);
        align = Qt::AlignLeft;
      } else if (x == 0 && y == kLastY) {
        marks_.corners[EdgeMarks::kBottomLeft] = 1;
        circle();
        box = corners(px + 10, py - 30, px + 90, py - 10);
        align = Qt::AlignLeft;
      } else if (x == kLastX && y == kLastY) {
        marks_.corners[EdgeMarks::kBottomRight] = 1;
        circle();
        box = corners(px - 90, py - 30, px - 10, py - 10);
        align = Qt::AlignRight;
      } else if (x == kLastX && y == 0) {
        marks_.corners[EdgeMarks::kTopRight] = 1;
        circle();
        box = corners(px - 90, py + 10, px - 10, py + 30);
        align = Qt::AlignRight;
      } else if (x == 0) {
        // For example y 470 gives cell 47000 / 941 = 49.
        Mark(marks_.left, std::int64_t{y} * 100 / kLastY);
        verticalStroke();
        align = Qt::AlignLeft;
      } else if (x == kLastX) {
        Mark(marks_.right, std::int64_t{y} * 100 / kLastY);
        verticalStroke();
        align = Qt::AlignRight;
      } else if (y == 0) {
        // For example x 960 gives cell 192000 / 1919 = 100.
        Mark(marks_.top, std::int64_t{x} * 200 / kLastX);
        horizontalStroke();
      } else if (y == kLastY) {
        Mark(marks_.bottom, std::int64_t{x} * 200 / kLastX);
        horizontalStroke();
      } else {
        // Contacts away from the edges get a hollow circle with a 1-pixel pen.
        painter.setPen(SolidPen(contact.colour, 1));
        circle();
      }

      if (showPointData) {
        painter.setPen(QColor(contact.colour));
        painter.drawText(box, static_cast<int>(align | Qt::AlignTop | Qt::TextSingleLine), label);
      }
    }
  }
  Present();
}

void TouchCanvas::PaintTo(QPainter& painter) const {
  std::lock_guard lock(mutex_);
  // The image is drawn under the lock, so a worker cannot change the image while it is being
  // painted.
  painter.drawImage(0, 0, image_);
}

QImage TouchCanvas::Snapshot() const {
  std::lock_guard lock(mutex_);
  // A deep copy taken under the lock, so the result holds the pixels as they were at this moment.
  return image_.copy();
}

EdgeMarks TouchCanvas::Marks() const {
  std::lock_guard lock(mutex_);
  return marks_;
}

std::uint8_t TouchCanvas::LastId1() const {
  std::lock_guard lock(mutex_);
  return lastId1_;
}

std::uint8_t TouchCanvas::LastId2() const {
  std::lock_guard lock(mutex_);
  return lastId2_;
}

int TouchCanvas::Width() const {
  std::lock_guard lock(mutex_);
  return image_.width();
}

int TouchCanvas::Height() const {
  std::lock_guard lock(mutex_);
  return image_.height();
}

void TouchCanvas::Present() const {
  // With no hook set, changes are made without any notice.
  if (present_) present_();
}

}  // namespace tester
