#pragma once

// Finding a controller of the configured model on the HID bus, in normal mode
// (string mode) or in its boot loader (report mode).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/hid.h"
#include "upgrader/package/upgrade_config.h"

namespace upgrader {

// Boot-loader product ids of the maker's controllers, under MakerVendorId.
inline constexpr std::uint16_t kBootProductId = 0x0001;
inline constexpr std::uint16_t kBootProductIdAlt = 0x0180;

// True for the ids of a controller in its boot loader: the maker's two
// boot-loader ids, or the record's update-mode id when both halves are set.
bool IsBootLoaderId(const UpgradeConfig& config, std::uint16_t vendorId, std::uint16_t productId);

// Walks the present interfaces from the first and returns the open handle of
// the first one whose vendor and product id are the given ones and whose
// firmware reports one of config.icUpdateId[0 .. icCount-1] (string mode,
// kStringMode: also a blank IC, update id and version 0; report mode,
// kReportMode: the 0xE1 answer). `devicePath` gets its path in lower case and
// is untouched when nothing matches. Interfaces that cannot be opened are
// skipped. Nothing is logged.
std::unique_ptr<hid::Device> FindUpgradeDevice(hid::Bus& bus, std::uint16_t vendorId,
                                               std::uint16_t productId, const UpgradeConfig& config,
                                               std::string& devicePath, int mode);

}  // namespace upgrader
