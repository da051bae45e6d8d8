/*
 * Tests the window behaviour through a RecordingDisplay, a virtual monotonic clock and a settable
 * wall clock. Afterwards they read texts and lamps back by control id and inspect the records
 * handed to submit. behaviour() builds the object lazily and runs showInitial, so a test may
 * change profile_ or link_ before its first call.
 */
#include "tester/record_window/record_window_behaviour.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/timing.h"
#include "sim/sim_bus.h"
#include "tester/link/testing/recording_display.h"
#include "tester/record_window/record_controls.h"

namespace tester {
namespace {

using records::CheckItem;
using records::ItemStatus;
using records::Verdict;
using testing::LampState;
using testing::RecordingDisplay;

class RecordWindowBehaviourTest : public ::testing::Test {
 protected:
  // clock_ is declared before scopedClock_, so it already exists when scopedClock_ is built from
  // it.
  RecordWindowBehaviourTest() : link_(bus_), scopedClock_(clock_) {
    profile_.station = "line-3";
    link_.vendorId = 0x0F0D;
    link_.productId = 0x005A;
    link_.family = PadFamily::Ps4Style;
    link_.capabilities = kDirectCapabilities;
  }

  RecordWindowBehaviour& behaviour() {
    if (!behaviour_) {
      // The submit lambda keeps a copy of each record. The clock lambda reads wallMs_ on every
      // call, so tests can move the wall time between steps.
      behaviour_.emplace(
          profile_, display_, [this](records::TestRecord record) { submitted_.push_back(record); },
          [this] { return wallMs_; });
      behaviour_->showInitial("records.sqlite");
    }
    return *behaviour_;
  }

  // Each report advances the virtual clock by 4 ms and sends a Ps4Style state holding only the
  // given pressed bits.
  void report(std::uint32_t pressed = 0) {
    PadState state;
    state.family = PadFamily::Ps4Style;
    state.pressed = pressed;
    clock_.advanceMs(4);
    behaviour().padReport(link_, state);
  }

  std::string text(int id) { return display_.text(Window::Main, id).value_or("<none>"); }
  LampState lamp(int id) { return display_.lamp(Window::Main, id).value_or(LampState{}); }

