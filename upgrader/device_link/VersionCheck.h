#pragma once

// The check before an update: is the package newer than what the normal-mode
// controller runs?

#include <cstdint>
#include <functional>
#include <span>

#include "upgrader/device_link/FirmwareReplies.h"
#include "upgrader/package/upgrade_config.h"

namespace upgrader {

// The refusal shown when the package is not newer than the controller.
inline constexpr char kVersionRefusedText[] =
    "Device version is higher than File version\nCan't be Updated!";

// Called for the first record that passes for an IC, with the two values
// compared (package, device).
using VersionPassListener =
    std::function<void(std::uint32_t packageValue, std::uint32_t deviceValue)>;

// True when at least one IC of the package is newer than the controller's
// record for it. A record belongs to IC i when its updateId equals
// icUpdateId[i], or when its updateId and version are both 0 (a blank record,
// which always passes). With icShowSubVersion[i] set the values compared are
// version * 65536 + subVersion, otherwise the versions alone. A package of
// several ICs against a controller that reported exactly one record passes
// without comparing.
bool PackageIsNewer(const UpgradeConfig& config, std::span<const DeviceFirmwareInfo> deviceInfos,
                    const VersionPassListener& onPass);

}  // namespace upgrader
