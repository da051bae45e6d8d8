#pragma once

// A system-wide named lock that keeps a second copy of the program from
// starting. It is an abstract-namespace Unix socket bound to the lock's name:
// the kernel releases the name when the process ends, also after a crash, so
// a dead copy never leaves the lock held.

#include <string>

namespace upgrader {

class SingleInstanceLock {
 public:
  enum class State {
    Acquired,        // this process holds the lock now
    AlreadyRunning,  // another process holds it
    Unavailable,     // the lock could not be made at all (the program runs anyway)
  };

  explicit SingleInstanceLock(const std::string& name);
  ~SingleInstanceLock();  // releases the lock
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  State state() const { return state_; }

 private:
  int socket_ = -1;
  State state_ = State::Unavailable;
};

}  // namespace upgrader
