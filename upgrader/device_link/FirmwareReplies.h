#pragma once

// Pure decoders of what a controller answers: the firmware information of the
// 0xE1 reply and of the string descriptors 0xFF/0xFE, the page checksum of a
// 0xE5 reply and the all-updated reply to 0xE6. Bytes in, values out; short
// input reads as zero bytes, so the device link refuses a reply shorter than
// the fields it reads (kFirmwareReplySize, kPageChecksumReplySize) before
// parsing it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace upgrader {

// Bytes a reply must carry (report id included) for its fields to be read:
// 0xE1 reads bytes 5..14, 0xE5 bytes 5..8.
inline constexpr std::size_t kFirmwareReplySize = 15;
inline constexpr std::size_t kPageChecksumReplySize = 9;

// What a controller reports about one IC.
struct DeviceFirmwareInfo {
  std::uint16_t updateId = 0;  // compared with icUpdateId and the image's updateId
  std::uint16_t version = 0;   // major in the high byte, minor in the low byte
  std::uint16_t subVersion = 0;
  std::uint16_t spare = 0;       // fourth value of the answer; not used
  float protocolVersion = 0.0F;  // 2.0 or 1.0; set only by the 0xE1 reply
};

// Fields of a 0xE1 reply (report id in byte 0): bytes 5..14 as big-endian
// 16-bit values updateId, version, subVersion, spare and the protocol word
// (0x0235 = protocol 2.0, anything else 1.0). A version or sub-version of
// 0xFFFF reads as 0.
DeviceFirmwareInfo ParseFirmwareReply(std::span<const std::uint8_t> reply);

// Firmware information from a string descriptor 0xFF/0xFE as the bus returns
// it: its length and type bytes, then 8 bytes per IC (updateId, version,
// subVersion, spare, big-endian, in the order received). Fills
// infos[0 .. infos.size()-1]; protocolVersion is left unchanged.
void ParseFirmwareString(std::span<const std::uint8_t> descriptor,
                         std::span<DeviceFirmwareInfo> infos);

// Bytes 5..8 of a 0xE5 reply, little-endian.
std::uint32_t ParsePageChecksum(std::span<const std::uint8_t> reply);

// The all-updated reply to 0xE6: bytes 5..8 other than 1E 05 E1 FA and bytes
// 9..20 equal to "ALLUpdateOK.".
bool IsAllUpdatedReply(std::span<const std::uint8_t> reply);

}  // namespace upgrader
