#include "tester/main_window/display_model.h"

#include <utility>

namespace tester {

DisplayModel::DisplayModel(std::function<void()> wake) : wake_(std::move(wake)) {}

std::size_t DisplayModel::KeyHash::operator()(const ChangeKey& key) const noexcept {
  return (static_cast<std::size_t>(key.controlId) << 8) ^
         (static_cast<std::size_t>(key.kind) << 1) ^ static_cast<std::size_t>(key.window);
}

bool DisplayModel::IsAction(const ChangeKey& key, const ChangeValue& value) {
  switch (key.kind) {
    case ChangeKind::ClearCornerSeen:
    case ChangeKind::HideWindow:
      return true;
    case ChangeKind::Lamp:
      // Mode 3 and up never equals what a lamp holds: it always repaints.
      return std::get<LampValue>(value).mode >= kLampRedraw;
    default:
      return false;
  }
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
      if (!added && slider->second == position && !pendingIndex_.contains(key)) return;
      slider->second = position;
    } else if (!IsAction(key, value)) {
      auto last = lastPosted_.find(key);
      if (last != lastPosted_.end() && last->second == value) return;
      if (last == lastPosted_.end()) {
        lastPosted_.emplace(key, value);
      } else {
        last->second = value;
      }
    }

    const auto now = std::chrono::steady_clock::now();
    auto pending = pendingIndex_.find(key);
    if (pending != pendingIndex_.end()) {
      DisplayChange& change = pending_[pending->second];
      change.value = std::move(value);
      change.posted = now;
    } else {
      pendingIndex_.emplace(key, pending_.size());
      pending_.push_back({key, std::move(value), now});
    }
    if (!wakeOutstanding_) {
      wakeOutstanding_ = true;
      wakeNow = true;
    }
  }
  if (wakeNow && wake_) wake_();
}

std::vector<DisplayChange> DisplayModel::take() {
  std::lock_guard lock(mutex_);
  std::vector<DisplayChange> batch;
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
  auto last = lastPosted_.find({Window::Main, controlId, ChangeKind::LampPoints});
  if (last == lastPosted_.end()) return LampPoints{{128, 128}, {2000, 2000}};
  return std::get<LampPoints>(last->second);
}

}  // namespace tester
