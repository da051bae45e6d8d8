/*
 * Helpers over a Bus: finding the index-th interface of a fresh walk, opening it with an
 * InvalidDevice in place of a failed open, and reading vendor and product ids out of a path's
 * text.
 */
#include "platform/hid.h"

#include <cerrno>
#include <cctype>

namespace hid {

std::optional<std::string> interfacePathAt(Bus& bus, int index) {
  if (index < 0) return std::nullopt;
  // Each call walks the bus again, so an index only has meaning against the devices present at
  // that moment.
  std::vector<std::string> paths = bus.enumerate();
  if (static_cast<std::size_t>(index) >= paths.size()) return std::nullopt;
  return paths[static_cast<std::size_t>(index)];
}

std::optional<std::unique_ptr<Device>> openByIndex(Bus& bus, int index) {
  std::optional<std::string> path = interfacePathAt(bus, index);
  if (!path) return std::nullopt;
  std::unique_ptr<Device> device = bus.open(*path);
  // A failed open is reported as EACCES whatever its real cause.
  if (!device) device = std::make_unique<InvalidDevice>(EACCES);
  return device;
}

namespace {

// Reads four hex digits after `key` (matched case-insensitively).
bool readHexField(const std::string& path, const char* key, std::uint16_t& value) {
  // Only the copy is lower-cased, so `key` must be given in lower case; the first match is used,
  // and "vid_12aB" yields 0x12ab.
  std::string lower;
  lower.reserve(path.size());
  for (char c : path) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  std::size_t at = lower.find(key);
  if (at == std::string::npos) return false;
  at += std::char_traits<char>::length(key);
  if (at + 4 > lower.size()) return false;
  unsigned result = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    char c = lower[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return false;
    }
    result = result * 16 + digit;
  }
  value = static_cast<std::uint16_t>(result);
  return true;
}

}  // namespace

bool parseVidPidFromPath(const std::string& path, std::uint16_t& vendorId,
                         std::uint16_t& productId) {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  // The outputs are written only when both fields parse.
  if (!readHexField(path, "vid_", vendor) || !readHexField(path, "pid_", product)) return false;
  vendorId = vendor;
  productId = product;
  return true;
}

}  // namespace hid
