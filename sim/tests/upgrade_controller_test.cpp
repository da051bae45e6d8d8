/*
 * Drives the simulated upgradable controller over the bus the way a host would. The fixture builds
 * the controller from options, adds it with its starting ids, opens it and logs bus changes. The
 * tests cover the normal-mode string descriptor, the string-request knock that restarts it into
 * the boot loader, a one-page write and checksum in the boot loader, and the faults that unplug it
 * for good.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "platform/timing.h"
#include "sim/sim_bus.h"
#include "sim/upgrade_controller.h"

namespace {

using sim::Bytes;

// Builds a 65-byte command frame: report id 0, 0xA5, the code, 0x5A, the code XOR 0xFF, then first
// as little-endian bytes 5 to 8 and byte9 at byte 9. For example, Command(0xE2, 0xAB) sets byte 4
// to 0x1D and byte 5 to 0xAB.
Bytes Command(std::uint8_t code, std::uint32_t first = 0, std::uint8_t byte9 = 0) {
  Bytes frame(65, 0);
  frame[1] = 0xA5;
  frame[2] = code;
  frame[3] = 0x5A;
  frame[4] = static_cast<std::uint8_t>(code ^ 0xFF);
  for (int i = 0; i < 4; ++i)
    frame[5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first >> (8 * i));
  frame[9] = byte9;
  return frame;
}

struct ControllerFixture : ::testing::Test {
  timing::VirtualClock clock;
  timing::ScopedClock installed{clock};
  sim::Bus bus{clock};
  std::shared_ptr<sim::UpgradeController> controller;
  int id = 0;
  std::unique_ptr<hid::Device> device;
  std::vector<std::pair<hid::Change, std::string>> changes;

  void Start(sim::UpgradeControllerOptions options) {
    controller = std::make_shared<sim::UpgradeController>(options);
    id = bus.addDevice(controller, controller->initialVendorId(), controller->initialProductId());
    // Subscribing after addDevice keeps the first arrival out of changes, so the knock test sees
    // only the restart's removal and arrival.
    bus.subscribe([this](hid::Change change, const std::string& path) {
      changes.emplace_back(change, path);
    });
    device = bus.open(bus.pathOf(id));
  }
  Bytes Exchange(const Bytes& frame) {
    // Sends one frame and waits 10 ms for one input report. Any failure or timeout gives an empty
    // result, which the tests treat as the failure signal.
    if (!device->writeOutputReport(frame.data(), frame.size())) return {};
    Bytes reply(65, 0);
    if (device->readInputReport(reply.data(), reply.size(), 10) != hid::ReadResult::Ok) return {};
    return reply;
  }
  void Reopen() { device = bus.open(bus.pathOf(id)); }
};

TEST_F(ControllerFixture, NormalModeReportsEachIcInItsStringDescriptor) {
  sim::UpgradeControllerOptions options;
  options.ics = {sim::UpgradeIcOptions{}, sim::UpgradeIcOptions{}};
  options.ics[1].updateId = 0x0401;
  options.ics[1].version = 0x0207;
  options.ics[1].subVersion = 0x0003;
  Start(options);
  Bytes descriptor(126, 0xEE);

  ASSERT_TRUE(device->getIndexedString(0xFF, descriptor.data(), descriptor.size()));

  // Length 18 is two header bytes plus 8 bytes for each of the two ICs. The trailing zeros show
  // that the 0xEE filler was cleared.
  EXPECT_EQ(Bytes(descriptor.begin(), descriptor.begin() + 19),
            (Bytes{18, 3, 0x03, 0x06, 0x01, 0x23, 0, 0, 0, 0, 0x04, 0x01, 0x02, 0x07, 0x00, 0x03, 0,
                   0, 0}));
  EXPECT_EQ(bus.pathOf(id), "sim:hid#1#vid_2f24&pid_0137");
}

TEST_F(ControllerFixture, KnockRestartsIntoTheBootLoaderAfterItsDelay) {
  sim::UpgradeControllerOptions options;
  options.leaveAfterMs = 20;
  options.restartDelayMs = 1500;
  Start(options);
  Bytes buffer(18);
  for (std::size_t length = 14; length <= 18; ++length) {
    // Five requests of index 0xFE with lengths 14 to 18 in a row complete the knock.
    ASSERT_TRUE(device->getIndexedString(0xFE, buffer.data(), length));
  }

  // The controller leaves after leaveAfterMs (20 ms) and returns 1500 ms later under the boot
  // loader's product id. It is still absent at 1519 ms and present at 1520 ms.
  clock.advanceMs(20);
  EXPECT_FALSE(bus.isPlugged(id));
  clock.advanceMs(1499);
  EXPECT_FALSE(bus.isPlugged(id));
  clock.advanceMs(1);
  ASSERT_TRUE(bus.isPlugged(id));
  EXPECT_EQ(changes, (std::vector<std::pair<hid::Change, std::string>>{
                         {hid::Change::Removal, "sim:hid#1#vid_2f24&pid_0137"},
                         {hid::Change::Arrival, "sim:hid#1#vid_2f24&pid_0001"}}));
  EXPECT_TRUE(controller->inBootLoader());
}

TEST_F(ControllerFixture, BootLoaderWritesAPageAndAnswersItsByteSum) {
  sim::UpgradeControllerOptions options;
  options.startInBootLoader = true;
  options.protocol = sim::BootProtocol::V2_0;
  options.ics[0].pageSize = 128;
  options.ics[0].pageCount = 1;
  options.ics[0].writtenVersion = 0x0130;
  Start(options);

  Bytes info = Exchange(Command(0xE1));
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(Bytes(info.begin() + 5, info.begin() + 15),
            (Bytes{0x03, 0x06, 0x01, 0x23, 0, 0, 0, 0, 0x02, 0x35}));

  ASSERT_FALSE(Exchange(Command(0xE2, 0xAB)).empty());
  Bytes data(65, 0);
  std::iota(data.begin() + 1, data.end(), std::uint8_t{1});
  ASSERT_TRUE(device->writeOutputReport(data.data(), data.size()));
  ASSERT_TRUE(device->writeOutputReport(data.data(), data.size()));
  // In protocol 2.0 the page data is sent after E2 and before E3; E3 then names page 0, and E4
  // commits the two buffered frames as the 128-byte page.
  ASSERT_FALSE(Exchange(Command(0xE3, 0)).empty());
  ASSERT_FALSE(Exchange(Command(0xE4)).empty());
  Bytes sum = Exchange(Command(0xE5, 0, 1));
  ASSERT_FALSE(sum.empty());
  EXPECT_EQ(Bytes(sum.begin() + 5, sum.begin() + 9), (Bytes{0x40, 0x10, 0, 0}))
      << "2 * (1 + ... + 64) = 4160";
  EXPECT_EQ(Exchange(Command(0xE1))[8], 0x30) << "the whole IC is written";

  Bytes end = Command(0xE6);
  // Byte 5 is not 0x11, so no further IC is entered and the restart goes to normal mode.
  end[5] = 0x12;
  ASSERT_FALSE(Exchange(end).empty());
  clock.advanceMs(2000);
  EXPECT_FALSE(controller->inBootLoader());
  EXPECT_EQ(controller->reportedVersion(0), 0x0130);
  EXPECT_EQ(bus.pathOf(id), "sim:hid#1#vid_2f24&pid_0137");
}

TEST_F(ControllerFixture, FaultsUnplugAtAStepAndNeverComeBack) {
  sim::UpgradeControllerOptions options;
  options.startInBootLoader = true;
  // The report count starts at 0, so the first command passes and the second unplugs the
  // controller.
  options.unplugAtReport = 1;
  Start(options);
  EXPECT_FALSE(Exchange(Command(0xE1)).empty());
  EXPECT_TRUE(Exchange(Command(0xE1)).empty());
  EXPECT_FALSE(bus.isPlugged(id));

  sim::UpgradeControllerOptions gone;
  gone.neverComesBack = true;
  controller = std::make_shared<sim::UpgradeController>(gone);
  int second =
      bus.addDevice(controller, controller->initialVendorId(), controller->initialProductId());
  device = bus.open(bus.pathOf(second));
  Bytes buffer(18);
  // The knock on index 0xFF starts a restart; with neverComesBack the controller unplugs instead
  // of re-enumerating.
  for (std::size_t length = 14; length <= 18; ++length) {
    device->getIndexedString(0xFF, buffer.data(), length);
  }
  clock.advanceMs(60000);
  EXPECT_FALSE(bus.isPlugged(second));
}

}  // namespace
