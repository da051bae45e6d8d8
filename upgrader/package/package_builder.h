#pragma once

// Builds the two embedded resources of the upgrader from a model description
// and one firmware image per IC.
//
// Page checksum rule (shared with the boot loader): the checksum of a flash
// page is the sum of its bytes, each taken as an unsigned number, modulo 2^32.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "upgrader/package/upgrade_config.h"

namespace upgrader {

// One IC of a model as the packer is told about it.
struct IcDescription {
  std::uint16_t updateId = 0;
  std::uint16_t version = 0;
  std::uint16_t subVersion = 0;
  std::uint32_t pageSize = 0;
  std::uint32_t baseAddress = 0;
  std::uint32_t finalPage = 0;  // index of the page written last
  bool showSubVersion = false;
};

// The controller model a package is built for.
struct ModelDescription {
  std::string modelName;  // UTF-8
  std::vector<UsbIdPair> normalModeIds;
  UsbIdPair updateModeId;
  std::vector<IcDescription> ics;
};

// Sum of the page's bytes modulo 2^32.
std::uint32_t PageChecksum(std::span<const std::uint8_t> page);

// One IcImage: header, page checksum table, image, MD5 digest. `firmware`
// must already be known to fit `ic` (BuildBlobs checks that).
std::vector<std::uint8_t> BuildIcImage(const IcDescription& ic,
                                       std::span<const std::uint8_t> firmware);

struct Blobs {
  UpgradeConfig config;
  std::vector<std::uint8_t> configResource;   // id 137: 131072 bytes
  std::vector<std::uint8_t> packageResource;  // id 138
  std::vector<std::uint32_t> checksumTotals;  // per IC
};

struct BuildResult {
  std::optional<Blobs> blobs;
  std::string error;  // why the input was refused, when blobs is empty
};

// Checks the description against the firmware images (one per IC, in order)
// and builds both resources. The package resource is 32 fill bytes, the
// images back to back and zeros up to `packageSize` (default: just the
// images, at least 201 bytes so the upgrader accepts it).
BuildResult BuildBlobs(const ModelDescription& model,
                       const std::vector<std::vector<std::uint8_t>>& firmwares,
                       std::optional<std::size_t> packageSize = std::nullopt);

}  // namespace upgrader
