#pragma once

// What the upgrader window's behaviour (CFlashoryDlg) asks of its window: set
// texts and states of the controls of dialog 102 by id, show modal message
// boxes, read the Shift keys, run timers, and run work on the window thread.
// The Qt dialog implements it; tests implement it with a recording fake.

#include <functional>
#include <string>

namespace upgrader {

// Control ids of dialog 102.
inline constexpr int kProgressBarId = 1000;
inline constexpr int kUpdateButtonId = 1001;
inline constexpr int kPackageVersionId = 1002;
inline constexpr int kDeviceVersionId = 1003;
inline constexpr int kDeviceNameId = 1004;

// Timer ids of the window.
inline constexpr int kUpdateTimerId = 1;        // 100 ms: the update run's timer
inline constexpr int kWritingWatchTimerId = 2;  // watches a job that never reports

class FlashoryView {
 public:
  virtual ~FlashoryView() = default;

  // Texts are UTF-8.
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetControlText(int id, const std::string& text) = 0;
  virtual void EnableControl(int id, bool enabled) = 0;
  virtual void SetProgressRange(int lower, int upper) = 0;
  virtual void SetProgressPos(int position) = 0;

  // A modal message box with an OK button; returns once it was closed.
  virtual void MessageBox(const std::string& text, const std::string& caption) = 0;

  // Either Shift key is held at this moment.
  virtual bool IsShiftKeyHeld() = 0;

  // Starts (or restarts) timer `id`: CFlashoryDlg::OnTimer(id) every
  // `periodMs` on the window thread until KillTimer(id).
  virtual void SetTimer(int id, unsigned periodMs) = 0;
  virtual void KillTimer(int id) = 0;

  // Runs `action` on the window thread as soon as it is free. Callable from
  // any thread; actions run in the order they were posted.
  virtual void Post(std::function<void()> action) = 0;
};

}  // namespace upgrader
