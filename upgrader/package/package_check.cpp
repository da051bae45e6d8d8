/*
 * Validates an update package before anything is written. CheckIcImage first runs ValidateIcImage
 * for layout problems. It then requires the buffer length to equal header plus 4 bytes per page
 * plus image plus digest, requires the header's checksum total to equal the wrapping 32-bit sum of
 * the page-table entries, and requires the trailing digest to equal the MD5 of every byte before
 * it. CheckPackage bounds the IC count, then walks the ICs in order: it compares each buffer's
 * size with the record, runs CheckIcImage, and compares update id, version and page count. Both
 * return the first problem found as text, and nullopt when there is none.
 */
#include "upgrader/package/package_check.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstdio>

namespace upgrader {

namespace {

// Uppercase hex with a 0x prefix and no padding, so 0x306 becomes "0x306". The longest result,
// "0xFFFFFFFF", is 10 characters plus the terminator, which fits in 16.
std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The sum is kept in uint32, so it wraps modulo 2^32 just as the header's total does; a total that
// overflowed still compares equal.
std::uint32_t sumOfPageChecksums(const IcImageLayout& layout) {
  std::uint32_t total = 0;
  for (std::uint32_t page = 0; page < layout.pageCount; ++page) total += layout.pageChecksum(page);
  return total;
}

}  // namespace

std::optional<std::string> CheckIcImage(std::span<const std::uint8_t> image) {
  const IcImageValidation validation = ValidateIcImage(image);
  if (!validation.ok()) return std::string(IcImageProblemText(validation.problem));
  const IcImageLayout& layout = validation.layout;

  // Computed in 64 bits so a huge page count or image size read from the header cannot wrap. For
  // example, 4 pages of 256 bytes give 64 + 16 + 1024 + 16 = 1120.
  const std::uint64_t expectedSize =
      kIcImageHeaderSize + 4ULL * layout.pageCount + layout.header.imageSize + kIcImageDigestSize;
  // Equality is exact: bytes after the digest are refused just as a short buffer is.
  if (image.size() != expectedSize) {
    return "image is " + std::to_string(image.size()) + " bytes, its header describes " +
           std::to_string(expectedSize);
  }
  const std::uint32_t total = sumOfPageChecksums(layout);
  if (total != layout.header.checksumTotal) {
    return "checksum total " + hex(layout.header.checksumTotal) +
           " differs from the sum of the page checksums " + hex(total);
  }
  // expectedSize includes the digest, so the buffer holds at least that many bytes here. The
  // digest covers the header and page table as well as the image.
  const std::size_t digestAt = image.size() - kIcImageDigestSize;
  const QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(image.data(), static_cast<qsizetype>(digestAt)), QCryptographicHash::Md5);
  if (!std::equal(image.begin() + static_cast<std::ptrdiff_t>(digestAt), image.end(),
                  reinterpret_cast<const std::uint8_t*>(digest.constData()))) {
    return std::string("MD5 digest does not match the image");
  }
  return std::nullopt;
}

std::optional<std::string> CheckPackage(const UpgradeConfig& config, const IcImageBuffers& images) {
  // Checked before the loop, so images[ic] and the per-IC record arrays are only indexed below
  // kMaxIcCount.
  if (config.icCount < 1 || config.icCount > kMaxIcCount) {
    return "the configuration names " + std::to_string(config.icCount) +
           " ICs; 1 to 8 are possible";
  }
  for (std::uint32_t ic = 0; ic < config.icCount; ++ic) {
    const std::string name = "IC " + std::to_string(ic) + ": ";
    // The size is compared before the image is examined, so a record whose size disagrees is
    // reported as a size problem first.
    const std::vector<std::uint8_t>& image = images[ic];
    if (image.size() != config.icImageSize[ic]) {
      return name + "image is " + std::to_string(image.size()) + " bytes, the configuration says " +
             std::to_string(config.icImageSize[ic]);
    }
    if (std::optional<std::string> problem = CheckIcImage(image)) return name + *problem;
    // Validation runs a second time only to obtain the layout; CheckIcImage has just shown that it
    // succeeds.
    const IcImageLayout layout = ValidateIcImage(image).layout;
    if (layout.header.updateId != config.icUpdateId[ic]) {
      return name + "update id " + hex(layout.header.updateId) +
             " differs from the configuration's " + hex(config.icUpdateId[ic]);
    }
    if (layout.header.firmwareVersion != config.icVersion[ic].version) {
      return name + "version " + hex(layout.header.firmwareVersion) +
             " differs from the configuration's " + hex(config.icVersion[ic].version);
    }
    if (layout.pageCount != config.icPageCount[ic]) {
      return name + std::to_string(layout.pageCount) + " pages, the configuration says " +
             std::to_string(config.icPageCount[ic]);
    }
  }
  return std::nullopt;
}

}  // namespace upgrader
