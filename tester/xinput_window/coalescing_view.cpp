/*
 * Queues window updates from worker threads under a mutex and replays them on a target view when
 * the window thread calls ApplyPending. Each store first drops any pending change with the same
 * key, then appends, so a batch holds one change per key, ordered by when each key last changed.
 * The wake callback fires only for the store that finds the queue empty, so one wake covers every
 * change up to the next ApplyPending, which swaps the whole queue out. Message boxes and quitting
 * skip the queue and go straight to the direct view.
 */
#include "tester/xinput_window/coalescing_view.h"

#include <algorithm>

namespace xinput {

CoalescingView::CoalescingView(XInputWindowView& direct, std::function<void()> wake)
    : direct_(direct), wake_(std::move(wake)) {}

void CoalescingView::store(Property property, int controlId, Value value) {
  bool first = false;
  {
    std::lock_guard guard(mutex_);
    // Only the first store after an ApplyPending sees an empty queue, because stores only add;
    // that caps wakes at one per batch.
    first = pending_.empty();
    auto sameKey = [&](const Change& change) {
      // An Invalidate key matches every earlier Invalidate and every Frame, whatever their control
      // ids. Frames stored after it stay queued and are drawn after the repaint.
      if (property == Property::Invalidate) {
        // A full repaint wipes the frames drawn before it.
        return change.property == Property::Invalidate || change.property == Property::Frame;
      }
      return change.property == property && change.controlId == controlId;
    };
    // Erasing before appending moves the key to the end: Text(5,"a"), Visible(5), Text(5,"b")
    // leaves Visible(5) then Text(5,"b").
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), sameKey), pending_.end());
    pending_.push_back(Change{property, controlId, std::move(value)});
  }
  // Called outside the lock, so a wake that runs ApplyPending at once on this thread does not try
  // to take the same non-recursive mutex twice.
  if (first && wake_) wake_();
}

void CoalescingView::ApplyPending(XInputWindowView& target) {
  std::vector<Change> batch;
  {
    std::lock_guard guard(mutex_);
    // Swapping empties pending_ and lets the view calls below run without the lock, so a worker's
    // store never waits for the window to finish drawing.
    batch.swap(pending_);
  }
  // Each setter stores the variant alternative its case reads; std::get would throw
  // bad_variant_access on a mismatched pair.
  for (const Change& change : batch) {
    switch (change.property) {
      case Property::Text:
        target.setText(change.controlId, std::get<std::string>(change.value));
        break;
      case Property::Visible:
        target.setVisible(change.controlId, std::get<bool>(change.value));
        break;
      case Property::Enabled:
        target.setEnabled(change.controlId, std::get<bool>(change.value));
        break;
      case Property::Geometry:
        target.setGeometry(change.controlId, std::get<Rect>(change.value));
        break;
      case Property::Picture:
        target.setPicture(change.controlId, std::get<PictureId>(change.value));
        break;
      case Property::Bar:
        target.setBarValue(change.controlId, std::get<int>(change.value));
        break;
      case Property::Frame:
        target.drawStickFrame(std::get<Rect>(change.value));
        break;
      case Property::Invalidate:
        target.invalidateWindow();
        break;
    }
  }
}

void CoalescingView::setText(int controlId, const std::string& text) {
  store(Property::Text, controlId, text);
}
void CoalescingView::setVisible(int controlId, bool visible) {
  store(Property::Visible, controlId, visible);
}
void CoalescingView::setEnabled(int controlId, bool enabled) {
  store(Property::Enabled, controlId, enabled);
}
void CoalescingView::setGeometry(int controlId, const Rect& rect) {
  store(Property::Geometry, controlId, rect);
}
void CoalescingView::setPicture(int controlId, PictureId picture) {
  store(Property::Picture, controlId, picture);
}
void CoalescingView::setBarValue(int controlId, int value) {
  store(Property::Bar, controlId, value);
}
void CoalescingView::drawStickFrame(const Rect& frame) {
  // Frames are told apart by where they are.
  store(Property::Frame, frame.x * 10000 + frame.y, frame);
}
void CoalescingView::invalidateWindow() {
  store(Property::Invalidate, 0, std::monostate{});
}

// Not queued, so this runs at once, ahead of any changes still waiting for ApplyPending.
void CoalescingView::messageBox(const std::string& text, const std::string& caption) {
  direct_.messageBox(text, caption);
}
void CoalescingView::quitApplication(int exitCode) {
  direct_.quitApplication(exitCode);
}

}  // namespace xinput
