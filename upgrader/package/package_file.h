#pragma once

// The package file: the configuration record (resource 137) and the update
// package (resource 138) in one file, so a new firmware can be installed
// without rebuilding the upgrader. flashory-pack writes it; flashory and
// flashory-cli read it with --package FILE. All integers little-endian:
//
//   offset  length  content
//   0       8       "ZEMRIKPK"
//   8       4       format version, 1
//   12      4       header length, 64
//   16      4       length C of the configuration resource
//   20      4       length P of the update package resource
//   24      16      MD5 digest of bytes 64 .. end of file
//   40      24      zero
//   64      C       configuration resource, as embedded (0x55 fill, record, zeros)
//   64 + C  P       update package resource, as embedded (0x56 fill, IC images, zeros)
//
// The file is exactly 64 + C + P bytes long. A file is accepted only whole:
// header, digest, the record, and every IC image (CheckPackage).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "upgrader/package/resource_lookup.h"
#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"

namespace upgrader {

inline constexpr std::array<char, 8> kPackageFileMagic = {'Z', 'E', 'M', 'R', 'I', 'K', 'P', 'K'};
inline constexpr std::uint32_t kPackageFileVersion = 1;
inline constexpr std::size_t kPackageFileHeaderSize = 64;

// The file's bytes for the two resources.
std::vector<std::uint8_t> SerializePackageFile(std::span<const std::uint8_t> configResource,
                                               std::span<const std::uint8_t> packageResource);

// A package file that passed every check.
struct PackageFile {
  std::shared_ptr<const std::vector<std::uint8_t>> configResource;
  std::shared_ptr<const std::vector<std::uint8_t>> packageResource;
  UpgradeConfig config;
  IcImageBuffers images;

  // Finds the two resources as the embedded ones are found (type
  // ZEMRIK_UPDATE_PKG, ids 137 and 138); the lookup shares the bytes.
  ResourceLookup lookup() const;
};

struct PackageFileRead {
  std::optional<PackageFile> file;
  std::string error;  // what is wrong, when file is empty
};

// Checks and decodes the bytes of a package file.
PackageFileRead ParsePackageFile(std::span<const std::uint8_t> bytes);

// Reads and checks the package file at `path`; the error names the file.
PackageFileRead ReadPackageFile(const std::string& path);

}  // namespace upgrader
