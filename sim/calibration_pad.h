#pragma once

// The maker's calibration controllers as seen from their HID side. Both take
// command frames (id 0x01, 0xA5, code, 0x5A, ~code) as output reports and
// answer with an input report holding a status in byte 8 and version bytes
// from byte 9:
// - the 0x0135 model takes 65-byte frames and answers get-input-report
//   requests (65 bytes): 0x10 version (after some "not ready" answers, 0xAA
//   with four version bytes), 0x30 start calibration (1 = accepted),
//   0x31 calibration state;
// - the 0x0137 model takes 64-byte frames and queues one 64-byte input report
//   per command: 0x20 state and two version bytes, 0xA0 start calibration
//   (0xAA = accepted).
// A started calibration reports "running" (2) for a scripted number of state
// polls, then its scripted end status. A malformed frame is refused.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/device_model.h"

namespace sim {

struct CalibrationScript {
  // Start commands answered with something other than acceptance first.
  int refusedStarts = 0;
  // State polls answered with "running" before the end status.
  int runningPolls = 3;
  // End status: 3 succeeded, 4 failed, 5 keyboard-and-mouse mode, 1 already
  // calibrated (0x0137), 2 = never ends.
  std::uint8_t endStatus = 3;
};

class CalibrationPad final : public DeviceModel {
 public:
  enum class Model { Pid0135, Pid0137 };

  explicit CalibrationPad(Model model);

  // State reported before any calibration (0 not calibrated, 1 calibrated,
  // or any other byte, e.g. 5 for a pad in keyboard-and-mouse mode).
  void setStoredState(std::uint8_t state);
  // Version bytes 9..12 (the 0x0137 model sends the first two).
  void setVersion(std::vector<std::uint8_t> bytes);
  // 0x0135: version fetches answered "not ready" before the 0xAA answer.
  void setVersionNotReadyFetches(int count);
  void setScript(const CalibrationScript& script);
  // 0x0137: commands that get no answer at all (the reader times out).
  void setSilent(bool silent);

  // Command codes received, in order.
  std::vector<std::uint8_t> commands();

  bool setOutputReport(const std::uint8_t* buffer, std::size_t length) override;
  bool getInputReport(std::uint8_t* buffer, std::size_t length) override;
  std::optional<Bytes> nextInputReport() override;
  Bytes reportDescriptor() override;

 private:
  Bytes reply(std::uint8_t status, int versionBytes) const;
  std::uint8_t stateAnswer();

  const Model model_;
  std::mutex mutex_;
  std::uint8_t storedState_ = 0;
  std::vector<std::uint8_t> version_{1, 5, 2, 0x10};
  int versionNotReady_ = 0;
  CalibrationScript script_;
  bool silent_ = false;
  std::vector<std::uint8_t> commands_;

  // Calibration in progress.
  bool calibrating_ = false;
  int startsSeen_ = 0;
  int pollsSeen_ = 0;
  std::optional<Bytes> pending_;  // next answer
  int versionFetches_ = 0;
};

}  // namespace sim
