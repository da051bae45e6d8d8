/*
 * Implements the hand-over from worker to window. post drops values the control already holds and
 * merges repeats into one pending entry, and take swaps the batch out. The slider and lamp reads
 * answer from the same maps, all under one mutex.
 */
#include "tester/main_window/display_model.h"

#include <utility>

namespace tester {

DisplayModel::DisplayModel(std::function<void()> wake) : wake_(std::move(wake)) {}

std::size_t DisplayModel::KeyHash::operator()(const ChangeKey& key) const noexcept {
  // Mixes the three key fields by shifting and XOR. Equal keys always hash alike, which is all the
  // maps require.
  return (static_cast<std::size_t>(key.controlId) << 8) ^
         (static_cast<std::size_t>(key.kind) << 1) ^ static_cast<std::size_t>(key.window);
}

bool DisplayModel::IsAction(ChangeKind kind) {
  return kind == ChangeKind::ClearCornerSeen || kind == ChangeKind::HideWindow;
}

ChangeValue DisplayModel::HeldAfter(ChangeKind kind, const ChangeValue& value) {
  if (kind != ChangeKind::Lamp) return value;
  // The lamp stores a repaint request's mode as 255 (raised, no fill).
  LampValue lamp = std::get<LampValue>(value);
  if (lamp.mode >= kLampRedraw) lamp.mode = 255;
  return lamp;
}

void DisplayModel::post(ChangeKey key, ChangeValue value) {
  bool wakeNow = false;
  {
    std::lock_guard lock(mutex_);
    if (key.kind == ChangeKind::SliderPosition) {
      // Compared with the slider's real position, which the operator may
      // have moved since the last post.
      const int position = std::get<int>(value);
      auto [slider, added] = sliderPositions_.try_emplace(key.controlId, position);
      // A post is dropped only when the position is unchanged and no change for the key is
      // pending. A pending older value must still be overwritten, since noteSliderMoved may have
      // set the position to this value in between.
      if (!added && slider->second == position && !pendingIndex_.contains(key)) return;
      slider->second = position;
    } else if (!IsAction(key.kind)) {
      // Compared as given with what the control holds: a lamp's repaint
      // request (mode 3..254) never matches the 255 it holds for one.
      auto held = held_.find(key);
      // The value is compared as posted but stored in HeldAfter's form, which lets a repaint
      // request pass even after the same colour.
      if (held != held_.end() && held->second == value) return;
      ChangeValue after = HeldAfter(key.kind, value);
      if (held == held_.end()) {
        held_.emplace(key, std::move(after));
      } else {
        held->second = std::move(after);
      }
    }

    const auto now = std::chrono::steady_clock::now();
    auto pending = pendingIndex_.find(key);
    // Replacing in place keeps the key's first position in the batch but renews its posted time.
    if (pending != pendingIndex_.end()) {
      DisplayChange& change = pending_[pending->second];
      change.value = std::move(value);
      change.posted = now;
    } else {
      pendingIndex_.emplace(key, pending_.size());
      pending_.push_back({key, std::move(value), now});
    }
    // Only the first post after a take wakes the window; later posts ride on that wake-up.
    if (!wakeOutstanding_) {
      wakeOutstanding_ = true;
      wakeNow = true;
    }
  }
  // Called after the lock is released, so the callback runs without the model's mutex held.
  if (wakeNow && wake_) wake_();
}

std::vector<DisplayChange> DisplayModel::take() {
  std::lock_guard lock(mutex_);
  std::vector<DisplayChange> batch;
  // held_ is kept: once taken, the batch counts as applied.
  batch.swap(pending_);
  pendingIndex_.clear();
  wakeOutstanding_ = false;
  return batch;
}

std::size_t DisplayModel::pendingCount() {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

int DisplayModel::sliderPosition(int controlId) {
  std::lock_guard lock(mutex_);
  auto slider = sliderPositions_.find(controlId);
  return slider == sliderPositions_.end() ? 0 : slider->second;
}

void DisplayModel::noteSliderMoved(int controlId, int position) {
  std::lock_guard lock(mutex_);
  sliderPositions_[controlId] = position;
}

LampPoints DisplayModel::lampPoints(int controlId) {
  std::lock_guard lock(mutex_);
  auto held = held_.find({Window::Main, controlId, ChangeKind::LampPoints});
  // When no points have been posted for the lamp, a fixed default is returned.
  if (held == held_.end()) return LampPoints{{128, 128}, {2000, 2000}};
  return std::get<LampPoints>(held->second);
}

}  // namespace tester
