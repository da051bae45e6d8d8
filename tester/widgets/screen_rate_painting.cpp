#include "tester/widgets/screen_rate_painting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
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

std::uint32_t ScreenFrameMs() {
  double rate = 0;
  if (QScreen* screen = QGuiApplication::primaryScreen()) rate = screen->refreshRate();
  if (!(rate >= 1.0)) rate = 60.0;
  return static_cast<std::uint32_t>(std::floor(1000.0 / rate));
}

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
  const std::uint64_t frame = now / frameMs_;
  if (!state.painted || frame != state.paintedFrame) {
    state.painted = true;
    state.paintedFrame = frame;
    state.held = false;
    return false;  // paint now
  }
  // Already painted in this frame. Qt posts no further request for this
  // window until one is handled, so one request at the next frame takes
  // everything changed until then.
  state.held = true;
  if (!releaseScheduled_) {
    releaseScheduled_ = true;
    const auto delay = static_cast<std::uint32_t>((frame + 1) * frameMs_ - now);
    std::shared_ptr<Target> target = target_;
    timing::clock().schedule(delay, [target] {
      std::lock_guard lock(target->mutex);
      if (target->filter == nullptr) return;
      QMetaObject::invokeMethod(
          target->filter,
          [target] {
            if (target->filter != nullptr) target->filter->ReleaseHeld();
          },
          Qt::QueuedConnection);
    });
  }
  return true;
}

void ScreenRatePainting::ReleaseHeld() {
  releaseScheduled_ = false;
  for (auto& [window, state] : windows_) {
    if (!state.held) continue;
    state.held = false;
    // Counted as painted in an earlier frame, so this request passes.
    state.painted = false;
    QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  }
}

}  // namespace tester
