#include "upgrader/device_link/FindUpgradeDevice.h"

#include "platform/build_settings.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "upgrader/device_link/DeviceManager.h"

namespace upgrader {

bool IsBootLoaderId(const UpgradeConfig& config, std::uint16_t vendorId, std::uint16_t productId) {
  if (vendorId == settings::MakerVendorId &&
      (productId == kBootProductId || productId == kBootProductIdAlt)) {
    return true;
  }
  const UsbIdPair& update = config.updateModeId;
  return update.bothSet() && update.vendorId == vendorId && update.productId == productId;
}

namespace {

bool MatchesConfig(const std::vector<DeviceFirmwareInfo>& infos, const UpgradeConfig& config,
                   int mode) {
  const std::size_t icCount = std::min<std::size_t>(config.icCount, kMaxIcCount);
  for (const DeviceFirmwareInfo& info : infos) {
    for (std::size_t k = 0; k < icCount; ++k) {
      if (info.updateId == config.icUpdateId[k]) return true;
      // A blank IC (nothing flashed yet) belongs to any configured IC.
      if (mode == kStringMode && info.updateId == 0 && info.version == 0) return true;
    }
  }
  return false;
}

std::string ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::unique_ptr<hid::Device> FindUpgradeDevice(hid::Bus& bus, std::uint16_t vendorId,
                                               std::uint16_t productId, const UpgradeConfig& config,
                                               std::string& devicePath, int mode) {
  for (int index = 0;; ++index) {
    // A fresh walk per index, as the system's device sets are taken.
    std::optional<std::string> path = hid::interfacePathAt(bus, index);
    if (!path) return nullptr;
    std::unique_ptr<hid::Device> device = bus.open(*path);
    if (!device) continue;
    hid::Attributes attributes;
    if (!device->getAttributes(attributes) || attributes.vendorId != vendorId ||
        attributes.productId != productId) {
      continue;
    }
    // Whether the query succeeds is not tested: a failed query leaves the
    // entries zero, which string mode takes for blank ICs.
    std::vector<DeviceFirmwareInfo> infos(
        mode == kReportMode ? 1 : std::min<std::size_t>(config.icCount, kMaxIcCount));
    QueryDeviceFirmware(*device, infos, mode, static_cast<int>(infos.size()));
    if (MatchesConfig(infos, config, mode)) {
      devicePath = ToLower(*path);
      return device;
    }
  }
}

}  // namespace upgrader
