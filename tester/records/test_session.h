#pragma once

// The test session of one connected pad: from the decoded reports the poll
// worker produces it builds the checklist, the measures and the verdict
// (PASS once every required item is met, FAIL when the pad goes before,
// "testing" in between). Plain logic, one thread: the caller serialises.

#include <array>
#include <cstdint>
#include <string>

#include "tester/link/controller_link.h"
#include "tester/link/pad_state.h"
#include "tester/records/station_profile.h"
#include "tester/records/test_record.h"

namespace tester::records {

struct PadIdentity {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  PadFamily family = PadFamily::None;
  CapabilityFlags capabilities = CapabilityFlags::None;
};

// What the link knows beside the decoded report.
struct LinkFacts {
  CheckOutcome auth = CheckOutcome::Pending;
  CheckOutcome tpv = CheckOutcome::Pending;
  bool rumbleDriven = false;  // the motors run on the pad's behalf now
  bool lightDriven = false;   // the lightbar or the player LEDs are lit now
};

// What the checklist shows while a session runs; compared to skip redraws,
// so the numbers are kept at the precision shown.
struct SessionView {
  std::array<ItemStatus, kCheckItemCount> items{};
  std::array<std::string, kCheckItemCount> details;  // "12 / 18", "3.1 %", ...
  Verdict verdict = Verdict::Testing;
  friend bool operator==(const SessionView&, const SessionView&) = default;
};

// Angle sectors of the circularity measure.
inline constexpr std::size_t kStickSectors = 36;

// Extremes and outermost reach of one stick.
class StickTracker {
 public:
  void add(StickPosition position);
  bool reachedEnds(int margin) const;
  // Mean over the sectors of |outermost reach - ideal radius| / ideal radius,
  // in percent; a sector never reached counts its full radius.
  double circularityError() const;
  // Distance from the centre at the latest rest, in percent of the half
  // range; negative while the stick has not rested near the centre.
  double centreOffset() const { return restOffset_; }

 private:
  int minX_ = 255, maxX_ = 0, minY_ = 255, maxY_ = 0;
  std::array<float, kStickSectors> reach_{};
  StickPosition last_;
  int still_ = -1;  // reports without motion, -1 before the first
  double restOffset_ = -1;
};

class TestSession {
 public:
  TestSession(const StationProfile& profile, PadIdentity pad, std::uint64_t startMs);

  void observe(const PadState& state, const LinkFacts& facts, std::uint64_t nowMs);

  Verdict verdict() const { return passed_ ? Verdict::Pass : Verdict::Testing; }
  SessionView view() const;
  const PadIdentity& pad() const { return pad_; }

  // The record of a session that ends now: PASS if it passed, else FAIL with
  // the required items not met marked missed. Ids, station, serial and wall
  // times are the caller's.
  TestRecord finish() const;

 private:
  ItemStatus evaluate(CheckItem item) const;
  bool applies(CheckItem item) const;
  std::string detail(CheckItem item) const;
  double reportRate() const;

  StationProfile profile_;
  PadIdentity pad_;
  std::uint32_t familyButtons_ = 0;
  std::uint32_t seen_ = 0;      // buttons seen pressed
  std::uint32_t released_ = 0;  // buttons seen released after a press
  StickTracker left_;
  StickTracker right_;
  int leftTriggerMin_ = 255, leftTriggerMax_ = 0;
  int rightTriggerMin_ = 255, rightTriggerMax_ = 0;
  std::uint64_t edgeCells_ = 0;  // one bit a cell of the four edges
  bool twoContacts_ = false;
  bool headphone_ = false;
  bool microphone_ = false;
  bool rumble_ = false;
  bool light_ = false;
  CheckOutcome auth_ = CheckOutcome::Pending;
  CheckOutcome tpv_ = CheckOutcome::Pending;
  std::uint64_t reports_ = 0;
  std::uint64_t firstReportMs_ = 0;
  std::uint64_t lastReportMs_ = 0;
  std::uint64_t longestGapMs_ = 0;
  bool passed_ = false;  // the checklist freezes at PASS
};

}  // namespace tester::records
