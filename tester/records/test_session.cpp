#include "tester/records/test_session.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace tester::records {

namespace {

constexpr double kCentre = 127.5;
constexpr double kIdealRadius = 127.5;

// A stick counts as resting once it has not moved (by more than one step)
// for this many reports, close enough to the centre that no finger holds it.
constexpr int kRestReports = 8;
constexpr double kRestZonePercent = 25.0;

// Touchpad edge cells: a contact this close to an edge covers the cell of
// that edge it lies in.
constexpr int kTouchWidth = 1920;
constexpr int kTouchHeight = 942;
constexpr int kEdgeBandX = 100;
constexpr int kEdgeBandY = 60;
constexpr int kSideCells = 8;
constexpr int kTopCells = 16;
constexpr std::uint64_t kAllEdgeCells = (std::uint64_t{1} << (2 * kSideCells + 2 * kTopCells)) - 1;

constexpr std::uint64_t kRateWindowMs = 1000;  // rate and gap are judged after this much

bool touching(std::uint8_t id) {
  return (id & 0x80) == 0;
}

std::uint64_t edgeCellsOf(TouchRaw contact) {
  const int x = contact.x;
  const int y = contact.y;
  if (x >= kTouchWidth || y >= kTouchHeight) return 0;
  std::uint64_t cells = 0;
  const int side = y * kSideCells / kTouchHeight;
  const int top = x * kTopCells / kTouchWidth;
  if (x < kEdgeBandX) cells |= std::uint64_t{1} << side;
  if (x >= kTouchWidth - kEdgeBandX) cells |= std::uint64_t{1} << (kSideCells + side);
  if (y < kEdgeBandY) cells |= std::uint64_t{1} << (2 * kSideCells + top);
  if (y >= kTouchHeight - kEdgeBandY)
    cells |= std::uint64_t{1} << (2 * kSideCells + kTopCells + top);
  return cells;
}

std::string format(const char* pattern, double value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string countOf(int count, int total) {
  char text[32];
  std::snprintf(text, sizeof text, "%d / %d", count, total);
  return text;
}

std::string outcomeText(CheckOutcome outcome) {
  switch (outcome) {
    case CheckOutcome::Passed:
      return "OK";
    case CheckOutcome::Failed:
      return "NG";
    case CheckOutcome::Skipped:
      return "not checked";
    default:
      return "checking";
  }
}

}  // namespace

std::string_view VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return "PASS";
    case Verdict::Fail:
      return "FAIL";
    default:
      return "testing";
  }
}

void StickTracker::add(StickPosition position) {
  minX_ = std::min<int>(minX_, position.x);
  maxX_ = std::max<int>(maxX_, position.x);
  minY_ = std::min<int>(minY_, position.y);
  maxY_ = std::max<int>(maxY_, position.y);

  const double dx = position.x - kCentre;
  const double dy = kCentre - position.y;
  const double radius = std::hypot(dx, dy);
  double angle = std::atan2(dy, dx);
  if (angle < 0) angle += 2 * std::numbers::pi;
  auto sector = static_cast<std::size_t>(angle / (2 * std::numbers::pi) * kStickSectors);
  sector = std::min(sector, kStickSectors - 1);
  reach_[sector] = std::max(reach_[sector], static_cast<float>(radius));

  if (still_ >= 0 && std::abs(position.x - last_.x) <= 1 && std::abs(position.y - last_.y) <= 1) {
    ++still_;
  } else {
    still_ = 0;
  }
  last_ = position;
  const double offset = radius / kIdealRadius * 100.0;
  if (still_ >= kRestReports && offset <= kRestZonePercent) restOffset_ = offset;
}

bool StickTracker::reachedEnds(int margin) const {
  return minX_ <= margin && minY_ <= margin && maxX_ >= 255 - margin && maxY_ >= 255 - margin;
}

double StickTracker::circularityError() const {
  double sum = 0;
  for (float reach : reach_) {
    sum += std::abs(std::min<double>(reach, kIdealRadius * 2) - kIdealRadius) / kIdealRadius;
  }
  return sum / kStickSectors * 100.0;
}

