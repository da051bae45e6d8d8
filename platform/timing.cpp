/*
 * Chooses the process clock and implements its two kinds. clock() reads an atomic pointer that
 * ScopedClock swaps in and later restores, falling back to a SystemClock built on first use;
 * sleepMs and nowMs forward to it. SystemClock runs scheduled actions on a jthread started by the
 * first schedule(), which waits on a condition variable until the earliest due time in its
 * multimap. VirtualClock keeps the same kind of multimap but runs due actions on whichever thread
 * advances its time. Both release their mutex while an action runs, so an action may schedule or
 * cancel.
 */
#include "platform/timing.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <vector>

namespace timing {

namespace {

SystemClock& systemClock() {
  static SystemClock instance;
  return instance;
}

// Null means no clock is installed.
std::atomic<Clock*> currentClock{nullptr};

std::uint64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 2 s plus 500,000,000 ns gives 2500; anything under a millisecond is dropped.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace

Clock& clock() {
  Clock* installed = currentClock.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : systemClock();
}

void sleepMs(std::uint32_t ms) { clock().sleepMs(ms); }
std::uint64_t nowMs() { return clock().nowMs(); }

// Because the constructor saves what it replaced, nested scopes restore the clocks in reverse
// order of installation.
ScopedClock::ScopedClock(Clock& installed)
    : previous_(currentClock.exchange(&installed, std::memory_order_acq_rel)) {}

ScopedClock::~ScopedClock() { currentClock.store(previous_, std::memory_order_release); }

// ---- SystemClock ----

SystemClock::SystemClock() = default;

// timerThread_ is the last member, so the jthread's own destructor joins it before mutex_ and
// timers_ are destroyed.
SystemClock::~SystemClock() {
  if (timerThread_.joinable()) {
    timerThread_.request_stop();
    wake_.notify_all();
  }
}

std::uint64_t SystemClock::nowMs() { return monotonicMs(); }

// For example, at 5 s 900 ms a 250 ms sleep makes tv_nsec 1.15e9, which carries to a deadline of 6
// s 150 ms.
void SystemClock::sleepMs(std::uint32_t ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(ms / 1000u);
  deadline.tv_nsec += static_cast<long>(ms % 1000u) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  // An absolute deadline makes a signal-interrupted sleep resume correctly.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

bool SystemClock::waitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                          std::uint32_t ms, const std::function<bool()>& ready) {
  return condition.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

std::uint64_t SystemClock::schedule(std::uint32_t delayMs, std::function<void()> action) {
  std::lock_guard guard(mutex_);
  std::uint64_t token = nextToken_++;
  const std::uint64_t due = monotonicMs() + delayMs;
  // The timer thread sleeps until the earliest due time; only a new earliest
  // one needs to wake it (callers scheduling many times a second would
  // otherwise wake it for nothing each time).
  const bool earliest = timers_.empty() || due < timers_.begin()->first;
  timers_.emplace(due, Timer{token, std::move(action)});
  if (!timerThread_.joinable()) {
    timerThread_ = std::jthread([this](std::stop_token stop) { runTimers(stop); });
  }
  if (earliest) wake_.notify_all();
  return token;
}

// Returns false for an unknown token, and also for an action that already ran or that runTimers
// has already taken out.
bool SystemClock::cancel(std::uint64_t token) {
  std::lock_guard guard(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.token == token) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void SystemClock::runTimers(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (timers_.empty()) {
      wake_.wait(lock, stop, [this] { return !timers_.empty(); });
      continue;
    }
    std::uint64_t due = timers_.begin()->first;
    std::uint64_t now = monotonicMs();
    if (due > now) {
      wake_.wait_for(lock, stop, std::chrono::milliseconds(due - now),
                     [this, due] { return !timers_.empty() && timers_.begin()->first < due; });
      continue;
    }
    Timer timer = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    // The action runs unlocked, so it can call schedule() or cancel() without deadlocking.
    lock.unlock();
    timer.action();
    lock.lock();
  }
}

// ---- VirtualClock ----

std::uint64_t VirtualClock::nowMs() {
  std::lock_guard guard(mutex_);
  return now_;
}

void VirtualClock::sleepMs(std::uint32_t ms) {
  {
    std::lock_guard guard(mutex_);
    // Only sleepMs adds to slept_; waits in waitFor do not count.
    slept_ += ms;
  }
  advanceMs(ms);
  // Let other threads run, as a real pause would.
  std::this_thread::yield();
}

bool VirtualClock::waitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                           std::uint32_t ms, const std::function<bool()>& ready) {
  (void)condition;
  if (ready()) return true;
  // Nothing arrives by itself in virtual time: the wait runs out at once,
  // but actions due during it get their chance to make `ready` true.
  lock.unlock();
  advanceMs(ms);
  std::this_thread::yield();
  lock.lock();
  return ready();
}

std::uint64_t VirtualClock::schedule(std::uint32_t delayMs, std::function<void()> action) {
  std::lock_guard guard(mutex_);
  std::uint64_t token = nextToken_++;
  timers_.emplace(now_ + delayMs, Timer{token, std::move(action)});
  return token;
}

bool VirtualClock::cancel(std::uint64_t token) {
  std::lock_guard guard(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.token == token) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void VirtualClock::advanceMs(std::uint64_t ms) {
  std::unique_lock lock(mutex_);
  // The target is fixed at entry, so actions that schedule further actions due before it are run
  // by this same loop.
  const std::uint64_t target = now_ + ms;
  while (!timers_.empty() && timers_.begin()->first <= target) {
    auto first = timers_.begin();
    // Time moves to each action's due time before it runs, and never moves backward. For example,
    // with now 0, timers at 10 and 30, and an advance of 20, the first action runs at 10, then
    // time stops at 20.
    if (first->first > now_) now_ = first->first;
    Timer timer = std::move(first->second);
    timers_.erase(first);
    lock.unlock();
    timer.action();
    lock.lock();
  }
  if (target > now_) now_ = target;
}

std::uint64_t VirtualClock::sleptMs() {
  std::lock_guard guard(mutex_);
  return slept_;
}

}  // namespace timing
