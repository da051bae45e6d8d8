#include "sim/report_descriptor.h"

namespace sim {

namespace {

void putItem(Bytes& out, std::uint8_t prefix, std::uint16_t value) {
  // Short items of one or two data bytes, as the value needs.
  if (value <= 0xFF) {
    out.push_back(static_cast<std::uint8_t>(prefix | 0x01));
    out.push_back(static_cast<std::uint8_t>(value));
  } else {
    out.push_back(static_cast<std::uint8_t>(prefix | 0x02));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
  }
}

}  // namespace

Bytes BuildReportDescriptor(std::uint16_t usagePage, std::uint8_t usage,
                            const std::vector<ReportLayout>& reports) {
  Bytes out;
  putItem(out, 0x04, usagePage);  // Usage Page
  putItem(out, 0x08, usage);      // Usage
  putItem(out, 0xA0, 0x01);       // Collection (Application)
  putItem(out, 0x14, 0x00);       // Logical Minimum 0
  // Logical Maximum 255 in two bytes: one byte 0xFF would read as -1.
  out.insert(out.end(), {0x26, 0xFF, 0x00});
  putItem(out, 0x74, 8);  // Report Size 8
  for (const ReportLayout& report : reports) {
    if (report.id != 0) putItem(out, 0x84, report.id);  // Report ID
    putItem(out, 0x94, report.size);                    // Report Count
    // A vendor usage for the bytes, then the main item (Data, Variable).
    putItem(out, 0x08, 0x20);
    putItem(out, static_cast<std::uint8_t>(static_cast<std::uint8_t>(report.kind) & 0xFC), 0x02);
  }
  out.push_back(0xC0);  // End Collection
  return out;
}

}  // namespace sim
