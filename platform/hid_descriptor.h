#pragma once

// Reads what the HID backend needs out of a device's report descriptor: whether
// the device numbers its reports, the report id of its first output item, and
// whether it declares itself a game pad or joystick.
// A pure function over the descriptor bytes; nothing here does I/O.

#include <cstddef>
#include <cstdint>

namespace hid {

struct ReportDescriptorSummary {
  // The descriptor declares at least one Report ID, so every report on the
  // wire starts with its id byte.
  bool numberedReports = false;
  // The descriptor has at least one Output main item.
  bool hasOutput = false;
  // Report id in force at the first Output main item; 0 when there is none or
  // when no Report ID was declared before it.
  std::uint8_t firstOutputReportId = 0;
  // An application collection of Generic Desktop usage Joystick (0x04) or
  // Game Pad (0x05) is declared: the device calls itself a game controller.
  bool gamePadOrJoystick = false;
};

// Walks the short and long items of `descriptor` (`size` bytes), following the
// global state (report id, usage page) through Push and Pop. An item cut off by the end of the data
// ends the walk; what was read until then stands.
ReportDescriptorSummary summarizeReportDescriptor(const std::uint8_t* descriptor, std::size_t size);

}  // namespace hid
