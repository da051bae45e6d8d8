/*
 * Implements the test Display as a recorder. Each Display method that changes something takes
 * mutex_, stores the latest state in a map, and appends a DisplayCall through add. Texts and lamps
 * are keyed by window and control id, and everything else by control id alone. add drops calls
 * while recording is off, but the state maps keep updating. Queries copy out under the same mutex
 * and return nullopt or a default for a control never set. openTouchWindow and moveSlider act for
 * the operator: they change state without logging a call.
 */
#include "tester/link/testing/recording_display.h"

namespace tester::testing {

using Kind = DisplayCall::Kind;

// Callers must already hold mutex_: add reads recordCalls_ and appends without locking.
void RecordingDisplay::add(DisplayCall call) {
  if (recordCalls_) calls_.push_back(std::move(call));
}

void RecordingDisplay::setRecordCalls(bool on) {
  std::lock_guard guard(mutex_);
  recordCalls_ = on;
}

void RecordingDisplay::openTouchWindow(bool active) {
  std::lock_guard guard(mutex_);
  touchWindow_ = true;
  touchActive_ = active;
}

void RecordingDisplay::moveSlider(int controlId, int position) {
  std::lock_guard guard(mutex_);
  sliders_[controlId] = position;
}

// Returns a copy, so a test can inspect it while the worker keeps adding.
std::vector<DisplayCall> RecordingDisplay::calls() {
  std::lock_guard guard(mutex_);
  return calls_;
}

void RecordingDisplay::clearCalls() {
  std::lock_guard guard(mutex_);
  calls_.clear();
}

std::optional<std::string> RecordingDisplay::text(Window window, int controlId) {
  std::lock_guard guard(mutex_);
  auto it = texts_.find({window, controlId});
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

std::optional<LampState> RecordingDisplay::lamp(Window window, int controlId) {
  std::lock_guard guard(mutex_);
  auto it = lamps_.find({window, controlId});
  // A key whose history is empty also counts as unset.
  if (it == lamps_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<LampState> RecordingDisplay::lampHistory(Window window, int controlId) {
  std::lock_guard guard(mutex_);
  auto it = lamps_.find({window, controlId});
  if (it == lamps_.end()) return {};
  return it->second;
}

namespace {

// Shared by the int-keyed maps: a copy of the stored value, or nullopt when the key is absent.
template <typename Map>
auto lookup(const Map& map, int key) -> std::optional<typename Map::mapped_type> {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<int> RecordingDisplay::sliderPos(int controlId) {
  std::lock_guard guard(mutex_);
  return lookup(sliders_, controlId);
}

std::optional<std::pair<int, int>> RecordingDisplay::sliderRange(int controlId) {
  std::lock_guard guard(mutex_);
  return lookup(ranges_, controlId);
}

std::optional<bool> RecordingDisplay::enabled(int controlId) {
  std::lock_guard guard(mutex_);
  return lookup(enabled_, controlId);
}

std::optional<bool> RecordingDisplay::visible(int controlId) {
  std::lock_guard guard(mutex_);
  return lookup(visible_, controlId);
}

std::optional<int> RecordingDisplay::progress(int controlId) {
  std::lock_guard guard(mutex_);
  return lookup(progress_, controlId);
}

bool RecordingDisplay::touchActiveFlag() {
  std::lock_guard guard(mutex_);
  return touchActive_;
}

std::pair<bool, bool> RecordingDisplay::contactsDown() {
  std::lock_guard guard(mutex_);
  return {contact1Down_, contact2Down_};
}

int RecordingDisplay::clearCanvasCount() {
  std::lock_guard guard(mutex_);
  return clearCanvasCount_;
}

std::vector<TouchSamples> RecordingDisplay::touchSamples() {
  std::lock_guard guard(mutex_);
  return samples_;
}

int RecordingDisplay::cornerSeenClears(int controlId) {
  std::lock_guard guard(mutex_);
  // A control never cleared counts 0.
  return lookup(cornerSeenClears_, controlId).value_or(0);
}

void RecordingDisplay::setText(Window window, int controlId, std::string_view text) {
  std::lock_guard guard(mutex_);
  // Only the latest text per window and control is kept; the sequence is in the call list.
  texts_[{window, controlId}] = std::string(text);
  DisplayCall call;
  call.kind = Kind::Text;
  call.window = window;
  call.controlId = controlId;
  call.text = std::string(text);
  add(std::move(call));
}

void RecordingDisplay::setLamp(Window window, int controlId, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue, std::uint8_t mode) {
  std::lock_guard guard(mutex_);
  LampState state{red, green, blue, mode};
  std::vector<LampState>& history = lamps_[{window, controlId}];
  // With recording off, the history is cut back to this new entry, so a long run keeps one state
  // per lamp. With recording on, every state is kept in order, e.g. three calls give three
  // entries.
  if (!recordCalls_) history.clear();
  history.push_back(state);
  DisplayCall call;
  call.kind = Kind::Lamp;
  call.window = window;
  call.controlId = controlId;
  call.lamp = state;
  add(std::move(call));
}

void RecordingDisplay::setLampPoints(int controlId, LampPoints points) {
  std::lock_guard guard(mutex_);
  points_[controlId] = points;
  DisplayCall call;
  call.kind = Kind::LampPoints;
  call.controlId = controlId;
  call.points = points;
  add(std::move(call));
}

LampPoints RecordingDisplay::lampPoints(int controlId) {
  std::lock_guard guard(mutex_);
  // A control with no points set returns {{128, 128}, {}}.
  return lookup(points_, controlId).value_or(LampPoints{{128, 128}, {}});
}

void RecordingDisplay::clearCornerSeen(int controlId) {
  std::lock_guard guard(mutex_);
  // operator[] creates the entry at zero before the first increment.
  ++cornerSeenClears_[controlId];
  DisplayCall call;
  call.kind = Kind::ClearCornerSeen;
  call.controlId = controlId;
  add(std::move(call));
}

void RecordingDisplay::setSliderRange(int controlId, int minimum, int maximum) {
  std::lock_guard guard(mutex_);
  ranges_[controlId] = {minimum, maximum};
  DisplayCall call;
  call.kind = Kind::SliderRange;
  call.controlId = controlId;
  // values holds the arguments in order: minimum, then maximum.
  call.values = {minimum, maximum};
  add(std::move(call));
}

void RecordingDisplay::setSliderPosition(int controlId, int position) {
  std::lock_guard guard(mutex_);
  sliders_[controlId] = position;
  DisplayCall call;
  call.kind = Kind::SliderPosition;
  call.controlId = controlId;
  call.values = {position};
  add(std::move(call));
}

int RecordingDisplay::sliderPosition(int controlId) {
  std::lock_guard guard(mutex_);
  // An unset slider reads as 0 here, whereas sliderPos returns nullopt for it.
  return lookup(sliders_, controlId).value_or(0);
}

void RecordingDisplay::setEnabled(int controlId, bool isEnabled) {
  std::lock_guard guard(mutex_);
  enabled_[controlId] = isEnabled;
  DisplayCall call;
  call.kind = Kind::Enabled;
  call.controlId = controlId;
  // Flags are stored in values as 1 or 0.
  call.values = {isEnabled ? 1 : 0};
  add(std::move(call));
}

void RecordingDisplay::setProgress(int controlId, int value) {
  std::lock_guard guard(mutex_);
  progress_[controlId] = value;
  DisplayCall call;
  call.kind = Kind::Progress;
  call.controlId = controlId;
  call.values = {value};
  add(std::move(call));
}

void RecordingDisplay::setVisible(int controlId, bool isVisible) {
  std::lock_guard guard(mutex_);
  visible_[controlId] = isVisible;
  DisplayCall call;
  call.kind = Kind::Visible;
  call.controlId = controlId;
  call.values = {isVisible ? 1 : 0};
  add(std::move(call));
}

// Only logged: no placement state is kept.
void RecordingDisplay::placeBelow(int controlId, int anchorId, int dx, int dy, int width,
                                  int height) {
  std::lock_guard guard(mutex_);
  DisplayCall call;
  call.kind = Kind::PlaceBelow;
  call.controlId = controlId;
  call.values = {anchorId, dx, dy, width, height};
  add(std::move(call));
}

bool RecordingDisplay::touchWindowExists() {
  std::lock_guard guard(mutex_);
  return touchWindow_;
}

bool RecordingDisplay::touchActive() {
  std::lock_guard guard(mutex_);
  // True only when the window exists and the flag is set. touchActiveFlag returns the flag alone,
  // so setTouchActive(true) before openTouchWindow reads true there but false here.
  return touchWindow_ && touchActive_;
}

void RecordingDisplay::setTouchActive(bool active) {
  std::lock_guard guard(mutex_);
  // Changes only the flag; the window's existence is unaffected.
  touchActive_ = active;
  DisplayCall call;
  call.kind = Kind::TouchActive;
  call.window = Window::Touchpad;
  call.values = {active ? 1 : 0};
  add(std::move(call));
}

void RecordingDisplay::setContactsDown(bool contact1Down, bool contact2Down) {
  std::lock_guard guard(mutex_);
  contact1Down_ = contact1Down;
  contact2Down_ = contact2Down;
  DisplayCall call;
  call.kind = Kind::ContactsDown;
  call.window = Window::Touchpad;
  call.values = {contact1Down ? 1 : 0, contact2Down ? 1 : 0};
  add(std::move(call));
}

// Only logged: touchWindow_ stays true, so touchWindowExists still returns true afterwards.
void RecordingDisplay::hideTouchWindow() {
  std::lock_guard guard(mutex_);
  DisplayCall call;
  call.kind = Kind::HideTouchWindow;
  call.window = Window::Touchpad;
  add(std::move(call));
}

void RecordingDisplay::clearCanvas() {
  std::lock_guard guard(mutex_);
  // The count and samples_ grow even while recording is off.
  ++clearCanvasCount_;
  DisplayCall call;
  call.kind = Kind::ClearCanvas;
  call.window = Window::Touchpad;
  add(std::move(call));
}

void RecordingDisplay::addTouchSamples(const TouchSamples& samples) {
  std::lock_guard guard(mutex_);
  samples_.push_back(samples);
  DisplayCall call;
  call.kind = Kind::AddTouchSamples;
  call.window = Window::Touchpad;
  call.samples = samples;
  add(std::move(call));
}

}  // namespace tester::testing
