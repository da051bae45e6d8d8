/*
 * Paints in code, with QPainter, every picture the pad view uses. These are an 810 x 540 backdrop
 * of the pad, in a connected form and a dimmed form with "Disconnect" written across it, plus a
 * small lit or seen overlay for each button. Most part positions come from LayoutRect of the
 * control ids, so the backdrop part and its overlay share one place; the d-pad and centre button
 * use fixed points instead. RenderPicture sends a PictureId to the matching renderer, and
 * PictureSize reports the size of each picture. PadPictureSet renders its whole list once, in its
 * constructor, and pixmap() then only looks the results up.
 */
#include "tester/resources/xinput/pad_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace xinput::pictures {

namespace {

// The pad is drawn symmetric about this column of the 810 x 540 picture;
// every part sits under the control that shows its lit picture.
constexpr double kMirrorX = 411.0;
// The size of both backdrop pictures; PictureSize returns it for Connected and Disconnected.
constexpr QSize kBackgroundSize{810, 540};

// Core and edge colour pairs for the d-pad, Back/Start and bumper overlays: the yellow pair for
// lit and the blue pair for seen. Core() and Edge() choose between them.
const QColor kLitCore{255, 246, 190};
const QColor kLitEdge{255, 196, 52};
const QColor kSeenCore{120, 190, 255};
const QColor kSeenEdge{34, 104, 214};
const QColor kValueGreen{32, 255, 140};

// Joins the two picture ids of one face button to its control, whose layout rect gives the
// button's centre in the backdrop. It also holds the tint and the letter printed on the button.
struct FaceButton {
  PictureId lit;
  PictureId seen;
  int controlId;
  QColor colour;
  const char* letter;
};

// RenderPicture searches this table before its switch, so the ids of face-button pictures never
// reach that switch.
const FaceButton kFaceButtons[] = {
    {PictureId::LitA, PictureId::SeenA, control::kButtonA, QColor(64, 214, 72), "A"},
    {PictureId::LitB, PictureId::SeenB, control::kButtonB, QColor(236, 56, 52), "B"},
    {PictureId::LitX, PictureId::SeenX, control::kButtonX, QColor(44, 128, 250), "X"},
    {PictureId::LitY, PictureId::SeenY, control::kButtonY, QColor(250, 204, 36), "Y"},
};

// Chooses which d-pad arm a call works on: its rectangle, its arrow direction and its arrow tip.
enum class Arm { Up, Down, Left, Right };

// The centre of the control's layout rect, in picture pixels. Dividing by 2.0 keeps half pixels: a
// rect at x 100 with width 41 gives x 120.5.
QPointF Centre(int controlId) {
  const Rect r = LayoutRect(controlId);
  return QPointF(r.x + r.width / 2.0, r.y + r.height / 2.0);
}

QPointF LeftStickCentre() {
  return Centre(control::kLeftStickClick);
}
QPointF RightStickCentre() {
  return Centre(control::kRightStickClick);
}
// Fixed d-pad geometry in backdrop pixels, not taken from the layout. Each arm reaches 57 px from
// the centre and is 34 px wide.
constexpr QPointF kDpadCentre{312, 244};
constexpr double kDpadArmLength = 57;
constexpr double kDpadArmWidth = 34;
constexpr QPointF kGuideCentre{kMirrorX, 100};

// ---- shapes ----

QPointF Mirror(const QPointF& point) {
  // Reflects a point across the column kMirrorX and keeps its y. For example, x 360 becomes 462.
  return QPointF(2 * kMirrorX - point.x(), point.y());
}

// The body outline: the left half as curves, the right half its mirror image.
QPainterPath BodyPath() {
  // A cubic segment: two control points and an end point. Its start is the end of the previous
  // segment.
  struct Curve {
    QPointF c1, c2, end;
  };
  const QPointF start{kMirrorX, 74};
  const Curve left[] = {
      {{360, 72}, {300, 56}, {250, 54}},          // top edge toward the shoulder
      {{195, 50}, {150, 56}, {128, 84}},          // shoulder corner
      {{104, 116}, {96, 190}, {102, 250}},        // outer side
      {{110, 310}, {128, 362}, {170, 378}},       // grip, outside
      {{206, 392}, {244, 378}, {264, 352}},       // grip end
      {{284, 334}, {310, 330}, {345, 328}},       // grip, inside
      {{372, 327}, {392, 326}, {kMirrorX, 326}},  // belly
  };
  QPainterPath path(start);
  for (const Curve& curve : left) path.cubicTo(curve.c1, curve.c2, curve.end);
  // Back up the right half: the same curves mirrored, in reverse order.
  const int count = static_cast<int>(std::size(left));
  // Reversing a cubic swaps its two control points, and its new end is the old start, which is the
  // previous curve's end (or start for the first curve). Tracing the belly curve: it goes from
  // Mirror(411,326), which is the same point, through the mirrored controls at x 430 and 450, to
  // (477,328).
  for (int i = count - 1; i >= 0; --i) {
    const QPointF from = i > 0 ? left[i - 1].end : start;
    path.cubicTo(Mirror(left[i].c2), Mirror(left[i].c1), Mirror(from));
  }
  // The last mirrored curve ends at Mirror(start), which equals start because start lies on
  // kMirrorX. Closing the path therefore adds no visible segment.
  path.closeSubpath();
  return path;
}

// A shoulder bumper in its own 110 x 40 box: a band that follows the top
// edge of the body, thicker toward the outside.
QPainterPath BumperPath(bool right) {
  // These coordinates describe the right bumper; the left bumper is a mirror image of it.
  QPainterPath path;
  path.moveTo(8, 34);
  path.cubicTo(10, 18, 30, 7, 58, 6);
  path.cubicTo(80, 5, 96, 8, 103, 14);
  path.cubicTo(108, 18, 106, 27, 99, 28);
  path.cubicTo(80, 26, 60, 25, 42, 28);
  path.cubicTo(28, 30, 20, 35, 16, 38);
  path.cubicTo(11, 40, 7, 38, 8, 34);
  path.closeSubpath();
  if (!right) {
    // The mapping x becomes 110 - x maps the 110-wide box onto itself, so the left band stays in
    // the same box. For example, x 8 becomes 102.
    QTransform flip(-1, 0, 0, 1, 110, 0);
    return flip.map(path);
  }
  return path;
}

// One arm of the d-pad cross, in the coordinates of the whole picture.
QPainterPath DpadArmPath(Arm arm) {
  // Each arm is a rectangle from the centre outward, so the four arms overlap only in the central
  // 34 x 34 square. For example, Up spans x 295 to 329 and y 187 to 244.
  const double half = kDpadArmWidth / 2;
  QRectF rect;
  switch (arm) {
    case Arm::Up:
      rect = QRectF(kDpadCentre.x() - half, kDpadCentre.y() - kDpadArmLength, kDpadArmWidth,
                    kDpadArmLength);
      break;
    case Arm::Down:
      rect = QRectF(kDpadCentre.x() - half, kDpadCentre.y(), kDpadArmWidth, kDpadArmLength);
      break;
    case Arm::Left:
      rect = QRectF(kDpadCentre.x() - kDpadArmLength, kDpadCentre.y() - half, kDpadArmLength,
                    kDpadArmWidth);
      break;
    case Arm::Right:
      rect = QRectF(kDpadCentre.x(), kDpadCentre.y() - half, kDpadArmLength, kDpadArmWidth);
      break;
  }
  QPainterPath path;
  // The rounded corners also round the inner end of each arm. The crossing arms cover those ends;
  // for example, Left and Right cover y 227 to 261 across Up's inner edge.
  path.addRoundedRect(rect, 6, 6);
  return path;
}

// Unites the four arms and simplifies the result into one outline, so the stroke drawn around it
// follows only the outer edge of the cross.
QPainterPath DpadCrossPath() {
  QPainterPath cross;
  for (Arm arm : {Arm::Up, Arm::Down, Arm::Left, Arm::Right})
    cross = cross.united(DpadArmPath(arm));
  return cross.simplified();
}

// A triangle whose point is at tip and whose base lies size pixels back toward the centre, 2 x
// size wide. For example, Up with size 5 at tip (312,199) has base corners (307,204) and
// (317,204).
QPolygonF Arrow(const QPointF& tip, double size, Arm arm) {
  const double s = size;
  switch (arm) {
    case Arm::Up:
      return QPolygonF({tip, tip + QPointF(-s, s), tip + QPointF(s, s)});
    case Arm::Down:
      return QPolygonF({tip, tip + QPointF(-s, -s), tip + QPointF(s, -s)});
    case Arm::Left:
      return QPolygonF({tip, tip + QPointF(s, -s), tip + QPointF(s, s)});
    case Arm::Right:
      return QPolygonF({tip, tip + QPointF(-s, -s), tip + QPointF(-s, s)});
  }
  return {};
}

QPointF ArrowTip(Arm arm) {
  // Places each tip 12 px inside the outer end of its arm. The reach is 45, so Up's tip is at
  // (312,199).
  const double reach = kDpadArmLength - 12;
  switch (arm) {
    case Arm::Up:
      return kDpadCentre + QPointF(0, -reach);
    case Arm::Down:
      return kDpadCentre + QPointF(0, reach);
    case Arm::Left:
      return kDpadCentre + QPointF(-reach, 0);
    case Arm::Right:
      return kDpadCentre + QPointF(reach, 0);
  }
  return kDpadCentre;
}

// ---- painting helpers ----

void Glow(QPainter& painter, const QPointF& centre, double inner, double outer, QColor colour) {
  // The colour is solid out to the inner radius and then fades to transparent at the outer radius.
  // The middle stop sits at inner / outer, for example 22 / 32 = 0.6875, so inner must not be
  // larger than outer for the stop to stay within 0 to 1.
  QRadialGradient glow(centre, outer);
  QColor transparent = colour;
  transparent.setAlpha(0);
  glow.setColorAt(0, colour);
  glow.setColorAt(inner / outer, colour);
  glow.setColorAt(1, transparent);
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(centre, outer, outer);
}

void Disc(QPainter& painter, const QPointF& centre, double radius, const QColor& core,
          const QColor& edge) {
  // The gradient's centre is moved up and to the left and its radius is 1.3 times the disc's. The
  // upper left therefore stays nearest the core colour, and the lower right reaches the edge
  // colour.
  QRadialGradient fill(centre + QPointF(-radius * 0.3, -radius * 0.35), radius * 1.3);
  fill.setColorAt(0, core);
  fill.setColorAt(1, edge);
  painter.setPen(QPen(edge.darker(160), 1.2));
  painter.setBrush(fill);
  painter.drawEllipse(centre, radius, radius);
}

void Gloss(QPainter& painter, const QPointF& centre, double radius, int alpha) {
  // White fades from alpha at the top of the circle down to nothing at its centre. The ellipse
  // covers only the upper part: for radius 22 it spans about x ±15.8 and y from -19.8 to +1.1.
  QLinearGradient gloss(centre.x(), centre.y() - radius, centre.x(), centre.y());
  gloss.setColorAt(0, QColor(255, 255, 255, alpha));
  gloss.setColorAt(1, QColor(255, 255, 255, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gloss);
  painter.drawEllipse(
      QRectF(centre.x() - radius * 0.72, centre.y() - radius * 0.9, radius * 1.44, radius * 0.95));
}

void Letter(QPainter& painter, const QPointF& centre, const char* text, double pixelSize,
            const QColor& colour) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(static_cast<int>(pixelSize));
  painter.setFont(font);
  // The text is centred in a 60 x 60 box around the point. A translucent black copy is drawn 1.2
  // px lower first, so it shows as a shadow under the coloured letter.
  const QRectF box(centre.x() - 30, centre.y() - 30, 60, 60);
  painter.setPen(QColor(0, 0, 0, 120));
  painter.drawText(box.translated(0, 1.2), Qt::AlignCenter, QString::fromUtf8(text));
  painter.setPen(colour);
  painter.drawText(box, Qt::AlignCenter, QString::fromUtf8(text));
}

// Small icons of Back (two stacked panes) and Start (three lines).
void BackIcon(QPainter& painter, const QPointF& centre, const QColor& colour) {
  painter.setPen(QPen(colour, 1.4));
  painter.setBrush(Qt::NoBrush);
  // Two 8 x 6 panes, the second 3 px to the right and 4 px lower. The second is filled, so it
  // covers the corner of the outlined first pane.
  painter.drawRoundedRect(QRectF(centre.x() - 5, centre.y() - 5, 8, 6), 1, 1);
  painter.setBrush(colour);
  painter.drawRoundedRect(QRectF(centre.x() - 2, centre.y() - 1, 8, 6), 1, 1);
}

void StartIcon(QPainter& painter, const QPointF& centre, const QColor& colour) {
  painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
  // Three lines, each 10 px long, at y offsets -3.5, 0 and +3.5.
  for (int line = -1; line <= 1; ++line) {
    const double y = centre.y() + line * 3.5;
    painter.drawLine(QPointF(centre.x() - 5, y), QPointF(centre.x() + 5, y));
  }
}

// A round hole in the shell with a soft rim.
void Recess(QPainter& painter, const QPointF& centre, double radius) {
  QRadialGradient well(centre, radius);
  well.setColorAt(0, QColor(10, 11, 13));
  // The hole stays dark out to 82% of the radius and then lightens into a rim.
  well.setColorAt(0.82, QColor(18, 20, 23));
  well.setColorAt(1, QColor(44, 48, 54));
  painter.setPen(QPen(QColor(70, 76, 86, 160), 1));
  painter.setBrush(well);
  painter.drawEllipse(centre, radius, radius);
}

void ThumbStick(QPainter& painter, const QPointF& centre) {
  // The well has radius 42 and the cap radius 29, so a ring of the hole stays visible around the
  // cap.
  Recess(painter, centre, 42);
  // Shadow of the cap on the well.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 110));
  painter.drawEllipse(centre + QPointF(2, 4), 30, 30);
  // Cap with a grippy rim and a dished top.
  QRadialGradient rim(centre + QPointF(-8, -10), 40);
  rim.setColorAt(0, QColor(92, 98, 108));
  rim.setColorAt(1, QColor(28, 30, 34));
  painter.setBrush(rim);
  painter.setPen(QPen(QColor(12, 13, 15), 1.5));
  painter.drawEllipse(centre, 29, 29);
  painter.setPen(QPen(QColor(120, 126, 136, 90), 1.2));
  // 36 ticks, 10° apart, running from radius 23.5 to 27.5, just inside the cap edge at 29.
  for (int notch = 0; notch < 36; ++notch) {
    const double angle = notch * 2 * std::numbers::pi / 36;
    const QPointF direction(std::cos(angle), std::sin(angle));
    painter.drawLine(centre + direction * 23.5, centre + direction * 27.5);
  }
  QRadialGradient dish(centre + QPointF(5, 6), 26);
  dish.setColorAt(0, QColor(60, 64, 72));
  dish.setColorAt(1, QColor(24, 26, 30));
  painter.setPen(QPen(QColor(10, 10, 12), 1));
  painter.setBrush(dish);
  painter.drawEllipse(centre, 21, 21);
  Gloss(painter, centre, 21, 34);
}

void DrawBackdrop(QPainter& painter) {
  // Three layers: a vertical gradient, a faint radial spot centred on the pad, and a grid every 27
  // px. The grid has 30 columns (0 to 783) and 20 rows (0 to 513).
  QLinearGradient sky(0, 0, 0, kBackgroundSize.height());
  sky.setColorAt(0, QColor(30, 38, 50));
  sky.setColorAt(1, QColor(9, 12, 17));
  painter.fillRect(QRect(QPoint(0, 0), kBackgroundSize), sky);
  QRadialGradient spot(QPointF(kMirrorX, 210), 430);
  spot.setColorAt(0, QColor(92, 124, 160, 70));
  spot.setColorAt(1, QColor(92, 124, 160, 0));
  painter.fillRect(QRect(QPoint(0, 0), kBackgroundSize), spot);
  painter.setPen(QPen(QColor(255, 255, 255, 9), 1));
  for (int x = 0; x < kBackgroundSize.width(); x += 27) painter.drawLine(x, 0, x, 540);
  for (int y = 0; y < kBackgroundSize.height(); y += 27) painter.drawLine(0, y, 810, y);
}

// Draws a frame 3 px outside each trigger bar's layout rect and a label 24 px above it. The bar's
// own fill is not painted here.
void DrawTriggerGauges(QPainter& painter) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(12);
  painter.setFont(font);
  const std::pair<int, const char*> gauges[] = {{control::kLeftTriggerBar, "LT"},
                                                {control::kRightTriggerBar, "RT"}};
  for (const auto& [id, label] : gauges) {
    const Rect bar = LayoutRect(id);
    const QRectF trough(bar.x - 3, bar.y - 3, bar.width + 6, bar.height + 6);
    painter.setPen(QPen(QColor(32, 255, 140, 70), 1));
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(trough, 4, 4);
    painter.setPen(QColor(170, 182, 196));
    painter.drawText(QRectF(bar.x - 10, bar.y - 24, bar.width + 20, 16), Qt::AlignCenter,
                     QString::fromLatin1(label));
  }
}

