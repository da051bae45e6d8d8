#pragma once

// Every pause of the programs goes through here. Production runs on the
// system's monotonic clock with 1 ms accuracy; tests install a VirtualClock
// whose sleeps return at once and move virtual time forward, so long pauses
// and device delays cost nothing. Simulated devices schedule their own delays
// (a restart, a slow reply) on the same clock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace timing {

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds on a monotonic scale.
  virtual std::uint64_t nowMs() = 0;

  // Pauses the calling thread for `ms` milliseconds.
  virtual void sleepMs(std::uint32_t ms) = 0;

  // Waits on `condition` (with `lock` held on entry and on return) until
  // `ready()` holds or `ms` milliseconds have passed on this clock. Returns
  // ready(). Waking the condition is the notifier's job, as usual.
  virtual bool waitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                       std::uint32_t ms, const std::function<bool()>& ready) = 0;

  // Runs `action` once, `delayMs` from now, on a thread of the clock's choosing
  // (system clock: its timer thread; virtual clock: the thread whose sleep
  // passes that moment). Returns a token for cancel().
  virtual std::uint64_t schedule(std::uint32_t delayMs, std::function<void()> action) = 0;

  // Drops a scheduled action that has not run yet; true when it was dropped.
  virtual bool cancel(std::uint64_t token) = 0;
};

// The clock in force for the whole process (the system clock unless a test
// installed another one).
Clock& clock();

// Shorthands for clock().sleepMs / clock().nowMs.
void sleepMs(std::uint32_t ms);
std::uint64_t nowMs();

// Installs `clock` as the process clock for its lifetime; restores the
// previous one on destruction.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// The system's monotonic clock; sleeps use an absolute-deadline nanosleep so
// they are accurate to about a millisecond.
class SystemClock final : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  std::uint64_t nowMs() override;
  void sleepMs(std::uint32_t ms) override;
  bool waitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
               std::uint32_t ms, const std::function<bool()>& ready) override;
  std::uint64_t schedule(std::uint32_t delayMs, std::function<void()> action) override;
  bool cancel(std::uint64_t token) override;

 private:
  void runTimers(std::stop_token stop);

  struct Timer {
    std::uint64_t token;
    std::function<void()> action;
  };
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::multimap<std::uint64_t, Timer> timers_;  // keyed by due time
  std::uint64_t nextToken_ = 1;
  std::jthread timerThread_;  // started on the first schedule()
};

// Virtual time for tests: starts at 0, moves only when a thread sleeps, waits
// out a timeout, or the test calls advanceMs(). Scheduled actions run, in due
// order, on the thread that moves time past them.
class VirtualClock final : public Clock {
 public:
  std::uint64_t nowMs() override;
  void sleepMs(std::uint32_t ms) override;
  bool waitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
               std::uint32_t ms, const std::function<bool()>& ready) override;
  std::uint64_t schedule(std::uint32_t delayMs, std::function<void()> action) override;
  bool cancel(std::uint64_t token) override;

  // Moves time forward by `ms`, running every action that falls due.
  void advanceMs(std::uint64_t ms);

  // Total virtual milliseconds slept by all threads (for tests of pauses).
  std::uint64_t sleptMs();

 private:
  struct Timer {
    std::uint64_t token;
    std::function<void()> action;
  };
  std::mutex mutex_;
  std::uint64_t now_ = 0;
  std::uint64_t slept_ = 0;
  std::multimap<std::uint64_t, Timer> timers_;
  std::uint64_t nextToken_ = 1;
};

}  // namespace timing
