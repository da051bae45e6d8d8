/*
 * Tests IC image parsing and package loading. makeImage writes raw images field by field, so
 * ValidateIcImage can be given each kind of bad header and each truncation. threeIcBlobs builds
 * real packages with BuildBlobs, so LoadUpdatePackage can be checked on cutting images apart, on
 * corrupted bytes, on records that disagree with the images, on out-of-range IC counts and on
 * 32-bit overflow. Captured collects every message the loader shows, so tests can require exactly
 * one message on a failed load and none on success or on a refused IC count.
 */
#include "upgrader/package/update_package.h"
#include "upgrader/package/package_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace upgrader {
namespace {

// Little-endian, lowest byte first, like the header fields ValidateIcImage reads.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The defaults describe a valid image: 4 pages of 256 bytes based at 0x8000, with the final page
// at byte offset 512, which is page 2.
struct ImageSpec {
  std::uint32_t updateId = 0x306;
  std::uint32_t imageSize = 1024;
  std::uint32_t pageSize = 256;
  std::uint32_t baseAddress = 0x8000;
  std::uint32_t finalPageOffset = 512;
  std::size_t cut = 0;  // bytes removed from the end of the buffer
};

// An IC image laid out at the documented offsets; page p is filled with p+1
// and its checksum entry is 0x1000 + p.
std::vector<std::uint8_t> makeImage(const ImageSpec& spec) {
  // The guard avoids division by zero in the page-size-0 case. A size that is not a page multiple
  // truncates, so 1000 / 256 gives 3 pages.
  const std::size_t pages = spec.pageSize ? spec.imageSize / spec.pageSize : 0;
  // With the defaults this is 64 + 16 + 1024 + 16 = 1120 bytes.
  std::vector<std::uint8_t> bytes(64 + 4 * pages + spec.imageSize + 16, 0);
  put32(bytes, 0x00, spec.updateId);
  put32(bytes, 0x04, 0x0124);
  put32(bytes, 0x08, spec.imageSize);
  put32(bytes, 0x0C, spec.pageSize);
  put32(bytes, 0x10, spec.baseAddress);
  put32(bytes, 0x14, spec.finalPageOffset);
  // This total is not the sum of the table entries. The valid-image test below still passes, so
  // ValidateIcImage does not compare them.
  put32(bytes, 0x18, 0xCAFE);
  // Byte 0x30 is read back as showSubVersion.
  bytes[0x30] = 1;
  for (std::size_t p = 0; p < pages; ++p) {
    put32(bytes, 64 + 4 * p, static_cast<std::uint32_t>(0x1000 + p));
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(64 + 4 * pages + p * spec.pageSize),
                spec.pageSize, static_cast<std::uint8_t>(p + 1));
  }
  // Cutting removes the digest first, then image bytes, then table entries, then header bytes.
  bytes.resize(bytes.size() - spec.cut);
  return bytes;
}

TEST(IcImageTest, ValidImageGivesGeometryAndViews) {
  auto bytes = makeImage({});
  auto header = ParseIcImageHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->firmwareVersion, 0x0124u);
  EXPECT_EQ(header->checksumTotal, 0xCAFEu);
  EXPECT_EQ(header->showSubVersion, 1);

  auto checked = ValidateIcImage(bytes);
  ASSERT_TRUE(checked.ok()) << IcImageProblemText(checked.problem);
  const IcImageLayout& layout = checked.layout;
  EXPECT_EQ(layout.pageCount, 4u);
  // Offset 512 with 256-byte pages gives page 2.
  EXPECT_EQ(layout.finalPage, 2u);
  EXPECT_EQ(layout.framesPerPage, 4u);
  EXPECT_EQ(layout.pageChecksum(3), 0x1003u);
  // 0x8000 + 2 × 256 = 0x8200.
  EXPECT_EQ(layout.pageAddress(2), 0x8200u);
  auto page = layout.pageData(3);
  ASSERT_EQ(page.size(), 256u);
  // Page 3 is filled with 3 + 1 = 4 from its first byte to its last.
  EXPECT_EQ(page.front(), 4);
  EXPECT_EQ(page.back(), 4);
  // The digest is not needed for writing.
  EXPECT_TRUE(ValidateIcImage(makeImage({.cut = 16})).ok());
}

