/*
 * Runs download jobs on one long-lived thread. PostUpgradeJob queues jobs under mutex_, and Run
 * takes them in order, running OnUpgradeJob outside the lock so that posting and state queries
 * never wait for a job. PostQuit sets quit_, drops queued jobs and raises the StopSignal. That
 * cuts short a pause and cancels the read of the device registered with Watch. Run then leaves its
 * loop, sets ended_ and wakes WaitForExit.
 */
#include "upgrader/device_link/WorkThread.h"

#include "platform/timing.h"
#include "upgrader/device_link/DeviceManager.h"

namespace upgrader {

void StopSignal::Request() {
  std::shared_ptr<hid::Device> device;
  {
    std::lock_guard guard(mutex_);
    // The flag is set under the mutex so that a Pause which has just checked its predicate cannot
    // miss the wake-up.
    requested_.store(true, std::memory_order_relaxed);
    device = watched_;
    wake_.notify_all();
  }
  // The read is cancelled after the lock is released, through the copied reference, which keeps
  // the device alive even if Watch replaces it.
  if (device) device->cancelRead();
}

void StopSignal::Pause(std::uint32_t ms) {
  std::unique_lock lock(mutex_);
  timing::clock().waitFor(wake_, lock, ms, [this] { return Requested(); });
}

void StopSignal::Watch(std::shared_ptr<hid::Device> device) {
  std::lock_guard guard(mutex_);
  watched_ = std::move(device);
}

void OnUpgradeJob(UpgradeContext& context, std::uint32_t updateId,
                  std::span<const std::uint8_t> image, StopSignal* stop) {
  // Only the low 16 bits of the posted id are used.
  const std::uint16_t deviceUpdateId = static_cast<std::uint16_t>(updateId & 0xFFFF);
  const std::optional<IcImageHeader> header = ParseIcImageHeader(image);
  // These early returns send no message to the window.
  if (!header || header->updateId != deviceUpdateId || context.window == nullptr) return;

  UpgradeJob job;
  job.image = image;
  job.stop = stop;
  job.device = context.window->FindUpdateSlotDevice(deviceUpdateId);
  if (!job.device) return;

  const IcImageValidation validation = ValidateIcImage(image);
  if (!validation.ok()) {
    context.window->OnUpgradeResult(UpgradeStatus::Failed, UpgradeError::UpdateIdMismatch,
                                    context.upgradeResults);
    return;
  }
  job.layout = validation.layout;
  job.pageSize = job.layout.header.pageSize;
  job.pageCount = job.layout.pageCount;
  job.finalPage = job.layout.finalPage;
  job.framesPerPage = job.layout.framesPerPage;
  job.baseAddress = job.layout.header.baseAddress;
  job.showSubVersion = job.layout.header.showSubVersion;

  // The device is registered before the 0xE1 query, so a stop request can cancel that read.
  if (stop != nullptr) stop->Watch(job.device);
  job.reportId = GetOutputReportId(*job.device);
  if (!QueryDeviceFirmware(*job.device, std::span(&job.deviceInfo, 1), kReportMode, 1)) {
    // A failure caused by a stop request sends nothing.
    if (!job.Stopped()) {
      context.window->OnUpgradeResult(UpgradeStatus::Failed, UpgradeError::VersionQueryFailed,
                                      context.upgradeResults);
    }
  } else if (job.deviceInfo.updateId != header->updateId) {
    if (!job.Stopped()) {
      context.window->OnUpgradeResult(UpgradeStatus::Failed, UpgradeError::UpdateIdMismatch,
                                      context.upgradeResults);
    }
  } else if (job.deviceInfo.protocolVersion == 2.0F) {
    DownLoadFirmware2_0(context, job);
  } else {
    DownLoadFirmware1_0(context, job);
  }
  // Drops the StopSignal's reference to the job's device.
  if (stop != nullptr) stop->Watch(nullptr);
}

// thread_ is declared last, so every other member is initialized before Run starts.
CWorkThread::CWorkThread(UpgradeContext& context) : context_(context), thread_([this] { Run(); }) {}

CWorkThread::~CWorkThread() {
  PostQuit();
  if (thread_.joinable()) thread_.join();
}

void CWorkThread::PostUpgradeJob(std::uint32_t updateId, std::span<const std::uint8_t> image) {
  std::lock_guard guard(mutex_);
  if (quit_) return;
  queue_.push_back(Job{updateId, image});
  wake_.notify_all();
}

void CWorkThread::PostQuit() {
  {
    std::lock_guard guard(mutex_);
    quit_ = true;
    queue_.clear();
    wake_.notify_all();
  }
  // Called outside mutex_, because Request takes the StopSignal's own lock and may cancel a read.
  stop_.Request();
}

bool CWorkThread::WaitForExit(std::uint32_t ms) {
  std::unique_lock lock(mutex_);
  return timing::clock().waitFor(wake_, lock, ms, [this] { return ended_; });
}

bool CWorkThread::IsJobRunning() {
  std::lock_guard guard(mutex_);
  return jobRunning_;
}

bool CWorkThread::IsIdle() {
  std::lock_guard guard(mutex_);
  return queue_.empty() && !jobRunning_;
}

void CWorkThread::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      // quit_ is checked first, so a quit ends the loop even while jobs are queued.
      if (quit_) break;
      job = queue_.front();
      queue_.pop_front();
      jobRunning_ = true;
    }
    OnUpgradeJob(context_, job.updateId, job.image, &stop_);
    std::lock_guard guard(mutex_);
    jobRunning_ = false;
  }
  std::lock_guard guard(mutex_);
  jobRunning_ = false;
  // Setting this under the lock and notifying ends WaitForExit's wait on the same condition
  // variable.
  ended_ = true;
  wake_.notify_all();
}

}  // namespace upgrader
