#include <gtest/gtest.h>

#include <filesystem>

#include "platform/hid_linux.h"
#include "platform/hid_linux_walk.h"
#include "platform/tests/fake_sysfs.h"

namespace {

using hid::hidraw::HidIds;
using platform_test::FakeSysfs;

// hidraw2: a pad on USB; hidraw10: the maker's pad (sorts after 2 by number,
// before it by name); hidraw3: a pad over Bluetooth whose adapter is itself a
// USB device; hidraw5: a HID device whose uevent lacks HID_ID (ids from its
// folder name); hidraw7: a HID device with neither (no ids, left out).
class HidrawWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string pad = tree.addUsbDevice("1-2", 1, 5, "0100");
    tree.addHidraw(pad, "0003:054C:05C4.0001", "hidraw2",
                   "DRIVER=sony\nHID_ID=0003:0000054C:000005C4\nHID_NAME=pad\n");
    const std::string maker = tree.addUsbDevice("1-3", 1, 9, "0213");
    tree.addHidraw(maker, "0003:2F24:0137.0004", "hidraw10", "HID_ID=0003:00002F24:00000137\n");
    const std::string dongle = tree.addUsbDevice("1-5", 1, 2, "0001");
    tree.addHidraw(dongle + "/bluetooth/hci0/hci0:256", "0005:054C:09CC.0003", "hidraw3",
                   "HID_ID=0005:0000054C:000009CC\n");
    const std::string other = tree.addUsbDevice("1-6", 1, 7, "0001");
    tree.addHidraw(other, "0003:0079:181B.0005", "hidraw5", "DRIVER=hid-generic\n");
    tree.addHidraw(other, "input-device", "hidraw7", nullptr);
    std::filesystem::create_directories(tree.sysfs() + "/class/hidraw/not-a-node");
    for (const char* node : {"hidraw2", "hidraw3", "hidraw5", "hidraw10"}) tree.addNode(node);
    tree.addNode("bus/usb/001/005");
  }

  FakeSysfs tree;
};

TEST_F(HidrawWalk, ListsNodesByNumberWithIdsInTheirPaths) {
  hid::LinuxBus bus(tree.sysfs(), tree.dev());
  const std::vector<std::string> paths = bus.enumerate();
  const std::vector<std::string> expected = {
      tree.dev() + "/hidraw2#vid_054c&pid_05c4",
      tree.dev() + "/hidraw3#vid_054c&pid_09cc",
      tree.dev() + "/hidraw5#vid_0079&pid_181b",
      tree.dev() + "/hidraw10#vid_2f24&pid_0137",
  };
  EXPECT_EQ(paths, expected);

  // The upgrader's id parser reads the same ids back.
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  ASSERT_TRUE(hid::parseVidPidFromPath(paths[3], vendor, product));
  EXPECT_EQ(vendor, 0x2F24);
  EXPECT_EQ(product, 0x0137);
  EXPECT_EQ(bus.enumerate(), paths);
}

TEST_F(HidrawWalk, FindsTheUsbDeviceOnlyForUsbInterfaces) {
  EXPECT_EQ(hid::hidraw::usbDeviceNode(tree.sysfs(), tree.dev(), "hidraw2"),
            tree.dev() + "/bus/usb/001/005");
  EXPECT_EQ(hid::hidraw::usbDeviceRelease(tree.sysfs(), "hidraw10"), 0x0213);
  // The Bluetooth pad sits below a USB adapter, but asking the adapter for
  // the pad's strings would be wrong.
  EXPECT_EQ(hid::hidraw::usbDeviceNode(tree.sysfs(), tree.dev(), "hidraw3"), std::nullopt);
  EXPECT_EQ(hid::hidraw::usbDeviceNode(tree.sysfs(), tree.dev(), "hidraw99"), std::nullopt);
}

