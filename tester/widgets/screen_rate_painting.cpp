#include "tester/widgets/screen_rate_painting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <mutex>

#include "platform/timing.h"

namespace tester {

// Lets a release scheduled on the clock's thread reach the window thread
// while the filter lives.
struct ScreenRatePainting::Target {
  std::mutex mutex;
  ScreenRatePainting* filter = nullptr;
};

namespace {

std::uint32_t ScreenFrameMs() {
  double rate = 0;
  if (QScreen* screen = QGuiApplication::primaryScreen()) rate = screen->refreshRate();
  if (!(rate >= 1.0)) rate = 60.0;
  return static_cast<std::uint32_t>(std::floor(1000.0 / rate));
}

}  // namespace

ScreenRatePainting::ScreenRatePainting(std::uint32_t frameMs)
    : frameMs_(frameMs != 0 ? frameMs : ScreenFrameMs()), target_(std::make_shared<Target>()) {
  target_->filter = this;
  QCoreApplication::instance()->installEventFilter(this);
}

ScreenRatePainting::~ScreenRatePainting() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeEventFilter(this);
  }
  std::lock_guard lock(target_->mutex);
  target_->filter = nullptr;
}

bool ScreenRatePainting::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType()) return false;
  auto* window = static_cast<QWidget*>(watched);
  if (!window->isWindow()) return false;

  auto [entry, added] = windows_.try_emplace(window);
  if (added) {
    connect(window, &QObject::destroyed, this, [this, window] { windows_.erase(window); });
  }
  WindowState& state = entry->second;
  const std::uint64_t now = timing::nowMs();
  if (!state.painted || now >= state.lastPaintMs + frameMs_) {
    state.painted = true;
    state.lastPaintMs = now;
    state.held = false;
    return false;  // paint now
  }
  // Too soon after the last paint: Qt posts no further request for this
  // window until one is handled, so one release a frame after the last paint
  // takes everything changed until then.
  if (!state.held) {
    state.held = true;
    const auto delay = static_cast<std::uint32_t>(state.lastPaintMs + frameMs_ - now);
    std::shared_ptr<Target> target = target_;
    QPointer<QWidget> guarded(window);
    timing::clock().schedule(delay, [target, guarded] {
      std::lock_guard lock(target->mutex);
      if (target->filter == nullptr) return;
      QMetaObject::invokeMethod(
          target->filter,
          [target, guarded] {
            if (target->filter != nullptr && guarded) target->filter->Release(guarded.data());
          },
          Qt::QueuedConnection);
    });
  }
  return true;
}

void ScreenRatePainting::Release(QWidget* window) {
  auto entry = windows_.find(window);
  if (entry == windows_.end() || !entry->second.held) return;
  // Marked as painted a frame ago, so this request passes the filter.
  entry->second.held = false;
  entry->second.lastPaintMs = timing::nowMs() - frameMs_;
  QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

}  // namespace tester
