/*
 * Simulates the maker's two calibration controllers behind the DeviceModel calls, with the model
 * fixed at construction choosing the protocol. setOutputReport checks the command frame, records
 * its code, and stores one pending answer. The 0x0135 model hands that answer out through
 * getInputReport, where it stays and can be read again. The 0x0137 model hands it out once through
 * nextInputReport. The start and state commands share the calibration progress in calibrating_,
 * startsSeen_ and pollsSeen_, and every public call holds mutex_, so setters may be called while
 * commands flow.
 */
#include "sim/calibration_pad.h"
#include "sim/report_descriptor.h"

namespace sim {

namespace {

constexpr std::uint8_t kReportId = 0x01;
constexpr std::uint8_t kAccepted = 0xAA;
constexpr std::uint8_t kNotReady = 0x00;
constexpr std::uint8_t kRunning = 2;
constexpr std::uint8_t kCalibrated = 1;

}  // namespace

CalibrationPad::CalibrationPad(Model model) : model_(model) {}

void CalibrationPad::setStoredState(std::uint8_t state) {
  std::lock_guard guard(mutex_);
  storedState_ = state;
}

void CalibrationPad::setVersion(std::vector<std::uint8_t> bytes) {
  std::lock_guard guard(mutex_);
  // Pads a short version with zeros or cuts a long one to four bytes, e.g. {7} becomes {7,0,0,0},
  // so reply can read bytes 0..3 unchecked.
  bytes.resize(4, 0);
  version_ = std::move(bytes);
}

void CalibrationPad::setVersionNotReadyFetches(int count) {
  std::lock_guard guard(mutex_);
  versionNotReady_ = count;
}

void CalibrationPad::setScript(const CalibrationScript& script) {
  std::lock_guard guard(mutex_);
  script_ = script;
}

void CalibrationPad::setSilent(bool silent) {
  std::lock_guard guard(mutex_);
  silent_ = silent;
}

std::vector<std::uint8_t> CalibrationPad::commands() {
  std::lock_guard guard(mutex_);
  return commands_;
}

Bytes CalibrationPad::reply(std::uint8_t status, int versionBytes) const {
  // The 0x0135 model answers with 65 bytes and the 0x0137 model with 64; the status goes in byte 8
  // and version bytes start at byte 9.
  Bytes report(model_ == Model::Pid0135 ? 65 : 64, 0);
  report[0] = kReportId;
  report[8] = status;
  for (int i = 0; i < versionBytes; ++i)
    report[9 + static_cast<std::size_t>(i)] = version_[static_cast<std::size_t>(i)];
  return report;
}

// A state poll: "running" while the scripted polls last, then the end status,
// which the controller keeps (and stores as calibrated on success).
std::uint8_t CalibrationPad::stateAnswer() {
  // Before any start, or after a calibration has ended, the stored state is what a poll reports.
  if (!calibrating_) return storedState_;
  // An end status of 2 keeps every poll "running". Otherwise, with runningPolls 3, the first three
  // polls answer 2 and the fourth returns the end status and stops the calibration.
  if (script_.endStatus == kRunning || pollsSeen_ < script_.runningPolls) {
    ++pollsSeen_;
    return kRunning;
  }
  calibrating_ = false;
  // Only status 3 or 1 makes later polls report 1; statuses 4 and 5 leave the stored state
  // unchanged.
  if (script_.endStatus == 3 || script_.endStatus == kCalibrated) storedState_ = kCalibrated;
  return script_.endStatus;
}

bool CalibrationPad::setOutputReport(const std::uint8_t* buffer, std::size_t length) {
  std::lock_guard guard(mutex_);
  const std::size_t expected = model_ == Model::Pid0135 ? 65 : 64;
  // The last byte must equal 0xFF minus the code, e.g. 0x30 needs 0xCF. A frame that fails these
  // checks is refused unrecorded, while an unknown code below is recorded and then refused.
  if (length != expected || buffer[0] != kReportId || buffer[1] != 0xA5 || buffer[3] != 0x5A ||
      buffer[4] != static_cast<std::uint8_t>(0xFF - buffer[2])) {
    return false;
  }
  const std::uint8_t code = buffer[2];
  commands_.push_back(code);

  std::optional<Bytes> answer;
  if (model_ == Model::Pid0135) {
    switch (code) {
      case 0x10:
        // Restarts the not-ready count for each version command; the answer stored here is
        // replaced at read time.
        versionFetches_ = 0;
        answer = reply(kNotReady, 0);
        break;
      case 0x30:
        // Post-increment: with refusedStarts 2, the first two starts answer status 0 and the third
        // is accepted.
        if (startsSeen_++ < script_.refusedStarts) {
          answer = reply(0, 0);
        } else {
          calibrating_ = true;
          pollsSeen_ = 0;
          answer = reply(kCalibrated, 0);
        }
        break;
      case 0x31:
        answer = reply(stateAnswer(), 0);
        break;
      default:
        return false;
    }
    // This model ignores silent_.
    pending_ = answer;
    return true;
  }

  switch (code) {
    case 0x20:
      answer = reply(stateAnswer(), 2);
      break;
    case 0xA0:
      if (startsSeen_++ < script_.refusedStarts) {
        answer = reply(0, 0);
      } else {
        calibrating_ = true;
        pollsSeen_ = 0;
        answer = reply(kAccepted, 0);
      }
      break;
    default:
      return false;
  }
  // When silent, no answer is queued, so the reader finds nothing and times out.
  pending_ = silent_ ? std::nullopt : answer;
  return true;
}

bool CalibrationPad::getInputReport(std::uint8_t* buffer, std::size_t length) {
  std::lock_guard guard(mutex_);
  if (model_ != Model::Pid0135 || length == 0 || buffer[0] != kReportId || !pending_) {
    return false;
  }
  Bytes answer = *pending_;
  // Computed on each read: with versionNotReady_ 2, reads answer 0x00, 0x00, and then 0xAA with
  // four version bytes.
  if (!commands_.empty() && commands_.back() == 0x10) {
    // The version answer becomes valid after a few fetches.
    answer = versionFetches_++ < versionNotReady_ ? reply(kNotReady, 0) : reply(kAccepted, 4);
  }
  // Fills exactly length bytes, cutting the answer or padding it with zeros.
  for (std::size_t i = 0; i < length; ++i) buffer[i] = i < answer.size() ? answer[i] : 0;
  return true;
}

std::optional<Bytes> CalibrationPad::nextInputReport() {
  std::lock_guard guard(mutex_);
  if (model_ != Model::Pid0137 || !pending_) return std::nullopt;
  // The answer is taken out, so each command yields at most one report.
  Bytes answer = std::move(*pending_);
  pending_.reset();
  return answer;
}

Bytes CalibrationPad::reportDescriptor() {
  // The calibration side of the controller is a vendor-defined interface.
  return VendorDescriptor(
      {{ReportKind::Input, kReportId, 64}, {ReportKind::Output, kReportId, 64}});
}

}  // namespace sim
