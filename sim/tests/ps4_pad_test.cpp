/*
 * Tests the simulated PS4 pad both as a pure encoder and attached to a bus on a virtual clock.
 * add() builds a pad from options, adds it under the probed ids and opens it. feature(), frame()
 * and answer() wrap feature fetches, 33-byte command frames on report 5, and the report-1 fetch
 * that answers a frame. The tests cover the 64-byte input layout, the probe and auth-chip feature
 * reports, and the TPV command exchange. They also cover output and sleep recording, paced
 * streaming with a bounded backlog, the autopilot's coverage, and unplugging.
 */
#include "sim/ps4_pad.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/timing.h"
#include "sim/sim_bus.h"

namespace sim {
namespace {

class Ps4PadTest : public ::testing::Test {
 protected:
  // A second call replaces pad and device with a new entry; the earlier device stays on the bus,
  // so counters read afterwards belong to the new pad.
  void add(Ps4PadOptions options = {}) {
    pad = std::make_shared<Ps4Pad>(options);
    deviceId = bus.addDevice(pad, kPs4ProbedVendorId, kPs4ProbedProductId);
    device = bus.open(bus.pathOf(deviceId));
    ASSERT_NE(device, nullptr);
  }

  // Returns the whole 65-byte buffer, id first, or an empty Bytes when the fetch is refused, so
  // tests check refusal with empty().
  Bytes feature(std::uint8_t id) {
    Bytes buffer(65, 0);
    buffer[0] = id;
    if (!device->getFeatureReport(buffer.data(), buffer.size())) return {};
    return buffer;
  }

