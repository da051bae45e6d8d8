/*
 * Checks that SingleInstanceLock admits one holder of a name at a time. A second lock on the same
 * name reports AlreadyRunning while the first lives, and the name becomes free once the first is
 * destroyed or its process ends abruptly.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "upgrader/window/SingleInstanceLock.h"

namespace {

using upgrader::SingleInstanceLock;

// The process id in the name keeps test runs in separate processes from contending for one lock.
std::string testLockName() {
  return "CFlashoryApp_test_" + std::to_string(::getpid());
}

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  const std::string name = testLockName();
  {
    SingleInstanceLock first(name);
    ASSERT_EQ(first.state(), SingleInstanceLock::State::Acquired);
    SingleInstanceLock second(name);
    EXPECT_EQ(second.state(), SingleInstanceLock::State::AlreadyRunning);
  }
  SingleInstanceLock again(name);
  EXPECT_EQ(again.state(), SingleInstanceLock::State::Acquired);
}

TEST(SingleInstanceLock, AProcessThatDiesWithoutCleanUpLeavesItFree) {
  const std::string name = testLockName() + "_crash";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Only the child sees 0 from fork; its exit status tells the parent whether it acquired the
  // lock.
  if (child == 0) {
    SingleInstanceLock held(name);
    // Ends at once, without destructors: like a crash.
    ::_exit(held.state() == SingleInstanceLock::State::Acquired ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  SingleInstanceLock after(name);
  EXPECT_EQ(after.state(), SingleInstanceLock::State::Acquired);
}

}  // namespace
