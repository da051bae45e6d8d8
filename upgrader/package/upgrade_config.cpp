/*
 * Encodes and decodes the 412-byte little-endian configuration record at fixed field offsets and
 * loads it from the configuration resource. ParseUpgradeConfig and SerializeUpgradeConfig walk the
 * same offsets in the same order, so each undoes the other. LoadUpgradeConfig skips the 32 fill
 * bytes and parses into a local value. Only when parsing succeeds does it copy that value into the
 * caller's config and set the caption.
 */
#include "upgrader/package/upgrade_config.h"

#include <QString>

#include "upgrader/package/little_endian.h"

namespace upgrader {

namespace {

// Field offsets inside the stored record.
constexpr std::size_t kModelNameAt = 0;
// The offsets follow one another without gaps: 256 + 3 * 4 = 268, 268 + 4 = 272, 276 + 8 * 4 =
// 308, then 340, 372 and 404 in steps of 32, and 404 + 8 = 412, the record size.
constexpr std::size_t kNormalModeIdsAt = 256;
constexpr std::size_t kUpdateModeIdAt = 268;
constexpr std::size_t kIcCountAt = 272;
constexpr std::size_t kIcImageSizeAt = 276;
constexpr std::size_t kIcUpdateIdAt = 308;
constexpr std::size_t kIcVersionAt = 340;
constexpr std::size_t kIcPageCountAt = 372;
constexpr std::size_t kIcShowSubVersionAt = 404;

// Sizes at or below this count as no resource at all.
constexpr std::size_t kMinimumResourceSize = 200;

}  // namespace

// Copies the units up to, but not including, the first zero; an all-zero name gives an empty
// string.
std::u16string UpgradeConfig::modelNameText() const {
  std::u16string text;
  for (char16_t unit : modelName) {
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

std::string UpgradeConfig::modelNameUtf8() const {
  // QString converts the UTF-16 text to UTF-8 for the caption.
  return QString::fromStdU16String(modelNameText()).toStdString();
}

std::optional<UpgradeConfig> ParseUpgradeConfig(std::span<const std::uint8_t> record) {
  // Checked once up front; the last byte read below is 404 + 7 = 411.
  if (record.size() < kUpgradeConfigSize) return std::nullopt;
  UpgradeConfig config;
  for (std::size_t i = 0; i < kModelNameUnits; ++i) {
    config.modelName[i] = static_cast<char16_t>(le::read16(record, kModelNameAt + 2 * i));
  }
  for (std::size_t i = 0; i < config.normalModeIds.size(); ++i) {
    config.normalModeIds[i].vendorId = le::read16(record, kNormalModeIdsAt + 4 * i);
    config.normalModeIds[i].productId = le::read16(record, kNormalModeIdsAt + 4 * i + 2);
  }
  config.updateModeId.vendorId = le::read16(record, kUpdateModeIdAt);
  config.updateModeId.productId = le::read16(record, kUpdateModeIdAt + 2);
  // Kept as stored; a value outside 1..8 is left for LoadUpdatePackage to reject.
  config.icCount = le::read32(record, kIcCountAt);
  for (std::size_t i = 0; i < kMaxIcCount; ++i) {
    config.icImageSize[i] = le::read32(record, kIcImageSizeAt + 4 * i);
    config.icUpdateId[i] = le::read32(record, kIcUpdateIdAt + 4 * i);
    // Each version word is read as two halves: subVersion from its low two bytes and version from
    // its high two.
    config.icVersion[i].subVersion = le::read16(record, kIcVersionAt + 4 * i);
    config.icVersion[i].version = le::read16(record, kIcVersionAt + 4 * i + 2);
    config.icPageCount[i] = le::read32(record, kIcPageCountAt + 4 * i);
    config.icShowSubVersion[i] = record[kIcShowSubVersionAt + i];
  }
  return config;
}

std::array<std::uint8_t, kUpgradeConfigSize> SerializeUpgradeConfig(const UpgradeConfig& config) {
  // Zero-initialized, although every byte from 0 to 411 belongs to some field and is written
  // below.
  std::array<std::uint8_t, kUpgradeConfigSize> bytes{};
  std::span<std::uint8_t> record(bytes);
  for (std::size_t i = 0; i < kModelNameUnits; ++i) {
    le::write16(record, kModelNameAt + 2 * i, config.modelName[i]);
  }
  for (std::size_t i = 0; i < config.normalModeIds.size(); ++i) {
    le::write16(record, kNormalModeIdsAt + 4 * i, config.normalModeIds[i].vendorId);
    le::write16(record, kNormalModeIdsAt + 4 * i + 2, config.normalModeIds[i].productId);
  }
  le::write16(record, kUpdateModeIdAt, config.updateModeId.vendorId);
  le::write16(record, kUpdateModeIdAt + 2, config.updateModeId.productId);
  le::write32(record, kIcCountAt, config.icCount);
  for (std::size_t i = 0; i < kMaxIcCount; ++i) {
    le::write32(record, kIcImageSizeAt + 4 * i, config.icImageSize[i]);
    le::write32(record, kIcUpdateIdAt + 4 * i, config.icUpdateId[i]);
    le::write16(record, kIcVersionAt + 4 * i, config.icVersion[i].subVersion);
    le::write16(record, kIcVersionAt + 4 * i + 2, config.icVersion[i].version);
    le::write32(record, kIcPageCountAt + 4 * i, config.icPageCount[i]);
    record[kIcShowSubVersionAt + i] = config.icShowSubVersion[i];
  }
  return bytes;
}

bool LoadUpgradeConfig(UpgradeConfig& config, const ResourceLookup& lookup,
                       const PackageLoadView& view) {
  std::span<const std::uint8_t> resource;
  if (lookup) resource = lookup(kResourceType, kConfigResourceId);
  // A resource that cannot hold the whole record counts as missing rather
  // than being read past its end.
  std::optional<UpgradeConfig> loaded;
  // Any resource over 200 bytes is also over 32 bytes, so the subspan starts inside it. The parse
  // then needs size - 32 >= 412, that is at least 444 bytes; 443 leaves only 411 and fails.
  if (resource.size() > kMinimumResourceSize) {
    loaded = ParseUpgradeConfig(resource.subspan(std::min(resource.size(), kUpgradeConfigOffset)));
  }
  if (!loaded) {
    if (view.showMessage) view.showMessage(kConfigLoadFailedText);
    return false;
  }
  // Config is overwritten only after a successful parse, and the caption is set only then, so a
  // failed load leaves both as they were.
  config = *loaded;
  if (view.setCaption) view.setCaption(config.modelNameUtf8());
  return true;
}

}  // namespace upgrader
