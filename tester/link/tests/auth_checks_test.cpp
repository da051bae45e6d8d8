/*
 * Tests the Ps4Style checks against a simulated pad on a simulated bus driven by a virtual clock.
 * The fixture adds a pad, connects it with FindController, runs StartChecks, and then steps
 * AuthStep until authStage reaches kAuthEnded. Assertions read what the pad received (TPV frames,
 * page-size requests, auth pages, status polls) and what RecordingDisplay shows on the main
 * window. The cases cover a direct pad that skips both checks, exact TPV frames, busy retries,
 * reconnecting after failed queries, auth pages split by page size, and the limits after which a
 * check gives up.
 */
#include "tester/link/auth_checks.h"

#include <gtest/gtest.h>

#include "platform/timing.h"
#include "sim/ps4_pad.h"
#include "sim/sim_bus.h"
#include "tester/link/control_ids.h"
#include "tester/link/discovery.h"
#include "tester/link/testing/recording_display.h"

namespace tester {
namespace {

using sim::Bytes;

class ChecksTest : public ::testing::Test {
 protected:
  // direct registers the pad under the direct vendor and product ids, otherwise under the probed
  // pair; DirectPadSkipsBothChecks shows that the direct pair skips both checks.
  void addPad(sim::Ps4PadOptions options, bool direct = false) {
    pad = std::make_shared<sim::Ps4Pad>(options);
    bus.addDevice(pad, direct ? sim::kPs4DirectVendorId : sim::kPs4ProbedVendorId,
                  direct ? sim::kPs4DirectProductId : sim::kPs4ProbedProductId);
  }

  void connectAndStart() {
    ASSERT_TRUE(FindController(link));
    StartChecks(link, display);
  }

  // Runs AuthStep until the check ends; returns the steps taken.
  int runAuth(int limit = 2000) {
    int steps = 0;
    // limit keeps a stage that never ends from looping forever; tests compare the returned step
    // count with the expected one.
    while (link.authStage < kAuthEnded && steps < limit) {
      AuthStep(link, display);
      ++steps;
    }
    return steps;
  }

  std::optional<std::string> text(int id) { return display.text(Window::Main, id); }

