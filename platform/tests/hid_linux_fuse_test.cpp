/*
 * Runs hid::LinuxBus against a fake sysfs tree and a device folder served by FakeHidrawFs.
 * Enumeration therefore reads real sysfs-shaped links, and every device call reaches a fake node
 * through the kernel. The fixture builds two nodes and their matching sysfs entries, then mounts
 * FUSE over the device folder. It skips the tests where mounting is not allowed. The tests cover
 * attributes, report ids, the id check in paths, and unplugging.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "platform/hid_linux.h"
#include "platform/tests/fake_hidraw_fs.h"
#include "platform/tests/fake_sysfs.h"

namespace {

using platform_test::FakeHidrawFs;
using platform_test::FakeSysfs;

// hidraw0: a pad that numbers its reports (input 1, output 5, feature 4);
// hidraw1: a device that does not number them (one input, one output).
const std::vector<std::uint8_t> kNumberedDescriptor = {
    0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x30, 0x15, 0x00, 0x26, 0xFF,
    0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x85, 0x05, 0x06, 0x00, 0xFF, 0x09, 0x22,
    0x95, 0x1F, 0x91, 0x02, 0x85, 0x04, 0x09, 0x23, 0x95, 0x24, 0xB1, 0x02, 0xC0};
const std::vector<std::uint8_t> kUnnumberedDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
    0x08, 0x95, 0x40, 0x09, 0x02, 0x81, 0x02, 0x09, 0x03, 0x91, 0x02, 0xC0};

class HidrawThroughKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::FakeHidrawNode& pad = fs.addNode("hidraw0");
    pad.info = {3, 0x054C, 0x05C4};
    pad.descriptor = kNumberedDescriptor;
    platform_test::FakeHidrawNode& maker = fs.addNode("hidraw1");
    maker.info = {3, 0x2F24, static_cast<__s16>(0x0137)};
    maker.descriptor = kUnnumberedDescriptor;
    // addUsbDevice returns the interface folder that the HID device hangs from; its release "0100"
    // is what later reads back as versionNumber 0x0100.
    tree.addHidraw(tree.addUsbDevice("1-2", 1, 4, "0100"), "0003:054C:05C4.0001", "hidraw0",
                   "HID_ID=0003:0000054C:000005C4\n");
    tree.addHidraw(tree.addUsbDevice("1-3", 1, 6, "0100"), "0003:2F24:0137.0002", "hidraw1",
                   "HID_ID=0003:00002F24:00000137\n");
    std::string error;
    // Without a mount there are no working device nodes, so the test is skipped rather than
    // failed.
    if (!fs.mount(tree.dev(), error)) GTEST_SKIP() << error;
  }

  FakeSysfs tree;
  // Members are destroyed in reverse order of declaration: the bus goes first, then fs unmounts,
  // and then the tree's folder is removed.
  FakeHidrawFs fs;  // unmounted before the tree is removed
  // The bus is given the fake tree's sysfs and device roots in place of the system ones.
  hid::LinuxBus bus{tree.sysfs(), tree.dev()};
  std::array<std::uint8_t, 65> buffer{};
  std::size_t count = 0;
};

TEST_F(HidrawThroughKernel, AnswersAttributesReportsAndDescriptor) {
  const std::vector<std::string> paths = bus.enumerate();
  ASSERT_EQ(paths.size(), 2u);
  std::unique_ptr<hid::Device> pad = bus.open(paths[0]);
  ASSERT_NE(pad, nullptr);

  hid::Attributes attributes;
  ASSERT_TRUE(pad->getAttributes(attributes));
  EXPECT_EQ(attributes.vendorId, 0x054C);
  EXPECT_EQ(attributes.productId, 0x05C4);
  EXPECT_EQ(attributes.versionNumber, 0x0100);
  // Output id 5 matches the output report that the numbered descriptor declares.
  EXPECT_EQ(pad->firstOutputReportId(), 5);

  // Feature round trip; an unknown feature report fails with the kernel's errno.
  std::array<std::uint8_t, 65> feature{};
  // Filling with i * 3 makes every byte distinct, so a shifted or partial round trip would show;
  // byte 0 is the report id 4.
  for (std::size_t i = 0; i < feature.size(); ++i) feature[i] = static_cast<std::uint8_t>(i * 3);
  feature[0] = 0x04;
  ASSERT_TRUE(pad->setFeatureReport(feature.data(), feature.size()));
  buffer[0] = 0x04;
  ASSERT_TRUE(pad->getFeatureReport(buffer.data(), buffer.size()));
  EXPECT_EQ(buffer, feature);
  buffer[0] = 0x03;
  // Id 3 was never set, so the fake answers EPIPE.
  EXPECT_FALSE(pad->getFeatureReport(buffer.data(), buffer.size()));
  EXPECT_EQ(pad->lastError(), EPIPE);

  buffer.fill(0);
  buffer[0] = 0x01;
  // The fake fills the requested 10 bytes with the id, so buffer[9] must be 1.
  ASSERT_TRUE(pad->getInputReport(buffer.data(), 10));
  EXPECT_EQ(buffer[9], 0x01);

  const std::uint8_t output[] = {0x05, 0xFF, 0x04, 0x00, 0x80, 0x40};
  ASSERT_TRUE(pad->setOutputReport(output, sizeof output));
  std::size_t written = 0;
  // setOutputReport travels through HIDIOCSOUTPUT and writeOutputReport through write(), so each
  // one lands in its own list on the node.
  ASSERT_TRUE(pad->writeOutputReport(output, sizeof output, &written));
  EXPECT_EQ(written, sizeof output);
  const std::vector<std::uint8_t> sent(std::begin(output), std::end(output));
  fs.inspect("hidraw0", [&](platform_test::FakeHidrawNode& node) {
    EXPECT_EQ(node.outputRequests, std::vector<std::vector<std::uint8_t>>{sent});
    EXPECT_EQ(node.writes, std::vector<std::vector<std::uint8_t>>{sent});
  });

  // A numbered device's report keeps its own id byte.
  fs.pushInput("hidraw0", {0x01, 0x80, 0x7F});
  // The report is queued before the read starts, so the read returns well inside the 2000 timeout.
  ASSERT_EQ(pad->readInputReport(buffer.data(), buffer.size(), 2000, &count), hid::ReadResult::Ok);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffer[0], 0x01);
  EXPECT_EQ(buffer[2], 0x7F);
}

TEST_F(HidrawThroughKernel, PutsReportIdZeroBeforeReportsOfAnUnnumberedDevice) {
  std::unique_ptr<hid::Device> device = bus.open(bus.enumerate()[1]);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->firstOutputReportId(), 0);
  buffer.fill(0xEE);
  fs.pushInput("hidraw1", {0xA5, 0xE1, 0x5A});
  ASSERT_EQ(device->readInputReport(buffer.data(), buffer.size(), 2000, &count),
            hid::ReadResult::Ok);
  // Four bytes: the inserted id 0 plus the report's three.
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(buffer[0], 0x00);
  EXPECT_EQ(buffer[1], 0xA5);
  EXPECT_EQ(buffer[3], 0x5A);

  // Truncated to the caller's length, id byte included.
  fs.pushInput("hidraw1", {0x11, 0x22, 0x33, 0x44});
  // Length 3 gives the id 0 followed by 0x11 and 0x22; buffer[3] still holds 0x5A from the first
  // read, so nothing past the length was written.
  ASSERT_EQ(device->readInputReport(buffer.data(), 3, 2000, &count), hid::ReadResult::Ok);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffer[2], 0x22);
  EXPECT_EQ(buffer[3], 0x5A);
}

TEST_F(HidrawThroughKernel, RefusesAPathWhoseIdsNoLongerMatchTheNode) {
  // The part after '#' carries vendor and product ids; when they differ from the node's own, open
  // refuses the path.
  EXPECT_EQ(bus.open(tree.dev() + "/hidraw0#vid_2f24&pid_0137"), nullptr);
  EXPECT_NE(bus.open(tree.dev() + "/hidraw0#vid_054c&pid_05c4"), nullptr);
}

TEST_F(HidrawThroughKernel, BlockedReadFailsWhenTheNodeGoesAway) {
  std::unique_ptr<hid::Device> pad = bus.open(bus.enumerate()[0]);
  ASSERT_NE(pad, nullptr);
  // The unplug comes 30 ms later, so the read, with a timeout of -1, is already waiting when the
  // node goes away.
  std::thread unplugger([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    fs.unplug("hidraw0");
  });
  EXPECT_EQ(pad->readInputReport(buffer.data(), buffer.size(), -1, &count),
            hid::ReadResult::Failed);
  unplugger.join();
  // Once the node is gone, the device reports ENODEV, and later calls such as getAttributes fail.
  EXPECT_EQ(pad->lastError(), ENODEV);
  hid::Attributes attributes;
  EXPECT_FALSE(pad->getAttributes(attributes));
}

}  // namespace
