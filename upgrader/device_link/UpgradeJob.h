#pragma once

// The records a download job works with: UpgradeContext, shared by the window
// and the work thread; UpgradeJob, the values a job derives from its IC image;
// and the work thread's stop request.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/hid.h"
#include "upgrader/device_link/FirmwareReplies.h"
#include "upgrader/device_link/UpgradeMessages.h"
#include "upgrader/device_link/UpgradeWindowSink.h"
#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"

namespace upgrader {

// Owned by the window for the program's lifetime. The window writes
// `currentIc` before it posts a job and resets the run values when it starts
// a run (no job is running then); the job writes icDone, progressCounter and
// upgradeResults; the window reads them while it handles a message of the
// job, during which the job waits. So no lock is needed.
struct UpgradeContext {
  const UpgradeConfig* config = nullptr;
  std::vector<std::uint8_t> icDone;  // icCount entries; 1 = written in this run
  UpgradeWindowSink* window = nullptr;
  int currentIc = 0;
  // The run values shared with the window.
  int progressCounter = 0;           // the progress bar position
  UpgradeResultList upgradeResults;  // UpgradeResultList, one per finished IC
};

// A stop request for a running job: set from any thread; a job stops at its
// next step without sending any further message. Its long pause ends early.
class StopSignal {
 public:
  void Request();
  bool Requested() const { return requested_.load(std::memory_order_relaxed); }
  // Pauses `ms` on the process clock, or less when a stop is requested.
  void Pause(std::uint32_t ms);
  // The device whose pending read a stop request cancels (null: none).
  void Watch(std::shared_ptr<hid::Device> device);

 private:
  std::atomic<bool> requested_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<hid::Device> watched_;
};

// The values of one job, derived from its image when the job starts.
struct UpgradeJob {
  std::span<const std::uint8_t> image;  // the IcImage bytes (the window's buffer)
  std::shared_ptr<hid::Device> device;  // from the matching m_hUpdate slot
  std::uint8_t reportId = 0;            // byte 0 of every frame of the job
  DeviceFirmwareInfo deviceInfo;        // from the 0xE1 query at the start
  std::uint32_t pageSize = 0;
  std::uint32_t pageCount = 0;      // imageSize / pageSize
  std::uint32_t finalPage = 0;      // finalPageOffset / pageSize
  std::uint32_t framesPerPage = 0;  // pageSize / 64
  std::uint32_t baseAddress = 0;
  std::uint8_t showSubVersion = 0;
  IcImageLayout layout;        // page checksums and page data
  StopSignal* stop = nullptr;  // null: the job cannot be stopped

  bool Stopped() const { return stop != nullptr && stop->Requested(); }
};

}  // namespace upgrader
