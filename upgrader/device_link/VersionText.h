#pragma once

// The version and result texts the upgrader window shows. Versions are 16-bit
// words, major number in the high byte and minor in the low byte, written in
// upper-case hex ("%X.%02X"), optionally followed by a sub-version.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "upgrader/device_link/FirmwareReplies.h"
#include "upgrader/device_link/UpgradeMessages.h"
#include "upgrader/package/upgrade_config.h"

namespace upgrader {

// The ICs of `config` the window works with: icCount, but never more than the
// eight entries the record has room for.
std::uint32_t UsableIcCount(const UpgradeConfig& config);

// Whether version texts of IC `ic` carry its sub-version: sub-version display
// is on (staff computer or IsShowSubVer) and the IC's icShowSubVersion is set.
bool ShowsSubVersion(const UpgradeConfig& config, std::uint32_t ic, bool subVersionDisplay);

// The piece of the first IC: "%X.%02X%02X" (major, minor, sub-version) when
// the sub-version is shown, else "%X.%02X", followed by `end`.
std::string FirstIcVersionPiece(std::uint16_t version, std::uint16_t subVersion,
                                bool showSubVersion, char end);

// The piece of a later IC: the major number is left out when it equals the
// first IC's (`firstMajor`): "%02X%02X" / "%02X", else "%X%02X%02X" /
// "%X%02X"; followed by ".".
std::string LaterIcVersionPiece(std::uint8_t firstMajor, std::uint16_t version,
                                std::uint16_t subVersion, bool showSubVersion);

// "V" and the pieces of every IC of the package, without the final "."
// (one IC of 0x0124: "V1.24"); empty when there is no IC.
std::string PackageVersionText(const UpgradeConfig& config, bool subVersionDisplay);

// The firmware version text of a controller in normal mode, from the
// `records` its string descriptor gave for the package's ICs (UsableIcCount
// of them): "V", the first record's piece (ending in "."), then every later
// record that belongs to an IC after the first (a record that matches two
// ICs counts twice), the final "." removed. `matched` (when given) gets the
// first record and every later one that matched, in that order.
std::string NormalModeVersionText(const UpgradeConfig& config,
                                  std::span<const DeviceFirmwareInfo> records,
                                  bool subVersionDisplay,
                                  std::vector<DeviceFirmwareInfo>* matched = nullptr);

// The text of a controller in its boot loader from its 0xE1 answer: "V" and,
// when the answer's update id is one of the package's, that IC's piece ending
// in a blank. `updateId` (when given) gets the matched id, or 0.
std::string BootLoaderVersionText(const UpgradeConfig& config, const DeviceFirmwareInfo& info,
                                  bool subVersionDisplay, std::uint16_t* updateId = nullptr);

// Upper bound of the progress bar: the sum of the ICs' page counts, modulo
// 65536 (the bar's range is 16 bits).
int ProgressUpperBound(const UpgradeConfig& config);

// "Update and Verify OK!\n" and for each result "CheckSum:0x%08X\nRelease:0x%02X\n",
// or "...Release:0x%02X%02X\n" with the sub-version's low byte when the
// result asks for it and sub-version display is on.
std::string UpdateSucceededText(const UpgradeResultList& results, bool subVersionDisplay);

// The message of a failure code -1 .. -10; nullopt for any other code.
std::optional<std::string> UpgradeErrorText(int code);

}  // namespace upgrader
