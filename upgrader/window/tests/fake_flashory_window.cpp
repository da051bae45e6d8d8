#include "upgrader/window/tests/fake_flashory_window.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace upgrader::testing {

namespace {

// How long the loop waits in real time for the work thread to send its next
// message before it looks again whether a job is still running.
constexpr auto kWorkerPoll = std::chrono::milliseconds(100);

}  // namespace

std::string FakeFlashoryWindow::text(int id) const {
  auto found = texts_.find(id);
  return found == texts_.end() ? std::string() : found->second;
}

bool FakeFlashoryWindow::enabled(int id) const {
  auto found = enabled_.find(id);
  return found == enabled_.end() ? true : found->second;
}

bool FakeFlashoryWindow::timerActive(int id) const {
  auto found = timers_.find(id);
  return found != timers_.end() && found->second.active;
}

int FakeFlashoryWindow::ticks(int id) const {
  auto found = timers_.find(id);
  return found == timers_.end() ? 0 : found->second.ticks;
}

void FakeFlashoryWindow::SetProgressRange(int lower, int upper) {
  progressLower = lower;
  progressUpper = upper;
}

void FakeFlashoryWindow::SetProgressPos(int position) {
  progressPos = position;
  progressHistory.push_back(position);
}

void FakeFlashoryWindow::MessageBox(const std::string& text, const std::string& boxCaption) {
  messageBoxes.push_back({text, boxCaption, clock_.nowMs()});
  if (onMessageBox) onMessageBox(messageBoxes.back());
}

void FakeFlashoryWindow::SetTimer(int id, unsigned periodMs) {
  Timer& timer = timers_[id];
  timer.periodMs = periodMs;
  timer.dueMs = clock_.nowMs() + periodMs;
  timer.active = true;
}

void FakeFlashoryWindow::KillTimer(int id) {
  timers_[id].active = false;
}

void FakeFlashoryWindow::Post(std::function<void()> action) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(action));
  }
  posted_.notify_all();
}

bool FakeFlashoryWindow::runOnePosted() {
  std::function<void()> action;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    action = std::move(queue_.front());
    queue_.pop_front();
  }
  action();
  return true;
}

void FakeFlashoryWindow::RunPosted() {
  while (runOnePosted()) {
  }
}

// While a job runs, time belongs to the work thread: wait for its next
// message instead. True when something was posted meanwhile.
bool FakeFlashoryWindow::waitForWorker() {
  if (behaviour_ == nullptr) return false;
  // The thread itself tells whether it still has work: it stays busy while it
  // waits for the window to handle a message, and also after its last message
  // until its job has returned (it never needs the window to move time, since
  // its own pauses move the virtual clock). A job that ended without a message
  // leaves the window's flag set but the thread idle.
  while (behaviour_->WorkThreadBusy()) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (posted_.wait_for(lock, kWorkerPoll, [&] { return !queue_.empty(); })) return true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return !queue_.empty();
}

bool FakeFlashoryWindow::fireDueTimer() {
  for (auto& [id, timer] : timers_) {
    if (!timer.active || timer.dueMs > clock_.nowMs()) continue;
    // Ticks missed while the window thread was busy are not made up for.
    timer.dueMs += timer.periodMs;
    if (timer.dueMs <= clock_.nowMs()) timer.dueMs = clock_.nowMs() + timer.periodMs;
    ++timer.ticks;
    if (behaviour_ != nullptr) behaviour_->OnTimer(id);
    return true;
  }
  return false;
}

bool FakeFlashoryWindow::RunUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
  const std::uint64_t endMs = clock_.nowMs() + limitMs;
  for (;;) {
    RunPosted();
    if (done()) return true;
    if (waitForWorker()) continue;
    if (fireDueTimer()) continue;
    if (clock_.nowMs() >= endMs) return false;
    // Move to the next timer, in steps of at most 10 ms so that the
    // simulated devices' own delays fall due in between.
    std::uint64_t next = std::min(endMs, clock_.nowMs() + 10);
    for (const auto& [id, timer] : timers_) {
      if (timer.active && timer.dueMs < next) next = timer.dueMs;
    }
    if (next > clock_.nowMs()) clock_.advanceMs(next - clock_.nowMs());
  }
}

void FakeFlashoryWindow::RunFor(std::uint64_t ms) {
  RunUntil([] { return false; }, ms);
}

}  // namespace upgrader::testing
