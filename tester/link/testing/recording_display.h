#pragma once

// A Display for tests: records every call in order and keeps the latest state
// per control, so a test can check both the sequence and the end result.
// Safe to call from the poll worker while a test thread reads it.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tester/link/display.h"

namespace tester::testing {

struct LampState {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t mode = 0;
  friend bool operator==(const LampState&, const LampState&) = default;
};

struct DisplayCall {
  enum class Kind {
    Text,
    Lamp,
    LampPoints,
    ClearCornerSeen,
    SliderRange,
    SliderPosition,
    Enabled,
    Progress,
    Visible,
    PlaceBelow,
    TouchActive,
    ContactsDown,
    HideTouchWindow,
    ClearCanvas,
    AddTouchSamples,
  };
  Kind kind = Kind::Text;
  Window window = Window::Main;
  int controlId = 0;
  std::string text;
  LampState lamp;
  LampPoints points;
  std::vector<int> values;  // range, position, flags, placement: in argument order
  TouchSamples samples;
};

class RecordingDisplay final : public Display {
 public:
  // Makes the touchpad window exist (as after the operator opened it), active or not.
  void openTouchWindow(bool active);
  // The operator moves a slider.
  void moveSlider(int controlId, int position);

  // Long runs can switch off the call list; the latest state is kept anyway.
  void setRecordCalls(bool on);
  std::vector<DisplayCall> calls();
  void clearCalls();

  std::optional<std::string> text(Window window, int controlId);
  std::optional<LampState> lamp(Window window, int controlId);
  // Lamp states set for `controlId`, in order.
  std::vector<LampState> lampHistory(Window window, int controlId);
  std::optional<int> sliderPos(int controlId);
  std::optional<std::pair<int, int>> sliderRange(int controlId);
  std::optional<bool> enabled(int controlId);
  std::optional<bool> visible(int controlId);
  std::optional<int> progress(int controlId);
  bool touchActiveFlag();
  std::pair<bool, bool> contactsDown();
  int clearCanvasCount();
  std::vector<TouchSamples> touchSamples();
  int cornerSeenClears(int controlId);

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
  using Key = std::pair<Window, int>;
  void add(DisplayCall call);

  std::mutex mutex_;
  bool recordCalls_ = true;
  std::vector<DisplayCall> calls_;
  std::map<Key, std::string> texts_;
  std::map<Key, std::vector<LampState>> lamps_;  // history; only the last entry when not recording
  std::map<int, LampPoints> points_;
  std::map<int, int> sliders_;
  std::map<int, std::pair<int, int>> ranges_;
  std::map<int, bool> enabled_;
  std::map<int, bool> visible_;
  std::map<int, int> progress_;
  std::map<int, int> cornerSeenClears_;
  bool touchWindow_ = false;
  bool touchActive_ = false;
  bool contact1Down_ = false;
  bool contact2Down_ = false;
  int clearCanvasCount_ = 0;
  std::vector<TouchSamples> samples_;
};

}  // namespace tester::testing
