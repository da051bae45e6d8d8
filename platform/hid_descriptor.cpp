#include "platform/hid_descriptor.h"

#include <array>

namespace hid {

namespace {

// Item types and tags of the HID item prefix byte (bTag in bits 7..4, bType in
// bits 3..2, bSize in bits 1..0).
constexpr std::uint8_t kTypeMain = 0;
constexpr std::uint8_t kTypeGlobal = 1;
constexpr std::uint8_t kTypeLocal = 2;
constexpr std::uint8_t kMainTagOutput = 0x9;
constexpr std::uint8_t kMainTagCollection = 0xA;
constexpr std::uint8_t kGlobalTagUsagePage = 0x0;
constexpr std::uint8_t kGlobalTagReportId = 0x8;
constexpr std::uint8_t kLocalTagUsage = 0x0;
constexpr std::uint8_t kCollectionApplication = 0x01;
constexpr std::uint32_t kUsagePageGenericDesktop = 0x01;
constexpr std::uint32_t kUsageJoystick = 0x04;
constexpr std::uint32_t kUsageGamePad = 0x05;
constexpr std::uint8_t kGlobalTagPush = 0xA;
constexpr std::uint8_t kGlobalTagPop = 0xB;
constexpr std::uint8_t kLongItemPrefix = 0xFE;

// Deeper Push nesting than this is ignored (the Pops then unwind what was kept).
constexpr std::size_t kMaxPushDepth = 32;

// The part of the global state the summary follows.
struct GlobalState {
  std::uint8_t reportId = 0;
  std::uint32_t usagePage = 0;
};

// Unsigned little-endian value of an item's data bytes.
std::uint32_t itemValue(const std::uint8_t* data, std::size_t dataSize) {
  std::uint32_t value = 0;
  for (std::size_t i = dataSize; i > 0; --i) value = (value << 8) | data[i - 1];
  return value;
}

}  // namespace

ReportDescriptorSummary summarizeReportDescriptor(const std::uint8_t* descriptor,
                                                  std::size_t size) {
  ReportDescriptorSummary summary;
  if (descriptor == nullptr) return summary;

  GlobalState global;
  // First Usage of the local state (cleared by every main item), with its
  // page: a 4-byte usage carries the page in its upper half.
  bool haveUsage = false;
  std::uint32_t firstUsage = 0;
  std::uint32_t firstUsagePage = 0;
  std::array<GlobalState, kMaxPushDepth> pushed{};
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
    const std::uint32_t value = itemValue(descriptor + at + 1, dataSize);

    if (type == kTypeGlobal && tag == kGlobalTagReportId) {
      global.reportId = firstDataByte;
      summary.numberedReports = true;
    } else if (type == kTypeGlobal && tag == kGlobalTagUsagePage) {
      global.usagePage = value;
    } else if (type == kTypeLocal && tag == kLocalTagUsage) {
      if (!haveUsage) {
        haveUsage = true;
        firstUsage = dataSize == 4 ? (value & 0xFFFFu) : value;
        firstUsagePage = dataSize == 4 ? (value >> 16) : global.usagePage;
      }
    } else if (type == kTypeGlobal && tag == kGlobalTagPush) {
      if (depth < pushed.size()) {
        pushed[depth++] = global;
      } else {
        ++skippedPushes;
      }
    } else if (type == kTypeGlobal && tag == kGlobalTagPop) {
      if (skippedPushes > 0) {
        --skippedPushes;
      } else if (depth > 0) {
        global = pushed[--depth];
      }
    } else if (type == kTypeMain) {
      if (tag == kMainTagOutput && !summary.hasOutput) {
        summary.hasOutput = true;
        summary.firstOutputReportId = global.reportId;
      }
      if (tag == kMainTagCollection && firstDataByte == kCollectionApplication && haveUsage &&
          firstUsagePage == kUsagePageGenericDesktop &&
          (firstUsage == kUsageJoystick || firstUsage == kUsageGamePad)) {
        summary.gamePadOrJoystick = true;
      }
      haveUsage = false;
    }
    at += 1 + dataSize;
  }
  return summary;
}

}  // namespace hid
