#pragma once

// Control ids of the "Test record" window (object names of its controls).

#include <cstddef>

#include "tester/records/check_item.h"

namespace tester::record_ids {

inline constexpr int kPadText = 1600;          // "PS4 0f0d:005a" or "No pad connected"
inline constexpr int kVerdictLamp = 1601;      // big lamp: PASS green, FAIL red, testing yellow
inline constexpr int kSerialEdit = 1602;       // the scanner types here, then Enter
inline constexpr int kSerialText = 1603;       // the serial attached to the session
inline constexpr int kTodayText = 1604;        // "Today: 3 PASS, 1 FAIL"
inline constexpr int kStorageText = 1605;      // where records go, and what waits for the server
inline constexpr int kFirstItemLamp = 1610;    // + item index: one lamp per checklist item
inline constexpr int kFirstItemLabel = 1630;   // + item index: the item's name
inline constexpr int kFirstItemDetail = 1650;  // + item index: "12 / 18", "3.1 %", ...

constexpr int ItemLamp(records::CheckItem item) {
  return kFirstItemLamp + static_cast<int>(records::ItemIndex(item));
}
constexpr int ItemLabel(records::CheckItem item) {
  return kFirstItemLabel + static_cast<int>(records::ItemIndex(item));
}
constexpr int ItemDetail(records::CheckItem item) {
  return kFirstItemDetail + static_cast<int>(records::ItemIndex(item));
}

}  // namespace tester::record_ids