  sim::Bus bus_;
  ControllerLink link_;
  timing::VirtualClock clock_;
  timing::ScopedClock scopedClock_;
  records::StationProfile profile_ = records::DefaultStationProfile();
  RecordingDisplay display_;
  std::vector<records::TestRecord> submitted_;
  // Record times are checked exactly against this base: start at this value and end 30'000 ms
  // later.
  std::int64_t wallMs_ = 1'800'000'000'000;
  std::optional<RecordWindowBehaviour> behaviour_;
};

// A serial scanned before any pad attaches to the next session. Pressing only Cross leaves Buttons
// missed and the verdict FAIL.
TEST_F(RecordWindowBehaviourTest, SerialScannedBeforeThePadGoesWithItsRecord) {
  behaviour().attachSerial("  SN-77\r\n");
  EXPECT_EQ(text(record_ids::kSerialText), "Serial: SN-77");
  EXPECT_EQ(text(record_ids::kSerialEdit), "");  // the field is ready for the next scan

  behaviour().padConnected(link_);
  EXPECT_EQ(text(record_ids::kPadText), "PS4 0f0d:005a");
  EXPECT_EQ(text(record_ids::kVerdictLamp), "testing");
  report(ButtonBit(PadButton::Cross));
  report();
  wallMs_ += 30'000;
  behaviour().padGone();

  ASSERT_EQ(submitted_.size(), 1u);
  const records::TestRecord& record = submitted_.front();
  EXPECT_EQ(record.serial, "SN-77");
  EXPECT_EQ(record.station, "line-3");
  EXPECT_EQ(record.vendorId, 0x0F0D);
  EXPECT_EQ(record.startedAtMs, 1'800'000'000'000);
  EXPECT_EQ(record.endedAtMs, 1'800'000'030'000);
  // Record ids are UUID text without braces.
  EXPECT_EQ(record.recordId.size(), 36u);
  EXPECT_EQ(record.verdict, Verdict::Fail);
  EXPECT_EQ(record.status(CheckItem::Buttons), ItemStatus::Missed);
  EXPECT_EQ(record.status(CheckItem::Headset), ItemStatus::Open);  // informative

  // What the operator sees after pulling the pad: the verdict stays.
  EXPECT_EQ(text(record_ids::kVerdictLamp), "FAIL");
  EXPECT_EQ(lamp(record_ids::kVerdictLamp), (LampState{230, 0, 0, kLampRaised}));
  EXPECT_EQ(lamp(record_ids::ItemLamp(CheckItem::Buttons)), (LampState{230, 0, 0, kLampRaised}));
  EXPECT_EQ(text(record_ids::kPadText), "No pad connected");

  // The next pad starts without a serial and with a fresh checklist.
  behaviour().padConnected(link_);
  EXPECT_EQ(text(record_ids::kSerialText), "Serial: (scan the pad's label)");
  EXPECT_EQ(text(record_ids::kVerdictLamp), "testing");
  EXPECT_EQ(text(record_ids::ItemDetail(CheckItem::Buttons)), "open  0 / 18");
}

// A second padConnected joins the running session. A serial scanned mid-session goes with that
// record, and a second padGone finds no session and submits nothing.
TEST_F(RecordWindowBehaviourTest, ReconnectionWithoutResetKeepsOneSession) {
  behaviour().padConnected(link_);
  report(ButtonBit(PadButton::Square));
  report();
  behaviour().padConnected(link_);   // a failed read: the same pad again
  behaviour().attachSerial("SN-1");  // scanned while the pad is in test
  behaviour().attachSerial("   ");   // a blank scan changes nothing
  report();
  behaviour().padGone();
  behaviour().padGone();  // nothing left to record

  ASSERT_EQ(submitted_.size(), 1u);
  EXPECT_EQ(submitted_.front().serial, "SN-1");
  // The kept detail from the last report, with its status turned to missed by padGone.
  EXPECT_EQ(text(record_ids::ItemDetail(CheckItem::Buttons)), "missed  1 / 18");
}

// Link facts reach the checklist on the next report. A failed auth check stays open during the
// session, and a nonzero sentRed with the link's capabilities counts as the lightbar driven.
TEST_F(RecordWindowBehaviourTest, ChecksAndOutputsOfTheLinkReachTheChecklist) {
  behaviour().padConnected(link_);
  link_.authOutcome = CheckOutcome::Failed;
  link_.tpvOutcome = CheckOutcome::Passed;
  link_.sentRed = 40;  // the colour sliders lit the lightbar
  report();
  EXPECT_EQ(text(record_ids::ItemDetail(CheckItem::AuthChip)), "open  NG");
  EXPECT_EQ(text(record_ids::ItemDetail(CheckItem::TpvCode)), "met  OK");
  EXPECT_EQ(text(record_ids::ItemDetail(CheckItem::Lightbar)), "met");
  // Rumble stays open until rumbleActive is set; the test sets it next.
  EXPECT_EQ(text(record_ids::ItemDetail(CheckItem::Rumble)), "open");
  link_.rumbleActive = true;
  report();
  EXPECT_EQ(text(record_ids::ItemDetail(CheckItem::Rumble)), "met");
}

// A nonzero unsent count is appended to the storage text kept from showInitial.
TEST_F(RecordWindowBehaviourTest, KeeperStatusShowsTodayAndTheQueue) {
  records::KeeperStatus status;
  status.today = {3, 1};
  status.unsent = 2;
  behaviour().showKeeperStatus(status);
  EXPECT_EQ(text(record_ids::kTodayText), "Today: 3 PASS, 1 FAIL");
  EXPECT_EQ(text(record_ids::kStorageText), "Records: records.sqlite (2 waiting for the server)");
}

}  // namespace
}  // namespace tester
