/*
 * Simulates a game pad as a DeviceModel: it packs an input state into 64-byte input report 1,
 * produces a timed autopilot state, and answers the control requests a tester sends. Streamed
 * reports come from a fixed state or a script, which inputAt picks under the mutex, and
 * nextInputReport paces them on the host clock and counts the ones lost when the reader lags.
 * Feature reports 3, 0xF3, 0xF2 and 0xF0 serve the probe, the page size, busy polling and page
 * uploads. Output report 5 frames sent by control request run a command exchange whose answer is
 * read back as input report 1. Every request is recorded for the accessors, and onPlugged resets
 * pacing and the pending answer.
 */
#include "sim/ps4_pad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include "sim/report_descriptor.h"

namespace sim {

namespace {

// Counts the report id byte 0x01, so 63 data bytes follow it, matching the Input entry in
// reportDescriptor.
constexpr std::size_t kInputReportLength = 64;
// How many intervals the reader may lag before reports are counted as dropped; with a 10 ms
// interval, a due time more than 640 ms in the past starts dropping.
constexpr std::uint64_t kReportBacklog = 64;
// Status values written to byte 5 of a TPV answer.
constexpr std::uint8_t kStatusReady = 0x80;
constexpr std::uint8_t kStatusError = 0x40;

// The 28 bytes the pad's firmware expects after the start command 0xE1.
constexpr std::array<std::uint8_t, 28> kStartPattern = {
    0x54, 0x50, 0x56, 0x31, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9,
    0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
};

// Packs one contact into 4 bytes: the id, then 12-bit x and 12-bit y sharing the middle byte; x
// 1919 (0x77F), y 941 (0x3AD) gives 7F D7 3A.
void putContact(Bytes& report, std::size_t at, const TouchContact& contact) {
  report[at] = contact.id;
  report[at + 1] = static_cast<std::uint8_t>(contact.x & 0xFF);
  report[at + 2] = static_cast<std::uint8_t>(((contact.x >> 8) & 0x0F) | ((contact.y & 0x0F) << 4));
  report[at + 3] = static_cast<std::uint8_t>(contact.y >> 4);
}

// Low byte first: 0x1234 is written as 34 12.
void putWord(Bytes& report, std::size_t at, std::uint16_t value) {
  report[at] = static_cast<std::uint8_t>(value & 0xFF);
  report[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Turns the position inside the period into an angle and returns 128 + 127 times cos or sin,
// rounded, so values run 1..255 around 128; ms 500 with period 2000 gives 255 for sin and 128 for
// cos. periodMs must not be zero.
std::uint8_t circle(std::uint64_t ms, std::uint64_t periodMs, bool sine) {
  const double angle =
      2.0 * std::numbers::pi * static_cast<double>(ms % periodMs) / static_cast<double>(periodMs);
  const double value = 128.0 + 127.0 * (sine ? std::sin(angle) : std::cos(angle));
  return static_cast<std::uint8_t>(std::lround(value));
}

// Straight-line interpolation from `from` to `to` as t goes from 0 to duration, rounded;
// along(700, 1400, 400, 1500) is 950.
std::uint16_t along(std::uint64_t t, std::uint64_t duration, int from, int to) {
  const double fraction = static_cast<double>(t) / static_cast<double>(duration);
  return static_cast<std::uint16_t>(std::lround(from + (to - from) * fraction));
}

// Contact 1's lap around the edges, `t` ms after the lap started.
TouchContact lapContact(std::uint64_t t, std::uint8_t id) {
  // One stretch of the lap; a leg whose start and end match holds the contact still. The legs add
  // up to 7000 ms.
  struct Leg {
    std::uint64_t duration;
    int fromX, fromY, toX, toY;
  };
  // Corners are held long enough for the lamp to count four paints.
  static constexpr std::array<Leg, 9> kLegs = {{
      {400, 0, 0, 0, 0},
      {1500, 0, 0, 1919, 0},
      {400, 1919, 0, 1919, 0},
      {1100, 1919, 0, 1919, 941},
      {400, 1919, 941, 1919, 941},
      {1500, 1919, 941, 0, 941},
      {400, 0, 941, 0, 941},
      {1100, 0, 941, 0, 0},
      {200, 0, 0, 0, 0},
  }};
  // Starts with bit 7 set, which marks the contact as lifted, and keeps it that way if t is past
  // every leg.
  TouchContact contact;
  contact.id = static_cast<std::uint8_t>(id | 0x80);
  // Subtracts each leg's duration until t falls inside one; t 2000 leaves 1600 after the first leg
  // and 100 after the second, so the contact sits in the third leg at (1919, 0).
  for (const Leg& leg : kLegs) {
    if (t < leg.duration) {
      contact.id = id;
      contact.x = along(t, leg.duration, leg.fromX, leg.toX);
      contact.y = along(t, leg.duration, leg.fromY, leg.toY);
      return contact;
    }
    t -= leg.duration;
  }
  return contact;  // lifted after the lap
}

}  // namespace

// Bytes that are not written stay zero. The sticks go in 1..4, the buttons in 5..7, the triggers
// in 8..9, the contacts in 35..42 and the three 16-bit wheel values in 43..48.
Bytes EncodePs4InputReport(const Ps4PadInput& input) {
  Bytes report(kInputReportLength, 0);
  report[0] = 0x01;
  report[1] = input.leftX;
  report[2] = input.leftY;
  report[3] = input.rightX;
  report[4] = input.rightY;
  // The hat keeps the low nibble and the face buttons the high one, so neither overwrites the
  // other; hat 8 with Cross 0x20 gives 0x28.
  report[5] = static_cast<std::uint8_t>((input.hat & 0x0F) | (input.faceButtons & 0xF0));
  report[6] = input.shoulderButtons;
  report[7] = input.systemButtons;
  report[8] = input.l2;
  report[9] = input.r2;
  // The 0x0B bits are always set; 0x20 follows headphone and 0x40 follows microphone.
  report[30] = static_cast<std::uint8_t>(0x0B | (input.headphone ? 0x20 : 0) |
                                         (input.microphone ? 0x40 : 0));
  putContact(report, 35, input.contact1);
  putContact(report, 39, input.contact2);
  putWord(report, 43, input.steering);
  putWord(report, 45, input.accelerator);
  putWord(report, 47, input.brake);
  return report;
}

// A pure function of ms that repeats every kPs4AutopilotRoundMs, apart from the touch ids, which
// change with each round.
Ps4PadInput Ps4Autopilot(std::uint64_t ms) {
  Ps4PadInput input;
  const std::uint64_t round = ms / kPs4AutopilotRoundMs;
  const std::uint64_t inRound = ms % kPs4AutopilotRoundMs;

  // One button each 500 ms, held for 300 ms.
  const std::uint64_t slot = inRound / 500;
  // There are 18 slots of 500 ms in a 9000 ms round, and each button is down for the first 300 ms
  // of its slot.
  const std::uint64_t inSlot = inRound % 500;
  const bool held = inSlot < 300;
  // Rises from 0 at the slot start to 255 at 299 ms; inSlot 150 gives 150 * 255 / 299 = 127 with
  // integer division.
  const auto ramp = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, inSlot * 255 / 299));
  if (held) {
    // Slot 0 is PS, slots 1..4 are hat up, right, down and left, 5..8 are the face buttons, 9..16
    // walk the shoulder bits and 17 is the touchpad click.
    switch (slot) {
      case 0:
        input.systemButtons = 0x01;
        break;  // PS restarts the edge test
      case 1:
        input.hat = 0;
        break;
      case 2:
        input.hat = 2;
        break;
      case 3:
        input.hat = 4;
        break;
      case 4:
        input.hat = 6;
        break;
      case 5:
        input.faceButtons = 0x10;
        break;
      case 6:
        input.faceButtons = 0x20;
        break;
      case 7:
        input.faceButtons = 0x40;
        break;
      case 8:
        input.faceButtons = 0x80;
        break;
      case 9:
        input.shoulderButtons = 0x01;
        break;
      case 10:
        input.shoulderButtons = 0x02;
        break;
      case 11:
        input.shoulderButtons = 0x04;
        // At least 1, so the analog value is never zero while the L2 bit is set.
        input.l2 = std::max<std::uint8_t>(ramp, 1);
        break;
      case 12:
        input.shoulderButtons = 0x08;
        input.r2 = std::max<std::uint8_t>(ramp, 1);
        break;
      case 13:
        input.shoulderButtons = 0x10;
        break;
      case 14:
        input.shoulderButtons = 0x20;
        break;
      case 15:
        input.shoulderButtons = 0x40;
        break;
      case 16:
        input.shoulderButtons = 0x80;
        break;
      case 17:
        input.systemButtons = 0x02;
        break;
      default:
        break;
    }
  } else if (slot == 12) {
    // Both triggers together after R2's turn.
    input.shoulderButtons = 0x0C;
    // These fixed values hold for R2's 200 ms release gap, so both analog triggers read nonzero
    // together.
    input.l2 = 200;
    input.r2 = 160;
  }

