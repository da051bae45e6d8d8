/*
 * Drives the record window from pad events. padConnected starts a TestSession unless one is
 * already running, padReport feeds each pad state plus facts read from the link into that session,
 * and padGone finishes it, stamps it with id, station, serial and wall-clock times, and hands the
 * record to submit_. show compares each new SessionView with shown_ and posts only the lamps and
 * texts that differ, so shown_ must always match what the display holds. The observer, serial and
 * keeper methods each take mutex_ before touching session_, serial_, shown_ or storage_.
 */
#include "tester/record_window/record_window_behaviour.h"

#include <QSysInfo>
#include <QUuid>

#include <cstdio>

#include "platform/timing.h"
#include "tester/record_window/record_controls.h"

namespace tester {

using records::CheckItem;
using records::ItemStatus;
using records::Verdict;

namespace {

// RGB triple handed to Display::setLamp for item and verdict lamps.
struct Colour {
  std::uint8_t red, green, blue;
};

// Met is green, Missed red and NotApplicable grey; Open and any other value fall to black.
Colour statusColour(ItemStatus status) {
  switch (status) {
    case ItemStatus::Met:
      return {0, 200, 0};
    case ItemStatus::Missed:
      return {230, 0, 0};
    case ItemStatus::NotApplicable:
      return {190, 190, 190};
    default:
      return {0, 0, 0};
  }
}

// Reads the link's capability bits with a relaxed atomic load and tests a single flag.
bool has(const ControllerLink& link, CapabilityFlags flag) {
  return HasCapability(link.capabilities.load(std::memory_order_relaxed), flag);
}

}  // namespace

RecordWindowBehaviour::RecordWindowBehaviour(records::StationProfile profile, Display& display,
                                             std::function<void(records::TestRecord)> submit,
                                             std::function<std::int64_t()> wallClock)
    : profile_(std::move(profile)),
      display_(display),
      submit_(std::move(submit)),
      wallClock_(std::move(wallClock)) {
  // An empty station name in the profile falls back to this machine's host name, so every record
  // carries a station.
  station_ =
      profile_.station.empty() ? QSysInfo::machineHostName().toStdString() : profile_.station;
}

// storage_ is kept so that showKeeperStatus can rebuild the "Records:" text later.
void RecordWindowBehaviour::showInitial(const std::string& storage) {
  std::lock_guard lock(mutex_);
  storage_ = storage;
  // Item labels are written only here; show never rewrites them.
  for (CheckItem item : records::kAllCheckItems) {
    const std::string_view label = records::ItemLabel(item);
    display_.setText(Window::Main, record_ids::ItemLabel(item), label);
  }
  display_.setText(Window::Main, record_ids::kPadText, "No pad connected");
  display_.setText(Window::Main, record_ids::kStorageText, "Records: " + storage_);
  // The keeper reports counts as they change; until then none are stored.
  display_.setText(Window::Main, record_ids::kTodayText, "Today: 0 PASS, 0 FAIL");
  // With shown_ still empty, show draws every item and the verdict. The verdict lamp is then
  // blanked, so these steps must stay in this order.
  show(records::SessionView{});
  // No pad, no verdict.
  display_.setText(Window::Main, record_ids::kVerdictLamp, "");
  display_.setLamp(Window::Main, record_ids::kVerdictLamp, 190, 190, 190, kLampRaised);
  showSerial();
}

void RecordWindowBehaviour::padConnected(const ControllerLink& link) {
  std::lock_guard lock(mutex_);
  // The same pad connected again without a reset goes on with its session.
  if (session_) return;
  // Vendor and product ids are narrowed to 16 bits; family and capabilities are captured once,
  // when the session starts.
  const records::PadIdentity pad{static_cast<std::uint16_t>(link.vendorId),
                                 static_cast<std::uint16_t>(link.productId), link.family.load(),
                                 link.capabilities.load()};
  // The session runs on the monotonic timing::nowMs, while the record's start and end times come
  // from wallClock_.
  session_.emplace(profile_, pad, timing::nowMs());
  startedAtMs_ = wallClock_();
  char text[48];
  // For example, vendor 0x0F0D and product 0x005A give "PS4 0f0d:005a". Every family other than
  // Ps3Style is labelled PS4.
  std::snprintf(text, sizeof text, "%s %04x:%04x",
                pad.family == PadFamily::Ps3Style ? "PS3" : "PS4", pad.vendorId, pad.productId);
  display_.setText(Window::Main, record_ids::kPadText, text);
  // Clearing shown_ makes show redraw every item for the new pad, replacing the checklist kept
  // from the previous session.
  shown_.reset();
  show(session_->view());
  // serial_ may already hold a serial that was scanned before this pad arrived.
  showSerial();
}

void RecordWindowBehaviour::padReport(const ControllerLink& link, const PadState& state) {
  records::LinkFacts facts;
  facts.auth = link.authOutcome;
  facts.tpv = link.tpvOutcome;
  // Rumble counts as driven only when the link also advertises the Rumble capability.
  facts.rumbleDriven = link.rumbleActive && has(link, CapabilityFlags::Rumble);
  if (state.family == PadFamily::Ps3Style) {
    facts.lightDriven = link.ledActive;
  } else {
    // The triggers light the lightbar, or the colour sliders set it.
    facts.lightDriven =
        has(link, CapabilityFlags::LightOutput) &&
        (link.rumbleActive || link.sentRed != 0 || link.sentGreen != 0 || link.sentBlue != 0);
  }
  // The link facts and the time are gathered before locking, so only the session update itself
  // holds mutex_.
  const std::uint64_t now = timing::nowMs();
  std::lock_guard lock(mutex_);
  // Reports that arrive with no session, before padConnected or after padGone, are dropped.
  if (!session_) return;
  // Once the verdict was already Pass before this report, the window is left untouched; every
  // earlier report goes through show.
  const Verdict before = session_->verdict();
  session_->observe(state, facts, now);
  // The view is compared, not redrawn: most reports change nothing shown.
  if (before == Verdict::Pass) return;
  show(session_->view());
}

void RecordWindowBehaviour::padGone() {
  std::lock_guard lock(mutex_);
  if (!session_) return;
  // finish supplies the items and the verdict; the identifying fields are filled in below.
  records::TestRecord record = session_->finish();
  // UUID text without braces, 36 characters long.
  record.recordId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  record.station = station_;
  record.serial = serial_;
  record.startedAtMs = startedAtMs_;
  record.endedAtMs = wallClock_();
  session_.reset();
  // The serial belongs to this record only; the next pad starts with none.
  serial_.clear();

  // The checklist keeps the finished session's state until the next pad.
  records::SessionView view = shown_.value_or(records::SessionView{});
  // Only statuses and verdict come from the record, for example Open items turned Missed. The
  // details stay as last shown.
  view.items = record.items;
  view.verdict = record.verdict;
  show(view);
  display_.setText(Window::Main, record_ids::kPadText, "No pad connected");
  // submit_ runs while mutex_ is still held, and receives the record by move.
  submit_(std::move(record));
}

// Trims spaces, tabs, CR and LF, so "  SN-77\r\n" becomes "SN-77". Text that is all whitespace
// returns before locking and changes nothing.
void RecordWindowBehaviour::attachSerial(const std::string& serial) {
  const auto first = serial.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return;
  const auto last = serial.find_last_not_of(" \t\r\n");
  std::lock_guard lock(mutex_);
  serial_ = serial.substr(first, last - first + 1);
  showSerial();
  display_.setText(Window::Main, record_ids::kSerialEdit, "");
}

// With unsent 2 the storage line reads "Records: records.sqlite (2 waiting for the server)".
// lastError is shown only when nothing is waiting.
void RecordWindowBehaviour::showKeeperStatus(const records::KeeperStatus& status) {
  char text[96];
  std::snprintf(text, sizeof text, "Today: %d PASS, %d FAIL", status.today.passes,
                status.today.fails);
  std::lock_guard lock(mutex_);
  display_.setText(Window::Main, record_ids::kTodayText, text);
  std::string storage = "Records: " + storage_;
  if (status.unsent > 0) {
    storage += " (" + std::to_string(status.unsent) + " waiting for the server)";
  }
  if (!status.lastError.empty() && status.unsent == 0) storage += " (" + status.lastError + ")";
  display_.setText(Window::Main, record_ids::kStorageText, storage);
}

// Skips the whole view if it is unchanged. Otherwise it redraws only the items whose status or
// detail differs. A detail reads as status key, two spaces, then the session's detail, for example
// "open  0 / 18".
void RecordWindowBehaviour::show(const records::SessionView& view) {
  if (shown_ && *shown_ == view) return;
  for (CheckItem item : records::kAllCheckItems) {
    const std::size_t index = records::ItemIndex(item);
    if (shown_ && shown_->items[index] == view.items[index] &&
        shown_->details[index] == view.details[index]) {
      continue;
    }
    const Colour colour = statusColour(view.items[index]);
    display_.setLamp(Window::Main, record_ids::ItemLamp(item), colour.red, colour.green,
                     colour.blue, kLampRaised);
    std::string detail(records::StatusKey(view.items[index]));
    if (!view.details[index].empty()) detail += "  " + view.details[index];
    // The informative marker needs a running session, so after padGone redrawn items lose it.
    const bool required = session_ && profile_.required(session_->pad().family, item);
    if (session_ && !required && view.items[index] != ItemStatus::NotApplicable) {
      detail += "  (informative)";
    }
    display_.setText(Window::Main, record_ids::ItemDetail(item), detail);
  }
  // The verdict is redrawn only when nothing was shown yet or when it changed.
  if (!shown_ || shown_->verdict != view.verdict) showVerdict(view.verdict);
  shown_ = view;
}

// Any verdict other than Pass or Fail, such as testing, shows amber.
void RecordWindowBehaviour::showVerdict(Verdict verdict) {
  Colour colour{255, 200, 0};
  if (verdict == Verdict::Pass) colour = {0, 200, 0};
  if (verdict == Verdict::Fail) colour = {230, 0, 0};
  display_.setText(Window::Main, record_ids::kVerdictLamp, records::VerdictText(verdict));
  display_.setLamp(Window::Main, record_ids::kVerdictLamp, colour.red, colour.green, colour.blue,
                   kLampRaised);
}

// An empty serial_ shows the prompt to scan the label instead.
void RecordWindowBehaviour::showSerial() {
  display_.setText(Window::Main, record_ids::kSerialText,
                   serial_.empty() ? "Serial: (scan the pad's label)" : "Serial: " + serial_);
}

}  // namespace tester