void DrawTriggers(QPainter& painter) {
  // The analogue triggers peek out behind the bumpers, rounded at the front.
  for (bool right : {false, true}) {
    const Rect bumper = LayoutRect(right ? control::kRightShoulder : control::kLeftShoulder);
    QPainterPath trigger;
    // The trigger outline uses the bumper's 110-wide box coordinates. It rises to y -14, above the
    // box, so part of it shows beyond the band drawn later.
    trigger.moveTo(24, 34);
    trigger.cubicTo(22, 12, 34, -12, 58, -14);
    trigger.cubicTo(80, -16, 90, -2, 92, 14);
    trigger.lineTo(94, 34);
    trigger.closeSubpath();
    QTransform place;
    place.translate(bumper.x, bumper.y);
    // QTransform products apply the left factor first: the left trigger is flipped within the box
    // (x becomes 110 - x) and then moved to the box origin.
    if (!right) place = QTransform(-1, 0, 0, 1, 110, 0) * place;
    trigger = place.map(trigger);
    const QRectF bounds = trigger.boundingRect();
    QLinearGradient shade(bounds.topLeft(), bounds.bottomLeft());
    shade.setColorAt(0, QColor(86, 92, 102));
    shade.setColorAt(0.6, QColor(36, 39, 44));
    shade.setColorAt(1, QColor(20, 22, 26));
    painter.setPen(QPen(QColor(8, 9, 11), 1.5));
    painter.setBrush(shade);
    painter.drawPath(trigger);
    painter.setPen(QPen(QColor(255, 255, 255, 34), 1.2));
    painter.setBrush(Qt::NoBrush);
    // A highlight arc from 30° to 150° of a rectangle shrunk by 10 px at the sides and extended 20
    // px downward. Qt counts these angles in sixteenths of a degree.
    painter.drawArc(bounds.adjusted(10, 3, -10, 20), 30 * 16, 120 * 16);
  }
}

