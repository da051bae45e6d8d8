// The Linux bus on an emulated device tree (umockdev): the sysfs walk and the
// udev monitor of the real backend, with no device attached to the machine.
// Runs under umockdev-wrapper, which preloads the library that redirects
// /sys and /dev and the udev netlink socket to the test bed.

#include <umockdev.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/hid_linux.h"

namespace {

// A USB pad with one HID interface and its hidraw node, as the kernel lays
// them out. Returns the hidraw node's sysfs path.
std::string addPad(UMockdevTestbed* bed, int number, const char* vendor, const char* product) {
  const std::string usbName = "1-" + std::to_string(number);
  gchar* usb = umockdev_testbed_add_device(bed, "usb", usbName.c_str(), nullptr,
                                           // attributes
                                           "idVendor", vendor, "idProduct", product, "busnum", "1",
                                           "devnum", std::to_string(number + 1).c_str(), nullptr,
                                           // properties
                                           "DEVTYPE", "usb_device", nullptr);
  const std::string hidName =
      std::string("0003:") + vendor + ":" + product + "." + std::to_string(1000 + number);
  const std::string hidId = std::string("0003:0000") + vendor + ":0000" + product;
  gchar* hid = umockdev_testbed_add_device(bed, "hid", hidName.c_str(), usb, nullptr, "HID_ID",
                                           hidId.c_str(), nullptr);
  const std::string hidrawName = "hidraw" + std::to_string(number);
  const std::string devName = "/dev/" + hidrawName;
  // The kernel puts the node in a "hidraw" folder of the HID device.
  const std::string hidrawFolder = std::string(hid) + "/hidraw";
  std::filesystem::create_directories(umockdev_testbed_get_root_dir(bed) + hidrawFolder);
  gchar* hidraw =
      umockdev_testbed_add_device(bed, "hidraw", hidrawName.c_str(), hidrawFolder.c_str(), nullptr,
                                  "DEVNAME", devName.c_str(), nullptr);
  umockdev_testbed_set_attribute_link(bed, hidraw, "device", "../..");
  std::string path = hidraw;
  g_free(hidraw);
  g_free(hid);
  g_free(usb);
  return path;
}

// Runs the event loop until `done` holds or five seconds pass.
bool runUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

class UmockdevBus : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "umockdev-preload") == nullptr) {
      GTEST_SKIP() << "not run under umockdev-wrapper";
    }
    bed = umockdev_testbed_new();
  }
  void TearDown() override {
    if (bed != nullptr) g_object_unref(bed);
  }
  UMockdevTestbed* bed = nullptr;
};

TEST_F(UmockdevBus, WalkListsTheHidrawNodesWithTheirIdsInNodeOrder) {
  addPad(bed, 3, "2F24", "0137");
  addPad(bed, 1, "054C", "05C4");
  hid::LinuxBus bus;
  EXPECT_EQ(bus.enumerate(), (std::vector<std::string>{"/dev/hidraw1#vid_054c&pid_05c4",
                                                       "/dev/hidraw3#vid_2f24&pid_0137"}));
}

TEST_F(UmockdevBus, UeventsOfAnArrivingAndALeavingPadReachTheListener) {
  int argc = 1;
  char name[] = "umockdev_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  hid::LinuxBus bus;
  std::vector<std::string> seen;
  bus.subscribe([&](hid::Change change, const std::string& path) {
    seen.push_back((change == hid::Change::Arrival ? "+" : "-") + path);
  });

  const std::string hidraw = addPad(bed, 2, "054C", "05C4");
  umockdev_testbed_uevent(bed, hidraw.c_str(), "add");
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen.front(), "+/dev/hidraw2#vid_054c&pid_05c4");
  EXPECT_EQ(bus.enumerate(), std::vector<std::string>{"/dev/hidraw2#vid_054c&pid_05c4"});

  umockdev_testbed_uevent(bed, hidraw.c_str(), "remove");
  umockdev_testbed_remove_device(bed, hidraw.c_str());
  ASSERT_TRUE(runUntil([&] { return seen.size() >= 2; }));
  EXPECT_EQ(seen.back(), "-/dev/hidraw2#vid_054c&pid_05c4");
}

}  // namespace