TEST(IcImageTest, RefusesHeadersThatCannotBeWrittenPageByPage) {
  struct Case {
    const char* name;
    ImageSpec spec;
    IcImageProblem problem;
  };
  // The cut cases step across boundaries. 17 removes the digest and one image byte. 16 + 1024 + 1
  // reaches into the table. 16 + 1024 + 16 leaves only the 64 header bytes, which still counts as
  // a table problem, and one more byte leaves 63, too few for a header. A base of 0xFFFFFE00 plus
  // 1024 bytes passes 2^32.
  const Case cases[] = {
      {"page size 0", {.pageSize = 0}, IcImageProblem::PageSizeZero},
      {"page size 96",
       {.imageSize = 960, .pageSize = 96, .finalPageOffset = 0},
       IcImageProblem::PageSizeNotMultipleOf64},
      {"image size not page multiple",
       {.imageSize = 1000},
       IcImageProblem::ImageSizeNotPageMultiple},
      {"empty image", {.imageSize = 0, .finalPageOffset = 0}, IcImageProblem::NoPages},
      {"final page not page multiple",
       {.finalPageOffset = 100},
       IcImageProblem::FinalPageNotPageMultiple},
      {"final page at image end", {.finalPageOffset = 1024}, IcImageProblem::FinalPageOutsideImage},
      {"image past end", {.cut = 17}, IcImageProblem::ImagePastEnd},
      {"table past end", {.cut = 16 + 1024 + 1}, IcImageProblem::ChecksumTablePastEnd},
      {"header only", {.cut = 16 + 1024 + 16}, IcImageProblem::ChecksumTablePastEnd},
      {"short header", {.cut = 16 + 1024 + 16 + 1}, IcImageProblem::TooShortForHeader},
      {"address wraps", {.baseAddress = 0xFFFFFE00}, IcImageProblem::AddressOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidateIcImage(makeImage(c.spec)).problem, c.problem);
    EXPECT_FALSE(std::string(IcImageProblemText(c.problem)).empty());
  }
  // A huge page count must not wrap the size arithmetic.
  auto bytes = makeImage({});
  // 0xFFFFFFC0 / 64 is 67108863 pages, whose table needs 268435452 bytes. Unless the size
  // arithmetic wraps, that is reported as a table running past the buffer.
  put32(bytes, 0x08, 0xFFFFFFC0);
  put32(bytes, 0x0C, 64);
  EXPECT_EQ(ValidateIcImage(bytes).problem, IcImageProblem::ChecksumTablePastEnd);
}

struct Captured {
  std::vector<std::string> messages;
  PackageLoadView view() {
    // The first member is the message callback, which records each text shown.
    return {[this](const std::string& text) { messages.push_back(text); }, {}};
  }
};

ResourceLookup packageLookup(const std::vector<std::uint8_t>& package) {
  // The vector is captured by reference, so the lookup must not outlive it.
  return [&package](std::string_view type, int id) -> std::span<const std::uint8_t> {
    if (type == "ZEMRIK_UPDATE_PKG" && id == 138) return package;
    return {};
  };
}

// A three-IC package as the packer writes it, `tail` zero bytes after the
// images.
Blobs threeIcBlobs(std::size_t tail = 0) {
  ModelDescription model;
  model.modelName = "three";
  // IC i gets pageSizes[i] and 3 + i pages: 256 × 3, 128 × 4 and 64 × 5 bytes, each with final
  // page 1.
  const std::uint32_t pageSizes[] = {256, 128, 64};
  for (std::uint16_t i = 0; i < 3; ++i) {
    IcDescription ic;
    ic.updateId = static_cast<std::uint16_t>(0x306 + i);
    ic.version = 0x0124;
    ic.pageSize = pageSizes[i];
    ic.finalPage = 1;
    model.ics.push_back(ic);
  }
  std::vector<std::vector<std::uint8_t>> firmwares;
  for (std::size_t i = 0; i < 3; ++i) {
    std::vector<std::uint8_t> firmware(pageSizes[i] * (3 + i));
    for (std::size_t b = 0; b < firmware.size(); ++b)
      firmware[b] = static_cast<std::uint8_t>(b * 13 + i);
    firmwares.push_back(firmware);
  }
  BuildResult built = BuildBlobs(model, firmwares);
  EXPECT_TRUE(built.blobs) << built.error;
  // The zero tail is appended after building, so the loader must accept bytes after the last
  // image.
  built.blobs->packageResource.resize(built.blobs->packageResource.size() + tail, 0);
  return *built.blobs;
}

TEST(UpdatePackageTest, CutsImagesBackToBack) {
  const Blobs blobs = threeIcBlobs(300);
  const UpgradeConfig& config = blobs.config;
  IcImageBuffers images;
  images[5] = {1, 2, 3};  // left over from an earlier load
  Captured captured;
  ASSERT_TRUE(
      LoadUpdatePackage(config, images, packageLookup(blobs.packageResource), captured.view()));
  EXPECT_TRUE(captured.messages.empty());
  // The first image starts after the 32 fill bytes at the front of the resource.
  std::size_t offset = 32;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(images[i].size(), config.icImageSize[i]);
    // Image i starts right after the images before it.
    EXPECT_TRUE(std::equal(images[i].begin(), images[i].end(),
                           blobs.packageResource.begin() + static_cast<std::ptrdiff_t>(offset)));
    offset += config.icImageSize[i];
  }
  // Every slot past the three loaded ICs is empty afterwards, including slot 5, which held data
  // before.
  for (std::size_t i = 3; i < kMaxIcCount; ++i) EXPECT_TRUE(images[i].empty());
}

