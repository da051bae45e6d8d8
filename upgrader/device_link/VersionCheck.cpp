/*
 * Compares each usable IC's package version with the controller's records, calls onPass once for
 * each IC that passes, and returns whether any IC passed.
 */
#include "upgrader/device_link/VersionCheck.h"

#include "upgrader/device_link/VersionText.h"

namespace upgrader {

bool PackageIsNewer(const UpgradeConfig& config, std::span<const DeviceFirmwareInfo> deviceInfos,
                    const VersionPassListener& onPass) {
  const std::uint32_t count = UsableIcCount(config);
  // This early pass never calls onPass.
  if (count > 1 && deviceInfos.size() == 1) return true;

  bool anyPassed = false;
  for (std::uint32_t ic = 0; ic < count; ++ic) {
    for (const DeviceFirmwareInfo& record : deviceInfos) {
      const bool blank = record.updateId == 0 && record.version == 0;
      if (record.updateId != config.icUpdateId[ic] && !blank) continue;
      std::uint32_t packageValue = config.icVersion[ic].version;
      std::uint32_t deviceValue = record.version;
      if (config.icShowSubVersion[ic] != 0) {
        // Example: version 0x0124 with sub-version 3 gives 0x01240003. A 16-bit version times
        // 65536 still fits in 32 bits.
        packageValue = packageValue * 65536u + config.icVersion[ic].subVersion;
        deviceValue = deviceValue * 65536u + record.subVersion;
      }
      if (packageValue > deviceValue || blank) {
        if (onPass) onPass(packageValue, deviceValue);
        anyPassed = true;
        // Only the first passing record of an IC is reported.
        break;
      }
    }
  }
  return anyPassed;
}

}  // namespace upgrader
