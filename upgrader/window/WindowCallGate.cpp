/*
 * All gate data sits in one shared State, and each posted lambda keeps its own pointer to it.
 * RunAndWait gives each call a rising ticket and sleeps until done reaches that ticket or Close
 * sets closed. Post hands a call over without waiting. Both test closed before handing over, and
 * the lambda tests it again on the window thread before it runs.
 */
#include "upgrader/window/WindowCallGate.h"

#include "upgrader/window/FlashoryView.h"

namespace upgrader {

WindowCallGate::WindowCallGate(FlashoryView& view)
    : view_(view), state_(std::make_shared<State>()) {}

bool WindowCallGate::RunAndWait(std::function<void()> call) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (state_->closed) return false;
  // done holds the ticket of the most recently finished call, so done >= ticket also holds once a
  // later call has finished.
  const std::uint64_t ticket = ++state_->posted;
  // Posting under the lock: Close() cannot slip in between the test above and
  // the hand-over, so nothing is handed to a window that has closed.
  view_.Post([state = state_, call = std::move(call), ticket] {
    {
      std::lock_guard<std::mutex> guard(state->mutex);
      // A call queued before Close is dropped here instead of running on a window that is closing.
      if (state->closed) return;
    }
    call();
    {
      std::lock_guard<std::mutex> guard(state->mutex);
      state->done = ticket;
    }
    // Notifying all wakes every waiting worker, each of which tests its own ticket.
    state->handled.notify_all();
  });
  state_->handled.wait(lock, [&] { return state_->closed || state_->done >= ticket; });
  // When a close and the finish coincide, the finished call still reports true.
  return state_->done >= ticket;
}

bool WindowCallGate::Post(std::function<void()> call) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->closed) return false;
  view_.Post([state = state_, call = std::move(call)] {
    {
      std::lock_guard<std::mutex> guard(state->mutex);
      if (state->closed) return;
    }
    call();
  });
  return true;
}

void WindowCallGate::Close() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->closed = true;
  }
  // Waking the waiters lets them see closed and return false.
  state_->handled.notify_all();
}

bool WindowCallGate::IsClosed() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->closed;
}

}  // namespace upgrader
