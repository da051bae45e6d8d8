/*
 * Drives a simulated calibration pad through the bus in two variants. The 0x0135 model takes
 * 65-byte framed output reports and is answered by a separate input-report fetch. The 0x0137 model
 * queues one input report per command, which a timed read picks up. Each test scripts the pad's
 * version, readiness, stored state and results, attaches it on a virtual clock, then checks byte 8
 * of each reply and the command log.
 */
#include <gtest/gtest.h>

#include "sim/calibration_pad.h"
#include "sim/sim_bus.h"

namespace {

using sim::Bytes;
using Model = sim::CalibrationPad::Model;

// Report id 1, then the 0xA5 and 0x5A markers around the code, then the code's complement in byte
// 4; every later byte stays zero. For code 0x31, byte 4 is 0xFF - 0x31 = 0xCE.
Bytes Frame(std::uint8_t code, std::size_t length) {
  Bytes frame(length, 0);
  frame[0] = 0x01;
  frame[1] = 0xA5;
  frame[2] = code;
  frame[3] = 0x5A;
  frame[4] = static_cast<std::uint8_t>(0xFF - code);
  return frame;
}

class CalibrationPadTest : public ::testing::Test {
 protected:
  // The handle is opened on the fixture's bus, so it must be dropped before the fixture; tests
  // hold it in a local, which is destroyed first.
  std::unique_ptr<hid::Device> attach(std::shared_ptr<sim::CalibrationPad> pad, std::uint16_t pid) {
    int id = bus.addDevice(std::move(pad), 0x2F24, pid);
    return bus.open(bus.pathOf(id));
  }
  // 0x0135: send, then fetch; returns byte 8 and the reply.
  Bytes ask0135(hid::Device& device, std::uint8_t code) {
    Bytes frame = Frame(code, 65);
    EXPECT_TRUE(device.setOutputReport(frame.data(), frame.size()));
    // getInputReport takes the report id in byte 0 of the buffer, so the reply is requested as
    // report 1.
    Bytes reply(65, 0);
    reply[0] = 0x01;
    EXPECT_TRUE(device.getInputReport(reply.data(), reply.size()));
    return reply;
  }
  // This model has no fetch: the answer arrives as a queued input report, so a read that runs out
  // its 100 ms gives nullopt, which is how a silent or idle pad shows up.
  std::optional<Bytes> ask0137(hid::Device& device, std::uint8_t code) {
    Bytes frame = Frame(code, 64);
    EXPECT_TRUE(device.setOutputReport(frame.data(), frame.size()));
    Bytes reply(64, 0);
    if (device.readInputReport(reply.data(), reply.size(), 100) != hid::ReadResult::Ok) {
      return std::nullopt;
    }
    return reply;
  }

  timing::VirtualClock clock;
  sim::Bus bus{clock};
};

TEST_F(CalibrationPadTest, Model0135AnswersVersionStateAndAScriptedRun) {
  auto pad = std::make_shared<sim::CalibrationPad>(Model::Pid0135);
  pad->setVersion({0x01, 0x05, 0x02, 0x10});
  pad->setVersionNotReadyFetches(2);
  pad->setScript({1, 2, 3});
  auto device = attach(pad, 0x0135);

  // Both malformed frames are refused at setOutputReport and never reach the command log: 64 bytes
  // is the wrong length for this model, and a zeroed byte 4 breaks the complement check.
  Bytes wrongLength = Frame(0x31, 64);
  EXPECT_FALSE(device->setOutputReport(wrongLength.data(), wrongLength.size()));
  Bytes badComplement = Frame(0x31, 65);
  badComplement[4] = 0;
  EXPECT_FALSE(device->setOutputReport(badComplement.data(), badComplement.size()));

  EXPECT_EQ(ask0135(*device, 0x31)[8], 0) << "not calibrated yet";
  // With two not-ready fetches set, the fetch inside ask0135 and the next one both read 0. Only
  // the third reads 0xAA, followed by the four version bytes in bytes 9 to 12.
  EXPECT_EQ(ask0135(*device, 0x10)[8], 0x00);
  Bytes fetch(65, 0);
  fetch[0] = 0x01;
  ASSERT_TRUE(device->getInputReport(fetch.data(), fetch.size()));
  EXPECT_EQ(fetch[8], 0x00) << "second fetch still not ready";
  ASSERT_TRUE(device->getInputReport(fetch.data(), fetch.size()));
  EXPECT_EQ(fetch[8], 0xAA);
  EXPECT_EQ(Bytes(fetch.begin() + 9, fetch.begin() + 13), (Bytes{0x01, 0x05, 0x02, 0x10}));

  // Script {1, 2, 3}: the first start answers 0, the second answers 1, and the 0x31 polls then
  // show 2, 2 and 3.
  EXPECT_EQ(ask0135(*device, 0x30)[8], 0) << "first start refused";
  EXPECT_EQ(ask0135(*device, 0x30)[8], 1) << "accepted";
  EXPECT_EQ(ask0135(*device, 0x31)[8], 2);
  EXPECT_EQ(ask0135(*device, 0x31)[8], 2);
  EXPECT_EQ(ask0135(*device, 0x31)[8], 3);
  EXPECT_EQ(ask0135(*device, 0x31)[8], 1) << "calibrated from now on";
  // The log holds the code of every well-formed frame in order, including the refused start, but
  // neither malformed frame.
  EXPECT_EQ(pad->commands(), (Bytes{0x31, 0x10, 0x30, 0x30, 0x31, 0x31, 0x31, 0x31}));
}

TEST_F(CalibrationPadTest, Model0137QueuesOneReportPerCommandOrStaysSilent) {
  auto pad = std::make_shared<sim::CalibrationPad>(Model::Pid0137);
  pad->setStoredState(5);
  pad->setVersion({0x02, 0x0A, 0x77, 0x77});
  pad->setScript({0, 1, 4});
  auto device = attach(pad, 0x0137);

  // For this model, command 0x20 reports the stored state in byte 8 and only the first two version
  // bytes, in bytes 9 and 10.
  std::optional<Bytes> state = ask0137(*device, 0x20);
  ASSERT_TRUE(state);
  EXPECT_EQ((*state)[8], 5);
  EXPECT_EQ((*state)[9], 0x02);
  EXPECT_EQ((*state)[10], 0x0A);
  EXPECT_EQ((*state)[11], 0) << "only two version bytes";

  Bytes reply(64, 0);
  EXPECT_EQ(device->readInputReport(reply.data(), reply.size(), 100), hid::ReadResult::Timeout)
      << "no command, no report";
  // After 0xA0 answers 0xAA, the state queries return 2 and then 4 instead of the stored 5.
  EXPECT_EQ((*ask0137(*device, 0xA0))[8], 0xAA);
  EXPECT_EQ((*ask0137(*device, 0x20))[8], 2);
  EXPECT_EQ((*ask0137(*device, 0x20))[8], 4);

  // A silent pad still accepts the frame but queues nothing, so ask0137 returns nullopt.
  pad->setSilent(true);
  EXPECT_FALSE(ask0137(*device, 0x20).has_value());
}

}  // namespace
