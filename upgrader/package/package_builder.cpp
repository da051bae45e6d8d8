/*
 * Builds the two resource blobs of an update package from a model description and one firmware
 * image per IC. BuildBlobs first checks the model name, the ids and the IC count. For each IC it
 * then runs checkIc, refuses an update id already used, builds the image with BuildIcImage and
 * runs it through ValidateIcImage, collecting the IC's size, ids and page count into the
 * UpgradeConfig record. The images are joined after a filled prefix to form the package resource,
 * and the serialized record is placed at its offset in the config resource. Any failure returns a
 * message and no blobs.
 */
#include "upgrader/package/package_builder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <set>

#include "upgrader/package/update_package.h"

namespace upgrader {

namespace {

constexpr std::uint8_t kConfigFill = 0x55;
constexpr std::uint8_t kPackageFill = 0x56;
// The upgrader treats a package resource of 200 bytes or less as missing.
constexpr std::size_t kSmallestPackage = 201;
// The progress bar's range is 16 bits wide.
constexpr std::uint64_t kMaxTotalPages = 0xFFFF;
// Resource sizes are 32-bit.
constexpr std::size_t kMaxResourceSize = 0xFFFFFFFF;

// Stores value low byte first at byte offset `at`; the caller must already have sized the vector.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Upper-case hexadecimal with a 0x prefix; for example, 4660 gives 0x1234. The 24-byte buffer
// holds any 64-bit value.
std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Why `firmware` cannot be IC `index` as described; empty when it can.
std::string checkIc(std::size_t index, const IcDescription& ic, std::size_t firmwareSize) {
  const std::string name = "IC " + std::to_string(index) + ": ";
  // The page size is checked first because every later check divides by it.
  if (ic.pageSize == 0 || ic.pageSize % kFrameDataSize != 0) {
    return name + "page size " + std::to_string(ic.pageSize) +
           " is not a positive multiple of 64 (pages are sent in 64-byte frames)";
  }
  if (firmwareSize == 0) return name + "firmware image is empty";
  if (firmwareSize % ic.pageSize != 0) {
    return name + "firmware image of " + std::to_string(firmwareSize) +
           " bytes is not a whole number of " + std::to_string(ic.pageSize) + "-byte pages";
  }
  // For example, a 4096-byte image in 1024-byte pages has 4 pages, so the valid final pages are 0
  // to 3.
  const std::uint64_t pages = firmwareSize / ic.pageSize;
  if (ic.finalPage >= pages) {
    return name + "final page " + std::to_string(ic.finalPage) + " is outside the image's " +
           std::to_string(pages) + " pages";
  }
  // The sum is taken in 64 bits so it cannot wrap before it is compared with 4 GiB.
  if (static_cast<std::uint64_t>(ic.baseAddress) + firmwareSize > 0x100000000ULL) {
    return name + "base address " + hex(ic.baseAddress) + " plus the image passes 4 GiB";
  }
  // The image consists of the header, one 4-byte checksum per page, the firmware and the digest;
  // its size must fit 32 bits because the record stores it in a 32-bit field.
  const std::uint64_t imageBytes =
      kIcImageHeaderSize + 4 * pages + firmwareSize + kIcImageDigestSize;
  if (imageBytes > 0xFFFFFFFFULL) return name + "image is too large for the configuration record";
  return {};
}

}  // namespace

// Adds the bytes as a 32-bit unsigned sum that wraps on overflow; for example, 0x01, 0x02, 0xFF
// gives 0x102.
std::uint32_t PageChecksum(std::span<const std::uint8_t> page) {
  return std::accumulate(page.begin(), page.end(), std::uint32_t{0});
}

std::vector<std::uint8_t> BuildIcImage(const IcDescription& ic,
                                       std::span<const std::uint8_t> firmware) {
  // When called from BuildBlobs, checkIc has already shown the firmware is a whole number of
  // pages, so this division is exact.
  const std::size_t pages = firmware.size() / ic.pageSize;
  std::vector<std::uint8_t> image(kIcImageHeaderSize + 4 * pages, 0);
  put32(image, 0x00, ic.updateId);
  put32(image, 0x04, ic.version);
  put32(image, 0x08, static_cast<std::uint32_t>(firmware.size()));
  put32(image, 0x0C, ic.pageSize);
  put32(image, 0x10, ic.baseAddress);
  // Stores the final page's byte offset; for example, final page 3 with 1024-byte pages gives
  // 3072.
  put32(image, 0x14, ic.finalPage * ic.pageSize);
  image[0x30] = ic.showSubVersion ? 1 : 0;
  // The total wraps the same way each page checksum does, and it is written at 0x18 once every
  // page has been summed.
  std::uint32_t total = 0;
  for (std::size_t p = 0; p < pages; ++p) {
    std::uint32_t checksum = PageChecksum(firmware.subspan(p * ic.pageSize, ic.pageSize));
    put32(image, kIcImageHeaderSize + 4 * p, checksum);
    total += checksum;
  }
  put32(image, 0x18, total);
  image.insert(image.end(), firmware.begin(), firmware.end());
  // The MD5 digest covers the header, the checksum table and the firmware, and it is appended
  // last.
  QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(image.data(), static_cast<qsizetype>(image.size())), QCryptographicHash::Md5);
  image.insert(image.end(), digest.begin(), digest.end());
  return image;
}

