/*
 * Draws the tester's game-pad icon in a 32-unit square, scaled to the requested pixel size, on a
 * transparent background. The body is one filled path made of a rounded rectangle and two
 * elliptical grips, with a white cross for the D-pad and four coloured circles for the face
 * buttons. AppIcon gathers the same drawing at several sizes into one QIcon.
 */
#include "tester/resources/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tester::resources {

QPixmap AppIconPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // All the coordinates below are on a 32-unit grid. At a size of 64 the scale factor is 2, so the
  // body's x of 3 lands at pixel 6.
  painter.scale(size / 32.0, size / 32.0);

  // Body with two grips.
  // Winding fill, so the grips join the body instead of cutting holes where
  // they overlap it.
  QPainterPath body;
  body.setFillRule(Qt::WindingFill);
  body.addRoundedRect(QRectF(3, 9, 26, 13), 6, 6);
  body.addEllipse(QRectF(2, 14, 10, 14));
  body.addEllipse(QRectF(20, 14, 10, 14));
  painter.setPen(QPen(QColor(20, 30, 60), 1.2));
  painter.setBrush(QColor(40, 70, 150));
  // simplified() merges the overlapping rectangle and ellipses into a single outline, so the pen
  // draws only the outer edge instead of the lines where the shapes overlap.
  painter.drawPath(body.simplified());

  // D-pad.
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // The two bars share a centre at (9, 14.9), so together they form a plus sign.
  painter.drawRect(QRectF(6.5, 14, 5, 1.8));
  painter.drawRect(QRectF(8.1, 12.4, 1.8, 5));

  // Face buttons.
  const QColor faces[] = {QColor(80, 220, 120), QColor(240, 80, 80), QColor(90, 160, 255),
                          QColor(240, 120, 220)};
  // The four centres form a diamond around (24, 15): 2.4 units above and below, and 2.5 units left
  // and right.
  const QPointF centres[] = {{24, 12.6}, {26.5, 15}, {21.5, 15}, {24, 17.4}};
  for (int i = 0; i < 4; ++i) {
    painter.setBrush(faces[i]);
    painter.drawEllipse(centres[i], 1.3, 1.3);
  }
  return pixmap;
}

QIcon AppIcon() {
  QIcon icon;
  // Each size is drawn fresh rather than scaled from one pixmap, so small sizes stay sharp.
  for (int size : {16, 32, 48, 64}) icon.addPixmap(AppIconPixmap(size));
  return icon;
}

}  // namespace tester::resources
