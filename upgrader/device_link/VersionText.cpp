/*
 * Builds the window's version, result and error texts from an UpgradeConfig and controller
 * records. Every per-IC text is put together from FirstIcVersionPiece and LaterIcVersionPiece,
 * which format into a fixed 128-byte buffer. Loops over ICs are capped by UsableIcCount, so the
 * config's per-IC arrays are indexed below kMaxIcCount. No function keeps state.
 */
#include "upgrader/device_link/VersionText.h"

#include <algorithm>

#include <cstdio>

namespace upgrader {

namespace {

template <typename... Values>
std::string format(const char* pattern, Values... values) {
  char text[128];
  // snprintf truncates anything beyond 127 characters and always terminates the buffer.
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

unsigned major(std::uint16_t version) {
  // 0x0124 gives major 1 and minor 0x24.
  return version >> 8;
}
unsigned minor(std::uint16_t version) {
  return version & 0xFFu;
}

}  // namespace

std::uint32_t UsableIcCount(const UpgradeConfig& config) {
  // An icCount above kMaxIcCount is clamped to it.
  return config.icCount > kMaxIcCount ? static_cast<std::uint32_t>(kMaxIcCount) : config.icCount;
}

bool ShowsSubVersion(const UpgradeConfig& config, std::uint32_t ic, bool subVersionDisplay) {
  return subVersionDisplay && ic < kMaxIcCount && config.icShowSubVersion[ic] != 0;
}

std::string FirstIcVersionPiece(std::uint16_t version, std::uint16_t subVersion,
                                bool showSubVersion, char end) {
  // Example: version 0x0124 with sub-version 3 shown and end '.' gives "1.2403."; without the
  // sub-version it gives "1.24.".
  std::string piece = showSubVersion ? format("%X.%02X%02X", major(version), minor(version),
                                              static_cast<unsigned>(subVersion))
                                     : format("%X.%02X", major(version), minor(version));
  piece.push_back(end);
  return piece;
}

std::string LaterIcVersionPiece(std::uint8_t firstMajor, std::uint16_t version,
                                std::uint16_t subVersion, bool showSubVersion) {
  const unsigned sub = subVersion;
  // With firstMajor 1, version 0x0130 gives "30." and version 0x0205 gives "205.".
  if (major(version) == firstMajor) {
    return showSubVersion ? format("%02X%02X.", minor(version), sub)
                          : format("%02X.", minor(version));
  }
  return showSubVersion ? format("%X%02X%02X.", major(version), minor(version), sub)
                        : format("%X%02X.", major(version), minor(version));
}

std::string PackageVersionText(const UpgradeConfig& config, bool subVersionDisplay) {
  const std::uint32_t count = UsableIcCount(config);
  std::string text = "V";
  if (count >= 1) {
    const IcVersion& first = config.icVersion[0];
    text += FirstIcVersionPiece(first.version, first.subVersion,
                                ShowsSubVersion(config, 0, subVersionDisplay), '.');
  }
  // This is read even when count is 0, but then the loop below does not run.
  const auto firstMajor = static_cast<std::uint8_t>(major(config.icVersion[0].version));
  // Two ICs 0x0124 and 0x0130 without sub-versions build "V1.24.30.", which is trimmed to
  // "V1.24.30".
  for (std::uint32_t ic = 1; ic < count; ++ic) {
    const IcVersion& version = config.icVersion[ic];
    text += LaterIcVersionPiece(firstMajor, version.version, version.subVersion,
                                ShowsSubVersion(config, ic, subVersionDisplay));
  }
  // Drop the final "." (with no IC that is the "V" itself).
  text.pop_back();
  return text;
}

std::string NormalModeVersionText(const UpgradeConfig& config,
                                  std::span<const DeviceFirmwareInfo> records,
                                  bool subVersionDisplay,
                                  std::vector<DeviceFirmwareInfo>* matched) {
  // A descriptor with fewer records than usable ICs shortens the walk over both records and ICs.
  const std::uint32_t count =
      std::min<std::uint32_t>(UsableIcCount(config), static_cast<std::uint32_t>(records.size()));
  std::string text = "V";
  if (count >= 1) {
    // The first record is taken without comparing its updateId to icUpdateId[0].
    const DeviceFirmwareInfo& first = records[0];
    text += FirstIcVersionPiece(first.version, first.subVersion,
                                ShowsSubVersion(config, 0, subVersionDisplay), '.');
    if (matched != nullptr) matched->push_back(first);
  }
  const auto firstMajor = static_cast<std::uint8_t>(count >= 1 ? records[0].version >> 8 : 0);
  for (std::uint32_t record = 1; record < count; ++record) {
    for (std::uint32_t ic = 1; ic < count; ++ic) {
      // Every match counts: a record that matches two ICs is shown twice.
      if (records[record].updateId != config.icUpdateId[ic]) continue;
      text += LaterIcVersionPiece(firstMajor, records[record].version, records[record].subVersion,
                                  ShowsSubVersion(config, ic, subVersionDisplay));
      if (matched != nullptr) matched->push_back(records[record]);
    }
  }
  // With count 0 this removes the "V" and leaves an empty string.
  text.pop_back();
  return text;
}

std::string BootLoaderVersionText(const UpgradeConfig& config, const DeviceFirmwareInfo& info,
                                  bool subVersionDisplay, std::uint16_t* updateId) {
  std::string text = "V";
  // This is cleared first, so an answer that matches no IC reports 0.
  if (updateId != nullptr) *updateId = 0;
  for (std::uint32_t ic = 0; ic < UsableIcCount(config); ++ic) {
    if (info.updateId != config.icUpdateId[ic]) continue;
    // The piece keeps its trailing blank, because no pop_back follows.
    text += FirstIcVersionPiece(info.version, info.subVersion,
                                ShowsSubVersion(config, ic, subVersionDisplay), ' ');
    if (updateId != nullptr) *updateId = info.updateId;
    break;
  }
  return text;
}

int ProgressUpperBound(const UpgradeConfig& config) {
  std::uint32_t sum = 0;
  for (std::uint32_t ic = 0; ic < UsableIcCount(config); ++ic) sum += config.icPageCount[ic];
  // Example: page counts 40000 and 30000 sum to 70000, which gives 4464.
  return static_cast<int>(sum % 65536u);
}

std::string UpdateSucceededText(const UpgradeResultList& results, bool subVersionDisplay) {
  std::string text = "Update and Verify OK!\n";
  for (const UpgradeResult& result : results) {
    // Only a showSubVersion of exactly 1 adds the sub-version's low byte.
    if (result.showSubVersion == 1 && subVersionDisplay) {
      text += format("CheckSum:0x%08X\nRelease:0x%02X%02X\n", result.checksumSum, result.version,
                     result.subVersion & 0xFFu);
    } else {
      text += format("CheckSum:0x%08X\nRelease:0x%02X\n", result.checksumSum, result.version);
    }
  }
  return text;
}

std::optional<std::string> UpgradeErrorText(int code) {
  // The codes follow the values of UpgradeError.
  switch (code) {
    case -1:
      return "Firmware version error!(Cmd:0xE1)";
    case -2:
      return "App prepare to write a page of data command failed!(Cmd:0xE2)";
    case -3:
      return "App write a page of data command failed!";
    case -4:
      return "App write erase a page of data command failed!(Cmd:0xE3)";
    case -5:
      return "The App notifies the device that the command to write a page of data to Flash "
             "failed!(Cmd:0xE4)";
    case -6:
      return "Device Checksum Read error!(Cmd:0xE5)";
    case -7:
      return "Checksum error!";
    case -8:
      return "Exit upgrade, enter normal mode command failed!(Cmd:0xE4)";
    case -9:
      return "Firmware upgrade package is incorrect! (Upgrade ID inequality)";
    case -10:
      return "The device does not exist and has been removed!";
    default:
      return std::nullopt;
  }
}

}  // namespace upgrader
