/*
 * Writes and reads the package file. SerializePackageFile fills a zeroed 64-byte header, appends
 * the two resources, then stores at offset 24 the MD5 of everything after the header.
 * ParsePackageFile checks in order the minimum length, the magic, the version and header length,
 * the declared sizes against the actual length, and the digest. It then copies the two resources
 * into shared buffers and runs the ordinary loaders through PackageFile::lookup, so a file's
 * record and images face the same checks as embedded resources. ReadPackageFile adds reading from
 * disk and puts the path in front of parse errors.
 */
#include "upgrader/package/package_file.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

#include "upgrader/package/file_io.h"
#include "upgrader/package/little_endian.h"

namespace upgrader {

namespace {

// Header byte offsets. Bytes 0 to 7 hold the magic, and bytes 40 to 63 are never written, so they
// stay zero.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kHeaderSizeAt = 12;
constexpr std::size_t kConfigSizeAt = 16;
constexpr std::size_t kPackageSizeAt = 20;
constexpr std::size_t kDigestAt = 24;
constexpr std::size_t kDigestSize = 16;

QByteArray md5Of(std::span<const std::uint8_t> bytes) {
  return QCryptographicHash::hash(
      QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Md5);
}

}  // namespace

std::vector<std::uint8_t> SerializePackageFile(std::span<const std::uint8_t> configResource,
                                               std::span<const std::uint8_t> packageResource) {
  // The header starts zero-filled, so the reserved bytes and the digest slot are zero until the
  // digest is copied in.
  std::vector<std::uint8_t> bytes(kPackageFileHeaderSize, 0);
  std::copy(kPackageFileMagic.begin(), kPackageFileMagic.end(), bytes.begin());
  le::write32(bytes, kVersionAt, kPackageFileVersion);
  le::write32(bytes, kHeaderSizeAt, static_cast<std::uint32_t>(kPackageFileHeaderSize));
  le::write32(bytes, kConfigSizeAt, static_cast<std::uint32_t>(configResource.size()));
  le::write32(bytes, kPackageSizeAt, static_cast<std::uint32_t>(packageResource.size()));
  bytes.insert(bytes.end(), configResource.begin(), configResource.end());
  bytes.insert(bytes.end(), packageResource.begin(), packageResource.end());
  // Taken only after both resources are appended, and only over bytes from offset 64 on, so the
  // header, digest slot included, never feeds into the digest.
  const QByteArray digest = md5Of(std::span(bytes).subspan(kPackageFileHeaderSize));
  std::copy(digest.begin(), digest.end(), bytes.begin() + kDigestAt);
  return bytes;
}

ResourceLookup PackageFile::lookup() const {
  // The shared pointers are captured by value, so the returned lookup keeps the bytes alive after
  // the PackageFile is gone. A null pointer answers as an empty span, which means no such
  // resource.
  return [config = configResource, package = packageResource](
             std::string_view type, int id) -> std::span<const std::uint8_t> {
    if (type != kResourceType) return {};
    if (id == kConfigResourceId && config) return *config;
    if (id == kPackageResourceId && package) return *package;
    return {};
  };
}

PackageFileRead ParsePackageFile(std::span<const std::uint8_t> bytes) {
  auto refuse = [](std::string why) { return PackageFileRead{std::nullopt, std::move(why)}; };
  // Each check relies on the one before it: the header fields can only be read once 64 bytes are
  // known to exist.
  if (bytes.size() < kPackageFileHeaderSize) {
    return refuse("the file is " + std::to_string(bytes.size()) +
                  " bytes, shorter than the 64-byte header of a package file");
  }
  if (!std::equal(kPackageFileMagic.begin(), kPackageFileMagic.end(), bytes.begin())) {
    return refuse("the file does not start with \"ZEMRIKPK\": it is not a package file");
  }
  // A mismatch in either the version or the header length gets the version message.
  if (le::read32(bytes, kVersionAt) != kPackageFileVersion ||
      le::read32(bytes, kHeaderSizeAt) != kPackageFileHeaderSize) {
    return refuse("package file format version " + std::to_string(le::read32(bytes, kVersionAt)) +
                  " is not known (version 1 is)");
  }
  // Widened to 64 bits so two sizes near 4 GiB cannot wrap the sum. For example, C = 131072 and P
  // = 316 require exactly 131452 bytes.
  const std::uint64_t configSize = le::read32(bytes, kConfigSizeAt);
  const std::uint64_t packageSize = le::read32(bytes, kPackageSizeAt);
  if (kPackageFileHeaderSize + configSize + packageSize != bytes.size()) {
    return refuse("the file is " + std::to_string(bytes.size()) + " bytes, its header describes " +
                  std::to_string(kPackageFileHeaderSize + configSize + packageSize));
  }
  // After the length check this digest covers exactly the two resources, the same range
  // SerializePackageFile hashed.
  const QByteArray digest = md5Of(bytes.subspan(kPackageFileHeaderSize));
  if (std::memcmp(digest.constData(), bytes.data() + kDigestAt, kDigestSize) != 0) {
    return refuse("the file's MD5 digest does not match its content (the file is damaged)");
  }

  PackageFile file;
  const auto body = bytes.subspan(kPackageFileHeaderSize);
  // The first configSize bytes of the body form the configuration resource and the rest the
  // package resource. Both are copied, so the result does not point into the caller's buffer.
  file.configResource = std::make_shared<const std::vector<std::uint8_t>>(
      body.begin(), body.begin() + static_cast<std::ptrdiff_t>(configSize));
  file.packageResource = std::make_shared<const std::vector<std::uint8_t>>(
      body.begin() + static_cast<std::ptrdiff_t>(configSize), body.end());
  const ResourceLookup lookup = file.lookup();
  // The loaders read through the file's own lookup. Any failure to load the record gets this one
  // fixed text.
  if (!LoadUpgradeConfig(file.config, lookup, {})) {
    return refuse("the configuration record is missing or shorter than 444 bytes");
  }
  std::string problem;
  // The loader sets problem to the reason, for example "IC 0: MD5 digest does not match the
  // image", which is passed on with a prefix.
  if (!LoadUpdatePackage(file.config, file.images, lookup, {}, &problem)) {
    return refuse("update package: " + problem);
  }
  return {std::move(file), {}};
}

PackageFileRead ReadPackageFile(const std::string& path) {
  FileRead read = ReadWholeFile(path);
  if (!read.bytes) return {std::nullopt, read.error};
  PackageFileRead parsed = ParsePackageFile(*read.bytes);
  // Only parse errors get the path prefix. A read error is returned unchanged and, as the tests
  // show, already names the path.
  if (!parsed.file) parsed.error = path + ": " + parsed.error;
  return parsed;
}

}  // namespace upgrader
