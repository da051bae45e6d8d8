#pragma once

// Shared pieces of the tests that run the Linux backend on a umockdev test
// bed (under umockdev-wrapper, which preloads the library that redirects
// /sys, /dev and the udev netlink socket to the bed).

#include <gtest/gtest.h>
#include <umockdev.h>

#include <functional>
#include <string>

namespace platform_test {

// True when the process runs under umockdev-wrapper.
bool underUmockdev();

// A USB pad as the kernel lays it out: the USB device (bus 1, device number
// `number` + 1, release 0x0100), its interface 0, the HID device and its
// hidraw node "hidraw<number>". `vendor` and `product` are upper-case hex
// ("054C"). No device node is made; see usbNodeFile() and UmockdevHidrawNode.
struct PadSysfs {
  std::string usbDevice;  // sysfs paths in the bed
  std::string hidraw;
  std::string hidrawNode;  // "/dev/hidraw<number>"
  std::string usbNode;     // "/dev/bus/usb/001/<number + 1>"
};
PadSysfs addPadSysfs(UMockdevTestbed* bed, int number, const char* vendor, const char* product);

// Makes an empty file for device node `devnode` ("/dev/...") in the bed, so a
// handler attached to it answers the calls made on it.
void makeNodeFile(UMockdevTestbed* bed, const std::string& devnode);

// Attaches `handler` to device node `devnode` of the bed, so it answers the
// calls made on the node; false with `error` set when umockdev refuses.
bool attachHandler(UMockdevTestbed* bed, const std::string& devnode, UMockdevIoctlBase* handler,
                   std::string& error);

// A test with a fresh umockdev test bed; skipped when not run under
// umockdev's preloaded library.
class UmockdevTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  UMockdevTestbed* bed = nullptr;
};

// Runs the Qt event loop of this thread until `done` holds or `timeoutMs`
// pass; returns done().
bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace platform_test
