#pragma once

// Keeps the painting of widgets whose own face never changes while the
// program runs (the group boxes' frames and titles) in a pixmap.
//
// A widget that draws no background of its own lets its parent show
// through, so Qt repaints the parent under every child it repaints: each
// live value inside a group box made the box draw its frame and lay out its
// title again, many times a second. With this filter the box's own painting
// is drawn once per size, title and state and copied from then on; the
// children paint over it as before.

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <unordered_map>

class QGroupBox;

namespace tester {

class StaticPaintCache final : public QObject {
 public:
  StaticPaintCache() = default;
  StaticPaintCache(const StaticPaintCache&) = delete;
  StaticPaintCache& operator=(const StaticPaintCache&) = delete;

  // Starts caching `box`'s own painting (until the box or this object ends).
  void watch(QGroupBox& box);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPixmap face;
    QSize size;
    qreal pixelRatio = 0;
    QString title;
    bool enabled = true;
    qint64 paletteKey = 0;
    QFont font;
    bool renewing = false;  // a Renew is queued

    bool matches(const QGroupBox& box) const;
  };

  void Renew(QGroupBox& box);

  std::unordered_map<QGroupBox*, Entry> boxes_;
  QGroupBox* rendering_ = nullptr;
};

}  // namespace tester
