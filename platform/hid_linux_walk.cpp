/*
 * Reads sysfs to list hidraw nodes, find the bus, vendor and product ids of each node's parent HID
 * device, and locate the USB device beneath it. The ids come from the HID_ID line of the parent's
 * uevent, or from its folder name when that line is missing. For udev events the ids come from the
 * syspath text alone, which still works after the folder is gone. The interface path format built
 * by makeInterfacePath is undone by devnodeOfPath. The USB helpers walk two folders up from the
 * HID device and read busnum, devnum and bcdDevice there.
 */
#include "platform/hid_linux_walk.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hid::hidraw {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kBusUsb = 0x0003;

// from_chars must consume the whole text. Empty text, a "0x" prefix, a sign, trailing characters,
// or overflow of 32 bits all give nullopt.
std::optional<std::uint32_t> parseHex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> parseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Reads the whole file; bad() marks a read error, while reaching end of file is normal.
std::optional<std::string> readSmallFile(const fs::path& file) {
  std::ifstream input(file);
  if (!input) return std::nullopt;
  std::ostringstream text;
  text << input.rdbuf();
  if (input.bad()) return std::nullopt;
  return text.str();
}

// Only trailing newlines and spaces are removed, so "001\n" becomes "001".
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// Splits "a:b:c" into exactly three fields.
bool splitThree(std::string_view text, std::string_view fields[3]) {
  for (int i = 0; i < 2; ++i) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    fields[i] = text.substr(0, colon);
    text.remove_prefix(colon + 1);
  }
  fields[2] = text;
  return true;
}

// Every field must be hex and fit in 16 bits. HID_ID's 8-digit fields pass when their value does,
// so "0000054C" becomes 0x054C.
std::optional<HidIds> idsFromFields(std::string_view fields[3]) {
  std::optional<std::uint32_t> bus = parseHex(fields[0]);
  std::optional<std::uint32_t> vendor = parseHex(fields[1]);
  std::optional<std::uint32_t> product = parseHex(fields[2]);
  if (!bus || !vendor || !product || *bus > 0xFFFF || *vendor > 0xFFFF || *product > 0xFFFF) {
    return std::nullopt;
  }
  return HidIds{static_cast<std::uint16_t>(*bus), static_cast<std::uint16_t>(*vendor),
                static_cast<std::uint16_t>(*product)};
}

// Ids of the HID device in sysfs folder `hidFolder`: HID_ID of its uevent,
// or its folder name when the uevent has none.
std::optional<HidIds> idsOfHidFolder(const fs::path& hidFolder) {
  // The first HID_ID line that parses wins; an unparsable one is skipped, and the folder name is
  // tried last.
  if (std::optional<std::string> uevent = readSmallFile(hidFolder / "uevent")) {
    std::istringstream lines(*uevent);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("HID_ID=", 0) == 0) {
        if (auto ids = parseHidIdValue(trimmed(std::string_view(line).substr(7)))) return ids;
      }
    }
  }
  return parseHidDeviceName(hidFolder.filename().string());
}

