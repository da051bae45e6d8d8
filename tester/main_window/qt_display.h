#pragma once

// The live display on screen: the Display calls of the poll worker go into a
// coalescing DisplayModel and are applied, in order, on the window thread.
// Window-thread callers use the same calls and then applyPending(), so every
// change of the shown controls passes through one place.

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "tester/link/display.h"
#include "tester/main_window/display_model.h"
#include "tester/main_window/touch_view.h"
#include "tester/widgets/frame_pacer.h"

namespace tester {

class QtDisplay final : public Display {
 public:
  // `mainWindow` holds the controls of dialog 102 (created on the window
  // thread, which this object belongs to). `frameMs` paces the window's
  // batches to the screen's frames (see FramePacer), so a fast pad costs at
  // most one batch per frame; 0 applies each batch as soon as the window
  // thread gets to it.
  explicit QtDisplay(QWidget& mainWindow, std::uint32_t frameMs = 0);
  ~QtDisplay() override;
  QtDisplay(const QtDisplay&) = delete;
  QtDisplay& operator=(const QtDisplay&) = delete;

  // Window thread: the touchpad window, once created (it is never destroyed
  // while the display lives).
  void attachTouchView(TouchView& view);

  // Window thread: applies every pending change now.
  void applyPending();

  // Called on the window thread after each applied batch (the main window
  // refreshes the colours of its texts there).
  void setAfterApply(std::function<void()> afterApply) { afterApply_ = std::move(afterApply); }

  DisplayModel& model() { return model_; }

  // Window thread: what the applied batches cost and how old their changes
  // were when they reached the controls.
  struct ApplyStats {
    std::uint64_t batches = 0;
    std::uint64_t changes = 0;
    std::uint64_t maximumAgeUs = 0;      // oldest change of any batch
    std::uint64_t totalOldestAgeUs = 0;  // sum over batches of their oldest change
  };
  const ApplyStats& stats() const { return stats_; }

  // Display
  void setText(Window window, int controlId, std::string_view text) override;
  void setLamp(Window window, int controlId, std::uint8_t red, std::uint8_t green,
               std::uint8_t blue, std::uint8_t mode) override;
  void setLampPoints(int controlId, LampPoints points) override;
  LampPoints lampPoints(int controlId) override;
  void clearCornerSeen(int controlId) override;
  void setSliderRange(int controlId, int minimum, int maximum) override;
  void setSliderPosition(int controlId, int position) override;
  int sliderPosition(int controlId) override;
  void setEnabled(int controlId, bool enabled) override;
  void setProgress(int controlId, int value) override;
  void setVisible(int controlId, bool visible) override;
  void placeBelow(int controlId, int anchorId, int dx, int dy, int width, int height) override;
  bool touchWindowExists() override;
  bool touchActive() override;
  void setTouchActive(bool active) override;
  void setContactsDown(bool contact1Down, bool contact2Down) override;
  void hideTouchWindow() override;
  void clearCanvas() override;
  void addTouchSamples(const TouchSamples& samples) override;

 private:
  void apply(const DisplayChange& change);
  QWidget* find(Window window, int controlId);

  QWidget& mainWindow_;
  QObject receiver_;
  FramePacer pacer_;
  DisplayModel model_;
  std::atomic<TouchView*> touchView_{nullptr};
  std::unordered_map<int, QWidget*> mainControls_;
  std::function<void()> afterApply_;
  ApplyStats stats_;
};

}  // namespace tester
