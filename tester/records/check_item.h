#pragma once

// The items of a pad's checklist, with the keys the station profile, the
// database columns and the exports use, and the labels the operator reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tester::records {

enum class CheckItem : std::uint8_t {
  Buttons,           // every button of the family pressed and released
  StickEnds,         // each stick reached both ends of both axes
  StickCircularity,  // each stick's circularity error within the limit
  StickCentre,       // each stick's centre offset at rest within the limit
  Triggers,          // each analog trigger reached 0 and full
  TouchEdges,        // the touchpad's edge-coverage test complete
  TouchContacts,     // two touchpad contacts seen at once
  AuthChip,          // authentication chip answered OK
  TpvCode,           // TPV code read
  Headset,           // headset jacks seen connected (informative by default)
  Rumble,            // rumble driven at least once
  Lightbar,          // lightbar (or player LEDs) driven at least once
  ReportRate,        // reports per second at least the limit
  ReportGap,         // longest gap between reports within the limit
};

inline constexpr std::size_t kCheckItemCount = 14;

inline constexpr std::array<CheckItem, kCheckItemCount> kAllCheckItems = {
    CheckItem::Buttons,       CheckItem::StickEnds, CheckItem::StickCircularity,
    CheckItem::StickCentre,   CheckItem::Triggers,  CheckItem::TouchEdges,
    CheckItem::TouchContacts, CheckItem::AuthChip,  CheckItem::TpvCode,
    CheckItem::Headset,       CheckItem::Rumble,    CheckItem::Lightbar,
    CheckItem::ReportRate,    CheckItem::ReportGap};

// Key of an item: "buttons", "stick_ends", ... (profile lists, column names
// "item_<key>", export fields).
std::string_view ItemKey(CheckItem item);

// What the operator reads in the checklist.
std::string_view ItemLabel(CheckItem item);

std::optional<CheckItem> ItemFromKey(std::string_view key);

constexpr std::size_t ItemIndex(CheckItem item) {
  return static_cast<std::size_t>(item);
}

// How an item stands in a session and in a stored record.
enum class ItemStatus : std::uint8_t {
  NotApplicable,  // the pad has no such part (a touchpad on a PS3-style pad)
  Open,           // not met yet (in a finished record: not met, not required)
  Met,
  Missed,  // required and not met when the session ended
};

// "n/a", "open", "met", "missed".
std::string_view StatusKey(ItemStatus status);
std::optional<ItemStatus> StatusFromKey(std::string_view key);

}  // namespace tester::records
