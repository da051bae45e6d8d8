#pragma once

// What the work thread reports back to the upgrader window: the message
// numbers of the window/thread exchange, the failure codes of a run and the
// per-IC results gathered while it runs.

#include <cstdint>
#include <vector>

namespace upgrader {

// Message numbers of the window/thread exchange (user-message range 0x400 + n).
inline constexpr unsigned WM_USER_BASE = 0x400;
inline constexpr unsigned WM_UPGRADE_JOB = WM_USER_BASE + 1;
inline constexpr unsigned WM_UPGRADE_PROGRESS = WM_USER_BASE + 2;
inline constexpr unsigned WM_UPGRADE_RESULT = WM_USER_BASE + 3;
inline constexpr unsigned WM_UPGRADE_IC_DONE = WM_USER_BASE + 4;

// wParam of WM_UPGRADE_RESULT.
enum class UpgradeStatus : int {
  Succeeded = 0,  // the whole run succeeded; the results list is valid
  Failed = 1,     // the run ended with an UpgradeError
};

// lParam of a failed WM_UPGRADE_RESULT. None is only passed with Succeeded.
enum class UpgradeError : int {
  None = 0,
  VersionQueryFailed = -1,  // a 0xE1 query failed (start of a job, end of an IC)
  PrepareFailed = -2,       // a 0xE2 transaction failed (protocol 2.0)
  PageDataFailed = -3,      // a page data frame could not be written
  EraseFailed = -4,         // a 0xE3 transaction failed
  FlashWriteFailed = -5,    // a 0xE4 transaction failed
  ChecksumReadFailed = -6,  // the 0xE5 request could not be sent
  ChecksumMismatch = -7,    // the device's page checksum differs from the package's,
                            // or the device's checksum reply never arrived
  ExitFailed = -8,          // the 0xE6 that ends an IC could not be sent before the
                            // run was reported (the controller stays in its boot loader)
  UpdateIdMismatch = -9,    // the device's update id differs from the image's
  DeviceRemoved = -10,      // sent by the window itself when the device does not come back
};

// One finished IC: the four values the result message shows.
struct UpgradeResult {
  std::uint32_t checksumSum = 0;     // sum of the device's page checksums, modulo 2^32
  std::uint32_t version = 0;         // device version from the 0xE1 query after the last page
  std::uint32_t subVersion = 0;      // device sub-version from that query
  std::uint32_t showSubVersion = 0;  // the image's showSubVersion byte
  bool operator==(const UpgradeResult&) const = default;
};

// One entry per IC finished in the current run, in the order of finishing.
using UpgradeResultList = std::vector<UpgradeResult>;

}  // namespace upgrader
