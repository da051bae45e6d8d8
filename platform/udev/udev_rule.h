#pragma once

// The udev rule that lets the desktop user open the controllers both programs
// work with: hidraw nodes of the maker's vendor id and of every listed
// vendor and product pair, and the USB device nodes (string descriptors) of
// those same pairs only.

#include <cstdint>
#include <string>
#include <vector>

namespace udev_rule {

struct DeviceId {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  bool operator==(const DeviceId&) const = default;
  auto operator<=>(const DeviceId&) const = default;
};

// The pairs the rule opens up: the tester's catalogue and the normal-mode and
// update-mode ids of the upgrader's embedded configuration, each once.
std::vector<DeviceId> ListedDevices();

// The rule's text for the maker's vendor id and `devices`.
std::string MakeRule(std::uint16_t makerVendorId, const std::vector<DeviceId>& devices);

}  // namespace udev_rule