  // Declared in this order so the clock exists before the scope and the bus that take it; members
  // are destroyed in reverse.
  timing::VirtualClock clock;
  timing::ScopedClock scoped{clock};
  sim::Bus bus{clock};
  ControllerLink link{bus};
  testing::RecordingDisplay display;
  std::shared_ptr<sim::Ps4Pad> pad;
};

TEST_F(ChecksTest, DirectPadSkipsBothChecks) {
  addPad({}, true);
  connectAndStart();
  // The checks have already ended inside StartChecks, without any AuthStep.
  EXPECT_EQ(link.authStage, kAuthEnded);
  EXPECT_EQ(text(ids::kAuthLamp), "testing");
  EXPECT_EQ(display.lamp(Window::Main, ids::kAuthLamp), (testing::LampState{0, 255, 255, 0}));
  EXPECT_EQ(text(ids::kAuthLabel), "Auth Chip Status");
  EXPECT_EQ(text(ids::kTpvText), "NULL");
  EXPECT_EQ(link.tpvCode, 0);
  // A step after the end sends nothing to the pad.
  AuthStep(link, display);
  EXPECT_TRUE(pad->tpvFrames().empty());
  EXPECT_EQ(pad->pageSizeRequests(), 0);
}

TEST_F(ChecksTest, TpvQueryShowsTheCodeWithTheExactFrames) {
  addPad({});
  link.win8OrLater = true;  // TPV query, but no authentication check
  connectAndStart();
  EXPECT_EQ(link.authStage, kAuthEnded);
  EXPECT_EQ(text(ids::kTpvText), "[3C]");
  EXPECT_EQ(link.tpvCode, 0x3C);
  EXPECT_EQ(pad->pageSizeRequests(), 0);

  std::vector<Bytes> frames = pad->tpvFrames();
  ASSERT_EQ(frames.size(), 3u);
  // The start frame is five header bytes followed by the start pattern. The poll and end frames
  // are copies with bytes 2, 4 and 5 changed, e.g. the poll has 0xE2 at byte 2 and 0x01 at byte 5.
  Bytes start{0x05, 0xA5, 0xE1, 0x5A, 0x1E};
  start.insert(start.end(), kTpvStartPattern.begin(), kTpvStartPattern.end());
  EXPECT_EQ(frames[0], start);
  Bytes poll = start;
  poll[2] = 0xE2;
  poll[4] = 0x1D;
  poll[5] = 0x01;
  EXPECT_EQ(frames[1], poll);
  Bytes end = start;  // bytes 6..32 still hold the start pattern
  end[2] = 0xEF;
  end[4] = 0x10;
  end[5] = 0x00;
  EXPECT_EQ(frames[2], end);
}

TEST_F(ChecksTest, TransactionRetriesWhileThePadIsBusy) {
  sim::Ps4PadOptions options;
  options.tpvBusyPolls = 3;
  addPad(options);
  link.win8OrLater = true;
  connectAndStart();
  EXPECT_EQ(text(ids::kTpvText), "[3C]");
  std::vector<Bytes> frames = pad->tpvFrames();
  ASSERT_EQ(frames.size(), 6u);  // start, four polls, end
  // Byte 5 is 1 in the first poll and 2 in the polls that follow a busy answer, e.g. frames 2 and
  // 4.
  EXPECT_EQ(frames[1][5], 1);
  EXPECT_EQ(frames[2][5], 2);
  EXPECT_EQ(frames[4][5], 2);
  EXPECT_EQ(clock.sleptMs(), 10u + 3u);  // the query's 10 ms and 1 ms per busy answer
}

TEST_F(ChecksTest, TransactionGivesUpAfter201Attempts) {
  sim::Ps4PadOptions options;
  options.tpvBusyPolls = 100000;
  addPad(options);
  ASSERT_TRUE(FindController(link));
  // The start frame is sent by hand and copied into outReport, so TpvTransaction runs on its own.
  // It returns 0 after one start frame and 201 polls.
  Bytes start{0x05, 0xA5, 0xE1, 0x5A, 0x1E};
  start.insert(start.end(), kTpvStartPattern.begin(), kTpvStartPattern.end());
  ASSERT_TRUE(link.device->setOutputReport(start.data(), start.size()));
  std::copy(start.begin(), start.end(), link.outReport.begin());
  EXPECT_EQ(TpvTransaction(link, 0xE2), 0);
  EXPECT_EQ(pad->tpvFrames().size(), 1u + 201u);
}

TEST_F(ChecksTest, FailedQueriesReconnectUntilTheSixthShowsErr) {
  // Both kinds of failure, an error status and an echo that differs, must behave the same.
  for (bool echoError : {false, true}) {
    SCOPED_TRACE(echoError ? "echo differs" : "error status");
    // A fresh bus and link per pass make the retry counts start at zero; the display is shared.
    sim::Bus localBus(clock);
    ControllerLink local(localBus);
    local.win8OrLater = true;
    sim::Ps4PadOptions options;
    (echoError ? options.tpvEchoErrorQueries : options.tpvErrorQueries) = 1000;
    localBus.addDevice(std::make_shared<sim::Ps4Pad>(options), sim::kPs4ProbedVendorId,
                       sim::kPs4ProbedProductId);
    // Each of the first five failures drops the device, resets the family and raises tpvRetries by
    // one. The sixth keeps the device, stores 256, shows "Err" and resets the count.
    for (int attempt = 1; attempt <= 5; ++attempt) {
      ASSERT_TRUE(FindController(local));
      StartChecks(local, display);
      EXPECT_EQ(local.device, nullptr);
      EXPECT_EQ(local.family.load(), PadFamily::None);
      EXPECT_EQ(local.tpvRetries, attempt);
    }
    ASSERT_TRUE(FindController(local));
    StartChecks(local, display);
    EXPECT_NE(local.device, nullptr);
    EXPECT_EQ(local.tpvCode, 256);
    EXPECT_EQ(local.tpvRetries, 0);
    EXPECT_EQ(text(ids::kTpvText), "Err");
  }
}

TEST_F(ChecksTest, SuccessResetsTheRetryCount) {
  sim::Ps4PadOptions options;
  options.tpvErrorQueries = 2;
  addPad(options);
  link.win8OrLater = true;
  connectAndStart();
  connectAndStart();
  // Two erroring queries make the first two connections fail; the third succeeds and resets the
  // count to 0.
  EXPECT_EQ(link.tpvRetries, 2);
  connectAndStart();
  EXPECT_EQ(link.tpvRetries, 0);
  EXPECT_EQ(text(ids::kTpvText), "[3C]");
}

TEST_F(ChecksTest, PadWithoutTouchpadGetsNoTpvQuery) {
  sim::Ps4PadOptions options;
  options.capabilities = 0x0D;
  addPad(options);
  link.win8OrLater = true;
  connectAndStart();
  EXPECT_EQ(text(ids::kTpvText), "NULL");
  EXPECT_TRUE(pad->tpvFrames().empty());
}

TEST_F(ChecksTest, AuthCheckSendsPagesThenPollsTheStatus) {
  struct Case {
    std::uint8_t pageSize;
    std::size_t pages;
  };
  // The expected page count shrinks as the page size grows, e.g. 56 gives 5 pages and a size of 1
  // gives 256.
  for (Case c : {Case{56, 5}, Case{64, 4}, Case{100, 3}, Case{1, 256}}) {
    SCOPED_TRACE(int(c.pageSize));
    sim::Bus localBus(clock);
    ControllerLink local(localBus);
    sim::Ps4PadOptions options;
    options.pageSize = c.pageSize;
    options.busyStatusPolls = 3;
    options.capabilities = 0x0D;
    auto localPad = std::make_shared<sim::Ps4Pad>(options);
    localBus.addDevice(localPad, sim::kPs4ProbedVendorId, sim::kPs4ProbedProductId);
    ASSERT_TRUE(FindController(local));
    StartChecks(local, display);
    ASSERT_EQ(local.authStage, 0);
    while (local.authStage < kAuthEnded) AuthStep(local, display);

    std::vector<Bytes> pages = localPad->authPages();
    ASSERT_EQ(pages.size(), c.pages);
    for (std::size_t page = 0; page < pages.size(); ++page) {
      // Each page is a 65-byte frame: 0xF0, 0x01, the page index, a zero byte, then payload bytes
      // where byte i holds i, cut at byte 64. For example, a page size of 100 fills bytes 4 to 64.
      Bytes expected(65, 0);
      expected[0] = 0xF0;
      expected[1] = 0x01;
      expected[2] = static_cast<std::uint8_t>(page);
      for (std::size_t i = 4; i < std::min<std::size_t>(4 + c.pageSize, 65); ++i) {
        expected[i] = static_cast<std::uint8_t>(i);
      }
      EXPECT_EQ(pages[page], expected) << "page " << page;
    }
    // Three busy answers plus the final answer make four status polls.
    EXPECT_EQ(localPad->statusPolls(), 4);
    EXPECT_EQ(text(ids::kAuthLamp), "OK");
    EXPECT_EQ(display.lamp(Window::Main, ids::kAuthLamp), (testing::LampState{0, 255, 0, 0}));
  }
}

TEST_F(ChecksTest, ChipThatNeverFinishesEndsWithNgAfter351Polls) {
  sim::Ps4PadOptions options;
  options.busyStatusPolls = 100000;
  addPad(options);
  connectAndStart();
  runAuth();
  // The check gives up after 351 status polls.
  EXPECT_EQ(pad->statusPolls(), 351);
  EXPECT_EQ(text(ids::kAuthLamp), "NG");
  EXPECT_EQ(display.lamp(Window::Main, ids::kAuthLamp), (testing::LampState{255, 0, 0, 0}));
}

TEST_F(ChecksTest, PadThatNeverAnnouncesAPageSizeEndsWithNg) {
  sim::Ps4PadOptions options;
  options.answersPageSize = false;
  addPad(options);
  connectAndStart();
  const int steps = runAuth();
  EXPECT_EQ(link.authStage, kAuthEnded);
  EXPECT_EQ(pad->pageSizeRequests(), 351);
  // One step more than the 351 page-size requests.
  EXPECT_EQ(steps, 352);
  EXPECT_EQ(text(ids::kAuthLamp), "NG");
}

TEST_F(ChecksTest, PageSizeZeroEndsWithNgWithoutSendingPages) {
  sim::Ps4PadOptions options;
  options.pageSize = 0;
  addPad(options);
  connectAndStart();
  // A page size of 0 ends the check after two steps, before any page is sent.
  EXPECT_EQ(runAuth(), 2);
  EXPECT_TRUE(pad->authPages().empty());
  EXPECT_EQ(text(ids::kAuthLamp), "NG");
}

}  // namespace
}  // namespace tester
