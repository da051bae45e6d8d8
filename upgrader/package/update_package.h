#pragma once

// The update package (embedded resource 138): 32 fill bytes, then one IC
// image per IC back to back, sizes taken from the configuration record. An IC
// image is a 64-byte header, a table of expected page checksums, the flash
// image and a 16-byte MD5 digest; all integers little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "upgrader/package/resource_lookup.h"
#include "upgrader/package/upgrade_config.h"

namespace upgrader {

// IC images start after 32 fill bytes of the package resource.
inline constexpr std::size_t kPackageImagesOffset = 32;
inline constexpr std::size_t kIcImageHeaderSize = 0x40;
inline constexpr std::size_t kIcImageDigestSize = 16;
// Each data frame of the download protocols carries 64 bytes of a page.
inline constexpr std::uint32_t kFrameDataSize = 64;

// Message shown when the package resource cannot be had.
inline constexpr char kPackageLoadFailedText[] = "获取升级包文件失败！";

// The eight IC image buffers the window owns; buffer i holds IcImage i.
using IcImageBuffers = std::array<std::vector<std::uint8_t>, kMaxIcCount>;

// Header fields of an IC image (offsets 0x00..0x30).
struct IcImageHeader {
  std::uint32_t updateId = 0;         // 0x00, the device reports the low 16 bits
  std::uint32_t firmwareVersion = 0;  // 0x04, major in bits 8-15, minor in 0-7
  std::uint32_t imageSize = 0;        // 0x08, bytes of flash image
  std::uint32_t pageSize = 0;         // 0x0C, flash page size
  std::uint32_t baseAddress = 0;      // 0x10, flash address of image offset 0
  std::uint32_t finalPageOffset = 0;  // 0x14, image offset of the page written last
  std::uint32_t checksumTotal = 0;    // 0x18, sum of the page checksums mod 2^32
  std::uint8_t showSubVersion = 0;    // 0x30, 1 = result text shows the sub-version
};

// Decodes the header from the first 64 bytes of `image`; nullopt when shorter.
std::optional<IcImageHeader> ParseIcImageHeader(std::span<const std::uint8_t> image);

// Why an IC image cannot be written page by page.
enum class IcImageProblem {
  None,
  TooShortForHeader,         // fewer than 64 bytes
  PageSizeZero,              // pageSize is 0
  PageSizeNotMultipleOf64,   // pages are sent as whole 64-byte frames
  ImageSizeNotPageMultiple,  // imageSize is not a multiple of pageSize
  NoPages,                   // imageSize is 0
  FinalPageNotPageMultiple,  // finalPageOffset is not a multiple of pageSize
  FinalPageOutsideImage,     // finalPageOffset is at or past imageSize
  ChecksumTablePastEnd,      // the checksum table runs past the buffer
  ImagePastEnd,              // the flash image runs past the buffer
  AddressOverflow,           // baseAddress + imageSize passes 2^32
};

// A short English text for logs and messages, e.g. "page size is 0".
std::string_view IcImageProblemText(IcImageProblem problem);

// A validated IC image: header, derived geometry and views into the buffer
// that was validated (valid for as long as that buffer is unchanged).
struct IcImageLayout {
  IcImageHeader header;
  std::uint32_t pageCount = 0;                  // imageSize / pageSize
  std::uint32_t finalPage = 0;                  // finalPageOffset / pageSize
  std::uint32_t framesPerPage = 0;              // pageSize / 64
  std::span<const std::uint8_t> checksumTable;  // 4 * pageCount bytes
  std::span<const std::uint8_t> image;          // imageSize bytes

  // Expected checksum of page `page` (< pageCount).
  std::uint32_t pageChecksum(std::uint32_t page) const;
  // Bytes of page `page` (< pageCount): pageSize bytes.
  std::span<const std::uint8_t> pageData(std::uint32_t page) const;
  // Flash address of page `page`: baseAddress + page * pageSize.
  std::uint32_t pageAddress(std::uint32_t page) const;
};

struct IcImageValidation {
  IcImageProblem problem = IcImageProblem::None;
  IcImageLayout layout;  // meaningful only when ok()
  bool ok() const { return problem == IcImageProblem::None; }
};

// Checks that `image` (one IcImage buffer) can be written page by page and
// derives its geometry. The work thread calls this before it sends any frame
// of a job. The digest after the image is not needed and not checked.
IcImageValidation ValidateIcImage(std::span<const std::uint8_t> image);

// Reads resource 138 through `lookup` and cuts it into icImages[0 ..
// icCount-1] with the sizes of `config`; the other buffers are emptied. A
// resource of 200 bytes or less, image sizes that run past its end, or images
// that fail CheckPackage (layout, length, checksum total, MD5, agreement with
// `config`) count as a failed load: kPackageLoadFailedText is shown, no
// buffer changes and `problem` (when given) says what is wrong. With icCount
// 0 or above 8 nothing is loaded and nothing is shown. Returns true when the
// images were loaded.
bool LoadUpdatePackage(const UpgradeConfig& config, IcImageBuffers& icImages,
                       const ResourceLookup& lookup, const PackageLoadView& view,
                       std::string* problem = nullptr);

}  // namespace upgrader
