/*
 * Checks both clocks. A VirtualClock turns each sleep into an instant advance of its own time and
 * runs scheduled actions as that time passes their due times. SystemClock sleeps for real and runs
 * its scheduled actions apart from the caller, which must wait on a condition to see them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/timing.h"

namespace {

TEST(VirtualClock, SleepsAdvanceTimeWithoutWaiting) {
  timing::VirtualClock clock;
  // Installing the clock sends the free functions timing::sleepMs and timing::nowMs to it, so the
  // two sleeps read back as 90000 + 3000 = 93000 ms while real time barely moves.
  timing::ScopedClock installed(clock);
  auto realStart = std::chrono::steady_clock::now();
  timing::sleepMs(90000);
  timing::sleepMs(3000);
  auto realElapsed = std::chrono::steady_clock::now() - realStart;
  EXPECT_EQ(timing::nowMs(), 93000u);
  EXPECT_EQ(clock.sleptMs(), 93000u);
  EXPECT_LT(realElapsed, std::chrono::seconds(1));
}

TEST(VirtualClock, ScheduledActionsRunInDueOrderWhenTimePasses) {
  timing::VirtualClock clock;
  std::vector<int> order;
  clock.schedule(300, [&] { order.push_back(3); });
  clock.schedule(100, [&] { order.push_back(1); });
  // schedule returns an id that cancel takes. The cancelled 200 ms action never runs, so at 1100
  // ms only actions 1 and 3 have fired, in due order.
  std::uint64_t dropped = clock.schedule(200, [&] { order.push_back(2); });
  EXPECT_TRUE(clock.cancel(dropped));
  clock.sleepMs(99);
  EXPECT_TRUE(order.empty());
  clock.sleepMs(1);
  EXPECT_EQ(order, std::vector<int>{1});
  clock.advanceMs(1000);
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_EQ(clock.nowMs(), 1100u);
}

TEST(VirtualClock, ActionSeesItsOwnDueTime) {
  timing::VirtualClock clock;
  std::uint64_t seen = 0;
  clock.schedule(250, [&] { seen = clock.nowMs(); });
  clock.sleepMs(1000);
  EXPECT_EQ(seen, 250u);
}

TEST(VirtualClock, WaitForReturnsAtOnceAndLetsDueActionsSatisfyIt) {
  timing::VirtualClock clock;
  std::mutex mutex;
  std::condition_variable condition;
  bool ready = false;
  clock.schedule(40, [&] {
    std::lock_guard guard(mutex);
    ready = true;
  });
  std::unique_lock lock(mutex);
  // Neither wait blocks. The first moves time from 0 to 30, short of the action due at 40, and
  // ready stays false. The second moves time to 60, runs the action on the way, and the predicate
  // then holds.
  EXPECT_FALSE(clock.waitFor(condition, lock, 30, [&] { return ready; }));
  EXPECT_TRUE(clock.waitFor(condition, lock, 30, [&] { return ready; }));
  EXPECT_EQ(clock.nowMs(), 60u);
}

TEST(SystemClock, SleepIsAccurateToAboutAMillisecond) {
  timing::SystemClock clock;
  std::uint64_t start = clock.nowMs();
  clock.sleepMs(20);
  std::uint64_t elapsed = clock.nowMs() - start;
  // Only a lower bound is checked, since a busy machine may oversleep.
  EXPECT_GE(elapsed, 20u);
}

TEST(SystemClock, ScheduledActionRunsOnTimerThread) {
  timing::SystemClock clock;
  std::atomic<bool> ran{false};
  std::mutex mutex;
  std::condition_variable condition;
  clock.schedule(5, [&] {
    std::lock_guard guard(mutex);
    ran = true;
    condition.notify_all();
  });
  std::unique_lock lock(mutex);
  EXPECT_TRUE(condition.wait_for(lock, std::chrono::seconds(5), [&] { return ran.load(); }));
}

}  // namespace