TestSession::TestSession(const StationProfile& profile, PadIdentity pad, std::uint64_t startMs)
    : profile_(profile), pad_(pad), firstReportMs_(startMs), lastReportMs_(startMs) {
  familyButtons_ = kAllPadButtons;
  if (pad_.family == PadFamily::Ps3Style) familyButtons_ &= ~ButtonBit(PadButton::TouchClick);
}

void TestSession::observe(const PadState& state, const LinkFacts& facts, std::uint64_t nowMs) {
  if (passed_) return;

  if (reports_ == 0) {
    firstReportMs_ = nowMs;
  } else {
    longestGapMs_ = std::max(longestGapMs_, nowMs - lastReportMs_);
  }
  lastReportMs_ = nowMs;
  ++reports_;

  released_ |= seen_ & ~state.pressed;
  seen_ |= state.pressed & familyButtons_;

  left_.add(state.leftStick);
  right_.add(state.rightStick);
  leftTriggerMin_ = std::min<int>(leftTriggerMin_, state.leftTrigger);
  leftTriggerMax_ = std::max<int>(leftTriggerMax_, state.leftTrigger);
  rightTriggerMin_ = std::min<int>(rightTriggerMin_, state.rightTrigger);
  rightTriggerMax_ = std::max<int>(rightTriggerMax_, state.rightTrigger);

  if (HasCapability(pad_.capabilities, CapabilityFlags::Touchpad) &&
      pad_.family == PadFamily::Ps4Style) {
    if (touching(state.touchId1)) edgeCells_ |= edgeCellsOf(state.touchRaw1);
    if (touching(state.touchId2)) edgeCells_ |= edgeCellsOf(state.touchRaw2);
    if (touching(state.touchId1) && touching(state.touchId2)) twoContacts_ = true;
  }
  headphone_ = headphone_ || state.headphone;
  microphone_ = microphone_ || state.microphone;
  rumble_ = rumble_ || facts.rumbleDriven;
  light_ = light_ || facts.lightDriven;
  auth_ = facts.auth;
  tpv_ = facts.tpv;

  bool all = true;
  for (CheckItem item : kAllCheckItems) {
    if (profile_.required(pad_.family, item) && evaluate(item) != ItemStatus::Met) {
      all = false;
      break;
    }
  }
  passed_ = all;
}

bool TestSession::applies(CheckItem item) const {
  const bool ps4 = pad_.family == PadFamily::Ps4Style;
  const bool touchpad = ps4 && HasCapability(pad_.capabilities, CapabilityFlags::Touchpad);
  switch (item) {
    case CheckItem::TouchEdges:
    case CheckItem::TouchContacts:
      return touchpad;
    case CheckItem::AuthChip:
      return ps4 && auth_ != CheckOutcome::Skipped;
    case CheckItem::TpvCode:
      return touchpad && tpv_ != CheckOutcome::Skipped;
    case CheckItem::Headset:
      return ps4;
    case CheckItem::Rumble:
      return HasCapability(pad_.capabilities, CapabilityFlags::Rumble);
    case CheckItem::Lightbar:
      return HasCapability(pad_.capabilities, CapabilityFlags::LightOutput);
    default:
      return true;
  }
}

double TestSession::reportRate() const {
  if (reports_ < 2 || lastReportMs_ == firstReportMs_) return 0;
  return static_cast<double>(reports_ - 1) * 1000.0 /
         static_cast<double>(lastReportMs_ - firstReportMs_);
}

