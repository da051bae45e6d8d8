/*
 * Test beds for the umockdev tests. The fixture skips unless umockdev's preload library is loaded
 * and creates a fresh bed for each test. Tests then lay out a pad's sysfs chain or bare node files
 * in the bed and attach ioctl handlers to those nodes. Asynchronous effects are awaited with
 * runUntil, which keeps Qt's event loop turning.
 */
#include "platform/tests/umockdev_bed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace platform_test {

bool underUmockdev() {
  const char* preload = std::getenv("LD_PRELOAD");
  // The wrapper is detected by the preloaded library's name in LD_PRELOAD.
  return preload != nullptr && std::strstr(preload, "umockdev-preload") != nullptr;
}

bool attachHandler(UMockdevTestbed* bed, const std::string& devnode, UMockdevIoctlBase* handler,
                   std::string& error) {
  GError* attachError = nullptr;
  if (umockdev_testbed_attach_ioctl(bed, devnode.c_str(), handler, &attachError)) return true;
  // The GError's message is copied into error before the GError is freed. A failure without a
  // GError gets a fixed text.
  error = attachError != nullptr ? attachError->message : "attach_ioctl failed";
  if (attachError != nullptr) g_error_free(attachError);
  return false;
}

void UmockdevTest::SetUp() {
  // GTEST_SKIP returns from SetUp before any bed is created.
  if (!underUmockdev()) GTEST_SKIP() << "not run under umockdev's preloaded library";
  bed = umockdev_testbed_new();
}

void UmockdevTest::TearDown() {
  if (bed != nullptr) g_object_unref(bed);
}

// For pad N this adds USB device 1-N with devnum N+1, its interface 1-N:1.0, HID device
// 0003:VID:PID.(1000+N) and hidrawN. For N=2 with 054C/05C4 that gives 1-2, devnum 3, node
// /dev/bus/usb/001/003, 0003:054C:05C4.1002 and HID_ID 0003:0000054C:000005C4.
PadSysfs addPadSysfs(UMockdevTestbed* bed, int number, const char* vendor, const char* product) {
  const std::string usbName = "1-" + std::to_string(number);
  const std::string devnum = std::to_string(number + 1);
  char usbNode[32];
  std::snprintf(usbNode, sizeof usbNode, "/dev/bus/usb/001/%03d", number + 1);
  // umockdev_testbed_add_device takes two null-terminated lists, sysfs attributes and then udev
  // properties, so each nullptr closes one list.
  gchar* usb = umockdev_testbed_add_device(bed, "usb", usbName.c_str(), nullptr,
                                           // attributes
                                           "idVendor", vendor, "idProduct", product, "busnum", "1",
                                           "devnum", devnum.c_str(), "bcdDevice", "0100", nullptr,
                                           // properties
                                           "DEVTYPE", "usb_device", "DEVNAME", usbNode, nullptr);
  const std::string interfaceName = usbName + ":1.0";
  gchar* interface =
      umockdev_testbed_add_device(bed, "usb", interfaceName.c_str(), usb, "bInterfaceNumber", "00",
                                  nullptr, "DEVTYPE", "usb_interface", nullptr);
  const std::string hidName =
      std::string("0003:") + vendor + ":" + product + "." + std::to_string(1000 + number);
  const std::string hidId = std::string("0003:0000") + vendor + ":0000" + product;
  gchar* hid = umockdev_testbed_add_device(bed, "hid", hidName.c_str(), interface, nullptr,
                                           "HID_ID", hidId.c_str(), nullptr);
  const std::string hidrawName = "hidraw" + std::to_string(number);
  const std::string hidrawNode = "/dev/" + hidrawName;
  // The kernel puts the node in a "hidraw" folder of the HID device.
  const std::string hidrawFolder = std::string(hid) + "/hidraw";
  gchar* root = umockdev_testbed_get_root_dir(bed);
  std::filesystem::create_directories(std::string(root) + hidrawFolder);
  g_free(root);
  gchar* hidraw =
      umockdev_testbed_add_device(bed, "hidraw", hidrawName.c_str(), hidrawFolder.c_str(), nullptr,
                                  "DEVNAME", hidrawNode.c_str(), nullptr);
  umockdev_testbed_set_attribute_link(bed, hidraw, "device", "../..");
  PadSysfs pad{usb, hidraw, hidrawNode, usbNode};
  g_free(hidraw);
  g_free(hid);
  g_free(interface);
  g_free(usb);
  return pad;
}

void makeNodeFile(UMockdevTestbed* bed, const std::string& devnode) {
  gchar* root = umockdev_testbed_get_root_dir(bed);
  const std::filesystem::path file = std::string(root) + devnode;
  g_free(root);
  std::filesystem::create_directories(file.parent_path());
  // The temporary ofstream creates the empty file and closes it at once.
  std::ofstream{file};
}

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  // Each turn pumps Qt events for up to 20 ms. done is tested once more after the loop, so a
  // condition met on the final turn still counts.
  while (!done() && timer.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

}  // namespace platform_test
