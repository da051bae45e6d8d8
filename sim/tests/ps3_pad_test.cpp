/*
 * Exercises the simulated PS3 pad through the bus on a virtual clock. It covers the signature
 * feature report on id 0 and its refusal for id 3, and the 49-byte input layout. It also checks
 * pacing at the report interval, recording of output reports, and an unplug followed by plug and a
 * fresh open. A last pad is set not to answer the signature but still counts the request.
 */
#include "sim/ps3_pad.h"

#include <gtest/gtest.h>

#include "platform/timing.h"
#include "sim/sim_bus.h"

namespace sim {
namespace {

TEST(Ps3PadTest, SignatureInputLayoutOutputsAndReplug) {
  timing::VirtualClock clock;
  timing::ScopedClock scoped(clock);
  Bus bus(clock);
  Ps3PadOptions options;
  options.capabilities = 0x0C;
  options.reportIntervalMs = 10;
  auto pad = std::make_shared<Ps3Pad>(options);
  const int id = bus.addDevice(pad, kPs3VendorId, kPs3ProductId);
  std::unique_ptr<hid::Device> device = bus.open(bus.pathOf(id));

  Bytes buffer(65, 0);
  EXPECT_TRUE(device->getFeatureReport(buffer.data(), buffer.size()));
  // Byte 4 echoes options.capabilities, 0x0C here.
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), (Bytes{0x00, 0x21, 0x26, 0x01, 0x0C}));
  buffer.assign(65, 0);
  buffer[0] = 0x03;
  EXPECT_FALSE(device->getFeatureReport(buffer.data(), buffer.size()));

  Ps3PadInput input;
  input.buttons1 = 0x42;
  input.buttons2 = 0x10;
  input.hat = 2;
  input.leftX = 7;
  input.rightY = 9;
  input.pressures[kPressureRight] = 11;
  input.pressures[kPressureR2] = 22;
  pad->setInput(input);
  std::size_t count = 0;
  // The first read returns at once with 49 bytes: id 1, the two button bytes, the hat, then the
  // sticks in bytes 4 to 7 with unset axes at 128. Pressures follow, with Right at byte 8 and R2
  // at byte 19.
  ASSERT_EQ(device->readInputReport(buffer.data(), buffer.size(), -1, &count), hid::ReadResult::Ok);
  EXPECT_EQ(count, 49u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 8),
            (Bytes{0x01, 0x42, 0x10, 0x02, 7, 128, 128, 9}));
  EXPECT_EQ(buffer[8], 11);
  EXPECT_EQ(buffer[19], 22);
  // The next report is due one interval later, so this blocking read moves the virtual clock to 10
  // ms.
  ASSERT_EQ(device->readInputReport(buffer.data(), buffer.size(), -1), hid::ReadResult::Ok);
  EXPECT_EQ(clock.nowMs(), 10u);

  const Bytes ledOn{0x00, 0x01, 0x08, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_TRUE(device->writeOutputReport(ledOn.data(), ledOn.size()));
  EXPECT_EQ(pad->outputReports(), std::vector<Bytes>{ledOn});

  // An unplug from the model side fails the blocked read even with no timeout. bus.plug brings the
  // device back, and it needs a fresh open.
  pad->unplug();
  EXPECT_EQ(device->readInputReport(buffer.data(), buffer.size(), -1), hid::ReadResult::Failed);
  bus.plug(id);
  device = bus.open(bus.pathOf(id));
  ASSERT_NE(device, nullptr);
  buffer.assign(65, 0);
  EXPECT_TRUE(device->getFeatureReport(buffer.data(), buffer.size()));

  Ps3PadOptions silent;
  silent.answersSignature = false;
  // Product id 0x0001 makes this a second, separate entry on the same bus.
  auto other = std::make_shared<Ps3Pad>(silent);
  std::unique_ptr<hid::Device> otherDevice =
      bus.open(bus.pathOf(bus.addDevice(other, kPs3VendorId, 0x0001)));
  buffer.assign(65, 0);
  EXPECT_FALSE(otherDevice->getFeatureReport(buffer.data(), buffer.size()));
  EXPECT_EQ(other->signatureRequests(), 1);
}

}  // namespace
}  // namespace sim
