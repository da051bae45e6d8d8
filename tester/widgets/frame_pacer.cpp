/*
 * On each wake, decides whether the pending batch is applied now or at the next frame boundary,
 * and posts the apply as a queued call to the receiver. Queued calls and timers hold the shared
 * State, so they may run after the pacer is gone; the destructor clears the receiver, so they then
 * do nothing.
 */
#include "tester/widgets/frame_pacer.h"

#include <QMetaObject>
#include <QPointer>

#include <limits>
#include <mutex>

#include "platform/timing.h"

namespace tester {

struct FramePacer::State {
  std::mutex mutex;
  QPointer<QObject> receiver;
  std::function<void()> apply;
  std::uint32_t frameMs = 0;
  // Starts at the maximum, so the first wake never matches it and posts at once.
  std::uint64_t appliedFrame = std::numeric_limits<std::uint64_t>::max();
  bool scheduled = false;

  // With the lock held: one queued call of run() on the window thread.
  static void Post(const std::shared_ptr<State>& state) {
    if (state->receiver == nullptr) return;
    QMetaObject::invokeMethod(
        state->receiver.data(), [state] { Run(state); }, Qt::QueuedConnection);
  }

  static void Run(const std::shared_ptr<State>& state) {
    std::function<void()> apply;
    {
      std::lock_guard lock(state->mutex);
      if (state->receiver == nullptr) return;
      state->MarkApplied();
      apply = state->apply;
    }
    // apply runs outside the lock, so it may call wake or noteApplied without locking the mutex
    // twice.
    apply();
  }

  void MarkApplied() {
    if (frameMs != 0) appliedFrame = timing::nowMs() / frameMs;
  }
};

FramePacer::FramePacer(QObject& receiver, std::function<void()> apply, std::uint32_t frameMs)
    : state_(std::make_shared<State>()) {
  state_->receiver = &receiver;
  state_->apply = std::move(apply);
  state_->frameMs = frameMs;
}

FramePacer::~FramePacer() {
  std::lock_guard lock(state_->mutex);
  state_->receiver = nullptr;
}

void FramePacer::wake() {
  std::shared_ptr<State> state = state_;
  std::lock_guard lock(state->mutex);
  if (state->receiver == nullptr) return;
  if (state->frameMs == 0) {
    State::Post(state);
    return;
  }
  const std::uint64_t now = timing::nowMs();
  const std::uint64_t frame = now / state->frameMs;
  if (frame != state->appliedFrame) {
    State::Post(state);
    return;
  }
  // At most one timer is pending at a time; later wakes ride on it.
  if (state->scheduled) return;
  state->scheduled = true;
  // Time left to the next frame boundary: with frameMs 16 and now 1000, the frame is 62 and the
  // delay is 63 * 16 - 1000 = 8 ms.
  const auto delay = static_cast<std::uint32_t>((frame + 1) * state->frameMs - now);
  timing::clock().schedule(delay, [state] {
    std::lock_guard held(state->mutex);
    state->scheduled = false;
    State::Post(state);
  });
}

void FramePacer::noteApplied() {
  std::lock_guard lock(state_->mutex);
  state_->MarkApplied();
}

}  // namespace tester
