#pragma once

// The controller the calibration block talks to: the search over the HID
// interfaces and the two transfers of its command protocol.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/hid.h"
#include "tester/xinput_window/calibration_protocol.h"

namespace xinput {

struct ModelEntry {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

// (maker, 0x0135) then (maker, 0x0137).
std::vector<ModelEntry> DefaultModelList();

// Longest wait for the 0x0137 model's next input report.
inline constexpr int kModel0137ReadTimeoutMs = 1000;

class CalibrationLink {
 public:
  // Walks the present interfaces in order and keeps the first whose ids match
  // an entry of `modelList` (entries compared in order). Non-matching handles
  // are closed. False when the walk ends without a match.
  bool FindCalibrationDevice(hid::Bus& bus, const std::vector<ModelEntry>& modelList);

  bool hasDevice() const { return calibDevice != nullptr; }
  std::uint16_t productId() const { return calibProductId; }
  // The model by the product id of the first or second list entry.
  std::optional<CalibrationModel> model() const;

  // Sends CommandReport `code` at the model's report length. False on failure
  // or without a device.
  bool SendCommand(std::uint8_t code);

  // The model's answer: get-input-report for 0x0135, the next input report
  // (waiting at most kModel0137ReadTimeoutMs) for 0x0137. nullopt on failure.
  std::optional<ReplyReport> FetchReply();

  // Callable from any thread: ends a waiting read, and every later one, at once.
  void CancelReads();

 private:
  std::vector<ModelEntry> modelList;
  std::unique_ptr<hid::Device> calibDevice;
  std::uint16_t calibProductId = 0;
};

}  // namespace xinput
