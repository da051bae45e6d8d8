#pragma once

// Paces a live window's batches of changes to the frames of its screen.
//
// A worker hands the window thread its changes as one pending batch and calls
// wake() when the first change of a new batch arrives. When the window has
// not taken a batch in the current frame, the batch is applied at once; else
// it is applied at the start of the next frame, where it takes every change
// made meanwhile. So a window applies at most one batch per frame, on the
// same frame grid as ScreenRatePainting, and paints it right after: the
// screen shows the same changes at the same time as with a batch per change,
// for one wake of the window thread per frame.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace tester {

class FramePacer {
 public:
  // `apply` runs on the thread of `receiver` while this object lives.
  // `frameMs` 0 applies every batch as soon as the window thread gets to it.
  FramePacer(QObject& receiver, std::function<void()> apply, std::uint32_t frameMs);
  ~FramePacer();
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  // Any thread: a new batch is pending.
  void wake();

  // Window thread: the batch was applied outside the pacer (at start-up, or
  // by a caller on the window thread), which counts as this frame's batch.
  void noteApplied();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tester
