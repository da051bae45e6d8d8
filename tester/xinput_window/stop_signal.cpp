/*
 * Sets the stop flag and wakes paused threads; pauseMs waits on the process clock until the time
 * passes or a stop is seen.
 */
#include "tester/xinput_window/stop_signal.h"

#include "platform/timing.h"

namespace xinput {

void StopSignal::requestStop() {
  {
    std::lock_guard guard(mutex_);
    // Stored under the mutex, so a pause between its predicate check and its wait cannot miss the
    // notify.
    stopped_.store(true, std::memory_order_relaxed);
  }
  wake_.notify_all();
}

bool StopSignal::pauseMs(std::uint32_t ms) {
  std::unique_lock lock(mutex_);
  return !timing::clock().waitFor(wake_, lock, ms, [this] { return stopRequested(); });
}

}  // namespace xinput
