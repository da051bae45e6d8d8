#pragma once

// A stop request that also cuts short the pauses of the thread that watches
// it, so a worker can be joined quickly when its owner goes away. Pauses run
// on the process clock (virtual in tests).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace xinput {

class StopSignal {
 public:
  void requestStop();
  bool stopRequested() const { return stopped_.load(std::memory_order_relaxed); }

  // Pauses `ms` on the process clock, or less when a stop is requested.
  // Returns false when the pause ended because of a stop.
  bool pauseMs(std::uint32_t ms);

 private:
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace xinput
