/*
 * Records every XInputWindowView call into public maps keyed by control id, so tests can read back
 * the latest text, visibility, enabled flag, geometry, picture and bar value per control.
 * Window-wide calls are kept as a frame list, a repaint count, message strings and an exit code.
 * Each setter and the three readers take mutex_, because the display's poller and the behaviour's
 * workers call in from their own threads while the test reads.
 */
#pragma once

// A stand-in for the XInput window: keeps the latest state of every control
// and counts the calls that have no state of their own.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tester/xinput_window/xinput_window_view.h"

namespace xinput::testing {

class RecordingView final : public XInputWindowView {
 public:
  void setText(int id, const std::string& text) override {
    std::lock_guard guard(mutex_);
    texts[id] = text;
    // Unlike texts, this keeps every text written to a control in call order, so a test can check
    // an intermediate value.
    textHistory[id].push_back(text);
  }
  void setVisible(int id, bool visible) override {
    std::lock_guard guard(mutex_);
    visibles[id] = visible;
  }
  void setEnabled(int id, bool enabled) override {
    std::lock_guard guard(mutex_);
    enableds[id] = enabled;
  }
  void setGeometry(int id, const Rect& rect) override {
    std::lock_guard guard(mutex_);
    geometries[id] = rect;
  }
  void setPicture(int id, PictureId picture) override {
    std::lock_guard guard(mutex_);
    pictures[id] = picture;
  }
  void setBarValue(int id, int value) override {
    std::lock_guard guard(mutex_);
    bars[id] = value;
  }
  void drawStickFrame(const Rect& frame) override {
    std::lock_guard guard(mutex_);
    frames.push_back(frame);
  }
  void invalidateWindow() override {
    std::lock_guard guard(mutex_);
    ++invalidations;
  }
  void messageBox(const std::string& text, const std::string& caption) override {
    std::lock_guard guard(mutex_);
    // Caption and text are joined with "|", so one string checks both.
    messages.push_back(caption + "|" + text);
  }
  void quitApplication(int code) override {
    std::lock_guard guard(mutex_);
    exitCode = code;
  }

  std::string text(int id) {
    std::lock_guard guard(mutex_);
    // A control that was never given a text reads as empty.
    return texts.count(id) ? texts[id] : std::string();
  }
  bool visible(int id) {
    std::lock_guard guard(mutex_);
    // A control never shown or hidden reads as not visible.
    return visibles.count(id) && visibles[id];
  }
  std::optional<bool> enabled(int id) {
    std::lock_guard guard(mutex_);
    // Never set is told apart from false, which lets a test wait until the control is enabled.
    if (!enableds.count(id)) return std::nullopt;
    return enableds[id];
  }

  std::mutex mutex_;
  std::map<int, std::string> texts;
  std::map<int, std::vector<std::string>> textHistory;
  std::map<int, bool> visibles;
  std::map<int, bool> enableds;
  std::map<int, Rect> geometries;
  std::map<int, PictureId> pictures;
  std::map<int, int> bars;
  std::vector<Rect> frames;
  // Counts invalidateWindow calls only; setters do not touch it.
  int invalidations = 0;
  std::vector<std::string> messages;
  // Empty until quitApplication is called.
  std::optional<int> exitCode;
};

}  // namespace xinput::testing
