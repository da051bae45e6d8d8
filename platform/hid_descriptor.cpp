#include "platform/hid_descriptor.h"

#include <array>

namespace hid {

namespace {

// Item types and tags of the HID item prefix byte (bTag in bits 7..4, bType in
// bits 3..2, bSize in bits 1..0).
constexpr std::uint8_t kTypeMain = 0;
constexpr std::uint8_t kTypeGlobal = 1;
constexpr std::uint8_t kMainTagOutput = 0x9;
constexpr std::uint8_t kGlobalTagReportId = 0x8;
constexpr std::uint8_t kGlobalTagPush = 0xA;
constexpr std::uint8_t kGlobalTagPop = 0xB;
constexpr std::uint8_t kLongItemPrefix = 0xFE;

// Deeper Push nesting than this is ignored (the Pops then unwind what was kept).
constexpr std::size_t kMaxPushDepth = 32;

}  // namespace

ReportDescriptorSummary summarizeReportDescriptor(const std::uint8_t* descriptor,
                                                  std::size_t size) {
  ReportDescriptorSummary summary;
  if (descriptor == nullptr) return summary;

  std::uint8_t reportId = 0;
  std::array<std::uint8_t, kMaxPushDepth> pushed{};
  std::size_t depth = 0;
  std::size_t skippedPushes = 0;

  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t prefix = descriptor[at];
    if (prefix == kLongItemPrefix) {
      // Long item: prefix, data size, tag, data. No long item is defined by
      // the HID class, so its content is skipped.
      if (at + 2 >= size) break;
      const std::size_t dataSize = descriptor[at + 1];
      at += 3 + dataSize;
      continue;
    }

    const std::size_t dataSize = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
    if (at + 1 + dataSize > size) break;
    const std::uint8_t type = (prefix >> 2) & 0x3;
    const std::uint8_t tag = (prefix >> 4) & 0xF;
    const std::uint8_t firstDataByte = dataSize > 0 ? descriptor[at + 1] : 0;

    if (type == kTypeGlobal && tag == kGlobalTagReportId) {
      reportId = firstDataByte;
      summary.numberedReports = true;
    } else if (type == kTypeGlobal && tag == kGlobalTagPush) {
      if (depth < pushed.size()) {
        pushed[depth++] = reportId;
      } else {
        ++skippedPushes;
      }
    } else if (type == kTypeGlobal && tag == kGlobalTagPop) {
      if (skippedPushes > 0) {
        --skippedPushes;
      } else if (depth > 0) {
        reportId = pushed[--depth];
      }
    } else if (type == kTypeMain && tag == kMainTagOutput && !summary.hasOutput) {
      summary.hasOutput = true;
      summary.firstOutputReportId = reportId;
    }
    at += 1 + dataSize;
  }
  return summary;
}

}  // namespace hid