  // The left stick circles every 2000 ms and the right every 3000 ms; with sin and cos swapped,
  // the right stick turns the other way.
  input.leftX = circle(ms, 2000, false);
  input.leftY = circle(ms, 2000, true);
  input.rightX = circle(ms, 3000, true);
  input.rightY = circle(ms, 3000, false);

  // ms 5000 gives headphone on (5000 / 4500 = 1) and microphone on (5000 / 3000 = 1).
  input.headphone = (ms / 4500) % 2 == 1;
  input.microphone = (ms / 3000) % 2 == 1;

  // Ids are 7-bit, and the offset of 64 keeps the two contacts apart; round 70 gives ids 70 and 6.
  const auto id1 = static_cast<std::uint8_t>(round & 0x7F);
  const auto id2 = static_cast<std::uint8_t>((round + 64) & 0x7F);
  // Contact 1 starts after the PS slot and runs the 7000 ms lap, so it is lifted again from 7500
  // ms on.
  if (inRound >= 500) input.contact1 = lapContact(inRound - 500, id1);
  // Contact 2 crosses from (400, 200) to (1500, 740) between 7500 and 8900 ms and is lifted
  // otherwise.
  if (inRound >= 7500 && inRound < 8900) {
    const std::uint64_t t = inRound - 7500;
    input.contact2 = TouchContact{id2, along(t, 1400, 400, 1500), along(t, 1400, 200, 740)};
  }

