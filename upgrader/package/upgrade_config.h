#pragma once

// The configuration record that ties a build of the upgrader to one controller
// model: window caption, the USB ids of the controller in normal mode and in
// its boot loader, and the description of the package's IC images. It is read
// once at start-up from embedded resource 137 and read-only afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "upgrader/package/resource_lookup.h"

namespace upgrader {

inline constexpr std::size_t kMaxIcCount = 8;
inline constexpr std::size_t kModelNameUnits = 128;

// Byte size of the record as stored (little-endian, no padding).
inline constexpr std::size_t kUpgradeConfigSize = 412;
// The record starts after 32 fill bytes of the resource.
inline constexpr std::size_t kUpgradeConfigOffset = 32;
// Length of the configuration resource as the packer writes it.
inline constexpr std::size_t kConfigResourceSize = 131072;

// Message shown when the configuration resource cannot be had.
inline constexpr char kConfigLoadFailedText[] = "获取配置文件失败！";

struct UsbIdPair {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;

  // An all-zero half means "not used" for the update-mode id; an all-zero pair
  // matches no controller.
  bool bothSet() const { return vendorId != 0 && productId != 0; }
  bool operator==(const UsbIdPair&) const = default;
};

struct IcVersion {
  std::uint16_t subVersion = 0;
  std::uint16_t version = 0;  // major in the high byte, minor in the low byte
  bool operator==(const IcVersion&) const = default;
};

struct UpgradeConfig {
  std::array<char16_t, kModelNameUnits> modelName{};  // zero-terminated UTF-16
  std::array<UsbIdPair, 3> normalModeIds{};
  UsbIdPair updateModeId{};
  std::uint32_t icCount = 0;  // 1..8 in a usable record
  std::array<std::uint32_t, kMaxIcCount> icImageSize{};
  std::array<std::uint32_t, kMaxIcCount> icUpdateId{};
  std::array<IcVersion, kMaxIcCount> icVersion{};
  std::array<std::uint32_t, kMaxIcCount> icPageCount{};
  std::array<std::uint8_t, kMaxIcCount> icShowSubVersion{};

  // The model name up to its first zero unit (all 128 units when none).
  std::u16string modelNameText() const;
  // The same as UTF-8 (the window caption).
  std::string modelNameUtf8() const;

  bool operator==(const UpgradeConfig&) const = default;
};

// Decodes the 412-byte record from the first bytes of `record`. Nullopt when
// fewer than 412 bytes are given. Values are taken as stored, not validated.
std::optional<UpgradeConfig> ParseUpgradeConfig(std::span<const std::uint8_t> record);

// Encodes `config` in the stored layout (the inverse of ParseUpgradeConfig).
std::array<std::uint8_t, kUpgradeConfigSize> SerializeUpgradeConfig(const UpgradeConfig& config);

// What the loaders need from the window: an OK message box and the caption.
struct PackageLoadView {
  std::function<void(const std::string& text)> showMessage;    // UTF-8 text
  std::function<void(const std::string& caption)> setCaption;  // UTF-8 caption
};

// Reads resource 137 of type ZEMRIK_UPDATE_PKG through `lookup` into `config`
// and sets the caption to the model name. A resource of 200 bytes or less, or
// one too short to hold the record (below 444 bytes), counts as missing: the
// message kConfigLoadFailedText is shown and `config` and the caption stay as
// they were. Returns true when the record was loaded.
bool LoadUpgradeConfig(UpgradeConfig& config, const ResourceLookup& lookup,
                       const PackageLoadView& view);

}  // namespace upgrader
