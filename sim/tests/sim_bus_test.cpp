/*
 * Exercises the simulated HID bus through the same hid:: calls the platform code uses. Each
 * fixture test owns a virtual clock, installs it for the test's duration, builds a bus on it and
 * logs every arrival and removal the bus reports. Small device models supply the answers:
 * EchoModel turns each output report into an input report, and StreamingModel produces a report
 * each time one is pulled. Timeouts and delays run in virtual milliseconds, so the tests check
 * exact clock values; only the blocking-read tests sleep in real time, to let the reader thread
 * block.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sim/sim_bus.h"

namespace {

using sim::Bytes;

// Answers feature report 3 with a signature, echoes output reports as input
// reports, and knows string 0xFF.
class EchoModel : public sim::DeviceModel {
 public:
  // Answers only feature report 3, and only into a buffer of at least five bytes. Anything else
  // fails, which the bus then reports as a nonzero last error.
  bool getFeatureReport(std::uint8_t* buffer, std::size_t length) override {
    if (length < 5 || buffer[0] != 3) return false;
    buffer[1] = 0x21;
    buffer[2] = 0x27;
    buffer[3] = 0x04;
    buffer[4] = 0x4D;
    return true;
  }
  bool setOutputReport(const std::uint8_t* buffer, std::size_t length) override {
    received.assign(buffer, buffer + length);
    // Emitting the same bytes back lets a test read its own output report as the next input
    // report; for example {5, 0xA5, 0xF3, 0x5A} is read back with a count of 4.
    host().emitInputReport(Bytes(buffer, buffer + length));
    return true;
  }
  bool getIndexedString(int index, std::uint8_t* buffer, std::size_t length) override {
    // Only index 0xFF with room for four bytes is answered, so the recording test can log one
    // successful and one failed string request.
    if (index != 0xFF || length < 4) return false;
    buffer[0] = 4;
    buffer[1] = 3;
    buffer[2] = 'A';
    buffer[3] = 0;
    return true;
  }
  // Last output report the model accepted; the fault test clears it to show that a refused
  // transfer never reaches the model.
  Bytes received;
};

struct BusFixture : ::testing::Test {
  timing::VirtualClock clock;
  // Members are built in declaration order, so the clock exists before it is installed and before
  // the bus that uses it, and all three are destroyed in reverse.
  timing::ScopedClock installed{clock};
  sim::Bus bus{clock};
  std::vector<std::pair<hid::Change, std::string>> changes;

  void SetUp() override {
    // Subscribing before any device is added means the arrival from addDevice is logged too. That
    // is why an add followed by an unplug leaves two entries.
    bus.subscribe([this](hid::Change change, const std::string& path) {
      changes.emplace_back(change, path);
    });
  }
};

TEST_F(BusFixture, WalkIsStableAndEndsPastTheLast) {
  int first = bus.addDevice(std::make_shared<EchoModel>(), 0x054C, 0x05C4);
  int second = bus.addDevice(std::make_shared<EchoModel>(), 0x0F0D, 0x005A);
  int third = bus.addDevice(std::make_shared<EchoModel>(), 0x2F24, 0x0137);
  // Two walks in a row return the same paths in the same order, the order in which the devices
  // were added.
  EXPECT_EQ(bus.enumerate(), bus.enumerate());
  ASSERT_EQ(bus.enumerate().size(), 3u);
  EXPECT_EQ(hid::interfacePathAt(bus, 0), bus.pathOf(first));
  EXPECT_EQ(hid::interfacePathAt(bus, 2), bus.pathOf(third));
  EXPECT_FALSE(hid::interfacePathAt(bus, 3).has_value());

  // Unplugging the middle device closes the gap: the third device moves to index 1 and index 2
  // falls past the end.
  bus.unplug(second);
  EXPECT_EQ(hid::interfacePathAt(bus, 1), bus.pathOf(third));
  EXPECT_FALSE(hid::interfacePathAt(bus, 2).has_value());

  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  // The vendor and product ids are read back from the path text alone.
  ASSERT_TRUE(hid::parseVidPidFromPath(bus.pathOf(third), vendor, product));
  EXPECT_EQ(vendor, 0x2F24);
  EXPECT_EQ(product, 0x0137);
}

TEST_F(BusFixture, RefusedOpenGivesADeviceWhoseAttributesCannotBeRead) {
  int id = bus.addDevice(std::make_shared<EchoModel>(), 0x046D, 0xC52B);
  bus.setOpenRefused(id, true);
  // A refused open gives no device through bus.open, yet openByIndex still returns a non-null
  // handle; reading that handle's attributes fails.
  EXPECT_EQ(bus.open(bus.pathOf(id)), nullptr);
  auto opened = hid::openByIndex(bus, 0);
  ASSERT_TRUE(opened.has_value());
  ASSERT_NE(opened->get(), nullptr);
  hid::Attributes attributes;
  EXPECT_FALSE((*opened)->getAttributes(attributes));
  EXPECT_FALSE(hid::openByIndex(bus, 1).has_value());
}

TEST_F(BusFixture, CallsReachTheModelAndUnknownCallsFail) {
  auto model = std::make_shared<EchoModel>();
  int id = bus.addDevice(model, 0x054C, 0x05C4);
  auto device = bus.open(bus.pathOf(id));
  ASSERT_NE(device, nullptr);
  hid::Attributes attributes;
  ASSERT_TRUE(device->getAttributes(attributes));
  EXPECT_EQ(attributes.vendorId, 0x054C);
  EXPECT_EQ(attributes.productId, 0x05C4);

  // Byte 0 is the report id and the rest of the array is zeroed. Only id 3 gets the model's
  // signature in bytes 1 to 4, so the zero-id request below fails.
  std::uint8_t feature[65] = {3};
  ASSERT_TRUE(device->getFeatureReport(feature, sizeof feature));
  EXPECT_EQ(feature[4], 0x4D);
  std::uint8_t other[65] = {0};
  EXPECT_FALSE(device->getFeatureReport(other, sizeof other));
  EXPECT_NE(device->lastError(), 0);

  const std::uint8_t output[4] = {5, 0xA5, 0xF3, 0x5A};
  ASSERT_TRUE(device->setOutputReport(output, sizeof output));
  std::uint8_t input[64] = {};
  std::size_t count = 0;
  ASSERT_EQ(device->readInputReport(input, sizeof input, 100, &count), hid::ReadResult::Ok);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(input[2], 0xF3);
  // EchoModel overrides only setOutputReport, and the write path is expected to fail for it.
  EXPECT_FALSE(device->writeOutputReport(output, sizeof output));
}

TEST_F(BusFixture, ReadTimesOutOnTheClockWithNothingQueued) {
  int id = bus.addDevice(std::make_shared<EchoModel>(), 0x054C, 0x05C4);
  auto device = bus.open(bus.pathOf(id));
  std::uint8_t input[64];
  std::uint64_t before = clock.nowMs();
  // No report is queued, so the read waits out its full timeout on the virtual clock, which
  // advances by exactly 500 ms.
  EXPECT_EQ(device->readInputReport(input, sizeof input, 500), hid::ReadResult::Timeout);
  EXPECT_EQ(clock.nowMs() - before, 500u);
}

TEST_F(BusFixture, EmptyReportIsReadAsNoBytes) {
  int id = bus.addDevice(std::make_shared<EchoModel>(), 0x054C, 0x05C4);
  auto device = bus.open(bus.pathOf(id));
  bus.emitInputReport(id, Bytes{});
  std::uint8_t input[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  std::size_t count = 99;
  // A zero timeout still returns a report that is already queued. The empty report sets the count
  // to 0 and leaves the buffer untouched.
  EXPECT_EQ(device->readInputReport(input, sizeof input, 0, &count), hid::ReadResult::Ok);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(input[0], 0xAA);
}

TEST_F(BusFixture, UnplugFailsABlockedReadAndEveryLaterCall) {
  int id = bus.addDevice(std::make_shared<EchoModel>(), 0x054C, 0x05C4);
  auto device = bus.open(bus.pathOf(id));
  std::atomic<int> result{-1};
  std::thread reader([&] {
    std::uint8_t input[64];
    // A timeout of -1 waits without limit, so only the unplug can end this read.
    result = static_cast<int>(device->readInputReport(input, sizeof input, -1));
  });
  // The real-time sleep gives the reader thread time to enter its blocking read before the unplug.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(result.load(), -1) << "read must block while nothing arrives";
  bus.unplug(id);
  reader.join();
  EXPECT_EQ(result.load(), static_cast<int>(hid::ReadResult::Failed));
  hid::Attributes attributes;
  EXPECT_FALSE(device->getAttributes(attributes));
  // One arrival from addDevice and one removal from unplug.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].first, hid::Change::Removal);

  // The old handle stays dead after a re-plug; a new open works.
  bus.plug(id);
  EXPECT_FALSE(device->getAttributes(attributes));
  auto reopened = bus.open(bus.pathOf(id));
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(reopened->getAttributes(attributes));
}

TEST_F(BusFixture, CancelWakesABlockedReadAndSticksUntilCleared) {
  int id = bus.addDevice(std::make_shared<EchoModel>(), 0x054C, 0x05C4);
  auto device = bus.open(bus.pathOf(id));
  std::atomic<int> result{-1};
  std::thread reader([&] {
    std::uint8_t input[64];
    result = static_cast<int>(device->readInputReport(input, sizeof input, -1));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  device->cancelRead();
  reader.join();
  EXPECT_EQ(result.load(), static_cast<int>(hid::ReadResult::Cancelled));
  std::uint8_t input[64];
  // The cancel persists: a new read with no time limit returns Cancelled at once instead of
  // blocking.
  EXPECT_EQ(device->readInputReport(input, sizeof input, -1), hid::ReadResult::Cancelled);
  device->clearCancel();
  // After clearCancel the read waits again and, with nothing queued, times out after 10 ms.
  EXPECT_EQ(device->readInputReport(input, sizeof input, 10), hid::ReadResult::Timeout);
}

TEST_F(BusFixture, ReenumerationSendsRemovalThenArrivalUnderNewIdsAfterTheDelay) {
  int id = bus.addDevice(std::make_shared<EchoModel>(), 0x2F24, 0x0137);
  std::string normalPath = bus.pathOf(id);
  // Drops the arrival from the first add, so the indices below count only the changes made by the
  // re-enumeration.
  changes.clear();
  // The removal is sent at once; the arrival under the new product id follows after 1000 ms of
  // clock time.
  bus.reenumerate(id, 0x2F24, 0x0001, 1000);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(hid::Change::Removal, normalPath));
  EXPECT_TRUE(bus.enumerate().empty());
  // At 999 ms nothing has arrived yet; one more millisecond releases the arrival.
  clock.sleepMs(999);
  EXPECT_EQ(changes.size(), 1u);
  clock.sleepMs(1);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].first, hid::Change::Arrival);
  EXPECT_NE(changes[1].second, normalPath);
  EXPECT_NE(changes[1].second.find("pid_0001"), std::string::npos);
  EXPECT_EQ(bus.enumerate(), std::vector<std::string>{changes[1].second});
}

TEST_F(BusFixture, InjectedFaultsDoWhatTheySay) {
  auto model = std::make_shared<EchoModel>();
  int id = bus.addDevice(model, 0x054C, 0x05C4);
  auto device = bus.open(bus.pathOf(id));
  std::uint8_t input[64];
  const std::uint8_t output[4] = {5, 1, 2, 3};

  // Refused transfer: the second set-output fails, the model never sees it.
  bus.injectFault(id, {sim::Call::SetOutput, sim::FaultKind::Refuse, 1, 1, std::nullopt, {}});
  EXPECT_TRUE(device->setOutputReport(output, sizeof output));
  // Each successful set-output queues an echo. Reading it here keeps the queue empty for the
  // timeouts checked later.
  ASSERT_EQ(device->readInputReport(input, sizeof input, 0), hid::ReadResult::Ok);
  model->received.clear();
  EXPECT_FALSE(device->setOutputReport(output, sizeof output));
  EXPECT_TRUE(model->received.empty());
  EXPECT_TRUE(device->setOutputReport(output, sizeof output)) << "fault applies once";
  ASSERT_EQ(device->readInputReport(input, sizeof input, 0), hid::ReadResult::Ok);

  // Lost reply: the send goes through but its answer never arrives.
  bus.injectFault(id, {sim::Call::SetOutput, sim::FaultKind::LoseReply, 0, 1, std::nullopt, {}});
  EXPECT_TRUE(device->setOutputReport(output, sizeof output));
  // The lost reply leaves nothing queued, so the read times out after 50 ms.
  EXPECT_EQ(device->readInputReport(input, sizeof input, 50), hid::ReadResult::Timeout);

  // Garbled reply bytes, only for report id 3.
  bus.injectFault(id, {sim::Call::GetFeature, sim::FaultKind::Garble, 0, 1, 3, {0xEE, 0xEE}});
  std::uint8_t feature[65] = {3};
  ASSERT_TRUE(device->getFeatureReport(feature, sizeof feature));
  // Byte 1 carries the garble bytes while byte 3 still holds the model's own value, so the
  // garbling covers only part of the reply.
  EXPECT_EQ(feature[1], 0xEE);
  EXPECT_EQ(feature[3], 0x04);

  // Stalled read: a queued report is not delivered; the read times out.
  bus.injectFault(id, {sim::Call::Read, sim::FaultKind::Stall, 0, 1, std::nullopt, {}});
  EXPECT_TRUE(device->setOutputReport(output, sizeof output));
  EXPECT_EQ(device->readInputReport(input, sizeof input, 200), hid::ReadResult::Timeout);
  // The stalled report was kept: the next read, with a zero timeout, returns it.
  EXPECT_EQ(device->readInputReport(input, sizeof input, 0), hid::ReadResult::Ok);

  // Refused open.
  bus.injectFault(id, {sim::Call::Open, sim::FaultKind::Refuse, 0, 1, std::nullopt, {}});
  EXPECT_EQ(bus.open(bus.pathOf(id)), nullptr);
  // The refused open applies once; the next open succeeds.
  EXPECT_NE(bus.open(bus.pathOf(id)), nullptr);
}

TEST_F(BusFixture, RecordsTransfersWhenAsked) {
  int id = bus.addDevice(std::make_shared<EchoModel>(), 0x054C, 0x05C4);
  auto device = bus.open(bus.pathOf(id));
  // Both string requests are logged: the first with the model's reply bytes, the failed one with
  // ok false.
  bus.setRecording(true);
  std::uint8_t text[4] = {};
  ASSERT_TRUE(device->getIndexedString(0xFF, text, sizeof text));
  EXPECT_FALSE(device->getIndexedString(0xFE, text, sizeof text));
  auto transfers = bus.transfers();
  ASSERT_EQ(transfers.size(), 2u);
  EXPECT_EQ(transfers[0].call, sim::Call::IndexedString);
  EXPECT_TRUE(transfers[0].ok);
  EXPECT_EQ(transfers[0].reply, (Bytes{4, 3, 'A', 0}));
  EXPECT_FALSE(transfers[1].ok);
}

// Streams reports on demand, one every 4 ms of clock time.
class StreamingModel : public sim::DeviceModel {
 public:
  std::optional<Bytes> nextInputReport() override {
    // Each pull advances the virtual clock by 4 ms and returns report id 1 with a counter byte.
    // Ten reads therefore leave the clock at 40 ms, and input[1] matches the loop index.
    host().clock().sleepMs(4);
    return Bytes{1, counter++};
  }
  std::uint8_t counter = 0;
};

TEST_F(BusFixture, StreamingModelPacesReportsOnTheClock) {
  int id = bus.addDevice(std::make_shared<StreamingModel>(), 0x054C, 0x05C4);
  auto device = bus.open(bus.pathOf(id));
  std::uint8_t input[64];
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(device->readInputReport(input, sizeof input, -1), hid::ReadResult::Ok);
    EXPECT_EQ(input[1], i);
  }
  EXPECT_EQ(clock.nowMs(), 40u);
}

}  // namespace
