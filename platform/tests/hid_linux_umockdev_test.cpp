// The Linux bus on an emulated device tree (umockdev): the sysfs walk, the
// udev monitor, the string-descriptor control request on the USB device node
// and a read pending on a hidraw node whose device leaves, all through the
// real backend with no device attached to the machine. Runs under
// umockdev-wrapper, which preloads the library that redirects /sys and /dev
// and the udev netlink socket to the test bed.

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <array>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid_linux.h"
#include "platform/tests/umockdev_bed.h"
#include "platform/tests/umockdev_hidraw_node.h"
#include "platform/tests/umockdev_usbfs_replay.h"
#include "sim/ps4_pad.h"

namespace {

using platform_test::addPadSysfs;
using platform_test::runUntil;

class UmockdevBus : public platform_test::UmockdevTest {
 protected:
  // A PS4-style pad on USB whose hidraw node answers from the simulated pad.
  std::unique_ptr<platform_test::UmockdevHidrawNode> plugPad(int number) {
    pad = addPadSysfs(bed, number, "054C", "05C4");
    auto node = std::make_unique<platform_test::UmockdevHidrawNode>(
        bed, pad.hidrawNode, model, sim::kPs4DirectVendorId, sim::kPs4DirectProductId);
    std::string error;
    EXPECT_TRUE(node->attach(error)) << error;
    return node;
  }

  platform_test::PadSysfs pad;
  std::shared_ptr<sim::Ps4Pad> model = std::make_shared<sim::Ps4Pad>();
};

TEST_F(UmockdevBus, WalkListsTheHidrawNodesWithTheirIdsInNodeOrder) {
  addPadSysfs(bed, 3, "2F24", "0137");
  addPadSysfs(bed, 1, "054C", "05C4");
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

  const std::string hidraw = addPadSysfs(bed, 2, "054C", "05C4").hidraw;
  umockdev_testbed_uevent(bed, hidraw.c_str(), "add");
  ASSERT_TRUE(runUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen.front(), "+/dev/hidraw2#vid_054c&pid_05c4");
  EXPECT_EQ(bus.enumerate(), std::vector<std::string>{"/dev/hidraw2#vid_054c&pid_05c4"});

  umockdev_testbed_uevent(bed, hidraw.c_str(), "remove");
  umockdev_testbed_remove_device(bed, hidraw.c_str());
  ASSERT_TRUE(runUntil([&] { return seen.size() >= 2; }));
  EXPECT_EQ(seen.back(), "-/dev/hidraw2#vid_054c&pid_05c4");
}

// The text of a string descriptor (UTF-16LE after the length and type bytes).
std::string descriptorText(const std::uint8_t* descriptor) {
  const int units = descriptor[0] >= 2 ? (descriptor[0] - 2) / 2 : 0;
  std::u16string text;
  for (int i = 0; i < units; ++i) {
    text.push_back(static_cast<char16_t>(descriptor[2 + 2 * i] | (descriptor[3 + 2 * i] << 8)));
  }
  return QString::fromStdU16String(text).toStdString();
}

TEST_F(UmockdevBus, StringDescriptorsComeFromAControlRequestOnTheUsbDeviceNode) {
  std::unique_ptr<platform_test::UmockdevHidrawNode> node = plugPad(2);
  std::vector<platform_test::ControlExchange> exchanges;
  std::string error;
  ASSERT_TRUE(platform_test::loadControlExchanges(
      std::string(ZEM_UMOCKDEV_DATA_DIR) + "/pad_strings.usbfs", exchanges, error))
      << error;
  platform_test::UmockdevUsbfsReplay usb(bed, pad.usbNode, std::move(exchanges));
  ASSERT_TRUE(usb.attach(error)) << error;
  ASSERT_EQ(pad.usbNode, "/dev/bus/usb/001/003");

  hid::LinuxBus bus;
  std::unique_ptr<hid::Device> device = bus.open("/dev/hidraw2#vid_054c&pid_05c4");
  ASSERT_NE(device, nullptr);
  hid::Attributes attributes;
  ASSERT_TRUE(device->getAttributes(attributes));
  EXPECT_EQ(attributes.vendorId, 0x054C);
  EXPECT_EQ(attributes.versionNumber, 0x0100);  // bcdDevice of the USB device

  std::array<std::uint8_t, 255> buffer{};
  ASSERT_TRUE(device->getIndexedString(1, buffer.data(), buffer.size()));
  EXPECT_EQ(buffer[1], 0x03);
  EXPECT_EQ(descriptorText(buffer.data()), "Zemrik");
  ASSERT_TRUE(device->getIndexedString(2, buffer.data(), buffer.size()));
  EXPECT_EQ(descriptorText(buffer.data()), "Wireless Controller");
  // String 0 is asked without a language id and lists the languages.
  buffer.fill(0);
  ASSERT_TRUE(device->getIndexedString(0, buffer.data(), buffer.size()));
  EXPECT_EQ((std::array<std::uint8_t, 5>{buffer[0], buffer[1], buffer[2], buffer[3], buffer[4]}),
            (std::array<std::uint8_t, 5>{0x04, 0x03, 0x09, 0x04, 0x00}));

  // A stalled request and a reply too short to be a descriptor both fail.
  EXPECT_FALSE(device->getIndexedString(3, buffer.data(), buffer.size()));
  EXPECT_EQ(device->lastError(), EPIPE);
  EXPECT_FALSE(device->getIndexedString(4, buffer.data(), buffer.size()));
  EXPECT_EQ(device->lastError(), ENODATA);

  EXPECT_EQ(usb.replayed(), 5);
  EXPECT_TRUE(usb.unmatched().empty()) << usb.unmatched().front();
}

// Waits until thread `tid` of this process sits in poll(); false after five
// seconds.
bool waitUntilInPoll(pid_t tid) {
  const std::string file = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream input(file);
    long number = -1;
    if (input >> number && (number == SYS_poll || number == SYS_ppoll)) return true;
    std::this_thread::yield();
  }
  return false;
}

