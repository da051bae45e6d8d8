#pragma once

// The hidraw side of sysfs: which hidraw interfaces are present, which ids
// their parent HID device carries, and which USB device (if any) they sit on.
// The sysfs root ("/sys") and the device-node directory ("/dev") are
// parameters so a fake tree can stand in for both.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hid::hidraw {

// Bus type, vendor and product id of a HID device.
struct HidIds {
  std::uint16_t busType = 0;  // 0x0003 USB, 0x0005 Bluetooth, ...
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

struct HidrawNode {
  int number = 0;       // N of hidrawN
  std::string devnode;  // <devDir>/hidrawN
  std::string path;     // the interface path handed to callers
  HidIds ids;
};

// The HID_ID value of a HID device's uevent: "0003:0000054C:000005C4".
std::optional<HidIds> parseHidIdValue(std::string_view value);

// A HID device's sysfs name: "0003:054C:05C4.0001".
std::optional<HidIds> parseHidDeviceName(std::string_view name);

// Ids from a hidraw syspath such as
// ".../0003:054C:05C4.000A/hidraw/hidraw3": the name two levels up.
std::optional<HidIds> parseHidrawSyspath(std::string_view syspath);

// "<devnode>#vid_054c&pid_05c4": opens the node and carries the ids in
// lower-case hex.
std::string makeInterfacePath(const std::string& devnode, std::uint16_t vendorId,
                              std::uint16_t productId);

// The device node part of an interface path (everything before "#vid_"); a
// bare node path comes back unchanged.
std::string devnodeOfPath(const std::string& path);

// Interface path of the hidraw node named in a udev event (`sysname`
// "hidrawN", `syspath` its sysfs path). The ids come from `hidId`, the HID_ID
// of the parent HID device when the event still has one at hand (an arrival),
// else from the syspath (a removal, whose sysfs folder is already gone).
// nullopt for a node that is no hidraw node or has no ids.
std::optional<std::string> eventInterfacePath(std::string_view sysname, std::string_view syspath,
                                              const char* hidId, const std::string& devDir);

// "hidrawN" -> N; nullopt for any other name.
std::optional<int> hidrawNumber(std::string_view name);

// Present hidraw interfaces, ordered by hidraw number. Interfaces whose parent
// HID device has no readable ids are left out, as no path can be made for them.
std::vector<HidrawNode> walkHidraw(const std::string& sysfsRoot, const std::string& devDir);

// sysfs folder of the USB device (not interface) under hidraw interface
// `hidrawName`, found by walking up from the HID device; nullopt when the
// interface is not on USB.
std::optional<std::string> usbDeviceFolder(const std::string& sysfsRoot,
                                           const std::string& hidrawName);

// usbfs node of that USB device: <devDir>/bus/usb/BBB/DDD.
std::optional<std::string> usbDeviceNode(const std::string& sysfsRoot, const std::string& devDir,
                                         const std::string& hidrawName);

// Release number (bcdDevice) of that USB device; 0 when it cannot be read.
std::uint16_t usbDeviceRelease(const std::string& sysfsRoot, const std::string& hidrawName);

}  // namespace hid::hidraw
