#pragma once

// The hand-over of display changes from the poll worker to the window thread.
// The worker posts changes keyed by (window, control, kind); the model keeps
// only the latest value of each key and the order in which keys first became
// pending, and the window thread takes the whole batch and applies it in that
// order. So the worker never waits for the screen, and however fast the pad
// reports, the window has at most one entry per key to apply and at most one
// wake-up in its event queue.
//
// A change is dropped when the control already holds it, counting the pending
// batch as applied: the model keeps, per key, the state the control holds
// after everything posted so far. A lamp follows its own compare-and-repaint
// rule: it holds a repaint request (mode 3 and up) as mode 255, so a request
// never equals what a lamp holds and red, then a repaint, then red again all
// reach the lamp. Clearing corner marks and hiding the touchpad window act
// rather than set a state and always pass.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tester/link/display.h"

namespace tester {

enum class ChangeKind : std::uint8_t {
  Text,             // std::string
  Lamp,             // LampValue
  LampPoints,       // LampPoints
  ClearCornerSeen,  // no value
  SliderRange,      // ValueRange
  SliderPosition,   // int
  Enabled,          // bool
  Progress,         // int
  Visible,          // bool
  Place,            // Placement
  ContactsDown,     // ContactFlags
  HideWindow,       // no value (the touchpad window)
};

struct LampValue {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t mode = 0;
  friend bool operator==(const LampValue&, const LampValue&) = default;
};

struct ValueRange {
  int minimum = 0;
  int maximum = 0;
  friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

// A control placed at (anchor.left + dx, anchor.bottom + dy), width x height.
struct Placement {
  int anchorId = 0;
  int dx = 0;
  int dy = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct ContactFlags {
  bool contact1Down = false;
  bool contact2Down = false;
  friend bool operator==(const ContactFlags&, const ContactFlags&) = default;
};

using ChangeValue = std::variant<std::monostate, std::string, LampValue, LampPoints, ValueRange,
                                 int, bool, Placement, ContactFlags>;

struct ChangeKey {
  Window window = Window::Main;
  int controlId = 0;
  ChangeKind kind = ChangeKind::Text;
  friend bool operator==(const ChangeKey&, const ChangeKey&) = default;
};

struct DisplayChange {
  ChangeKey key;
  ChangeValue value;
  // When the latest value of this key was posted (steady clock): the age of
  // what the screen shows is measured from here.
  std::chrono::steady_clock::time_point posted;
};

class DisplayModel {
 public:
  // `wake` is called (on the posting thread, without the model's lock held)
  // when a batch becomes pending and no wake-up is outstanding; it must get
  // the window thread to call take() soon, and must not wait for it.
  explicit DisplayModel(std::function<void()> wake);
  DisplayModel(const DisplayModel&) = delete;
  DisplayModel& operator=(const DisplayModel&) = delete;

  // Any thread. Replaces a pending value of the same key in place, or appends
  // the key to the batch.
  void post(ChangeKey key, ChangeValue value);

  // Window thread: the pending batch in order; the next post wakes again.
  std::vector<DisplayChange> take();

  std::size_t pendingCount();

  // Slider read-back without the window thread: the latest position, whether
  // posted by the worker or reported by the window after an operator's move.
  int sliderPosition(int controlId);
  // Window thread: the operator moved a slider.
  void noteSliderMoved(int controlId, int position);

  // Positions a lamp holds, counting the pending batch (what it will draw).
  LampPoints lampPoints(int controlId);

 private:
  struct KeyHash {
    std::size_t operator()(const ChangeKey& key) const noexcept;
  };
  static bool IsAction(ChangeKind kind);
  // The state a control holds once `value` is applied to it.
  static ChangeValue HeldAfter(ChangeKind kind, const ChangeValue& value);

  std::function<void()> wake_;
  std::mutex mutex_;
  std::vector<DisplayChange> pending_;
  std::unordered_map<ChangeKey, std::size_t, KeyHash> pendingIndex_;
  // Per key, what the control holds once the pending batch is applied.
  std::unordered_map<ChangeKey, ChangeValue, KeyHash> held_;
  std::unordered_map<int, int> sliderPositions_;
  bool wakeOutstanding_ = false;
};

}  // namespace tester