TEST_F(UmockdevBus, ReadPendingWhenThePadLeavesFailsWithTheDeviceGone) {
  std::unique_ptr<platform_test::UmockdevHidrawNode> node = plugPad(4);
  hid::LinuxBus bus;
  std::unique_ptr<hid::Device> device = bus.open(bus.enumerate().at(0));
  ASSERT_NE(device, nullptr);

  // The node delivers what the pad sends, and a quiet pad lets a read time out.
  sim::Ps4PadInput cross;
  cross.faceButtons = 0x20;
  model->emit(cross);
  std::array<std::uint8_t, 65> buffer{};
  std::size_t count = 0;
  ASSERT_EQ(device->readInputReport(buffer.data(), buffer.size(), 2000, &count),
            hid::ReadResult::Ok);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + count),
            sim::EncodePs4InputReport(cross));
  EXPECT_EQ(device->readInputReport(buffer.data(), buffer.size(), 20, &count),
            hid::ReadResult::Timeout);

  // A read without a time limit waits in poll() when the pad leaves.
  std::promise<pid_t> readerTid;
  std::future<hid::ReadResult> reading = std::async(std::launch::async, [&] {
    readerTid.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
    return device->readInputReport(buffer.data(), buffer.size(), -1, &count);
  });
  const bool waitingInPoll = waitUntilInPoll(readerTid.get_future().get());
  node->unplug();
  EXPECT_TRUE(waitingInPoll);
  if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    device->cancelRead();  // releases the reader so the test can end
    FAIL() << "the pending read did not end when the pad left";
  }
  EXPECT_EQ(reading.get(), hid::ReadResult::Failed);
  EXPECT_EQ(count, 0u);
  // hidraw's read answers EIO once its device has gone; every later call on
  // the handle answers ENODEV.
  EXPECT_EQ(device->lastError(), EIO);
  hid::Attributes attributes;
  EXPECT_FALSE(device->getAttributes(attributes));
  EXPECT_TRUE(hid::isDeviceGone(device->lastError()));
}

}  // namespace
