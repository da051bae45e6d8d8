/*
 * Reads the vendor and product ids of a device path as up to four hex digits after the "vid_" and
 * "pid_" markers, falling back to index 3 of the path when a marker is absent.
 */
#include "upgrader/window/ParseVidPid.h"

namespace upgrader {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to four characters from `start`, read as hex until the first non-digit.
std::uint16_t readFourHex(std::string_view path, std::size_t start) {
  unsigned value = 0;
  // For "vid_12g4" the loop reads 1 and 2, stops at g and returns 0x12; a start at or past the end
  // reads nothing and gives 0.
  for (std::size_t i = start; i < path.size() && i < start + 4; ++i) {
    const int digit = hexDigit(path[i]);
    if (digit < 0) break;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(value);
}

std::uint16_t readField(std::string_view path, std::string_view marker) {
  const std::size_t at = path.find(marker);
  if (at == std::string_view::npos) return readFourHex(path, 3);
  return readFourHex(path, at + marker.size());
}

}  // namespace

void ParseVidPid(std::string_view devicePath, std::uint16_t& vendorId, std::uint16_t& productId) {
  vendorId = readField(devicePath, "vid_");
  productId = readField(devicePath, "pid_");
}

}  // namespace upgrader
