#pragma once

// The update run of flashory-cli, on the same engine as the window's: the
// device link finds and switches the controller, the work thread's job
// handler writes every IC with the protocol its boot loader speaks, and the
// same version check and result texts apply. The run is driven from one
// thread, top to bottom, polling the bus where the window waits for device
// notifications. After the last IC it verifies: the controller must come
// back in normal mode, within a stated bound, with the package's version.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gamepad.h"
#include "platform/hid.h"
#include "upgrader/device_link/FirmwareReplies.h"
#include "upgrader/device_link/UpgradeJob.h"
#include "upgrader/device_link/UpgradeMessages.h"
#include "upgrader/device_link/UpgradeWindowSink.h"
#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"

namespace upgrader {

// One attached controller of the model.
struct ControllerListing {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  bool bootLoader = false;  // update mode
  std::string versionText;  // as the window shows it ("V1.23", "V1.23 ")
  bool answered = false;    // it could be opened and answered the version query
};

enum class RunOutcome {
  Updated,             // every IC written and verified, back with the package's version
  RefusedNotNewer,     // the package is not newer (and --force was not given)
  NoController,        // no controller of the model is attached
  BootLoaderRefused,   // none of the signals switched it into its boot loader
  Failed,              // a failure code -1 .. -10 ended the run (RunResult::error)
  VerifyNotBack,       // not back in normal mode within the verify bound
  VerifyWrongVersion,  // back, but with another version than the package's
};

struct RunResult {
  RunOutcome outcome = RunOutcome::NoController;
  UpgradeError error = UpgradeError::None;  // for Failed
  UpgradeResultList results;                // one per written IC
  std::string devicePath;                   // the controller the run worked on
  std::string versionBefore;                // its version text before the run
  std::string versionAfter;                 // after the restart (verify)
};

struct RunOptions {
  std::string devicePath;  // empty: the first controller of the model
  bool force = false;      // write even when the package is not newer
  bool subVersionDisplay = false;
  // Bounds of the waits, on the process clock.
  std::uint32_t bootLoaderWaitMs = kBootLoaderWaitMs;
  std::uint32_t verifyWaitMs = kVerifyWaitMs;

  // As the window: it gives up on a controller not seen in its boot loader
  // after about 62 ticks of 100 ms.
  static constexpr std::uint32_t kBootLoaderWaitMs = 6300;
  // After the last IC's restart pause the controller must be back within
  // this time.
  static constexpr std::uint32_t kVerifyWaitMs = 15000;
};

// What the run tells while it runs (all on the calling thread).
struct RunEvents {
  std::function<void(const std::string& text)> step;  // one line of what happens
  std::function<void(int position, int total)> progress;
};

class UpdateRunner final : private UpgradeWindowSink {
 public:
  // `config` and `images` must have passed the package checks.
  UpdateRunner(hid::Bus& bus, gamepad::Slots& playerSlots, const UpgradeConfig& config,
               const IcImageBuffers& images);

  // Every attached controller of the model, boot loaders first.
  std::vector<ControllerListing> List(bool subVersionDisplay);

  // True when a controller of the model (by its ids) is attached; `path`
  // gets the first one's path.
  bool ControllerPresent(std::string* path = nullptr);

  RunResult Run(const RunOptions& options, const RunEvents& events);

  // A service bench's day: waits for a controller of the model, runs the
  // update on it, reports the result (`onResult`, with its number from 1),
  // calls `betweenPads` and waits until no controller of the model is
  // attached, so the finished pad is never taken twice; then the next one.
  // Ends after `limit` controllers (0: never). Returns how many were updated.
  int Watch(const RunOptions& options, const RunEvents& events, int limit,
            const std::function<void(int number, const RunResult& result)>& onResult,
            const std::function<void()>& betweenPads);

 private:
  // UpgradeWindowSink: the job handler runs on this thread, so these are
  // plain calls.
  void OnUpgradeProgress(int position) override;
  void OnUpgradeResult(UpgradeStatus status, UpgradeError error,
                       const UpgradeResultList& results) override;
  void OnUpgradeIcDone() override;
  std::shared_ptr<hid::Device> FindUpdateSlotDevice(std::uint16_t updateId) override;

  struct Found {
    std::shared_ptr<hid::Device> device;
    std::string path;
  };
  std::optional<Found> FindBootLoader(const std::string& onlyPath);
  std::optional<Found> FindNormal(const std::string& onlyPath);
  std::optional<Found> WaitFor(bool bootLoader, const std::string& onlyPath, std::uint32_t ms);
  bool IsNormalId(std::uint16_t vendorId, std::uint16_t productId) const;
  std::vector<DeviceFirmwareInfo> NormalRecords(hid::Device& device);

  hid::Bus& bus_;
  gamepad::Slots& playerSlots_;
  const UpgradeConfig& config_;
  const IcImageBuffers& images_;
  UpgradeContext context_;

  // The job in progress.
  std::shared_ptr<hid::Device> jobDevice_;
  std::uint16_t jobUpdateId_ = 0;
  const RunEvents* events_ = nullptr;
  std::optional<UpgradeStatus> status_;
  UpgradeError error_ = UpgradeError::None;
  bool icDone_ = false;
};

}  // namespace upgrader