BuildResult BuildBlobs(const ModelDescription& model,
                       const std::vector<std::vector<std::uint8_t>>& firmwares,
                       std::optional<std::size_t> packageSize) {
  auto refuse = [](std::string message) { return BuildResult{std::nullopt, std::move(message)}; };

  Blobs blobs;
  UpgradeConfig& config = blobs.config;

  // A stateful decoder is used so that invalid UTF-8 shows up in hasError instead of passing
  // silently.
  QStringDecoder decoder(QStringDecoder::Utf8);
  const std::u16string name =
      QString(decoder(QByteArrayView(model.modelName.data(),
                                     static_cast<qsizetype>(model.modelName.size()))))
          .toStdU16String();
  if (decoder.hasError()) return refuse("the model name is not valid UTF-8");
  if (name.empty()) return refuse("the model name is empty");
  // The name must be shorter than kModelNameUnits, so at least one unit of the field remains after
  // the copied name.
  if (name.size() >= kModelNameUnits) {
    return refuse("the model name has " + std::to_string(name.size()) +
                  " UTF-16 units; at most 127 fit the record");
  }
  std::copy(name.begin(), name.end(), config.modelName.begin());

  // When fewer ids than slots are given, the remaining slots keep their initial values.
  if (model.normalModeIds.size() > config.normalModeIds.size()) {
    return refuse("more than three normal-mode ids");
  }
  std::copy(model.normalModeIds.begin(), model.normalModeIds.end(), config.normalModeIds.begin());
  config.updateModeId = model.updateModeId;

  if (model.ics.empty() || model.ics.size() > kMaxIcCount) {
    return refuse("the model describes " + std::to_string(model.ics.size()) +
                  " ICs; 1 to 8 are possible");
  }
  if (firmwares.size() != model.ics.size()) {
    return refuse("the model describes " + std::to_string(model.ics.size()) + " ICs but " +
                  std::to_string(firmwares.size()) + " firmware images were given");
  }

  // updateIds holds the ids seen so far, to catch repeats; totalPages is 64-bit so the sum cannot
  // wrap before the 0xFFFF check.
  std::set<std::uint16_t> updateIds;
  std::uint64_t totalPages = 0;
  std::vector<std::uint8_t> images;
  config.icCount = static_cast<std::uint32_t>(model.ics.size());
  for (std::size_t i = 0; i < model.ics.size(); ++i) {
    const IcDescription& ic = model.ics[i];
    if (std::string problem = checkIc(i, ic, firmwares[i].size()); !problem.empty()) {
      return refuse(problem);
    }
    // The window picks the IC to write by the update id the device reports.
    if (!updateIds.insert(ic.updateId).second) {
      return refuse("IC " + std::to_string(i) + ": update id " + hex(ic.updateId) +
                    " is used by an earlier IC");
    }
    std::vector<std::uint8_t> image = BuildIcImage(ic, firmwares[i]);
    // The upgrader's own check must accept what we write.
    auto checked = ValidateIcImage(image);
    if (!checked.ok()) {
      return refuse("IC " + std::to_string(i) + ": " +
                    std::string(IcImageProblemText(checked.problem)));
    }
    // The page count is taken from the validated layout, so the record matches what
    // ValidateIcImage read from the image.
    const std::uint32_t pages = checked.layout.pageCount;
    totalPages += pages;
    config.icImageSize[i] = static_cast<std::uint32_t>(image.size());
    config.icUpdateId[i] = ic.updateId;
    // The pair holds the sub-version first and the version second.
    config.icVersion[i] = {ic.subVersion, ic.version};
    config.icPageCount[i] = pages;
    config.icShowSubVersion[i] = ic.showSubVersion ? 1 : 0;
    blobs.checksumTotals.push_back(checked.layout.header.checksumTotal);
    images.insert(images.end(), image.begin(), image.end());
  }
  if (totalPages > kMaxTotalPages) {
    return refuse("the ICs have " + std::to_string(totalPages) +
                  " pages together; the progress range holds at most 65535");
  }

  // The package must hold the prefix and all the images, and be at least kSmallestPackage bytes;
  // for example, if those came to 150 bytes, 201 would be needed.
  const std::size_t needed = std::max(kPackageImagesOffset + images.size(), kSmallestPackage);
  // A size that is given is only checked, never rounded; when none is given, the minimum is used.
  const std::size_t size = packageSize.value_or(needed);
  if (size > kMaxResourceSize) {
    return refuse("package size " + std::to_string(size) + " is above 4 GiB");
  }
  if (size < needed) {
    return refuse("package size " + std::to_string(size) + " is below the " +
                  std::to_string(needed) + " bytes the images need");
  }
  // The package layout is kPackageImagesOffset fill bytes, the images back to back, then zeros up
  // to the chosen size.
  blobs.packageResource.assign(kPackageImagesOffset, kPackageFill);
  blobs.packageResource.insert(blobs.packageResource.end(), images.begin(), images.end());
  blobs.packageResource.resize(size, 0);

  // The config resource has a fixed size: fill bytes up to the record's offset, then the
  // serialized record, with zeros after it.
  blobs.configResource.assign(kConfigResourceSize, 0);
  std::fill_n(blobs.configResource.begin(), kUpgradeConfigOffset, kConfigFill);
  auto record = SerializeUpgradeConfig(config);
  std::copy(record.begin(), record.end(), blobs.configResource.begin() + kUpgradeConfigOffset);
  return {std::move(blobs), {}};
}

}  // namespace upgrader