void DrawBumpers(QPainter& painter) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(10);
  for (bool right : {false, true}) {
    const Rect box = LayoutRect(right ? control::kRightShoulder : control::kLeftShoulder);
    // The translation puts the box origin at 0,0, where BumperPath draws. save and restore keep
    // that shift from reaching later drawing.
    painter.save();
    painter.translate(box.x, box.y);
    QPainterPath band = BumperPath(right);
    QLinearGradient shade(0, 4, 0, 40);
    shade.setColorAt(0, QColor(88, 94, 104));
    shade.setColorAt(0.5, QColor(44, 48, 54));
    shade.setColorAt(1, QColor(22, 24, 28));
    painter.setPen(QPen(QColor(8, 9, 11), 1.5));
    painter.setBrush(shade);
    painter.drawPath(band);
    painter.setFont(font);
    painter.setPen(QColor(150, 158, 170));
    // Both label rects are 40 wide, so their centres sit at x 60 (RB) and x 50 (LB). These are
    // mirror positions in the 110 box, since 110 - 60 = 50.
    painter.drawText(QRectF(right ? 40 : 30, 8, 40, 16), Qt::AlignCenter,
                     right ? QStringLiteral("RB") : QStringLiteral("LB"));
    painter.restore();
  }
}

void DrawBody(QPainter& painter) {
  const QPainterPath body = BodyPath();
  // Soft shadow under the pad.
  painter.setPen(Qt::NoPen);
  // Seven passes, with spreads from 28 down to 4. Each pass draws the body together with its
  // stroke, shifted 14 px down, at alpha 22. The passes stack, so the shadow is darkest near the
  // outline and fades outward.
  for (int spread = 28; spread > 0; spread -= 4) {
    QPainterPathStroker stroker;
    stroker.setWidth(spread);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath halo = stroker.createStroke(body).united(body).translated(0, 14);
    painter.setBrush(QColor(0, 0, 0, 22));
    painter.drawPath(halo);
  }
  // The vertical gradient spans y 50 to 390, which is about the height of the body outline.
  QLinearGradient shell(0, 50, 0, 390);
  shell.setColorAt(0, QColor(70, 76, 86));
  shell.setColorAt(0.35, QColor(44, 48, 55));
  shell.setColorAt(1, QColor(20, 22, 26));
  painter.setBrush(shell);
  painter.setPen(QPen(QColor(6, 7, 9), 2.2));
  painter.drawPath(body);

  painter.save();
  // The clip keeps the sheen and the grip dots inside the outline, even though the sheen rectangle
  // covers the whole picture.
  painter.setClipPath(body);
  // Light from above and a sheen along the top plate.
  QRadialGradient sheen(QPointF(kMirrorX, 40), 330);
  sheen.setColorAt(0, QColor(255, 255, 255, 46));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(sheen);
  painter.drawRect(QRectF(0, 0, 810, 540));
  // Textured grips.
  for (bool right : {false, true}) {
    const QPointF gripCentre(right ? 635 : 187, 330);
    QRadialGradient shade(gripCentre, 110);
    shade.setColorAt(0, QColor(0, 0, 0, 50));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setBrush(shade);
    painter.drawEllipse(gripCentre, 110, 110);
    // A dot grid every 6 px. Only dots within 92 px of the grip centre are drawn, with alpha 16
    // fading to 0 at 92 px; a dot 46 px away gets alpha 8.
    for (int y = 262; y < 410; y += 6) {
      for (int x = right ? 540 : 80; x < (right ? 740 : 282); x += 6) {
        // Odd rows are shifted 3 px. For example, row 262 gives 262 / 6 = 43, which is odd, so x
        // moves by 3; row 268 gives 44, which is even.
        const QPointF dot(x + ((y / 6) % 2) * 3.0, y);
        const double distance = std::hypot(dot.x() - gripCentre.x(), dot.y() - gripCentre.y());
        if (distance > 92) continue;
        painter.setBrush(QColor(255, 255, 255, static_cast<int>(16 * (1 - distance / 92))));
        painter.drawEllipse(dot, 1.0, 1.0);
      }
    }
  }
  painter.restore();

  // Parting line of the top plate, and an edge highlight.
  QTransform inset;
  // Points are moved to (411,190), scaled to 95.5% of the width and 93% of the height, and moved
  // back. The inset line therefore shrinks toward that point and stays centred on the mirror
  // column.
  inset.translate(kMirrorX, 190);
  inset.scale(0.955, 0.93);
  inset.translate(-kMirrorX, -190);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 255, 255, 22), 1.2));
  painter.drawPath(inset.map(body));
  painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
  // A dark copy 1.5 px below the light line, so the two together read as a groove.
  painter.drawPath(inset.map(body).translated(0, 1.5));
}

