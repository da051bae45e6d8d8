#include "platform/udev/udev_rule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/build_settings.h"
#include "tester/link/discovery.h"
#include "upgrader/package/upgrade_config.h"
#include "upgrader/resources/embedded_resources.h"

namespace {

using udev_rule::DeviceId;

// What the rule opens up, read back from its lines.
struct RuleContent {
  std::set<std::uint16_t> hidrawVendors;  // every product of the vendor
  std::set<DeviceId> hidrawDevices;
  std::set<DeviceId> usbDevices;
  std::vector<std::string> otherLines;
  std::size_t lines = 0;
};

RuleContent readRule(std::istream& rule) {
  static const std::regex hidrawVendor(
      R"re(KERNEL=="hidraw\*", SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="([0-9a-f]{4})", TAG\+="uaccess")re");
  static const std::regex hidrawDevice(
      R"re(KERNEL=="hidraw\*", SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess")re");
  static const std::regex usbDevice(
      R"re(SUBSYSTEM=="usb", ENV\{DEVTYPE\}=="usb_device", ATTR\{idVendor\}=="([0-9a-f]{4})", ATTR\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess")re");
  auto hex = [](const std::ssub_match& match) {
    return static_cast<std::uint16_t>(std::stoul(match.str(), nullptr, 16));
  };
  RuleContent content;
  std::string line;
  while (std::getline(rule, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch match;
    ++content.lines;
    if (std::regex_match(line, match, hidrawVendor)) {
      content.hidrawVendors.insert(hex(match[1]));
    } else if (std::regex_match(line, match, hidrawDevice)) {
      content.hidrawDevices.insert({hex(match[1]), hex(match[2])});
    } else if (std::regex_match(line, match, usbDevice)) {
      content.usbDevices.insert({hex(match[1]), hex(match[2])});
    } else {
      content.otherLines.push_back(line);
    }
  }
  return content;
}

// The pairs the rule must cover, taken from the tables themselves.
std::set<DeviceId> catalogueAndConfiguration() {
  std::set<DeviceId> devices;
  for (const tester::VidPid& pad : tester::DirectTable)
    devices.insert({pad.vendorId, pad.productId});
  for (const tester::VidPid& pad : tester::ProbeTable)
    devices.insert({pad.vendorId, pad.productId});
  const std::optional<upgrader::UpgradeConfig> config =
      upgrader::ParseUpgradeConfig(upgrader::FindResource("ZEMRIK_UPDATE_PKG", 137));
  EXPECT_TRUE(config.has_value());
  if (config) {
    for (const upgrader::UsbIdPair& normal : config->normalModeIds) {
      if (normal.bothSet()) devices.insert({normal.vendorId, normal.productId});
    }
    // The update-mode id counts only with both halves set, as the upgrader reads it.
    const upgrader::UsbIdPair update = config->updateModeId;
    if (update.bothSet()) devices.insert({update.vendorId, update.productId});
  }
  return devices;
}

// The installed rule gives the desktop user the hidraw nodes of the maker and
// of every listed pair, and the USB device nodes of exactly the listed pairs:
// no other device of a listed vendor.
TEST(UdevRule, OpensTheListedDevicesAndNothingElse) {
  std::ifstream file(ZEM_UDEV_RULE_FILE);
  ASSERT_TRUE(file) << ZEM_UDEV_RULE_FILE;
  const RuleContent rule = readRule(file);
  const std::set<DeviceId> expected = catalogueAndConfiguration();
  EXPECT_TRUE(rule.otherLines.empty()) << rule.otherLines.front();
  EXPECT_EQ(rule.hidrawVendors, std::set<std::uint16_t>{settings::MakerVendorId});
  std::set<DeviceId> hidraw = rule.hidrawDevices;
  for (const DeviceId& device : expected) {
    if (device.vendorId == settings::MakerVendorId) hidraw.insert(device);
  }
  EXPECT_EQ(hidraw, expected);
  EXPECT_EQ(rule.usbDevices, expected);
  // Each pair once: a line per maker, hidraw pair and USB pair.
  EXPECT_EQ(rule.lines, 1 + rule.hidrawDevices.size() + rule.usbDevices.size());
}

}  // namespace