TEST(UpdatePackageTest, FailedLoadsShowTheMessageNameTheFaultAndLoadNothing) {
  const Blobs good = threeIcBlobs();
  // IC 1 starts after the fill bytes and IC 0's image. Its page data starts after its 64-byte
  // header and its 4-entry page table.
  const std::size_t image1At = 32 + good.config.icImageSize[0];
  const std::size_t image1Data = image1At + 64 + 4 * good.config.icPageCount[1];
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&, UpgradeConfig&)> spoil;
    const char* problem;
  };
  // A cleared resource counts as missing, and 200 bytes as too small. Dropping the last byte makes
  // the final image run past the end. The other cases spoil a header field at its offset (0x18 is
  // the checksum total, and 0x0C is the page size, changed from 128 to 96) or change the record
  // alone.
  const Case cases[] = {
      {"missing", [](auto& package, auto&) { package.clear(); }, "missing"},
      {"200 bytes", [](auto& package, auto&) { package.resize(200); }, "not larger than 200"},
      {"images run past the end", [](auto& package, auto&) { package.pop_back(); }, "need"},
      // Two bytes of one page swapped: the page's byte sum stays, the digest
      // does not.
      {"bytes swapped within a page",
       [=](auto& package, auto&) { std::swap(package[image1Data], package[image1Data + 1]); },
       "IC 1: MD5 digest does not match"},
      {"checksum total", [=](auto& package, auto&) { ++package[image1At + 0x18]; },
       "IC 1: checksum total"},
      {"page size not a multiple of 64",
       [=](auto& package, auto&) { package[image1At + 0x0C] = 96; },
       "IC 1: page size is not a multiple of 64"},
      {"update id differs from the record",
       [](auto&, auto& config) { config.icUpdateId[2] = 0x999; }, "IC 2: update id 0x308 differs"},
      {"version differs from the record",
       [](auto&, auto& config) { config.icVersion[0].version = 0x0125; },
       "IC 0: version 0x124 differs"},
      {"page count differs from the record", [](auto&, auto& config) { config.icPageCount[1] = 7; },
       "IC 1: 4 pages, the configuration says 7"},
      {"record size shorter than the image",
       [](auto&, auto& config) { config.icImageSize[2] -= 16; }, "IC 2: image is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> package = good.packageResource;
    UpgradeConfig config = good.config;
    c.spoil(package, config);
    IcImageBuffers images;
    // Slot 0 is pre-filled so a failed load can be shown to change no slot: slot 0 keeps {9} and
    // slot 1 stays empty.
    images[0] = {9};
    Captured captured;
    std::string problem;
    EXPECT_FALSE(
        LoadUpdatePackage(config, images, packageLookup(package), captured.view(), &problem));
    // Each failure shows this one fixed text whatever the cause. The cause itself goes only into
    // problem.
    EXPECT_EQ(captured.messages, std::vector<std::string>{"获取升级包文件失败！"});
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_EQ(images[0], std::vector<std::uint8_t>{9});
    EXPECT_TRUE(images[1].empty());
  }
  // Exactly filled to the end is fine.
  IcImageBuffers images;
  // Without a tail, the images end exactly at the end of the resource.
  EXPECT_TRUE(LoadUpdatePackage(good.config, images, packageLookup(good.packageResource), {}));
}

TEST(UpdatePackageTest, IcCountOutsideOneToEightLoadsNothingSilently) {
  // 5032 bytes is above the 200-byte minimum. Counts of 0, 9 and the largest uint32 are refused
  // without any message shown and with every slot left empty.
  const std::vector<std::uint8_t> package(5032, 0);
  for (std::uint32_t count : {0u, 9u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    UpgradeConfig config;
    config.icCount = count;
    config.icImageSize.fill(10);
    IcImageBuffers images;
    Captured captured;
    EXPECT_FALSE(LoadUpdatePackage(config, images, packageLookup(package), captured.view()));
    EXPECT_TRUE(captured.messages.empty());
    for (const auto& image : images) EXPECT_TRUE(image.empty());
  }
}

TEST(UpdatePackageTest, SizesThatOverflowThirtyTwoBitsAreRefused) {
  const std::vector<std::uint8_t> package(5032, 0);
  UpgradeConfig config;
  config.icCount = 2;
  config.icImageSize = {0xFFFFFFF0u, 0x20u};  // sums to 0x10 in 32 bits
  IcImageBuffers images;
  Captured captured;
  EXPECT_FALSE(LoadUpdatePackage(config, images, packageLookup(package), captured.view()));
  // Unlike a bad IC count, the overflowing sizes are refused with exactly one message shown.
  EXPECT_EQ(captured.messages.size(), 1u);
}

}  // namespace
}  // namespace upgrader