std::optional<fs::path> hidFolderOf(const std::string& sysfsRoot, const std::string& hidrawName) {
  std::error_code error;
  // canonical resolves the device symlink to the real HID device folder, so parent_path later
  // walks the physical device tree; a missing link gives nullopt.
  fs::path folder =
      fs::canonical(fs::path(sysfsRoot) / "class" / "hidraw" / hidrawName / "device", error);
  if (error) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<HidIds> parseHidIdValue(std::string_view value) {
  std::string_view fields[3];
  if (!splitThree(value, fields)) return std::nullopt;
  return idsFromFields(fields);
}

std::optional<HidIds> parseHidDeviceName(std::string_view name) {
  // "BBBB:VVVV:PPPP.NNNN": the instance number after the dot is not an id.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // The instance suffix must be hex, and each id field exactly four characters. So
  // "0003:054C:05C4.0001" gives bus 3, vendor 0x054C and product 0x05C4.
  if (!parseHex(name.substr(dot + 1))) return std::nullopt;
  std::string_view fields[3];
  if (!splitThree(name.substr(0, dot), fields)) return std::nullopt;
  for (std::string_view field : fields) {
    if (field.size() != 4) return std::nullopt;
  }
  return idsFromFields(fields);
}

std::optional<HidIds> parseHidrawSyspath(std::string_view syspath) {
  // .../<hid device>/hidraw/hidrawN
  for (int level = 0; level < 2; ++level) {
    std::size_t slash = syspath.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    syspath = syspath.substr(0, slash);
  }
  std::size_t slash = syspath.rfind('/');
  return parseHidDeviceName(slash == std::string_view::npos ? syspath : syspath.substr(slash + 1));
}

std::string makeInterfacePath(const std::string& devnode, std::uint16_t vendorId,
                              std::uint16_t productId) {
  char ids[32];
  std::snprintf(ids, sizeof ids, "#vid_%04x&pid_%04x", static_cast<unsigned>(vendorId),
                static_cast<unsigned>(productId));
  return devnode + ids;
}

std::string devnodeOfPath(const std::string& path) {
  // rfind takes the last "#vid_", so the node part may contain the marker itself.
  std::size_t at = path.rfind("#vid_");
  return at == std::string::npos ? path : path.substr(0, at);
}

std::optional<std::string> eventInterfacePath(std::string_view sysname, std::string_view syspath,
                                              const char* hidId, const std::string& devDir) {
  if (!hidrawNumber(sysname)) return std::nullopt;
  std::optional<HidIds> ids;
  // A HID_ID that is present but does not parse still falls back to the syspath.
  if (hidId != nullptr) ids = parseHidIdValue(hidId);
  if (!ids) ids = parseHidrawSyspath(syspath);
  if (!ids) return std::nullopt;
  return makeInterfacePath(devDir + "/" + std::string(sysname), ids->vendorId, ids->productId);
}

std::optional<int> hidrawNumber(std::string_view name) {
  constexpr std::string_view prefix = "hidraw";
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::optional<std::uint32_t> number = parseDecimal(name.substr(prefix.size()));
  // "hidraw" alone fails because parseDecimal rejects empty text. The bound keeps the cast to int
  // in range.
  if (!number || *number > 1000000) return std::nullopt;
  return static_cast<int>(*number);
}

// An unreadable class folder gives an empty list, and entries failing any step are skipped. The
// sort is needed because directory_iterator yields entries in no set order.
std::vector<HidrawNode> walkHidraw(const std::string& sysfsRoot, const std::string& devDir) {
  std::vector<HidrawNode> nodes;
  std::error_code error;
  fs::directory_iterator entries(fs::path(sysfsRoot) / "class" / "hidraw", error);
  if (error) return nodes;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    std::optional<int> number = hidrawNumber(name);
    if (!number) continue;
    std::optional<fs::path> hidFolder = hidFolderOf(sysfsRoot, name);
    if (!hidFolder) continue;
    std::optional<HidIds> ids = idsOfHidFolder(*hidFolder);
    if (!ids) continue;
    HidrawNode node;
    node.number = *number;
    node.devnode = devDir + "/" + name;
    node.path = makeInterfacePath(node.devnode, ids->vendorId, ids->productId);
    node.ids = *ids;
    nodes.push_back(std::move(node));
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const HidrawNode& a, const HidrawNode& b) { return a.number < b.number; });
  return nodes;
}

std::optional<std::string> usbDeviceFolder(const std::string& sysfsRoot,
                                           const std::string& hidrawName) {
  std::optional<fs::path> hidFolder = hidFolderOf(sysfsRoot, hidrawName);
  if (!hidFolder) return std::nullopt;
  std::optional<HidIds> ids = idsOfHidFolder(*hidFolder);
  if (!ids || ids->busType != kBusUsb) return std::nullopt;
  // A USB HID device sits on a USB interface, which sits on the USB device.
  // Anything else (a userspace HID device claiming the USB bus type, say) has
  // no USB device to ask.
  std::error_code error;
  const fs::path interfaceFolder = hidFolder->parent_path();
  // The parent must be a USB interface (it has bInterfaceNumber), and its parent must be a USB
  // device (it has busnum and devnum).
  if (!fs::exists(interfaceFolder / "bInterfaceNumber", error)) return std::nullopt;
  const fs::path usbFolder = interfaceFolder.parent_path();
  if (!fs::exists(usbFolder / "busnum", error) || !fs::exists(usbFolder / "devnum", error)) {
    return std::nullopt;
  }
  return usbFolder.string();
}

std::optional<std::string> usbDeviceNode(const std::string& sysfsRoot, const std::string& devDir,
                                         const std::string& hidrawName) {
  std::optional<std::string> folder = usbDeviceFolder(sysfsRoot, hidrawName);
  if (!folder) return std::nullopt;
  std::optional<std::string> busText = readSmallFile(fs::path(*folder) / "busnum");
  std::optional<std::string> deviceText = readSmallFile(fs::path(*folder) / "devnum");
  if (!busText || !deviceText) return std::nullopt;
  std::optional<std::uint32_t> bus = parseDecimal(trimmed(*busText));
  std::optional<std::uint32_t> device = parseDecimal(trimmed(*deviceText));
  // The 999 bound keeps each number at three digits for %03u, so bus 1, device 5 becomes
  // "/bus/usb/001/005".
  if (!bus || !device || *bus > 999 || *device > 999) return std::nullopt;
  char node[32];
  std::snprintf(node, sizeof node, "/bus/usb/%03u/%03u", *bus, *device);
  return devDir + node;
}

std::uint16_t usbDeviceRelease(const std::string& sysfsRoot, const std::string& hidrawName) {
  std::optional<std::string> folder = usbDeviceFolder(sysfsRoot, hidrawName);
  if (!folder) return 0;
  std::optional<std::string> text = readSmallFile(fs::path(*folder) / "bcdDevice");
  if (!text) return 0;
  // bcdDevice is hex text, so "0100\n" gives 0x0100; any unreadable or oversized value gives 0.
  std::optional<std::uint32_t> release = parseHex(trimmed(*text));
  return release && *release <= 0xFFFF ? static_cast<std::uint16_t>(*release) : 0;
}

}  // namespace hid::hidraw
