#pragma once

// Finding a controller of the configured model on the HID bus, in normal mode
// (string mode) or in its boot loader (report mode).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/hid.h"
#include "upgrader/package/upgrade_config.h"

namespace upgrader {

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
