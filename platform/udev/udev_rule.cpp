/*
 * Builds the udev rule text from a list of vendor and product pairs. ListedDevices gathers pairs
 * from the tester's two tables and, when the embedded resource parses, from the upgrader's
 * normal-mode and update-mode ids. It drops pairs with a zero half and repeats, keeping the order
 * in which pairs are first seen. MakeRule then writes a header comment, one hidraw line for the
 * whole maker vendor, one hidraw line per listed pair of any other vendor, and one USB device line
 * per listed pair.
 */
#include "platform/udev/udev_rule.h"

#include <algorithm>
#include <cstdio>

#include "tester/link/discovery.h"
#include "upgrader/package/upgrade_config.h"
#include "upgrader/resources/embedded_resources.h"

namespace udev_rule {

namespace {

constexpr int kConfigResourceId = 137;

// A pair with a zero half is an unused slot of the configuration.
void addOnce(std::vector<DeviceId>& devices, DeviceId device) {
  if (device.vendorId == 0 || device.productId == 0) return;
  // A linear search keeps the first occurrence at its position, so the output follows table order
  // first and configuration order after.
  if (std::find(devices.begin(), devices.end(), device) == devices.end()) {
    devices.push_back(device);
  }
}

std::string hex4(std::uint16_t value) {
  char text[8];
  // "%04x" gives four lowercase hex digits with leading zeros, e.g. 0x1A2B becomes "1a2b" and 0x45
  // becomes "0045"; the 8-byte buffer holds those plus the terminator.
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::vector<DeviceId> ListedDevices() {
  std::vector<DeviceId> devices;
  for (const tester::VidPid& pad : tester::DirectTable)
    addOnce(devices, {pad.vendorId, pad.productId});
  for (const tester::VidPid& pad : tester::ProbeTable)
    addOnce(devices, {pad.vendorId, pad.productId});
  // If the resource is missing or does not parse, the list holds only the tester's pairs and no
  // error is raised here.
  if (std::optional<upgrader::UpgradeConfig> config = upgrader::ParseUpgradeConfig(
          upgrader::FindResource("ZEMRIK_UPDATE_PKG", kConfigResourceId))) {
    for (const upgrader::UsbIdPair& normal : config->normalModeIds) {
      addOnce(devices, {normal.vendorId, normal.productId});
    }
    addOnce(devices, {config->updateModeId.vendorId, config->updateModeId.productId});
  }
  return devices;
}

std::string MakeRule(std::uint16_t makerVendorId, const std::vector<DeviceId>& devices) {
  std::string rule =
      "# Lets the user logged in at the desktop open the controllers that the tester\n"
      "# and the upgrader work with, without root: the hidraw nodes of the maker's\n"
      "# devices and of the listed pads (the tester's catalogue, the upgrader's\n"
      "# normal-mode and update-mode ids), and the USB device nodes of those same\n"
      "# pads, through which string descriptors are read. Nothing else is opened\n"
      "# up. The 70- prefix sorts this file before the seat rules that turn the\n"
      "# uaccess tag into an access list. Generated at build time.\n\n";
  const std::string hidraw = "KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ";
  const std::string usb = "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ";
  const std::string tag = ", TAG+=\"uaccess\"\n";
  // Example: maker 0x1234 and pairs {1234:0001, 5678:0002} give this line, one hidraw line for
  // 5678:0002, and two USB lines.
  rule += hidraw + "ATTRS{idVendor}==\"" + hex4(makerVendorId) + "\"" + tag;
  for (const DeviceId& device : devices) {
    if (device.vendorId == makerVendorId) continue;  // covered by the maker's line
    rule += hidraw + "ATTRS{idVendor}==\"" + hex4(device.vendorId) + "\", ATTRS{idProduct}==\"" +
            hex4(device.productId) + "\"" + tag;
  }
  // USB lines cover every pair, the maker's own included, because the maker line matches hidraw
  // nodes only.
  for (const DeviceId& device : devices) {
    rule += usb + "ATTR{idVendor}==\"" + hex4(device.vendorId) + "\", ATTR{idProduct}==\"" +
            hex4(device.productId) + "\"" + tag;
  }
  return rule;
}

}  // namespace udev_rule
