#pragma once

// A simulated PS3-style pad: the feature report 0 signature with its
// capability byte, input reports with pressure bytes (fixed state, script
// over clock time, or emitted), output report 0 recorded.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/device_model.h"

namespace sim {

// Ids the pad is usually added with (in neither of the tester's tables).
inline constexpr std::uint16_t kPs3VendorId = 0x1A2B;
inline constexpr std::uint16_t kPs3ProductId = 0x3C4D;

// Pressure byte order of the report (bytes 8..19).
enum Ps3Pressure : std::size_t {
  kPressureRight = 0,
  kPressureLeft,
  kPressureUp,
  kPressureDown,
  kPressureTriangle,
  kPressureCircle,
  kPressureCross,
  kPressureSquare,
  kPressureL1,
  kPressureR1,
  kPressureL2,
  kPressureR2,
  kPressureCount,
};

struct Ps3PadInput {
  std::uint8_t buttons1 = 0;  // Square 0x01, Cross 0x02, Circle 0x04, Triangle 0x08,
                              // L1 0x10, R1 0x20, L2 0x40, R2 0x80
  std::uint8_t buttons2 = 0;  // Select 0x01, Start 0x02, L3 0x04, R3 0x08, PS 0x10
  std::uint8_t hat = 8;       // 0 up .. 7 up-left, 8 centred
  std::uint8_t leftX = 128;
  std::uint8_t leftY = 128;
  std::uint8_t rightX = 128;
  std::uint8_t rightY = 128;
  std::uint8_t pressures[kPressureCount] = {};
};

// The input report (49 bytes, id 0x01 first) for `input`.
Bytes EncodePs3InputReport(const Ps3PadInput& input);

struct Ps3PadOptions {
  std::uint8_t capabilities = 0x0D;    // analog values, light output, rumble
  bool answersSignature = true;        // feature report 0 answers 21 26 01 <capabilities>
  std::uint32_t reportIntervalMs = 0;  // > 0: streams reports at this interval
};

class Ps3Pad final : public DeviceModel {
 public:
  explicit Ps3Pad(Ps3PadOptions options = {});

  void setInput(const Ps3PadInput& input);
  void setScript(std::function<Ps3PadInput(std::uint64_t ms)> script);
  void emit(const Ps3PadInput& input);
  void unplug() { host().unplugSelf(); }

  std::vector<Bytes> outputReports();  // writes of output report 0
  int signatureRequests();
  void clearRecords();

  // DeviceModel
  bool getFeatureReport(std::uint8_t* buffer, std::size_t length) override;
  bool writeOutputReport(const std::uint8_t* buffer, std::size_t length) override;
  Bytes reportDescriptor() override;
  std::optional<Bytes> nextInputReport() override;
  void onPlugged() override;

 private:
  const Ps3PadOptions options_;
  std::mutex mutex_;
  Ps3PadInput input_;
  std::function<Ps3PadInput(std::uint64_t)> script_;
  std::optional<std::uint64_t> nextDueMs_;
  std::vector<Bytes> outputs_;
  int signatureRequests_ = 0;
};

}  // namespace sim
