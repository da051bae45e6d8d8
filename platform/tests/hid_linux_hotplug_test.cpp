#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>

#include "platform/hid_linux_hotplug.h"
#include "platform/timing.h"

namespace {

// Drives the dispatcher the way the bus does, with a queue standing in for
// the owner thread's event loop and virtual time for the retry.
class Hotplug : public ::testing::Test {
 protected:
  Hotplug()
      : scoped(clock),
        dispatcher([this](const std::string& node) { return openable.count(node) > 0; },
                   [this](std::function<void()> action) { queue.push_back(std::move(action)); }, 50,
                   5) {
    dispatcher.subscribe([this](hid::Change change, const std::string& path) {
      seen.push_back((change == hid::Change::Arrival ? "+" : "-") + path);
    });
  }

  // Moves time on in retry steps and runs what was posted, as an event loop would.
  void runFor(std::uint64_t ms) {
    for (std::uint64_t passed = 0; passed < ms; passed += 10) {
      clock.advanceMs(10);
      while (!queue.empty()) {
        std::function<void()> action = std::move(queue.front());
        queue.pop_front();
        action();
      }
    }
  }

  timing::VirtualClock clock;
  timing::ScopedClock scoped;
  std::set<std::string> openable;
  std::deque<std::function<void()>> queue;
  std::vector<std::string> seen;
  hid::HotplugDispatcher dispatcher;
};

TEST_F(Hotplug, HoldsAnArrivalBackUntilTheNodeOpens) {
  openable.insert("/dev/hidraw1");
  dispatcher.interfaceAdded("/dev/hidraw1#vid_054c&pid_05c4");
  dispatcher.interfaceAdded("/dev/hidraw2#vid_2f24&pid_0001");
  EXPECT_EQ(seen, std::vector<std::string>{"+/dev/hidraw1#vid_054c&pid_05c4"});

  runFor(100);
  EXPECT_EQ(seen.size(), 1u);
  openable.insert("/dev/hidraw2");  // udev has set the permissions
  runFor(60);
  EXPECT_EQ(seen, (std::vector<std::string>{"+/dev/hidraw1#vid_054c&pid_05c4",
                                            "+/dev/hidraw2#vid_2f24&pid_0001"}));
  dispatcher.interfaceRemoved("/dev/hidraw2#vid_2f24&pid_0001");
  EXPECT_EQ(seen.back(), "-/dev/hidraw2#vid_2f24&pid_0001");
}

TEST_F(Hotplug, GivesUpWaitingAfterTheLastAttempt) {
  dispatcher.interfaceAdded("/dev/hidraw4#vid_0079&pid_181b");
  runFor(190);  // attempts at 0, 50, 100, 150
  EXPECT_TRUE(seen.empty());
  runFor(60);  // the fifth attempt, at 200, fails too: delivered all the same
  EXPECT_EQ(seen, std::vector<std::string>{"+/dev/hidraw4#vid_0079&pid_181b"});
  runFor(500);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Hotplug, DropsAnArrivalWhoseNodeLeavesWhileHeldBack) {
  dispatcher.interfaceAdded("/dev/hidraw4#vid_0079&pid_181b");
  runFor(60);
  dispatcher.interfaceRemoved("/dev/hidraw4#vid_0079&pid_181b");
  openable.insert("/dev/hidraw4");
  runFor(500);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