  // The 28-byte pattern fills bytes 5 to 32. goodPattern false flips the low bit of byte 10. For
  // every command but 0xE1, byte 5 is then overwritten with byte5, so only start frames carry the
  // whole pattern.
  bool frame(std::uint8_t command, std::uint8_t byte5, bool goodPattern = true) {
    static const std::uint8_t kPattern[28] = {
        0x54, 0x50, 0x56, 0x31, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9,
        0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    Bytes buffer(33, 0);
    buffer[0] = 0x05;
    buffer[1] = 0xA5;
    buffer[2] = command;
    buffer[3] = 0x5A;
    buffer[4] = static_cast<std::uint8_t>(~command);
    std::copy(std::begin(kPattern), std::end(kPattern), buffer.begin() + 5);
    if (!goodPattern) buffer[10] ^= 1;
    if (command != 0xE1) buffer[5] = byte5;
    return device->setOutputReport(buffer.data(), buffer.size());
  }

  Bytes answer() {
    Bytes buffer(65, 0);
    buffer[0] = 0x01;
    if (!device->getInputReport(buffer.data(), buffer.size())) return {};
    return buffer;
  }

  timing::VirtualClock clock;
  timing::ScopedClock scoped{clock};
  Bus bus{clock};
  std::shared_ptr<Ps4Pad> pad;
  int deviceId = 0;
  std::unique_ptr<hid::Device> device;
};

TEST_F(Ps4PadTest, InputReportLayout) {
  Ps4PadInput input;
  input.leftX = 1;
  input.rightY = 4;
  input.hat = 3;
  input.faceButtons = 0x20;
  input.shoulderButtons = 0x0C;
  input.systemButtons = 0x02;
  input.l2 = 30;
  input.r2 = 200;
  input.headphone = true;
  input.contact1 = TouchContact{0x12, 960, 471};
  input.contact2 = TouchContact{0x85, 1919, 941};
  input.steering = 0x8000;
  input.brake = 0x1234;
  const Bytes report = EncodePs4InputReport(input);
  ASSERT_EQ(report.size(), 64u);
  EXPECT_EQ(report[0], 0x01);
  EXPECT_EQ(report[1], 1);
  EXPECT_EQ(report[4], 4);
  // Byte 5 packs the hat into the low nibble and faceButtons into the high one: 3 | 0x20 = 0x23.
  EXPECT_EQ(report[5], 0x23);
  EXPECT_EQ(report[6], 0x0C);
  EXPECT_EQ(report[7], 0x02);
  EXPECT_EQ(report[8], 30);
  EXPECT_EQ(report[9], 200);
  EXPECT_EQ(report[30] & 0x60, 0x20);
  // Each contact takes 4 bytes: the id, then x and y as 12-bit values. x = 960 = 0x3C0 gives 0xC0,
  // then 0x3 in the low nibble beside y's low nibble 7 (471 = 0x1D7) gives 0x73, then 0x1D.
  EXPECT_EQ(Bytes(report.begin() + 35, report.begin() + 43),
            (Bytes{0x12, 0xC0, 0x73, 0x1D, 0x85, 0x7F, 0xD7, 0x3A}));
  // Steering 0x8000 and brake 0x1234 are stored low byte first; the unset field between them reads
  // FF FF.
  EXPECT_EQ(Bytes(report.begin() + 43, report.begin() + 49),
            (Bytes{0x00, 0x80, 0xFF, 0xFF, 0x34, 0x12}));

  add();
  pad->emit(input);
  Bytes read(65, 0);
  std::size_t count = 0;
  // The report is already queued by emit, so a timeout of 0 suffices.
  ASSERT_EQ(device->readInputReport(read.data(), read.size(), 0, &count), hid::ReadResult::Ok);
  EXPECT_EQ(Bytes(read.begin(), read.begin() + 64), report);
}

TEST_F(Ps4PadTest, ProbeAnswers) {
  Ps4PadOptions options;
  options.capabilities = 0x09;
  add(options);
  const Bytes probe = feature(0x03);
  EXPECT_EQ(Bytes(probe.begin(), probe.begin() + 5), (Bytes{0x03, 0x21, 0x27, 0x04, 0x09}));
  EXPECT_TRUE(feature(0x00).empty());  // no PS3-style signature

  // With answersProbe false the fetch is refused but still counted.
  options.answersProbe = false;
  add(options);
  EXPECT_TRUE(feature(0x03).empty());
  EXPECT_EQ(pad->probeRequests(), 1);
}

TEST_F(Ps4PadTest, AuthChipStatusTurnsZeroAfterTheConfiguredPolls) {
  Ps4PadOptions options;
  options.pageSize = 56;
  options.busyStatusPolls = 2;
  add(options);
  // Feature 0xF3 reports pageSize in byte 2. After a page is written on 0xF0, status 0xF2 stays
  // nonzero for busyStatusPolls fetches and then reads 0. All three fetches count as polls.
  EXPECT_EQ(feature(0xF3)[2], 56);
  Bytes page(65, 0);
  page[0] = 0xF0;
  EXPECT_TRUE(device->setFeatureReport(page.data(), page.size()));
  EXPECT_EQ(pad->authPages().size(), 1u);
  EXPECT_NE(feature(0xF2)[2], 0);
  EXPECT_NE(feature(0xF2)[2], 0);
  EXPECT_EQ(feature(0xF2)[2], 0);
  EXPECT_EQ(pad->statusPolls(), 3);

  options.answersPageSize = false;
  add(options);
  EXPECT_TRUE(feature(0xF3).empty());
}

TEST_F(Ps4PadTest, TpvExchange) {
  Ps4PadOptions options;
  options.tpvCode = 0x3C;
  options.tpvBusyPolls = 1;
  options.tpvErrorQueries = 1;
  options.tpvEchoErrorQueries = 1;
  add(options);
  struct Query {
    std::uint8_t firstStatus;
    std::uint8_t secondStatus;
    bool echoOk;
  };
  // Query 1: error; query 2: ready with a wrong echo; query 3: busy once, then the code.
  for (Query q : {Query{0x40, 0x40, true}, Query{0x80, 0x80, false}, Query{0x00, 0x80, true}}) {
    ASSERT_TRUE(frame(0xE1, 0));
    ASSERT_TRUE(frame(0xE2, 1));
    Bytes first = answer();
    EXPECT_EQ(first[5], q.firstStatus);
    // A correct echo repeats the E2 frame's first four bytes, 0x1D being ~0xE2; only the second
    // query, set as the wrong-echo one, breaks it.
    EXPECT_EQ(Bytes(first.begin() + 1, first.begin() + 5) == (Bytes{0xA5, 0xE2, 0x5A, 0x1D}),
              q.echoOk);
    ASSERT_TRUE(frame(0xE2, 2));
    EXPECT_EQ(answer()[5], q.secondStatus);
    ASSERT_TRUE(frame(0xEF, 0));
  }
  EXPECT_EQ(answer()[6], 0);  // the end frame's answer carries no code
  ASSERT_TRUE(frame(0xE1, 0));
  ASSERT_TRUE(frame(0xE2, 1));
  EXPECT_EQ(answer()[6], 0);  // busy once in every query
  ASSERT_TRUE(frame(0xE2, 2));
  EXPECT_EQ(answer()[6], 0x3C);

  // A start frame with a wrong pattern is answered with errors.
  ASSERT_TRUE(frame(0xE1, 0, false));
  ASSERT_TRUE(frame(0xE2, 1));
  EXPECT_EQ(answer()[5], 0x40);
  // Every frame is logged, the bad-pattern start included: 4 per loop query (12), 3 in the fourth
  // query and 2 at the end make 17.
  EXPECT_EQ(pad->tpvFrames().size(), 17u);
}

TEST_F(Ps4PadTest, OutputsAndSleepRequestAreRecorded) {
  add();
  Bytes output(32, 0);
  output[0] = 0x05;
  output[4] = 0x64;
  EXPECT_TRUE(device->writeOutputReport(output.data(), output.size()));
  EXPECT_EQ(pad->outputReports(), std::vector<Bytes>{output});
  std::uint8_t buffer[4] = {};
  EXPECT_TRUE(device->getIndexedString(248, buffer, 4));
  EXPECT_FALSE(device->getIndexedString(3, buffer, 4));
  EXPECT_EQ(pad->sleepRequests(), 1);
}

TEST_F(Ps4PadTest, StreamsAtItsRateAndDropsWhenTheReaderFallsBehind) {
  Ps4PadOptions options;
  options.reportIntervalMs = 4;
  add(options);
  pad->setScript([](std::uint64_t ms) {
    Ps4PadInput input;
    input.leftX = static_cast<std::uint8_t>(ms);
    return input;
  });
  Bytes read(65, 0);
  std::vector<int> stamps;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(device->readInputReport(read.data(), read.size(), -1), hid::ReadResult::Ok);
    stamps.push_back(read[1]);
  }
  // Each blocking read advances the clock to the next due report, and the script stamps leftX with
  // that time.
  EXPECT_EQ(stamps, (std::vector<int>{0, 4, 8}));
  EXPECT_EQ(clock.nowMs(), 8u);
  // A reader 1000 ms late finds the 64 latest reports and the one due now.
  clock.advanceMs(1000);
  ASSERT_EQ(device->readInputReport(read.data(), read.size(), -1), hid::ReadResult::Ok);
  // Reports fell due at 12, 16, up to 1004, 249 in all, plus the one at 1008. Only 64 of those 249
  // are kept, so 185 are counted as dropped.
  EXPECT_EQ(pad->droppedReports(), 249u - 64u);
}

TEST_F(Ps4PadTest, AutopilotPressesEveryButtonAndTouchesEveryEdgeAndCorner) {
  std::uint32_t buttons = 0;
  std::set<int> leftCells, rightCells, topCells, bottomCells, corners;
  bool bothTriggers = false;
  for (std::uint64_t ms = 0; ms < kPs4AutopilotRoundMs; ms += 4) {
    const Ps4PadInput in = Ps4Autopilot(ms);
    // The four even hat values set bits 0 to 3; odd values and values from 8 up are skipped.
    if (in.hat < 8 && in.hat % 2 == 0) buttons |= 1u << (in.hat / 2);
    buttons |= in.faceButtons;
    buttons |= static_cast<std::uint32_t>(in.shoulderButtons) << 8;
    buttons |= static_cast<std::uint32_t>(in.systemButtons) << 16;
    bothTriggers |= in.l2 > 0 && in.r2 > 0;
    for (const TouchContact& contact : {in.contact1, in.contact2}) {
      // A set 0x80 bit in the id excludes the contact from the coverage count.
      if (contact.id & 0x80) continue;
      ASSERT_LE(contact.x, 1919);
      ASSERT_LE(contact.y, 941);
      // Edge contacts are binned into cells of 117 units of y or 120 of x, capped at 7 and 15. For
      // example, y = 941 gives 941 / 117 = 8, which the cap folds into cell 7, so each side needs
      // 8 cells and top and bottom need 16.
      if (contact.x == 0) leftCells.insert(std::min(contact.y / 117, 7));
      if (contact.x == 1919) rightCells.insert(std::min(contact.y / 117, 7));
      if (contact.y == 0) topCells.insert(std::min(contact.x / 120, 15));
      if (contact.y == 941) bottomCells.insert(std::min(contact.x / 120, 15));
      if ((contact.x == 0 || contact.x == 1919) && (contact.y == 0 || contact.y == 941)) {
        // x*10+y keeps the four corners apart: 0, 941, 19190 and 20131.
        corners.insert(contact.x * 10 + contact.y);
      }
    }
  }
  EXPECT_EQ(buttons, 0x3FFFFu);  // four directions, faces, shoulders, PS, touch click
  EXPECT_TRUE(bothTriggers);
  EXPECT_EQ(leftCells.size(), 8u);
  EXPECT_EQ(rightCells.size(), 8u);
  EXPECT_EQ(topCells.size(), 16u);
  EXPECT_EQ(bottomCells.size(), 16u);
  EXPECT_EQ(corners.size(), 4u);
  // The sticks circle: full travel on both axes.
  EXPECT_EQ(Ps4Autopilot(0).leftX, 255);
  EXPECT_EQ(Ps4Autopilot(1000).leftX, 1);
}

TEST_F(Ps4PadTest, UnplugAndReplug) {
  add();
  pad->unplug();
  Bytes read(65, 0);
  EXPECT_EQ(device->readInputReport(read.data(), read.size(), -1), hid::ReadResult::Failed);
  // This pad is the only device on the bus, so nothing is listed while it is unplugged.
  EXPECT_TRUE(bus.enumerate().empty());
  bus.plug(deviceId);
  device = bus.open(bus.pathOf(deviceId));
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(feature(0x03).empty());
}

}  // namespace
}  // namespace sim
