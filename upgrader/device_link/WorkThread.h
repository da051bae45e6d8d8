#pragma once

// CWorkThread: the upgrader's work thread. It lives from the window's start
// to its end, takes one job at a time from its queue (WM_UPGRADE_JOB) and
// reports through the window's UpgradeWindowSink, waiting for each message
// to be handled.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "upgrader/device_link/UpgradeJob.h"

namespace upgrader {

// Handler of WM_UPGRADE_JOB, run on the work thread (and directly by tests).
// `updateId` is the device's update id as posted (wParam), `image` the IcImage
// bytes to write (lParam). Finds the update-mode device through
// context.window, checks it against the image, queries it with 0xE1 and runs
// the download protocol it speaks. A job whose image belongs to no held
// device is dropped without any message; an image whose header cannot be
// written page by page is refused before any frame is sent (UpdateIdMismatch,
// the code whose message says the package is incorrect).
void OnUpgradeJob(UpgradeContext& context, std::uint32_t updateId,
                  std::span<const std::uint8_t> image, StopSignal* stop = nullptr);

class CWorkThread {
 public:
  // Starts the thread at once (InitInstance); `context` must outlive it.
  explicit CWorkThread(UpgradeContext& context);
  // Asks the thread to quit and waits until it has ended.
  ~CWorkThread();
  CWorkThread(const CWorkThread&) = delete;
  CWorkThread& operator=(const CWorkThread&) = delete;

  // Posts WM_UPGRADE_JOB. The image bytes must stay unchanged until the job
  // has sent its last message. Jobs run one after the other, in post order.
  void PostUpgradeJob(std::uint32_t updateId, std::span<const std::uint8_t> image);

  // The quit message: jobs not yet started are dropped, a running job stops at
  // its next step (a pending read is cancelled, the 3000 ms pause cut short)
  // and sends no further message. Returns at once.
  void PostQuit();

  // Waits up to `ms` on the process clock for the thread to end (after
  // PostQuit); true when it has ended.
  bool WaitForExit(std::uint32_t ms);

  // True while a job runs (for the window's teardown and for tests).
  bool IsJobRunning();

  // True when no job is queued or running: the thread waits for a post.
  bool IsIdle();

 private:
  struct Job {
    std::uint32_t updateId = 0;
    std::span<const std::uint8_t> image;
  };

  void Run();

  UpgradeContext& context_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool quit_ = false;
  bool jobRunning_ = false;
  bool ended_ = false;
  StopSignal stop_;
  std::thread thread_;
};

}  // namespace upgrader
