#pragma once

// The upgrader's conversation with a controller: the 65-byte command frame,
// sending and reading reports with their log records, the request/response
// transaction, the firmware query in string and report mode, and the two
// download protocols that write one IC image.
//
// Log records of this code carry the source name DeviceManager.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/hid.h"
#include "upgrader/device_link/FirmwareReplies.h"
#include "upgrader/device_link/UpgradeJob.h"

namespace upgrader {

inline constexpr std::size_t kFrameSize = 65;  // report id + 64 bytes

// A read that gets no input report within this time fails like any failed
// read. Controllers answer a command within a few milliseconds (a page write
// to flash included), so one second only ever runs out on a silent device.
inline constexpr int kReadTimeoutMs = 1000;

// Modes of QueryDeviceFirmware and FindUpgradeDevice.
inline constexpr int kStringMode = 0;  // application firmware: string descriptors 0xFF/0xFE
inline constexpr int kReportMode = 1;  // boot loader: command 0xE1

// Command codes.
inline constexpr std::uint8_t kCmdFirmwareInfo = 0xE1;
inline constexpr std::uint8_t kCmdPreparePage = 0xE2;
inline constexpr std::uint8_t kCmdErasePage = 0xE3;
inline constexpr std::uint8_t kCmdWritePage = 0xE4;
inline constexpr std::uint8_t kCmdPageChecksum = 0xE5;
inline constexpr std::uint8_t kCmdEndOfIc = 0xE6;

// One 65-byte frame: byte 0 the report id, bytes 1..4 A5, command, 5A,
// command ^ FF, parameters from byte 5 (little-endian), every other byte 0.
// The same buffer carries the reply after a transaction.
struct CommandFrame {
  std::array<std::uint8_t, kFrameSize> bytes{};

  explicit CommandFrame(std::uint8_t reportId = 0) { bytes[0] = reportId; }
  // Clears bytes 1..64 (the report id stays) and writes the command header.
  void Begin(std::uint8_t command);
  // Clears bytes 1..64.
  void ClearPayload();
  void SetLe32(std::size_t offset, std::uint32_t value);
  std::uint8_t* data() { return bytes.data(); }
  std::span<const std::uint8_t> view() const { return bytes; }
};

// Report id of the device's first output report; 0 when it declares none or
// it cannot be read.
std::uint8_t GetOutputReportId(hid::Device& device);

// Writes the 65-byte `frame` as an output report. With `logFrame` its bytes
// 1..12 are logged first (line 1012). A failed write logs "Error code:0x%x"
// (line 1019) and returns false.
bool SendDataToDevice(hid::Device& device, const std::uint8_t* frame, bool logFrame);

// Reads the next input report into the 65-byte `buffer`, waiting at most
// kReadTimeoutMs; `length` (when given) gets the bytes the report carried,
// report id included. Success logs bytes 1..12 (line 1058); a failure,
// timeout or cancel logs "Error code:0x%x" (line 1051) and returns false.
bool ReadDataFromDevice(hid::Device& device, std::uint8_t* buffer, std::size_t* length = nullptr);

// The request/response pattern: send `frame` with frame logging, pause 1 ms,
// clear bytes 1..64, read the reply into `frame`. False when the send or the
// read fails. `length` as for ReadDataFromDevice.
bool Transaction(hid::Device& device, CommandFrame& frame, std::size_t* length = nullptr);

// Fills `infos` (zeroed by the caller). Report mode: command 0xE1, first
// entry only, `count` ignored; a reply shorter than kFirmwareReplySize fails
// the query. String mode: string 0xFF, else 0xFE, entries 0..count-1. False
// when the query fails (entries then stay as they were).
bool QueryDeviceFirmware(hid::Device& device, std::span<DeviceFirmwareInfo> infos, int mode,
                         int count);

// Writes the job's image to a boot loader of protocol 1.0 / 2.0 and reports
// progress, the end of the IC and the result through context.window.
void DownLoadFirmware1_0(UpgradeContext& context, const UpgradeJob& job);
void DownLoadFirmware2_0(UpgradeContext& context, const UpgradeJob& job);

}  // namespace upgrader