void DrawDpad(QPainter& painter) {
  // The radius 62 holds the whole cross: an arm corner lies sqrt(57² + 17²) ≈ 59.5 px from the
  // centre.
  Recess(painter, kDpadCentre, 62);
  const QPainterPath cross = DpadCrossPath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 120));
  painter.drawPath(cross.translated(1.5, 3));
  // The gradient runs over ±57 px, the length of an arm, so it spans the cross from its top to its
  // bottom.
  QLinearGradient fill(kDpadCentre.x(), kDpadCentre.y() - 57, kDpadCentre.x(),
                       kDpadCentre.y() + 57);
  fill.setColorAt(0, QColor(84, 90, 100));
  fill.setColorAt(1, QColor(30, 32, 37));
  painter.setPen(QPen(QColor(8, 9, 11), 1.5));
  painter.setBrush(fill);
  painter.drawPath(cross);
  QRadialGradient dimple(kDpadCentre + QPointF(2, 2), 10);
  dimple.setColorAt(0, QColor(22, 24, 28));
  dimple.setColorAt(1, QColor(58, 62, 70));
  painter.setBrush(dimple);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(kDpadCentre, 9, 9);
  painter.setBrush(QColor(150, 158, 170));
  for (Arm arm : {Arm::Up, Arm::Down, Arm::Left, Arm::Right}) {
    painter.drawPolygon(Arrow(ArrowTip(arm), 5, arm));
  }
}

