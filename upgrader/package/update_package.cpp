/*
 * Decodes and validates the per-IC images of the update package and loads the package resource
 * into per-IC buffers. LoadUpdatePackage slices the resource using the image sizes from the
 * configuration record, and it commits the buffers only after CheckPackage accepts them.
 * ValidateIcImage turns one buffer into an IcImageLayout whose spans point into that buffer. The
 * layout's page accessors rely on the bounds that validation established: each page index below
 * pageCount maps to bytes inside the image and to an address below 2^32.
 */
#include "upgrader/package/update_package.h"

#include <algorithm>

#include "upgrader/package/little_endian.h"
#include "upgrader/package/package_check.h"

namespace upgrader {

namespace {

// Header field offsets; bytes 0x1C..0x2F are not read, and the show-sub-version flag is a single
// byte at 0x30.
constexpr std::size_t kUpdateIdAt = 0x00;
constexpr std::size_t kFirmwareVersionAt = 0x04;
constexpr std::size_t kImageSizeAt = 0x08;
constexpr std::size_t kPageSizeAt = 0x0C;
constexpr std::size_t kBaseAddressAt = 0x10;
constexpr std::size_t kFinalPageOffsetAt = 0x14;
constexpr std::size_t kChecksumTotalAt = 0x18;
constexpr std::size_t kShowSubVersionAt = 0x30;

// Sizes at or below this count as no resource at all.
constexpr std::size_t kMinimumResourceSize = 200;

}  // namespace

std::optional<IcImageHeader> ParseIcImageHeader(std::span<const std::uint8_t> image) {
  // The length check comes before any read, so every fixed offset below, up to 0x30, stays inside
  // the span.
  if (image.size() < kIcImageHeaderSize) return std::nullopt;
  IcImageHeader header;
  header.updateId = le::read32(image, kUpdateIdAt);
  header.firmwareVersion = le::read32(image, kFirmwareVersionAt);
  header.imageSize = le::read32(image, kImageSizeAt);
  header.pageSize = le::read32(image, kPageSizeAt);
  header.baseAddress = le::read32(image, kBaseAddressAt);
  header.finalPageOffset = le::read32(image, kFinalPageOffsetAt);
  header.checksumTotal = le::read32(image, kChecksumTotalAt);
  header.showSubVersion = image[kShowSubVersionAt];
  return header;
}

std::string_view IcImageProblemText(IcImageProblem problem) {
  switch (problem) {
    case IcImageProblem::None:
      return "image can be written";
    case IcImageProblem::TooShortForHeader:
      return "image is shorter than its header";
    case IcImageProblem::PageSizeZero:
      return "page size is 0";
    case IcImageProblem::PageSizeNotMultipleOf64:
      return "page size is not a multiple of 64";
    case IcImageProblem::ImageSizeNotPageMultiple:
      return "image size is not a multiple of the page size";
    case IcImageProblem::NoPages:
      return "image has no pages";
    case IcImageProblem::FinalPageNotPageMultiple:
      return "final page offset is not a multiple of the page size";
    case IcImageProblem::FinalPageOutsideImage:
      return "final page lies outside the image";
    case IcImageProblem::ChecksumTablePastEnd:
      return "checksum table runs past the end of the image";
    case IcImageProblem::ImagePastEnd:
      return "flash image runs past the end of the image";
    case IcImageProblem::AddressOverflow:
      return "flash addresses pass 4 GiB";
  }
  // Reached only for a value outside the listed enumerators, for example one made by a cast.
  return "unknown problem";
}

std::uint32_t IcImageLayout::pageChecksum(std::uint32_t page) const {
  // Entries are 4 bytes each; widening before the multiply keeps 4 * page from wrapping in 32
  // bits.
  return le::read32(checksumTable, 4 * static_cast<std::size_t>(page));
}

std::span<const std::uint8_t> IcImageLayout::pageData(std::uint32_t page) const {
  // Widening before the multiply keeps page * pageSize from wrapping; for page < pageCount the
  // span ends inside image.
  return image.subspan(static_cast<std::size_t>(page) * header.pageSize, header.pageSize);
}

std::uint32_t IcImageLayout::pageAddress(std::uint32_t page) const {
  // Computed in 32 bits; the AddressOverflow check in ValidateIcImage keeps baseAddress +
  // imageSize within 2^32, so for page < pageCount this does not wrap.
  return header.baseAddress + page * header.pageSize;
}

IcImageValidation ValidateIcImage(std::span<const std::uint8_t> image) {
  IcImageValidation result;
  // Sets the problem and returns the result with its layout still default, so callers must test
  // ok() before using layout.
  auto refuse = [&result](IcImageProblem problem) {
    result.problem = problem;
    return result;
  };
  std::optional<IcImageHeader> header = ParseIcImageHeader(image);
  if (!header) return refuse(IcImageProblem::TooShortForHeader);
  // Zero is checked first because each later check divides by pageSize.
  if (header->pageSize == 0) return refuse(IcImageProblem::PageSizeZero);
  if (header->pageSize % kFrameDataSize != 0)
    return refuse(IcImageProblem::PageSizeNotMultipleOf64);
  // An imageSize of zero passes this modulo test, so the NoPages check that follows is what
  // catches it.
  if (header->imageSize % header->pageSize != 0) {
    return refuse(IcImageProblem::ImageSizeNotPageMultiple);
  }
  if (header->imageSize == 0) return refuse(IcImageProblem::NoPages);
  if (header->finalPageOffset % header->pageSize != 0) {
    return refuse(IcImageProblem::FinalPageNotPageMultiple);
  }
  if (header->finalPageOffset >= header->imageSize) {
    return refuse(IcImageProblem::FinalPageOutsideImage);
  }
  // For example pageSize 512 and imageSize 57344 give 112 pages and a 448-byte table ending at
  // 512, with the image ending at 57856; with the 16-byte digest the whole IC image is 57872
  // bytes. The 64-bit values keep 4 * pageCount and tableEnd + imageSize from wrapping.
  const std::uint64_t pageCount = header->imageSize / header->pageSize;
  const std::uint64_t tableEnd = kIcImageHeaderSize + 4 * pageCount;
  if (tableEnd > image.size()) return refuse(IcImageProblem::ChecksumTablePastEnd);
  if (tableEnd + header->imageSize > image.size()) return refuse(IcImageProblem::ImagePastEnd);
  // Compared in 64 bits, so a sum that would wrap is still caught; a total of exactly 2^32 is
  // allowed, because the last byte then sits at address 0xFFFFFFFF.
  if (static_cast<std::uint64_t>(header->baseAddress) + header->imageSize > 0x100000000ULL) {
    return refuse(IcImageProblem::AddressOverflow);
  }
  result.layout.header = *header;
  result.layout.pageCount = static_cast<std::uint32_t>(pageCount);
  result.layout.finalPage = header->finalPageOffset / header->pageSize;
  // Each page goes out as pageSize / 64 frames, for example 8 for a 512-byte page; the earlier
  // multiple-of-64 check makes this division exact.
  result.layout.framesPerPage = header->pageSize / kFrameDataSize;
  result.layout.checksumTable = image.subspan(kIcImageHeaderSize, 4 * pageCount);
  result.layout.image = image.subspan(tableEnd, header->imageSize);
  return result;
}

bool LoadUpdatePackage(const UpgradeConfig& config, IcImageBuffers& icImages,
                       const ResourceLookup& lookup, const PackageLoadView& view,
                       std::string* problem) {
  std::span<const std::uint8_t> resource;
  // Without a lookup the resource stays empty and the load fails as missing.
  if (lookup) resource = lookup(kResourceType, kPackageResourceId);
  // Each failure that goes through here sets problem when a pointer is given, and shows the
  // package-load message when the view has that callback.
  auto fail = [&view, problem](std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    if (view.showMessage) view.showMessage(kPackageLoadFailedText);
    return false;
  };
  if (resource.size() <= kMinimumResourceSize) {
    return fail("the update package is missing or not larger than 200 bytes");
  }
  // This check comes after the size check, so a missing resource is reported even when icCount is
  // bad; an out-of-range icCount returns without any message.
  if (config.icCount < 1 || config.icCount > kMaxIcCount) {
    if (problem != nullptr) *problem = "the configuration names no IC to load";
    return false;
  }

  // Images whose sizes run past the resource cannot be served: refuse the
  // whole package rather than load part of it.
  std::uint64_t end = kPackageImagesOffset;
  // Summed in 64 bits, so eight 32-bit sizes cannot wrap; for example sizes 57872 and 1000 need 32
  // + 58872 = 58904 bytes.
  for (std::uint32_t i = 0; i < config.icCount; ++i) end += config.icImageSize[i];
  if (end > resource.size()) {
    return fail("the IC images need " + std::to_string(end) + " bytes, the update package has " +
                std::to_string(resource.size()));
  }

  // Images are built in a local array, so icImages stays untouched on any failure, and the buffers
  // past icCount come out empty when the array is moved in.
  IcImageBuffers loaded;
  std::size_t offset = kPackageImagesOffset;
  for (std::size_t i = 0; i < config.icCount; ++i) {
    // Stays in bounds because end was checked against the resource size above.
    auto bytes = resource.subspan(offset, config.icImageSize[i]);
    loaded[i].assign(bytes.begin(), bytes.end());
    offset += config.icImageSize[i];
  }
  // Every image is checked whole before any controller can be switched into
  // its boot loader for it.
  if (std::optional<std::string> wrong = CheckPackage(config, loaded)) return fail(*wrong);
  icImages = std::move(loaded);
  return true;
}

}  // namespace upgrader
