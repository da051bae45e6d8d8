#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "platform/build_settings.h"

namespace {

// Vendor id of a rule line "<match>...idVendor}=="xxxx", TAG+="uaccess"" that
// starts with `match`; empty when the line has another form.
std::string vendorOf(const std::string& line, const std::string& match) {
  const std::string tail = "\", TAG+=\"uaccess\"";
  if (line.rfind(match, 0) != 0 || line.size() != match.size() + 4 + tail.size()) return {};
  if (line.compare(match.size() + 4, std::string::npos, tail) != 0) return {};
  const std::string vendor = line.substr(match.size(), 4);
  return vendor.find_first_not_of("0123456789abcdef") == std::string::npos ? vendor : "";
}

// The generated rule opens exactly the hidraw and USB device nodes of the
// maker's vendor id and the catalogue's vendor ids to the desktop user, and
// has no rule without a vendor match.
TEST(UdevRule, GivesUaccessOnlyToTheListedVendors) {
  const std::string hidrawMatch = "KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"";
  const std::string usbMatch =
      "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"";
  std::ifstream rule(ZEM_UDEV_RULE_FILE);
  ASSERT_TRUE(rule) << ZEM_UDEV_RULE_FILE;
  std::set<std::string> hidrawVendors;
  std::set<std::string> usbVendors;
  std::string line;
  while (std::getline(rule, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (std::string vendor = vendorOf(line, hidrawMatch); !vendor.empty()) {
      hidrawVendors.insert(vendor);
    } else if (std::string usbVendor = vendorOf(line, usbMatch); !usbVendor.empty()) {
      usbVendors.insert(usbVendor);
    } else {
      ADD_FAILURE() << "unexpected rule: " << line;
    }
  }
  char maker[5];
  std::snprintf(maker, sizeof maker, "%04x", static_cast<unsigned>(settings::MakerVendorId));
  const std::set<std::string> expected = {maker, "054c", "0079", "0f0d", "0738", "0e6f", "2c22"};
  EXPECT_EQ(hidrawVendors, expected);
  EXPECT_EQ(usbVendors, expected);
}

}  // namespace
