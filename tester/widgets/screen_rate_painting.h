#pragma once

// Paints the program's windows at most once per frame of their screen.
//
// Qt paints a window as soon as its event loop reaches the window's update
// request, however often its controls change. The live display applies a
// batch of changes every few milliseconds, so without a limit every batch
// costs a paint and a copy to the window system, more often than any screen
// shows. Installed on the application, this filter divides time into frames
// of the screen's period: a top-level window paints at most once per frame,
// and an update request that comes after the window's paint in the current
// frame is held until the next frame begins, when one paint takes every
// change made meanwhile. All windows held in a frame are let go together, so
// the program wakes once per frame however many windows it shows. What is
// painted does not change; a change reaches the screen at most one frame
// later.

#include <QObject>

#include <cstdint>
#include <memory>
#include <unordered_map>

class QWidget;

namespace tester {

// One frame of the primary screen's refresh rate, in whole milliseconds
// (60 Hz when the screen does not say). Needs the application object.
std::uint32_t ScreenFrameMs();

class ScreenRatePainting final : public QObject {
 public:
  // `frameMs` 0: one frame of the primary screen's refresh rate (60 Hz when
  // the screen does not say).
  explicit ScreenRatePainting(std::uint32_t frameMs = 0);
  ~ScreenRatePainting() override;
  ScreenRatePainting(const ScreenRatePainting&) = delete;
  ScreenRatePainting& operator=(const ScreenRatePainting&) = delete;

  std::uint32_t frameMs() const { return frameMs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct WindowState {
    std::uint64_t paintedFrame = 0;
    bool painted = false;
    bool held = false;
  };
  struct Target;

  // Posts a new update request for every held window.
  void ReleaseHeld();

  std::uint32_t frameMs_;
  std::unordered_map<QWidget*, WindowState> windows_;
  bool releaseScheduled_ = false;
  std::shared_ptr<Target> target_;
};

}  // namespace tester
