#pragma once

// Paints the program's windows at most once per frame of their screen.
//
// Qt paints a window as soon as its event loop reaches the window's update
// request, however often its controls change. The live display applies a
// batch of changes every few milliseconds, so without a limit every batch
// costs a paint and a copy to the window system, more often than any screen
// shows. Installed on the application, this filter holds a top-level window's
// update request back until one frame period after that window's last paint,
// and then lets one paint take every change made meanwhile. What is painted
// does not change; a change reaches the screen at most one frame later.

#include <QObject>

#include <cstdint>
#include <memory>
#include <unordered_map>

class QWidget;

namespace tester {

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
    std::uint64_t lastPaintMs = 0;
    bool painted = false;
    bool held = false;
  };
  struct Target;

  void Release(QWidget* window);

  std::uint32_t frameMs_;
  std::unordered_map<QWidget*, WindowState> windows_;
  std::shared_ptr<Target> target_;
};

}  // namespace tester
