/*
 * Decodes controller replies at fixed byte offsets through byteAt, which yields 0 past the end, so
 * no parser reads out of range and a short reply just gives zero fields. The 16-bit fields are
 * big-endian and the page checksum is little-endian. A raw 0xFFFF version or sub-version becomes
 * 0. The parsers share no state and may be called in any order.
 */
#include "upgrader/device_link/FirmwareReplies.h"

#include <algorithm>
#include <cstring>

namespace upgrader {

namespace {

std::uint8_t byteAt(std::span<const std::uint8_t> bytes, std::size_t index) {
  return index < bytes.size() ? bytes[index] : 0;
}

std::uint16_t be16At(std::span<const std::uint8_t> bytes, std::size_t index) {
  // High byte first: bytes 01 24 give 0x0124.
  return static_cast<std::uint16_t>(byteAt(bytes, index) << 8 | byteAt(bytes, index + 1));
}

// Controllers report an unset version as FF FF.
std::uint16_t versionValue(std::uint16_t raw) {
  return raw == 0xFFFF ? 0 : raw;
}

constexpr std::uint8_t kAllUpdatedText[] = {'A', 'L', 'L', 'U', 'p', 'd',
                                            'a', 't', 'e', 'O', 'K', '.'};
constexpr std::uint8_t kNotAllUpdatedMark[] = {0x1E, 0x05, 0xE1, 0xFA};

// The descriptor's own length and type bytes come before its content.
constexpr std::size_t kStringDescriptorHeader = 2;

}  // namespace

DeviceFirmwareInfo ParseFirmwareReply(std::span<const std::uint8_t> reply) {
  DeviceFirmwareInfo info;
  info.updateId = be16At(reply, 5);
  info.version = versionValue(be16At(reply, 7));
  info.subVersion = versionValue(be16At(reply, 9));
  info.spare = be16At(reply, 11);
  // Any other protocol word means protocol 1.0, including the zero that a short reply reads as.
  info.protocolVersion = be16At(reply, 13) == 0x0235 ? 2.0F : 1.0F;
  return info;
}

void ParseFirmwareString(std::span<const std::uint8_t> descriptor,
                         std::span<DeviceFirmwareInfo> infos) {
  for (std::size_t i = 0; i < infos.size(); ++i) {
    // Each IC takes 8 bytes after the 2-byte header: IC 0 starts at byte 2, IC 1 at byte 10.
    const std::size_t at = kStringDescriptorHeader + 8 * i;
    infos[i].updateId = be16At(descriptor, at);
    infos[i].version = versionValue(be16At(descriptor, at + 2));
    infos[i].subVersion = versionValue(be16At(descriptor, at + 4));
    infos[i].spare = be16At(descriptor, at + 6);
  }
}

std::uint32_t ParsePageChecksum(std::span<const std::uint8_t> reply) {
  // Low byte first: bytes 78 56 34 12 give 0x12345678.
  return static_cast<std::uint32_t>(byteAt(reply, 5)) |
         static_cast<std::uint32_t>(byteAt(reply, 6)) << 8 |
         static_cast<std::uint32_t>(byteAt(reply, 7)) << 16 |
         static_cast<std::uint32_t>(byteAt(reply, 8)) << 24;
}

bool IsAllUpdatedReply(std::span<const std::uint8_t> reply) {
  // At least 21 bytes are needed, through the 12-byte text at byte 9, so both memcmp calls stay in
  // range.
  if (reply.size() < 9 + sizeof kAllUpdatedText) return false;
  if (std::memcmp(reply.data() + 5, kNotAllUpdatedMark, sizeof kNotAllUpdatedMark) == 0) {
    return false;
  }
  return std::memcmp(reply.data() + 9, kAllUpdatedText, sizeof kAllUpdatedText) == 0;
}

}  // namespace upgrader