  // A 4000 ms sine centred on 32767.5, so steering spans 0..65535.
  const double angle = 2.0 * std::numbers::pi * static_cast<double>(ms % 4000) / 4000.0;
  input.steering = static_cast<std::uint16_t>(std::lround(32767.5 + 32767.5 * std::sin(angle)));
  // The accelerator falls from 65535 to 0 over each 3000 ms (ms % 3000 = 2999 gives 0), and the
  // brake rises from 0 to 65535 over 5000 ms.
  input.accelerator = static_cast<std::uint16_t>(65535 - (ms % 3000) * 65535 / 2999);
  input.brake = static_cast<std::uint16_t>((ms % 5000) * 65535 / 4999);
  return input;
}

Ps4Pad::Ps4Pad(Ps4PadOptions options) : options_(std::move(options)) {}

// Dropping the script makes the fixed state the source of streamed reports again.
void Ps4Pad::setInput(const Ps4PadInput& input) {
  std::lock_guard guard(mutex_);
  input_ = input;
  script_ = nullptr;
}

void Ps4Pad::setScript(std::function<Ps4PadInput(std::uint64_t)> script) {
  std::lock_guard guard(mutex_);
  script_ = std::move(script);
}

// Skips pacing and the mutex; the bus discards the report if the pad is unplugged or a lost reply
// is pending.
void Ps4Pad::emit(const Ps4PadInput& input) {
  host().emitInputReport(EncodePs4InputReport(input));
}

Ps4PadInput Ps4Pad::inputAt(std::uint64_t ms) {
  std::lock_guard guard(mutex_);
  return script_ ? script_(ms) : input_;
}

// Due times are spaced one interval apart, starting at the first call after a plug. If the reader
// is more than 64 intervals late, the schedule jumps ahead; with interval 10, due 0 and now 1000,
// it drops 100 - 64 = 36 reports, returns the one for 360 at once and sets the next due time to
// 370. The content is sampled at the due time, not at now.
std::optional<Bytes> Ps4Pad::nextInputReport() {
  if (options_.reportIntervalMs == 0) return std::nullopt;
  timing::Clock& clock = host().clock();
  const std::uint64_t interval = options_.reportIntervalMs;
  std::uint64_t now = clock.nowMs();
  std::uint64_t due;
  {
    std::lock_guard guard(mutex_);
    // Empty after construction or onPlugged, so the schedule starts from this call.
    if (!nextDueMs_) nextDueMs_ = now;
    due = *nextDueMs_;
    if (now > due + kReportBacklog * interval) {
      // The reader fell behind: the oldest reports are lost.
      const std::uint64_t lost = (now - due) / interval - kReportBacklog;
      dropped_ += lost;
      due += lost * interval;
    }
    nextDueMs_ = due + interval;
  }
  // Sleeps after the mutex is released, so other requests are not held up while the reader waits.
  if (now < due) clock.sleepMs(static_cast<std::uint32_t>(due - now));
  return EncodePs4InputReport(inputAt(due));
}

// The query count and leftForTpv_ are not reset, so the TPV options count queries over the pad's
// whole life and the self-unplug happens at most once. getInputReport fails again until a new
// frame arrives.
void Ps4Pad::onPlugged() {
  std::lock_guard guard(mutex_);
  nextDueMs_.reset();
  tpvStarted_ = false;
  tpvAnswer_.clear();
}

// buffer[0] holds the report id on entry, and everything after it is cleared before any answer is
// written.
bool Ps4Pad::getFeatureReport(std::uint8_t* buffer, std::size_t length) {
  if (length < 5) return false;
  std::lock_guard guard(mutex_);
  std::fill(buffer + 1, buffer + length, 0);
  switch (buffer[0]) {
    case 0x03: {
      ++probeRequests_;
      // Counted even when the probe is refused.
      if (!options_.answersProbe) return false;
      Bytes answer = options_.probeAnswer;
      if (answer.empty()) answer = {0x21, 0x27, 0x04, options_.capabilities};
      // At most length - 1 bytes are copied, after the id byte.
      std::copy_n(answer.begin(), std::min(answer.size(), length - 1), buffer + 1);
      return true;
    }
    case 0xF3:
      ++pageSizeRequests_;
      if (!options_.answersPageSize) return false;
      // A page-size request starts a new upload: earlier pages and the poll count are discarded.
      pages_.clear();
      statusPolls_ = 0;
      buffer[2] = options_.pageSize;
      return true;
    case 0xF2: {
      // Only the first busyStatusPolls polls after 0xF3 report busy; with the default of 3, polls
      // 1..3 answer 0x10 and the fourth answers 0x00.
      const bool busy = static_cast<std::uint32_t>(statusPolls_) < options_.busyStatusPolls;
      ++statusPolls_;
      buffer[1] = 0x01;
      buffer[2] = busy ? 0x10 : 0x00;
      return true;
    }
    default:
      return false;
  }
}

bool Ps4Pad::setFeatureReport(const std::uint8_t* buffer, std::size_t length) {
  // Only report 0xF0 of at least 4 bytes is taken, and it is stored whole, id included.
  if (length < 4 || buffer[0] != 0xF0) return false;
  std::lock_guard guard(mutex_);
  pages_.emplace_back(buffer, buffer + length);
  return true;
}

bool Ps4Pad::setOutputReport(const std::uint8_t* buffer, std::size_t length) {
  // Called outside the mutex because takeTpvFrame takes the mutex itself.
  const bool accepted = takeTpvFrame(buffer, length);
  bool leave = false;
  {
    std::lock_guard guard(mutex_);
    // Decided on the first output report after which the query count equals unplugAfterTpvQuery;
    // leftForTpv_ stops it from repeating.
    leave = options_.unplugAfterTpvQuery > 0 && tpvQueries_ == options_.unplugAfterTpvQuery &&
            !leftForTpv_;
    leftForTpv_ = leftForTpv_ || leave;
  }
  // A moment after the query ended, so the tester has finished with it (and
  // dropped the pad for its retry) before the pad is gone.
  if (leave) host().clock().schedule(1, [this] { host().unplugSelf(); });
  return accepted;
}

bool Ps4Pad::takeTpvFrame(const std::uint8_t* buffer, std::size_t length) {
  // Needs the 5-byte header plus 28 pattern bytes. The frame is recorded before its framing is
  // checked, so malformed frames also appear in tpvFrames.
  if (!options_.answersTpv || length < 33 || buffer[0] != 0x05) return false;
  std::lock_guard guard(mutex_);
  frames_.emplace_back(buffer, buffer + length);
  const std::uint8_t command = buffer[2];
  // Byte 4 must be the complement of the command; 0xE2 needs 0x1D.
  if (buffer[1] != 0xA5 || buffer[3] != 0x5A || buffer[4] != static_cast<std::uint8_t>(~command)) {
    return false;
  }
  // The answer echoes the 5-byte header, padded to 64, with the id changed to 0x01 so it reads
  // back as input report 1.
  tpvAnswer_.assign(buffer, buffer + 5);
  tpvAnswer_.resize(64, 0);
  tpvAnswer_[0] = 0x01;
  switch (command) {
    case 0xE1:
      // Started only if the 28 bytes after the header match kStartPattern exactly.
      tpvStarted_ = std::equal(kStartPattern.begin(), kStartPattern.end(), buffer + 5);
      ++tpvQueries_;
      tpvPolls_ = 0;
      tpvAnswer_[5] = tpvStarted_ ? 0x00 : kStatusError;
      return true;
    case 0xE2: {
      ++tpvPolls_;
      // Phases go by query count: error queries, then echo-error queries that answer ready with
      // the command byte flipped (0xE2 to 0x1D), then busy polls, then ready with tpvCode. With 1,
      // 1 and 2, query 1 errors, query 2 echoes wrongly, and query 3 answers 0 twice, then 0x80.
      if (!tpvStarted_ || tpvQueries_ <= options_.tpvErrorQueries) {
        tpvAnswer_[5] = kStatusError;
      } else if (tpvQueries_ <= options_.tpvErrorQueries + options_.tpvEchoErrorQueries) {
        tpvAnswer_[5] = kStatusReady;
        tpvAnswer_[2] = static_cast<std::uint8_t>(tpvAnswer_[2] ^ 0xFF);
      } else if (tpvPolls_ <= options_.tpvBusyPolls) {
        tpvAnswer_[5] = 0x00;
      } else {
        tpvAnswer_[5] = kStatusReady;
        tpvAnswer_[6] = options_.tpvCode;
      }
      return true;
    }
    case 0xEF:
      tpvStarted_ = false;
      tpvAnswer_[5] = 0x00;
      return true;
    default:
      // Unknown commands still count as accepted frames but answer with the error status.
      tpvAnswer_[5] = kStatusError;
      return true;
  }
}

bool Ps4Pad::getInputReport(std::uint8_t* buffer, std::size_t length) {
  // Needs at least 7 bytes, so the answer's code byte at index 6 fits.
  if (length < 7 || buffer[0] != 0x01) return false;
  std::lock_guard guard(mutex_);
  // No answer exists until a well-formed frame arrives after the last plug.
  if (tpvAnswer_.empty()) return false;
  std::fill(buffer, buffer + length, 0);
  std::copy_n(tpvAnswer_.begin(), std::min(tpvAnswer_.size(), length), buffer);
  return true;
}

bool Ps4Pad::writeOutputReport(const std::uint8_t* buffer, std::size_t length) {
  // The write path only records; unlike setOutputReport, it never runs the TPV exchange.
  if (length == 0 || buffer[0] != 0x05) return false;
  std::lock_guard guard(mutex_);
  outputs_.emplace_back(buffer, buffer + length);
  return true;
}

bool Ps4Pad::getIndexedString(int index, std::uint8_t* buffer, std::size_t length) {
  // Only string index 248 is answered.
  if (index != 248 || length < 2) return false;
  std::lock_guard guard(mutex_);
  ++sleepRequests_;
  std::fill(buffer, buffer + length, 0);
  buffer[0] = 2;
  buffer[1] = 3;
  return true;
}

// The accessors return copies taken under the mutex.
std::vector<Bytes> Ps4Pad::outputReports() {
  std::lock_guard guard(mutex_);
  return outputs_;
}

std::vector<Bytes> Ps4Pad::tpvFrames() {
  std::lock_guard guard(mutex_);
  return frames_;
}

std::vector<Bytes> Ps4Pad::authPages() {
  std::lock_guard guard(mutex_);
  return pages_;
}

int Ps4Pad::pageSizeRequests() {
  std::lock_guard guard(mutex_);
  return pageSizeRequests_;
}

int Ps4Pad::statusPolls() {
  std::lock_guard guard(mutex_);
  return statusPolls_;
}

int Ps4Pad::probeRequests() {
  std::lock_guard guard(mutex_);
  return probeRequests_;
}

int Ps4Pad::sleepRequests() {
  std::lock_guard guard(mutex_);
  return sleepRequests_;
}

std::uint64_t Ps4Pad::droppedReports() {
  std::lock_guard guard(mutex_);
  return dropped_;
}

// The dropped count and the TPV state are kept.
void Ps4Pad::clearRecords() {
  std::lock_guard guard(mutex_);
  outputs_.clear();
  frames_.clear();
  pages_.clear();
  pageSizeRequests_ = 0;
  statusPolls_ = 0;
  probeRequests_ = 0;
  sleepRequests_ = 0;
}

Bytes Ps4Pad::reportDescriptor() {
  return GameControllerDescriptor(kUsageGamePad, {{ReportKind::Input, 0x01, 63},
                                                  {ReportKind::Output, 0x05, 31},
                                                  {ReportKind::Feature, 0x03, 64},
                                                  {ReportKind::Feature, 0xF0, 64},
                                                  {ReportKind::Feature, 0xF2, 64},
                                                  {ReportKind::Feature, 0xF3, 64}});
}

}  // namespace sim
