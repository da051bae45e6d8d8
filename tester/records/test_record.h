#pragma once

// One finished test session: what is stored as one row, exported and summed.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tester/records/check_item.h"

namespace tester::records {

enum class Verdict : std::uint8_t {
  Testing,
  Pass,
  Fail,
};

// "testing", "PASS", "FAIL".
std::string_view VerdictText(Verdict verdict);

struct TestRecord {
  std::string recordId;  // unique over every station (a UUID); sent once under it
  std::string station;
  std::string serial;  // as the operator's scanner typed it; may be empty
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string family;            // "PS4" or "PS3"
  std::int64_t startedAtMs = 0;  // UTC milliseconds since 1970
  std::int64_t endedAtMs = 0;
  std::array<ItemStatus, kCheckItemCount> items{};
  Verdict verdict = Verdict::Fail;
  double reportRate = 0;  // reports per second
  std::uint32_t longestGapMs = 0;
  double leftCircularity = 0;  // percent
  double rightCircularity = 0;
  double leftCentreOffset = 0;  // percent; negative when never seen at rest
  double rightCentreOffset = 0;

  ItemStatus status(CheckItem item) const { return items[ItemIndex(item)]; }
  friend bool operator==(const TestRecord&, const TestRecord&) = default;
};

}  // namespace tester::records