void DrawFaceButtons(QPainter& painter) {
  for (const FaceButton& button : kFaceButtons) {
    const QPointF centre = Centre(button.controlId);
    // A recess of radius 27 around a 22 px cap leaves a 5 px rim. The shadow is offset by the same
    // (1.5, 3) as the d-pad's shadow.
    Recess(painter, centre, 27);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 120));
    painter.drawEllipse(centre + QPointF(1.5, 3), 22, 22);
    Disc(painter, centre, 22, QColor(54, 58, 66), QColor(16, 17, 20));
    Gloss(painter, centre, 22, 60);
    Letter(painter, centre, button.letter, 22, button.colour);
  }
}

void DrawSmallButtons(QPainter& painter) {
  const QColor icon(196, 204, 214);
  const QPointF back = Centre(control::kBack);
  const QPointF start = Centre(control::kStart);
  // Back and Start share the recess and the cap; only the icons drawn afterwards differ.
  for (const QPointF& centre : {back, start}) {
    Recess(painter, centre, 15);
    Disc(painter, centre, 11.5, QColor(72, 78, 88), QColor(24, 26, 30));
  }
  BackIcon(painter, back, icon);
  StartIcon(painter, start, icon);

  // Centre button: a metal ring around a dark glossy face with the maker's Z.
  QRadialGradient ring(kGuideCentre + QPointF(-6, -8), 30);
  ring.setColorAt(0, QColor(230, 234, 240));
  ring.setColorAt(1, QColor(96, 102, 112));
  painter.setPen(QPen(QColor(20, 22, 26), 1.2));
  painter.setBrush(ring);
  painter.drawEllipse(kGuideCentre, 22, 22);
  Disc(painter, kGuideCentre, 17, QColor(40, 44, 50), QColor(6, 7, 8));
  QPainterPath zed;
  zed.moveTo(kGuideCentre + QPointF(-8, -8));
  zed.lineTo(kGuideCentre + QPointF(8, -8));
  zed.lineTo(kGuideCentre + QPointF(-8, 8));
  zed.lineTo(kGuideCentre + QPointF(8, 8));
  painter.setPen(QPen(kValueGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(zed);
  Gloss(painter, kGuideCentre, 17, 50);

  // Four player lights around the centre button.
  for (int light = 0; light < 4; ++light) {
    // The angles 1.25π, 1.75π, 0.25π and 0.75π put the lights at the upper left, upper right,
    // lower right and lower left, because y grows downward. They sit at radius 27, just outside
    // the ring of radius 22. Only the first light is green.
    const double angle = std::numbers::pi * (1.25 + 0.5 * light);
    const QPointF at = kGuideCentre + QPointF(std::cos(angle), std::sin(angle)) * 27;
    painter.setPen(Qt::NoPen);
    painter.setBrush(light == 0 ? QColor(32, 255, 140, 200) : QColor(60, 66, 74));
    painter.drawEllipse(at, 2.2, 2.2);
  }
}

void DrawCalibrationPanel(QPainter& painter) {
  const QRectF panel(218, 400, 570, 112);
  painter.setPen(QPen(QColor(32, 255, 140, 70), 1));
  painter.setBrush(QColor(6, 10, 14, 170));
  painter.drawRoundedRect(panel, 10, 10);
  painter.setPen(QPen(QColor(255, 255, 255, 18), 1));
  painter.drawLine(panel.topLeft() + QPointF(12, 62), panel.topRight() + QPointF(-12, 62));
}

QImage RenderBackground(bool connected) {
  QImage image(kBackgroundSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Later calls paint over earlier ones. The gauges and triggers come before the body, so the
  // shell covers them where they overlap; bumpers, sticks and buttons come after the body, so they
  // sit on top of it.
  DrawBackdrop(painter);
  DrawTriggerGauges(painter);
  DrawTriggers(painter);
  DrawBody(painter);
  DrawBumpers(painter);
  ThumbStick(painter, LeftStickCentre());
  ThumbStick(painter, RightStickCentre());
  DrawDpad(painter);
  DrawFaceButtons(painter);
  DrawSmallButtons(painter);
  DrawCalibrationPanel(painter);
  // The painter must end before the scan lines are changed directly.
  painter.end();
  if (connected) return image;

  // No pad: the same picture, dark and grey, with the word across it.
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The luminance is scaled to 40%, and blue gets +4 for a cold tint. The largest grey, 255,
      // becomes 102 and 106, so no channel overflows. qRgb sets alpha to 255.
      const int grey = qGray(line[x]) * 2 / 5;
      line[x] = qRgb(grey, grey, grey + 4);
    }
  }
  QPainter word(&image);
  word.setRenderHint(QPainter::Antialiasing);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(84);
  font.setLetterSpacing(QFont::PercentageSpacing, 104);
  QPainterPath text;
  text.addText(0, 0, font, QStringLiteral("Disconnect"));
  const QRectF bounds = text.boundingRect();
  // addText places the baseline at y 0, so the path's bounding box is used to centre the word on
  // (411,215).
  text.translate(kMirrorX - bounds.center().x(), 215 - bounds.center().y());
  // A wide black stroke is drawn first as an outline. The red gradient fill with a thin light pen
  // goes over it.
  word.setPen(QPen(QColor(0, 0, 0, 200), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  word.setBrush(Qt::NoBrush);
  word.drawPath(text);
  QLinearGradient red(0, 170, 0, 260);
  red.setColorAt(0, QColor(255, 120, 110));
  red.setColorAt(1, QColor(200, 40, 40));
  word.setPen(QPen(QColor(255, 220, 210, 160), 1.2));
  word.setBrush(red);
  word.drawPath(text);
  return image;
}

// ---- button pictures ----

QImage Transparent(QSize size) {
  // Overlays start fully transparent, so they cover the backdrop only where they paint.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QImage RenderFaceButton(const FaceButton& button, bool lit) {
  // In a 64 x 64 image centred at 32, the glow's outer radius of 32 just reaches the image edge.
  QImage image = Transparent(QSize(64, 64));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(32, 32);
  if (lit) {
    QColor halo = button.colour;
    halo.setAlpha(170);
    Glow(painter, centre, 22, 32, halo);
    Disc(painter, centre, 22, button.colour.lighter(165), button.colour);
    Gloss(painter, centre, 22, 120);
    Letter(painter, centre, button.letter, 22, QColor(255, 255, 255));
  } else {
    // The seen state gets a blue ring of radius 25 instead of a glow. With its 3.5 px pen it
    // reaches about 26.75 px, inside the 32 px half-size.
    painter.setPen(QPen(kSeenEdge.lighter(130), 3.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 25, 25);
    Disc(painter, centre, 22, button.colour.darker(115), button.colour.darker(230));
    Gloss(painter, centre, 22, 70);
    Letter(painter, centre, button.letter, 22, QColor(240, 244, 250));
  }
  return image;
}

QColor Core(bool lit) {
  return lit ? kLitCore : kSeenCore;
}
QColor Edge(bool lit) {
  return lit ? kLitEdge : kSeenEdge;
}

QImage RenderDpadArm(Arm arm, int controlId, bool lit) {
  QImage image = Transparent(QSize(40, 40));
  const Rect box = LayoutRect(controlId);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The arm path and its tip are in backdrop coordinates. Shifting by the control's origin maps
  // its layout rect to 0,0 of the image, and the clip cuts off glow outside that rect.
  painter.translate(-box.x, -box.y);
  const QPainterPath path = DpadArmPath(arm);
  const QPointF tip = ArrowTip(arm);
  QColor halo = Edge(lit);
  halo.setAlpha(110);
  painter.save();
  painter.setClipRect(QRectF(box.x, box.y, box.width, box.height));
  Glow(painter, tip, 10, 26, halo);
  // The radial fill is centred on the arrow tip, so the core colour sits at the outer end of the
  // arm and the colour turns to the edge colour toward the centre.
  QRadialGradient fill(tip, 40);
  fill.setColorAt(0, Core(lit));
  fill.setColorAt(1, Edge(lit));
  painter.setPen(QPen(Edge(lit).darker(170), 1.3));
  painter.setBrush(fill);
  painter.drawPath(path);
  // The arrow is dark brown on a lit arm and near-white on a seen arm, so it contrasts with each
  // fill.
  painter.setBrush(lit ? QColor(110, 70, 0) : QColor(240, 248, 255));
  painter.setPen(Qt::NoPen);
  painter.drawPolygon(Arrow(tip, 5, arm));
  painter.restore();
  return image;
}

QImage RenderSmallButton(bool start, bool lit) {
  QImage image = Transparent(QSize(40, 40));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(20, 20);
  QColor halo = Edge(lit);
  halo.setAlpha(150);
  // The glow ring runs from radius 12 to 19, inside the 20 px half-size of the image.
  Glow(painter, centre, 12, 19, halo);
  Disc(painter, centre, 12.5, Core(lit), Edge(lit));
  const QColor icon = lit ? QColor(90, 56, 0) : QColor(245, 250, 255);
  if (start) {
    StartIcon(painter, centre, icon);
  } else {
    BackIcon(painter, centre, icon);
  }
  return image;
}

QImage RenderBumper(bool right, bool lit) {
  QImage image = Transparent(QSize(110, 40));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The overlay uses the same BumperPath and the same 110 x 40 box as the backdrop band, so it
  // lines up with it.
  const QPainterPath band = BumperPath(right);
  QPainterPathStroker stroker;
  stroker.setWidth(6);
  stroker.setJoinStyle(Qt::RoundJoin);
  QColor halo = Edge(lit);
  halo.setAlpha(90);
  painter.setPen(Qt::NoPen);
  painter.setBrush(halo);
  // A 6 px stroke united with the band gives a 3 px halo around it.
  painter.drawPath(stroker.createStroke(band).united(band));
  QLinearGradient fill(0, 4, 0, 40);
  fill.setColorAt(0, Core(lit));
  fill.setColorAt(1, Edge(lit));
  painter.setPen(QPen(Edge(lit).darker(170), 1.3));
  painter.setBrush(fill);
  painter.drawPath(band);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(10);
  painter.setFont(font);
  painter.setPen(lit ? QColor(100, 60, 0) : QColor(240, 248, 255));
  painter.drawText(QRectF(right ? 40 : 30, 8, 40, 16), Qt::AlignCenter,
                   right ? QStringLiteral("RB") : QStringLiteral("LB"));
  return image;
}

// The stick-click pictures are plain round fields: light yellow when held,
// blue once seen.
QImage RenderStickClick(bool lit) {
  // The lit and seen sizes differ. The radius comes from the shorter side less 1: 48 for lit (98 /
  // 2 - 1) and 39.5 for seen.
  const QSize size = lit ? QSize(109, 98) : QSize(81, 81);
  QImage image = Transparent(size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(size.width() / 2.0, size.height() / 2.0);
  const double radius = std::min(size.width(), size.height()) / 2.0 - 1;
  QRadialGradient field(centre, radius);
  const QColor core = lit ? QColor(255, 250, 200) : QColor(96, 170, 255);
  const QColor edge = lit ? QColor(255, 226, 120) : QColor(40, 110, 220);
  field.setColorAt(0, core);
  // Solid edge colour at 80% of the radius, then fading to transparent at the rim.
  field.setColorAt(0.8, edge);
  field.setColorAt(1, QColor(edge.red(), edge.green(), edge.blue(), 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(field);
  painter.drawEllipse(centre, radius, radius);
  return image;
}

QImage RenderStickArea() {
  QImage image = Transparent(QSize(110, 110));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(34, 255, 140, 120), 1));
  // A single circle of radius 50, centred in the 110 box, leaving 5 px of room on every side.
  painter.drawEllipse(QPointF(55, 55), 50, 50);
  return image;
}

}  // namespace

// These sizes must agree with the images RenderPicture produces. The default of 40 x 40 covers the
// d-pad arms and Back/Start, and it is also used for the transparent fallback.
QSize PictureSize(PictureId picture) {
  switch (picture) {
    case PictureId::Connected:
    case PictureId::Disconnected:
      return kBackgroundSize;
    case PictureId::LitA:
    case PictureId::LitB:
    case PictureId::LitX:
    case PictureId::LitY:
    case PictureId::SeenA:
    case PictureId::SeenB:
    case PictureId::SeenX:
    case PictureId::SeenY:
      return QSize(64, 64);
    case PictureId::LitLeftShoulder:
    case PictureId::LitRightShoulder:
    case PictureId::SeenLeftShoulder:
    case PictureId::SeenRightShoulder:
      return QSize(110, 40);
    case PictureId::StickClickLit:
      return QSize(109, 98);
    case PictureId::StickClickSeen:
      return QSize(81, 81);
    case PictureId::StickArea:
      return QSize(110, 110);
    default:
      return QSize(40, 40);
  }
}

QImage RenderPicture(PictureId picture) {
  // Face-button ids are matched here through the table, one lit and one seen id per entry.
  for (const FaceButton& button : kFaceButtons) {
    if (picture == button.lit) return RenderFaceButton(button, true);
    if (picture == button.seen) return RenderFaceButton(button, false);
  }
  switch (picture) {
    case PictureId::Connected:
      return RenderBackground(true);
    case PictureId::Disconnected:
      return RenderBackground(false);
    case PictureId::LitDpadUp:
    case PictureId::SeenDpadUp:
      return RenderDpadArm(Arm::Up, control::kDpadUp, picture == PictureId::LitDpadUp);
    case PictureId::LitDpadDown:
    case PictureId::SeenDpadDown:
      return RenderDpadArm(Arm::Down, control::kDpadDown, picture == PictureId::LitDpadDown);
    case PictureId::LitDpadLeft:
    case PictureId::SeenDpadLeft:
      return RenderDpadArm(Arm::Left, control::kDpadLeft, picture == PictureId::LitDpadLeft);
    case PictureId::LitDpadRight:
    case PictureId::SeenDpadRight:
      return RenderDpadArm(Arm::Right, control::kDpadRight, picture == PictureId::LitDpadRight);
    case PictureId::LitBack:
    case PictureId::SeenBack:
      return RenderSmallButton(false, picture == PictureId::LitBack);
    case PictureId::LitStart:
    case PictureId::SeenStart:
      return RenderSmallButton(true, picture == PictureId::LitStart);
    case PictureId::LitLeftShoulder:
    case PictureId::SeenLeftShoulder:
      return RenderBumper(false, picture == PictureId::LitLeftShoulder);
    case PictureId::LitRightShoulder:
    case PictureId::SeenRightShoulder:
      return RenderBumper(true, picture == PictureId::LitRightShoulder);
    case PictureId::StickClickLit:
      return RenderStickClick(true);
    case PictureId::StickClickSeen:
      return RenderStickClick(false);
    case PictureId::StickArea:
      return RenderStickArea();
    default:
      // Any id not handled above gets an empty transparent image of its PictureSize.
      return Transparent(PictureSize(picture));
  }
}

// Renders all 29 listed ids as soon as the set is constructed. QPixmap needs the GUI application
// to exist, so the set must be constructed after it.
PadPictureSet::PadPictureSet() {
  const PictureId all[] = {
      PictureId::Connected,
      PictureId::Disconnected,
      PictureId::LitA,
      PictureId::LitB,
      PictureId::LitX,
      PictureId::LitY,
      PictureId::SeenA,
      PictureId::SeenB,
      PictureId::SeenX,
      PictureId::SeenY,
      PictureId::LitBack,
      PictureId::SeenBack,
      PictureId::LitStart,
      PictureId::SeenStart,
      PictureId::LitDpadUp,
      PictureId::SeenDpadUp,
      PictureId::LitDpadDown,
      PictureId::SeenDpadDown,
      PictureId::LitDpadLeft,
      PictureId::SeenDpadLeft,
      PictureId::LitDpadRight,
      PictureId::SeenDpadRight,
      PictureId::LitLeftShoulder,
      PictureId::SeenLeftShoulder,
      PictureId::LitRightShoulder,
      PictureId::SeenRightShoulder,
      PictureId::StickClickLit,
      PictureId::StickClickSeen,
      PictureId::StickArea,
  };
  for (PictureId picture : all) pixmaps_[picture] = QPixmap::fromImage(RenderPicture(picture));
}

const QPixmap& PadPictureSet::pixmap(PictureId picture) const {
  // An id that was never rendered returns this static null pixmap. Callers always get a reference
  // that stays valid.
  static const QPixmap kNone;
  auto found = pixmaps_.find(picture);
  return found != pixmaps_.end() ? found->second : kNone;
}

}  // namespace xinput::pictures
