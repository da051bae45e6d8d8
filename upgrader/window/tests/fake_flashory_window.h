#pragma once

// A recording stand-in for the upgrader's Qt dialog, with the window thread's
// event loop on virtual time: posted calls run in order, timers fire when the
// loop moves the virtual clock to their due time, and message boxes are
// recorded (and answered at once). The loop moves time only while the work
// thread has no job, so the thread's own pauses and the loop never race.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/timing.h"
#include "upgrader/window/FlashoryDlg.h"
#include "upgrader/window/FlashoryView.h"

namespace upgrader::testing {

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  std::uint64_t atMs = 0;  // virtual time it was shown
};

class FakeFlashoryWindow final : public FlashoryView {
 public:
  explicit FakeFlashoryWindow(timing::VirtualClock& clock) : clock_(clock) {}

  void Attach(CFlashoryDlg& behaviour) { behaviour_ = &behaviour; }

  // Runs the window thread until `done()` holds (true) or `limitMs` of
  // virtual time have passed (false).
  bool RunUntil(const std::function<bool()>& done, std::uint64_t limitMs);
  // Runs the window thread for `ms` of virtual time.
  void RunFor(std::uint64_t ms);
  // Runs what has been posted so far, without moving time.
  void RunPosted();

  // What the window shows.
  std::string text(int id) const;
  bool enabled(int id) const;
  int progressLower = 0;
  int progressUpper = 100;
  int progressPos = 0;
  std::vector<int> progressHistory;
  std::string windowCaption;
  std::vector<MessageBoxRecord> messageBoxes;
  bool timerActive(int id) const;
  int ticks(int id) const;  // timer ticks delivered so far

  // Inputs.
  bool shiftHeld = false;
  std::function<void(const MessageBoxRecord&)> onMessageBox;

  // FlashoryView
  void SetCaption(const std::string& text) override { windowCaption = text; }
  void SetControlText(int id, const std::string& text) override { texts_[id] = text; }
  void EnableControl(int id, bool enabled) override { enabled_[id] = enabled; }
  void SetProgressRange(int lower, int upper) override;
  void SetProgressPos(int position) override;
  void MessageBox(const std::string& text, const std::string& caption) override;
  bool IsShiftKeyHeld() override { return shiftHeld; }
  void SetTimer(int id, unsigned periodMs) override;
  void KillTimer(int id) override;
  void Post(std::function<void()> action) override;

 private:
  struct Timer {
    unsigned periodMs = 0;
    std::uint64_t dueMs = 0;
    bool active = false;
    int ticks = 0;
  };

  bool runOnePosted();
  bool waitForWorker();
  bool fireDueTimer();

  timing::VirtualClock& clock_;
  CFlashoryDlg* behaviour_ = nullptr;
  std::map<int, std::string> texts_;
  std::map<int, bool> enabled_;
  std::map<int, Timer> timers_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace upgrader::testing
