/*
 * Reads and writes 16- and 32-bit little-endian values at a byte offset in a span, low byte first;
 * nothing here checks the bounds.
 */
#pragma once

// Little-endian reads and writes on byte spans; callers check the bounds.

#include <cstddef>
#include <cstdint>
#include <span>

namespace upgrader::le {

inline std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // The bytes are promoted to int before the shift, so the high byte lands in bits 8 to 15; for
  // example, 0x34 followed by 0x12 reads as 0x1234.
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Each byte is widened to 32 bits before it is shifted, so the shift by 24 stays unsigned.
  return static_cast<std::uint32_t>(bytes[offset]) |
         (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline void write16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void write32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  // Byte i takes bits 8*i to 8*i+7 of the value, so 0x12345678 is stored as 78 56 34 12.
  for (std::size_t i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace upgrader::le
