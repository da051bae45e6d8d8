#pragma once

// Report descriptors for the simulated devices, built from a list of reports,
// so each model declares what it is (game pad, joystick, vendor device) and
// which reports it carries, as a real device's descriptor does.

#include <cstdint>
#include <vector>

#include "sim/device_model.h"

namespace sim {

enum class ReportKind : std::uint8_t { Input = 0x81, Output = 0x91, Feature = 0xB1 };

struct ReportLayout {
  ReportKind kind = ReportKind::Input;
  std::uint8_t id = 0;     // 0: the device does not number its reports
  std::uint16_t size = 0;  // data bytes after the id
};

// Generic Desktop usages of the application collection.
inline constexpr std::uint8_t kUsageJoystick = 0x04;
inline constexpr std::uint8_t kUsageGamePad = 0x05;

// One application collection of `usage` on `usagePage` holding the reports
// as byte arrays.
Bytes BuildReportDescriptor(std::uint16_t usagePage, std::uint8_t usage,
                            const std::vector<ReportLayout>& reports);

// A Generic Desktop collection (page 0x01).
inline Bytes GameControllerDescriptor(std::uint8_t usage,
                                      const std::vector<ReportLayout>& reports) {
  return BuildReportDescriptor(0x0001, usage, reports);
}

// A vendor-defined collection (page 0xFF00, usage 1): no game controller.
inline Bytes VendorDescriptor(const std::vector<ReportLayout>& reports) {
  return BuildReportDescriptor(0xFF00, 0x01, reports);
}

}  // namespace sim