TEST_F(HidrawWalk, OpensPresentNodesAndRefusesOthers) {
  hid::LinuxBus bus(tree.sysfs(), tree.dev());
  std::filesystem::create_directory(tree.dev() + "/hidraw11");  // cannot be opened read/write

  EXPECT_NE(bus.open(tree.dev() + "/hidraw2#vid_054c&pid_05c4"), nullptr);
  EXPECT_EQ(bus.open(tree.dev() + "/hidraw11#vid_054c&pid_05c4"), nullptr);
  EXPECT_EQ(bus.open(tree.dev() + "/hidraw12#vid_054c&pid_05c4"), nullptr);

  // A plain file takes none of the hidraw requests; each fails with errno kept.
  std::unique_ptr<hid::Device> device = bus.open(tree.dev() + "/hidraw3#vid_054c&pid_09cc");
  ASSERT_NE(device, nullptr);
  hid::Attributes attributes;
  EXPECT_FALSE(device->getAttributes(attributes));
  EXPECT_EQ(device->lastError(), ENOTTY);
  std::uint8_t buffer[126] = {};
  EXPECT_FALSE(device->getIndexedString(0xFF, buffer, sizeof buffer));  // not on USB
  EXPECT_EQ(device->lastError(), ENODEV);
  EXPECT_EQ(device->firstOutputReportId(), std::nullopt);

  std::unique_ptr<hid::Device> usbPad = bus.open(tree.dev() + "/hidraw2#vid_054c&pid_05c4");
  ASSERT_NE(usbPad, nullptr);
  EXPECT_FALSE(usbPad->getIndexedString(0xFE, buffer, 14));  // the usbfs node is no usbfs node
  EXPECT_EQ(usbPad->lastError(), ENOTTY);
}

TEST(HidrawNames, ParseIdsFromUeventsFolderNamesAndSyspaths) {
  struct Case {
    const char* text;
    std::optional<HidIds> (*parse)(std::string_view);
    bool ok;
    HidIds ids;
  };
  const Case cases[] = {
      {"0003:0000054C:000005C4", hid::hidraw::parseHidIdValue, true, {3, 0x054C, 0x05C4}},
      {"0005:0000054C", hid::hidraw::parseHidIdValue, false, {}},
      {"0003:0001054C:000005C4", hid::hidraw::parseHidIdValue, false, {}},
      {"0003:2F24:0137.000A", hid::hidraw::parseHidDeviceName, true, {3, 0x2F24, 0x0137}},
      {"0003:2F24:0137", hid::hidraw::parseHidDeviceName, false, {}},
      {"usb1:2F24:0137.0001", hid::hidraw::parseHidDeviceName, false, {}},
      {"/sys/devices/pci0000:00/usb1/1-2/1-2:1.0/0003:0079:181B.0007/hidraw/hidraw4",
       hid::hidraw::parseHidrawSyspath,
       true,
       {3, 0x0079, 0x181B}},
      {"/sys/devices/virtual/misc/uhid/hidraw/hidraw4", hid::hidraw::parseHidrawSyspath, false, {}},
  };
  for (const Case& c : cases) {
    std::optional<HidIds> ids = c.parse(c.text);
    ASSERT_EQ(ids.has_value(), c.ok) << c.text;
    if (!ids) continue;
    EXPECT_EQ(ids->busType, c.ids.busType) << c.text;
    EXPECT_EQ(ids->vendorId, c.ids.vendorId) << c.text;
    EXPECT_EQ(ids->productId, c.ids.productId) << c.text;
  }
  EXPECT_EQ(hid::hidraw::devnodeOfPath("/dev/hidraw3#vid_054c&pid_05c4"), "/dev/hidraw3");
  EXPECT_EQ(hid::hidraw::devnodeOfPath("/dev/hidraw3"), "/dev/hidraw3");
}

}  // namespace

namespace {

TEST(HidrawNames, HotplugEventsGiveTheSamePathsAsTheWalk) {
  const std::string syspath =
      "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:054C:05C4.0009/hidraw/hidraw4";
  // An arrival names the ids through its parent's HID_ID, a removal only
  // through its syspath; both give the walk's path.
  EXPECT_EQ(hid::hidraw::eventInterfacePath("hidraw4", syspath, "0003:0000054C:000005C4", "/dev"),
            "/dev/hidraw4#vid_054c&pid_05c4");
  EXPECT_EQ(hid::hidraw::eventInterfacePath("hidraw4", syspath, nullptr, "/dev"),
            "/dev/hidraw4#vid_054c&pid_05c4");
  EXPECT_EQ(hid::hidraw::eventInterfacePath("hidraw4", "/sys/devices/virtual/hidraw/hidraw4",
                                            nullptr, "/dev"),
            std::nullopt);
  EXPECT_EQ(hid::hidraw::eventInterfacePath("input12", syspath, "0003:0000054C:000005C4", "/dev"),
            std::nullopt);
}

}  // namespace
