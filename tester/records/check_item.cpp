/*
 * Maps each CheckItem and ItemStatus to its text through tables indexed by the enum value, and
 * maps text back by linear search over the same tables. Both tables must stay in enum order.
 */
#include "tester/records/check_item.h"

namespace tester::records {

namespace {

struct ItemNames {
  std::string_view key;
  std::string_view label;
};

// Entry i belongs to the item whose ItemIndex is i, so the order must follow the CheckItem enum.
constexpr std::array<ItemNames, kCheckItemCount> kNames = {{
    {"buttons", "Buttons pressed and released"},
    {"stick_ends", "Sticks reach both ends"},
    {"stick_circularity", "Stick circularity"},
    {"stick_centre", "Stick centre at rest"},
    {"triggers", "Triggers reach 0 and full"},
    {"touch_edges", "Touchpad edge test"},
    {"touch_contacts", "Two touch contacts"},
    {"auth_chip", "Authentication chip"},
    {"tpv_code", "TPV code"},
    {"headset", "Headset jacks"},
    {"rumble", "Rumble driven"},
    {"lightbar", "Lightbar driven"},
    {"report_rate", "Report rate"},
    {"report_gap", "Longest report gap"},
}};

// Indexed by the ItemStatus value: NotApplicable 0, Open 1, Met 2, Missed 3.
constexpr std::array<std::string_view, 4> kStatusKeys = {"n/a", "open", "met", "missed"};

}  // namespace

std::string_view ItemKey(CheckItem item) {
  return kNames[ItemIndex(item)].key;
}

std::string_view ItemLabel(CheckItem item) {
  return kNames[ItemIndex(item)].label;
}

// Linear search over all items; an unknown key gives nullopt.
std::optional<CheckItem> ItemFromKey(std::string_view key) {
  for (CheckItem item : kAllCheckItems) {
    if (ItemKey(item) == key) return item;
  }
  return std::nullopt;
}

std::string_view StatusKey(ItemStatus status) {
  return kStatusKeys[static_cast<std::size_t>(status)];
}

// The matching index is cast back to ItemStatus, which holds only while kStatusKeys follows the
// enum order.
std::optional<ItemStatus> StatusFromKey(std::string_view key) {
  for (std::size_t i = 0; i < kStatusKeys.size(); ++i) {
    if (kStatusKeys[i] == key) return static_cast<ItemStatus>(i);
  }
  return std::nullopt;
}

}  // namespace tester::records
