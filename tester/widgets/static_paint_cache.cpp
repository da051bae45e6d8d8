/*
 * Replays a group box's own painting from a pixmap instead of letting it redraw. watch registers a
 * box and installs this object as its event filter; on each paint event the filter copies the
 * requested area from the stored pixmap when size, pixel ratio, title, enabled state, palette and
 * font all still match. On any mismatch the box paints normally and one Renew is queued, which
 * renders the box into a fresh pixmap outside any paint and records the state it was drawn in.
 * While Renew renders, rendering_ names the box so its own paint passes through.
 */
#include "tester/widgets/static_paint_cache.h"

#include <QEvent>
#include <QGroupBox>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

namespace tester {

bool StaticPaintCache::Entry::matches(const QGroupBox& box) const {
  // A null face means Renew has not run yet, so a fresh entry never matches and its first paint
  // queues a Renew.
  return !face.isNull() && size == box.size() && pixelRatio == box.devicePixelRatioF() &&
         title == box.title() && enabled == box.isEnabled() &&
         paletteKey == box.palette().cacheKey() && font == box.font();
}

void StaticPaintCache::watch(QGroupBox& box) {
  // try_emplace fails for a box already watched, so a second watch adds no second filter or
  // destroyed connection.
  if (!boxes_.try_emplace(&box).second) return;
  box.installEventFilter(this);
  connect(&box, &QObject::destroyed, this, [this, &box] { boxes_.erase(&box); });
}

bool StaticPaintCache::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint) return false;
  auto* box = static_cast<QGroupBox*>(watched);
  // The box painting itself into the cache.
  if (box == rendering_) return false;
  auto found = boxes_.find(box);
  if (found == boxes_.end()) return false;
  Entry& entry = found->second;

  if (!entry.matches(*box)) {
    // Painted as usual this time; the face is drawn into the cache once the
    // event loop is back, outside any paint.
    if (!entry.renewing) {
      // The flag keeps repeated mismatching paints before the event loop returns from queuing more
      // than one Renew.
      entry.renewing = true;
      // The QPointer turns the queued call into a no-op if the box is destroyed before it runs.
      QPointer<QGroupBox> guarded(box);
      QMetaObject::invokeMethod(
          this,
          [this, guarded] {
            if (guarded) Renew(*guarded);
          },
          Qt::QueuedConnection);
    }
    return false;
  }

  const qreal ratio = entry.pixelRatio;
  const QRect area = static_cast<QPaintEvent*>(event)->rect();
  QPainter painter(box);
  // The source rectangle is in device pixels: an area at (10, 4) of 20 x 8 at ratio 2 reads pixmap
  // pixels (20, 8) of 40 x 16.
  painter.drawPixmap(area, entry.face, QRectF(area.topLeft() * ratio, area.size() * ratio));
  return true;
}

void StaticPaintCache::Renew(QGroupBox& box) {
  auto found = boxes_.find(&box);
  if (found == boxes_.end()) return;
  Entry& entry = found->second;
  // Cleared first, so a paint that mismatches again after this render can queue the next Renew.
  entry.renewing = false;
  const qreal ratio = box.devicePixelRatioF();
  QPixmap face(box.size() * ratio);
  face.setDevicePixelRatio(ratio);
  face.fill(Qt::transparent);
  // Without this, the paint event that render sends would be answered from the stale cache instead
  // of drawing the box.
  rendering_ = &box;
  // Only the box's own painting: no background below it, no children.
  box.render(&face, QPoint(), QRegion(), QWidget::RenderFlags());
  rendering_ = nullptr;
  entry.face = face;
  entry.size = box.size();
  entry.pixelRatio = ratio;
  entry.title = box.title();
  entry.enabled = box.isEnabled();
  entry.paletteKey = box.palette().cacheKey();
  entry.font = box.font();
}

}  // namespace tester
