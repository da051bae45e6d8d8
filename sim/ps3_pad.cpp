/*
 * Encodes a pad state into the 49-byte input report and simulates a PS3-style pad with it. Input
 * comes from a fixed state, a script of clock time, or emit, which sends a report at once.
 * nextInputReport paces streaming with the nextDueMs_ schedule, which onPlugged resets. Feature
 * report 0 answers the signature and counts every request. Writes to output report 0 are kept
 * until clearRecords.
 */
#include "sim/ps3_pad.h"

#include <algorithm>
#include "sim/report_descriptor.h"

namespace sim {

namespace {
constexpr std::size_t kInputReportLength = 49;
}  // namespace

Bytes EncodePs3InputReport(const Ps3PadInput& input) {
  Bytes report(kInputReportLength, 0);
  report[0] = 0x01;
  report[1] = input.buttons1;
  report[2] = input.buttons2;
  // Only the low four bits are sent; 8 means centred.
  report[3] = static_cast<std::uint8_t>(input.hat & 0x0F);
  report[4] = input.leftX;
  report[5] = input.leftY;
  report[6] = input.rightX;
  report[7] = input.rightY;
  // The twelve pressure bytes fill offsets 8..19; bytes 20..48 stay zero.
  std::copy(std::begin(input.pressures), std::end(input.pressures), report.begin() + 8);
  return report;
}

Ps3Pad::Ps3Pad(Ps3PadOptions options) : options_(options) {}

void Ps3Pad::setInput(const Ps3PadInput& input) {
  std::lock_guard guard(mutex_);
  input_ = input;
  script_ = nullptr;
}

void Ps3Pad::setScript(std::function<Ps3PadInput(std::uint64_t)> script) {
  std::lock_guard guard(mutex_);
  script_ = std::move(script);
}

void Ps3Pad::emit(const Ps3PadInput& input) {
  host().emitInputReport(EncodePs3InputReport(input));
}

std::optional<Bytes> Ps3Pad::nextInputReport() {
  // An interval of 0 turns streaming off, so readers get emitted reports only.
  if (options_.reportIntervalMs == 0) return std::nullopt;
  timing::Clock& clock = host().clock();
  const std::uint64_t now = clock.nowMs();
  std::uint64_t due;
  {
    std::lock_guard guard(mutex_);
    // The first call, or a reader that has fallen behind, restarts the schedule at now, so no
    // burst of catch-up reports follows. With interval 10 and due 100, a request at 95 sleeps 5
    // and sets the next due time to 110. A request at 130 restarts the schedule at 130.
    if (!nextDueMs_ || *nextDueMs_ < now) nextDueMs_ = now;
    due = *nextDueMs_;
    *nextDueMs_ += options_.reportIntervalMs;
  }
  // Sleeps without the lock, so setters and recording calls go on during the wait.
  if (now < due) clock.sleepMs(static_cast<std::uint32_t>(due - now));
  std::lock_guard guard(mutex_);
  // The script is evaluated at the due time, not at the time the request was made.
  return EncodePs3InputReport(script_ ? script_(due) : input_);
}

void Ps3Pad::onPlugged() {
  std::lock_guard guard(mutex_);
  // A replugged pad starts a fresh schedule.
  nextDueMs_.reset();
}

bool Ps3Pad::getFeatureReport(std::uint8_t* buffer, std::size_t length) {
  // Only report id 0 with room for the four signature bytes is considered.
  if (length < 5 || buffer[0] != 0x00) return false;
  std::lock_guard guard(mutex_);
  // Counted even when the pad does not answer the signature.
  ++signatureRequests_;
  if (!options_.answersSignature) return false;
  std::fill(buffer + 1, buffer + length, 0);
  buffer[1] = 0x21;
  buffer[2] = 0x26;
  buffer[3] = 0x01;
  buffer[4] = options_.capabilities;
  return true;
}

bool Ps3Pad::writeOutputReport(const std::uint8_t* buffer, std::size_t length) {
  // Writes to report id 0 are kept whole, the id byte included.
  if (length == 0 || buffer[0] != 0x00) return false;
  std::lock_guard guard(mutex_);
  outputs_.emplace_back(buffer, buffer + length);
  return true;
}

std::vector<Bytes> Ps3Pad::outputReports() {
  std::lock_guard guard(mutex_);
  return outputs_;
}

int Ps3Pad::signatureRequests() {
  std::lock_guard guard(mutex_);
  return signatureRequests_;
}

void Ps3Pad::clearRecords() {
  std::lock_guard guard(mutex_);
  outputs_.clear();
  signatureRequests_ = 0;
}

Bytes Ps3Pad::reportDescriptor() {
  // Input report 1 and output report 0 on the wire; the descriptor of such a
  // pad declares a joystick.
  return GameControllerDescriptor(kUsageJoystick, {{ReportKind::Input, 0x01, 48},
                                                   {ReportKind::Output, 0x01, 48},
                                                   {ReportKind::Feature, 0x01, 64}});
}

}  // namespace sim