ItemStatus TestSession::evaluate(CheckItem item) const {
  if (!applies(item)) return ItemStatus::NotApplicable;
  const StationLimits& limits = profile_.limits;
  const bool judged = lastReportMs_ - firstReportMs_ >= kRateWindowMs && reports_ >= 2;
  bool met = false;
  switch (item) {
    case CheckItem::Buttons:
      met = released_ == familyButtons_;
      break;
    case CheckItem::StickEnds:
      met = left_.reachedEnds(limits.stickEndMargin) && right_.reachedEnds(limits.stickEndMargin);
      break;
    case CheckItem::StickCircularity:
      met = left_.circularityError() <= limits.maxCircularityError &&
            right_.circularityError() <= limits.maxCircularityError;
      break;
    case CheckItem::StickCentre:
      met = left_.centreOffset() >= 0 && left_.centreOffset() <= limits.maxCentreOffset &&
            right_.centreOffset() >= 0 && right_.centreOffset() <= limits.maxCentreOffset;
      break;
    case CheckItem::Triggers:
      met = leftTriggerMin_ == 0 && rightTriggerMin_ == 0 &&
            leftTriggerMax_ >= limits.triggerFull && rightTriggerMax_ >= limits.triggerFull;
      break;
    case CheckItem::TouchEdges:
      met = edgeCells_ == kAllEdgeCells;
      break;
    case CheckItem::TouchContacts:
      met = twoContacts_;
      break;
    case CheckItem::AuthChip:
      met = auth_ == CheckOutcome::Passed;
      break;
    case CheckItem::TpvCode:
      met = tpv_ == CheckOutcome::Passed;
      break;
    case CheckItem::Headset:
      met = headphone_ && microphone_;
      break;
    case CheckItem::Rumble:
      met = rumble_;
      break;
    case CheckItem::Lightbar:
      met = light_;
      break;
    case CheckItem::ReportRate:
      met = judged && reportRate() >= limits.minReportRate;
      break;
    case CheckItem::ReportGap:
      met = judged && longestGapMs_ <= limits.maxReportGapMs;
      break;
  }
  return met ? ItemStatus::Met : ItemStatus::Open;
}

std::string TestSession::detail(CheckItem item) const {
  switch (item) {
    case CheckItem::Buttons:
      return countOf(std::popcount(released_), std::popcount(familyButtons_));
    case CheckItem::StickCircularity:
      return format("L %.1f %%", left_.circularityError()) +
             format(", R %.1f %%", right_.circularityError());
    case CheckItem::StickCentre: {
      auto offset = [](double value) {
        return value < 0 ? std::string("-") : format("%.1f %%", value);
      };
      return "L " + offset(left_.centreOffset()) + ", R " + offset(right_.centreOffset());
    }
    case CheckItem::Triggers:
      return format("L %.0f", leftTriggerMax_) + format(", R %.0f", rightTriggerMax_);
    case CheckItem::TouchEdges:
      return countOf(std::popcount(edgeCells_), std::popcount(kAllEdgeCells));
    case CheckItem::AuthChip:
    case CheckItem::TpvCode:
      return outcomeText(item == CheckItem::AuthChip ? auth_ : tpv_);
    case CheckItem::Headset:
      return std::string(headphone_ ? "headphone" : "-") + ", " +
             (microphone_ ? "microphone" : "-");
    case CheckItem::ReportRate:
      return format("%.0f / s", reportRate());
    case CheckItem::ReportGap:
      return format("%.0f ms", static_cast<double>(longestGapMs_));
    default:
      return {};
  }
}

SessionView TestSession::view() const {
  SessionView view;
  for (CheckItem item : kAllCheckItems) {
    view.items[ItemIndex(item)] = evaluate(item);
    if (view.items[ItemIndex(item)] != ItemStatus::NotApplicable) {
      view.details[ItemIndex(item)] = detail(item);
    }
  }
  view.verdict = verdict();
  return view;
}

TestRecord TestSession::finish() const {
  TestRecord record;
  record.vendorId = pad_.vendorId;
  record.productId = pad_.productId;
  record.family = pad_.family == PadFamily::Ps3Style ? "PS3" : "PS4";
  record.verdict = passed_ ? Verdict::Pass : Verdict::Fail;
  for (CheckItem item : kAllCheckItems) {
    ItemStatus status = evaluate(item);
    if (status == ItemStatus::Open && profile_.required(pad_.family, item)) {
      status = ItemStatus::Missed;
    }
    record.items[ItemIndex(item)] = status;
  }
  record.reportRate = reportRate();
  record.longestGapMs = static_cast<std::uint32_t>(longestGapMs_);
  record.leftCircularity = left_.circularityError();
  record.rightCircularity = right_.circularityError();
  record.leftCentreOffset = left_.centreOffset();
  record.rightCentreOffset = right_.centreOffset();
  return record;
}

}  // namespace tester::records
