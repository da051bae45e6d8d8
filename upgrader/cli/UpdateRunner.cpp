/*
 * Runs a firmware update with no window. The runner finds the controller, compares its firmware
 * with the package, and switches it into its boot loader. It then writes each IC in its own
 * boot-loader session and waits for the controller to return in normal mode, so that it can check
 * the version. The runner stands in as the upgrade window (context_.window). OnUpgradeJob reports
 * progress, per-IC completion and the final status through OnUpgradeProgress, OnUpgradeIcDone and
 * OnUpgradeResult, which store them in members that Run reads after each job. FindUpdateSlotDevice
 * lends the job the device found for that session, and Watch repeats Run for pad after pad.
 */
#include "upgrader/cli/UpdateRunner.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/build_settings.h"
#include "platform/timing.h"
#include "upgrader/device_link/BootLoaderEntry.h"
#include "upgrader/device_link/DeviceManager.h"
#include "upgrader/device_link/FindUpgradeDevice.h"
#include "upgrader/device_link/VersionCheck.h"
#include "upgrader/device_link/VersionText.h"
#include "upgrader/device_link/WorkThread.h"
#include "upgrader/log/log.h"

namespace upgrader {

namespace {

// The bus is looked at again after this pause while the run waits.
constexpr std::uint32_t kPollMs = 100;
// A watch looks for the next pad, or for the last one to go, this often.
constexpr std::uint32_t kWatchPollMs = 200;

std::string lowerCase(std::string text) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void tell(const RunEvents* events, const std::string& text) {
  if (events != nullptr && events->step) events->step(text);
}

std::string hex16(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

UpdateRunner::UpdateRunner(hid::Bus& bus, gamepad::Slots& playerSlots, const UpgradeConfig& config,
                           const IcImageBuffers& images)
    : bus_(bus), playerSlots_(playerSlots), config_(config), images_(images) {
  context_.config = &config_;
  context_.window = static_cast<UpgradeWindowSink*>(this);
}

bool UpdateRunner::IsNormalId(std::uint16_t vendorId, std::uint16_t productId) const {
  return std::any_of(config_.normalModeIds.begin(), config_.normalModeIds.end(),
                     [&](const UsbIdPair& pair) {
                       // Pairs that are not fully set never match.
                       return pair.bothSet() && pair == UsbIdPair{vendorId, productId};
                     });
}

std::vector<DeviceFirmwareInfo> UpdateRunner::NormalRecords(hid::Device& device) {
  const std::uint32_t count = UsableIcCount(config_);
  std::vector<DeviceFirmwareInfo> records(count);
  // A failed query yields an empty list, which callers take as the controller not answering.
  if (!QueryDeviceFirmware(device, records, kStringMode, static_cast<int>(count))) return {};
  return records;
}

std::vector<ControllerListing> UpdateRunner::List(bool subVersionDisplay) {
  std::vector<ControllerListing> boot;
  std::vector<ControllerListing> normal;
  for (const std::string& path : bus_.enumerate()) {
    ControllerListing entry;
    // The path is lowercased for matching and display, while the device is opened with the path as
    // the bus reported it.
    entry.path = lowerCase(path);
    if (!hid::parseVidPidFromPath(entry.path, entry.vendorId, entry.productId)) continue;
    entry.bootLoader = IsBootLoaderId(config_, entry.vendorId, entry.productId);
    if (!entry.bootLoader && !IsNormalId(entry.vendorId, entry.productId)) continue;
    std::unique_ptr<hid::Device> device = bus_.open(path);
    // A device that cannot be opened is still listed, and answered is not set here.
    if (device && entry.bootLoader) {
      DeviceFirmwareInfo info;
      entry.answered = QueryDeviceFirmware(*device, std::span(&info, 1), kReportMode, 1);
      if (entry.answered)
        entry.versionText = BootLoaderVersionText(config_, info, subVersionDisplay);
    } else if (device) {
      const std::vector<DeviceFirmwareInfo> records = NormalRecords(*device);
      entry.answered = !records.empty();
      if (entry.answered) {
        entry.versionText = NormalModeVersionText(config_, records, subVersionDisplay);
      }
    }
    (entry.bootLoader ? boot : normal).push_back(entry);
  }
  // Boot-loader entries come first, and each group keeps bus order.
  boot.insert(boot.end(), normal.begin(), normal.end());
  return boot;
}

bool UpdateRunner::ControllerPresent(std::string* path) {
  for (const std::string& present : bus_.enumerate()) {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    if (!hid::parseVidPidFromPath(present, vendorId, productId)) continue;
    if (IsBootLoaderId(config_, vendorId, productId) || IsNormalId(vendorId, productId)) {
      // Only the first matching device is reported.
      if (path != nullptr) *path = lowerCase(present);
      return true;
    }
  }
  return false;
}

// A boot loader of the model that answers 0xE1 with one of the package's
// update ids.
std::optional<UpdateRunner::Found> UpdateRunner::FindBootLoader(const std::string& onlyPath) {
  // The two fixed boot product ids are tried before the model's own update-mode id, and the first
  // device that matches onlyPath wins.
  std::vector<UsbIdPair> ids = {{settings::MakerVendorId, kBootProductId},
                                {settings::MakerVendorId, kBootProductIdAlt}};
  if (config_.updateModeId.bothSet()) ids.push_back(config_.updateModeId);
  for (const UsbIdPair& pair : ids) {
    std::string path;
    std::unique_ptr<hid::Device> device =
        FindUpgradeDevice(bus_, pair.vendorId, pair.productId, config_, path, kReportMode);
    // An empty onlyPath accepts a device of that id at any path.
    if (device && (onlyPath.empty() || path == onlyPath)) {
      return Found{std::shared_ptr<hid::Device>(std::move(device)), path};
    }
  }
  return std::nullopt;
}

std::optional<UpdateRunner::Found> UpdateRunner::FindNormal(const std::string& onlyPath) {
  for (const UsbIdPair& pair : config_.normalModeIds) {
    if (!pair.bothSet()) continue;
    std::string path;
    std::unique_ptr<hid::Device> device =
        FindUpgradeDevice(bus_, pair.vendorId, pair.productId, config_, path, kStringMode);
    if (device && (onlyPath.empty() || path == onlyPath)) {
      return Found{std::shared_ptr<hid::Device>(std::move(device)), path};
    }
  }
  return std::nullopt;
}

std::optional<UpdateRunner::Found> UpdateRunner::WaitFor(bool bootLoader,
                                                         const std::string& onlyPath,
                                                         std::uint32_t ms) {
  // The bus is polled every kPollMs until the deadline; even with ms of 0 it is searched once.
  const std::uint64_t until = timing::nowMs() + ms;
  for (;;) {
    std::optional<Found> found = bootLoader ? FindBootLoader(onlyPath) : FindNormal(onlyPath);
    if (found || timing::nowMs() >= until) return found;
    timing::sleepMs(kPollMs);
  }
}

RunResult UpdateRunner::Run(const RunOptions& options, const RunEvents& events) {
  // Kept so that OnUpgradeProgress can reach the caller's progress callback while a job runs.
  events_ = &events;
  RunResult result;
  const std::string onlyPath = lowerCase(options.devicePath);

  // The controller: in its boot loader already, or in normal mode.
  std::optional<Found> boot = FindBootLoader(onlyPath);
  std::optional<Found> normal;
  // A device already in its boot loader is preferred; normal mode is searched only when none is
  // found.
  if (!boot) normal = FindNormal(onlyPath);
  if (!boot && !normal) {
    result.outcome = RunOutcome::NoController;
    return result;
  }

  if (normal) {
    result.devicePath = normal->path;
    const std::vector<DeviceFirmwareInfo> records = NormalRecords(*normal->device);
    std::vector<DeviceFirmwareInfo> matched;
    result.versionBefore =
        NormalModeVersionText(config_, records, options.subVersionDisplay, &matched);
    tell(&events, "Controller " + normal->path + ", firmware " + result.versionBefore +
                      ", package " + PackageVersionText(config_, options.subVersionDisplay));
    // Unless force is set, a package that PackageIsNewer does not find newer than the matched
    // records stops the run here.
    const bool newer = PackageIsNewer(config_, matched, {});
    if (!newer && !options.force) {
      result.outcome = RunOutcome::RefusedNotNewer;
      return result;
    }
    tell(&events, "Switching the controller into its boot loader");
    if (!EnterBootLoader(*normal->device, playerSlots_)) {
      WriteLog(__FILE__, "Run", __LINE__, "bootLoader failure.");
      result.outcome = RunOutcome::BootLoaderRefused;
      return result;
    }
    // The normal-mode handle is dropped after the switch, because the controller is looked for
    // again as a boot loader below.
    normal.reset();
  } else {
    result.devicePath = boot->path;
    DeviceFirmwareInfo info;
    QueryDeviceFirmware(*boot->device, std::span(&info, 1), kReportMode, 1);
    result.versionBefore = BootLoaderVersionText(config_, info, options.subVersionDisplay);
    tell(&events, "Controller " + boot->path + " is in its boot loader");
    boot.reset();  // looked for again below, as after a knock
  }

  // Every IC, one boot-loader session each.
  WriteLog(__FILE__, "Run", __LINE__, "升级开始.");
  // Per-run state is reset, so a second Run (as in Watch) starts with no IC marked done and no
  // earlier results.
  context_.icDone.assign(UsableIcCount(config_), 0);
  context_.progressCounter = 0;
  context_.upgradeResults.clear();
  if (events.progress) events.progress(0, ProgressUpperBound(config_));
  for (;;) {
    // onlyPath is not applied here; the first boot loader of the model that is found is taken.
    std::optional<Found> found = WaitFor(true, {}, options.bootLoaderWaitMs);
    if (!found) {
      result.outcome = RunOutcome::Failed;
      result.error = UpgradeError::DeviceRemoved;
      return result;
    }
    DeviceFirmwareInfo info;
    QueryDeviceFirmware(*found->device, std::span(&info, 1), kReportMode, 1);
    std::optional<std::uint32_t> ic;
    // The first IC that has this update id and is not yet marked done is chosen; with ICs 0x306
    // and 0x307, a session reporting 0x307 writes IC 1 even while IC 0 is still pending.
    for (std::uint32_t i = 0; i < UsableIcCount(config_); ++i) {
      if (info.updateId == config_.icUpdateId[i] && context_.icDone[i] == 0) {
        ic = i;
        break;
      }
    }
    if (!ic) {
      // Its only IC is already written this run: it should have left.
      result.outcome = RunOutcome::Failed;
      result.error = UpgradeError::DeviceRemoved;
      return result;
    }
    tell(&events, "Writing IC " + std::to_string(*ic + 1) + " of " +
                      std::to_string(UsableIcCount(config_)) + " (update id " +
                      hex16(info.updateId) + ", protocol " +
                      (info.protocolVersion == 2.0F ? "2.0" : "1.0") + ")");
    // FindUpdateSlotDevice and the On... callbacks read and write these members during
    // OnUpgradeJob; they are reset before each job, so a status left from the previous IC cannot
    // end the loop.
    jobDevice_ = found->device;
    jobUpdateId_ = info.updateId;
    status_.reset();
    icDone_ = false;
    context_.currentIc = static_cast<int>(*ic);
    OnUpgradeJob(context_, info.updateId, images_[*ic]);
    // Both handles are released before the next WaitFor, so no open device is held while the
    // controller leaves and returns.
    jobDevice_.reset();
    found.reset();

    if (status_ == UpgradeStatus::Failed) {
      result.outcome = RunOutcome::Failed;
      result.error = error_;
      return result;
    }
    // Succeeded ends all writing, whereas an IC reported done without a status means another
    // session follows. With two ICs, the first session sets icDone_ and the loop waits again; the
    // second session reports Succeeded and the loop ends.
    if (status_ == UpgradeStatus::Succeeded) break;
    if (!icDone_) {
      // The job ended without a word: its image does not fit the device.
      result.outcome = RunOutcome::Failed;
      result.error = UpgradeError::UpdateIdMismatch;
      return result;
    }
  }
  result.results = context_.upgradeResults;
  WriteLog(__FILE__, "Run", __LINE__, "升级结束.");

  // Verify: back in normal mode with the package's version.
  tell(&events, "Waiting up to " + std::to_string(options.verifyWaitMs / 1000) +
                    " s for the controller to come back in normal mode");
  std::optional<Found> back = WaitFor(false, {}, options.verifyWaitMs);
  if (!back) {
    result.outcome = RunOutcome::VerifyNotBack;
    return result;
  }
  result.devicePath = back->path;
  const std::vector<DeviceFirmwareInfo> records = NormalRecords(*back->device);
  result.versionAfter = NormalModeVersionText(config_, records, options.subVersionDisplay);
  // A controller that returns no records at all counts as having the wrong version.
  bool sameAsPackage = !records.empty();
  for (std::uint32_t i = 0; i < UsableIcCount(config_) && sameAsPackage; ++i) {
    const auto record = std::find_if(records.begin(), records.end(), [&](const auto& r) {
      return r.updateId == config_.icUpdateId[i];
    });
    // The version is always compared, and the sub-version only for ICs that show it; an IC of the
    // package with no matching record fails the check.
    sameAsPackage =
        record != records.end() && record->version == config_.icVersion[i].version &&
        (config_.icShowSubVersion[i] == 0 || record->subVersion == config_.icVersion[i].subVersion);
  }
  result.outcome = sameAsPackage ? RunOutcome::Updated : RunOutcome::VerifyWrongVersion;
  return result;
}

int UpdateRunner::Watch(const RunOptions& options, const RunEvents& events, int limit,
                        const std::function<void(int, const RunResult&)>& onResult,
                        const std::function<void()>& betweenPads) {
  int updated = 0;
  // A limit of zero or less means the watch never ends by count.
  for (int number = 1; limit <= 0 || number <= limit; ++number) {
    while (!ControllerPresent()) timing::sleepMs(kWatchPollMs);
    // Run starts only once some controller of the model is on the bus, checked every kWatchPollMs.
    const RunResult result = Run(options, events);
    if (result.outcome == RunOutcome::Updated) ++updated;
    if (onResult) onResult(number, result);
    // After the last pad the method returns without waiting for that pad to be unplugged.
    if (limit > 0 && number == limit) break;
    // betweenPads runs after every pad except the last; then the loop waits until no controller of
    // the model is left before it looks for the next one.
    if (betweenPads) betweenPads();
    while (ControllerPresent()) timing::sleepMs(kWatchPollMs);
  }
  return updated;
}

void UpdateRunner::OnUpgradeProgress(int position) {
  if (events_ != nullptr && events_->progress) {
    // The position is reported against the same upper bound that Run announced at the start.
    events_->progress(position, ProgressUpperBound(config_));
  }
}

void UpdateRunner::OnUpgradeResult(UpgradeStatus status, UpgradeError error,
                                   const UpgradeResultList&) {
  // Run reads these only after OnUpgradeJob returns, to decide between failing, finishing and
  // waiting for the next IC.
  status_ = status;
  error_ = error;
}

void UpdateRunner::OnUpgradeIcDone() {
  icDone_ = true;
}

std::shared_ptr<hid::Device> UpdateRunner::FindUpdateSlotDevice(std::uint16_t updateId) {
  // Any other update id gets nullptr, so the job can reach only the device found for the IC being
  // written.
  return updateId == jobUpdateId_ ? jobDevice_ : nullptr;
}

}  // namespace upgrader
