#pragma once

// Hands calls from other threads to the window thread. A worker's call runs
// on the window thread and the worker waits until it has run, so the window
// may read what the worker shares while it handles the call. Once the window
// closes the gate, waiting callers return at once and nothing more is handed
// over, so a worker can never wait on a window that is going away.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace upgrader {

class FlashoryView;

class WindowCallGate {
 public:
  explicit WindowCallGate(FlashoryView& view);

  // From a thread other than the window's: runs `call` on the window thread
  // and returns once it has run (true), or at once when the gate is or gets
  // closed (false; `call` then does not run, or has already run).
  bool RunAndWait(std::function<void()> call);

  // From any thread: runs `call` on the window thread later, unless the gate
  // is closed by then. Returns false when it is already closed.
  bool Post(std::function<void()> call);

  // From the window thread: no further call is handed over; waiting callers
  // return. Safe to call more than once.
  void Close();
  bool IsClosed() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable handled;
    bool closed = false;
    std::uint64_t posted = 0;
    std::uint64_t done = 0;
  };

  FlashoryView& view_;
  std::shared_ptr<State> state_;
};

}  // namespace upgrader
