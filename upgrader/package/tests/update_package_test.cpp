#include "upgrader/package/update_package.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace upgrader {
namespace {

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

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
  const std::size_t pages = spec.pageSize ? spec.imageSize / spec.pageSize : 0;
  std::vector<std::uint8_t> bytes(64 + 4 * pages + spec.imageSize + 16, 0);
  put32(bytes, 0x00, spec.updateId);
  put32(bytes, 0x04, 0x0124);
  put32(bytes, 0x08, spec.imageSize);
  put32(bytes, 0x0C, spec.pageSize);
  put32(bytes, 0x10, spec.baseAddress);
  put32(bytes, 0x14, spec.finalPageOffset);
  put32(bytes, 0x18, 0xCAFE);
  bytes[0x30] = 1;
  for (std::size_t p = 0; p < pages; ++p) {
    put32(bytes, 64 + 4 * p, static_cast<std::uint32_t>(0x1000 + p));
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(64 + 4 * pages + p * spec.pageSize),
                spec.pageSize, static_cast<std::uint8_t>(p + 1));
  }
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
  EXPECT_EQ(layout.finalPage, 2u);
  EXPECT_EQ(layout.framesPerPage, 4u);
  EXPECT_EQ(layout.pageChecksum(3), 0x1003u);
  EXPECT_EQ(layout.pageAddress(2), 0x8200u);
  auto page = layout.pageData(3);
  ASSERT_EQ(page.size(), 256u);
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
  put32(bytes, 0x08, 0xFFFFFFC0);
  put32(bytes, 0x0C, 64);
  EXPECT_EQ(ValidateIcImage(bytes).problem, IcImageProblem::ChecksumTablePastEnd);
}

struct Captured {
  std::vector<std::string> messages;
  PackageLoadView view() {
    return {[this](const std::string& text) { messages.push_back(text); }, {}};
  }
};

ResourceLookup packageLookup(const std::vector<std::uint8_t>& package) {
  return [&package](std::string_view type, int id) -> std::span<const std::uint8_t> {
    if (type == "ZEMRIK_UPDATE_PKG" && id == 138) return package;
    return {};
  };
}

UpgradeConfig threeIcConfig() {
  UpgradeConfig config;
  config.icCount = 3;
  config.icImageSize = {100, 250, 70};
  return config;
}

// 32 bytes 0x56, then bytes counting up from 0 (mod 251), then `tail` zeros.
std::vector<std::uint8_t> makePackage(std::size_t imageBytes, std::size_t tail) {
  std::vector<std::uint8_t> package(32, 0x56);
  for (std::size_t i = 0; i < imageBytes; ++i)
    package.push_back(static_cast<std::uint8_t>(i % 251));
  package.resize(package.size() + tail, 0);
  return package;
}

TEST(UpdatePackageTest, CutsImagesBackToBack) {
  auto package = makePackage(420, 300);
  IcImageBuffers images;
  images[5] = {1, 2, 3};  // left over from an earlier load
  Captured captured;
  ASSERT_TRUE(LoadUpdatePackage(threeIcConfig(), images, packageLookup(package), captured.view()));
  EXPECT_TRUE(captured.messages.empty());
  ASSERT_EQ(images[0].size(), 100u);
  ASSERT_EQ(images[1].size(), 250u);
  ASSERT_EQ(images[2].size(), 70u);
  EXPECT_EQ(images[0][0], 0);
  EXPECT_EQ(images[1][0], 100);        // from offset 32 + a
  EXPECT_EQ(images[2][0], 350 % 251);  // from offset 32 + a + b
  EXPECT_EQ(images[2][69], 419 % 251);
  for (std::size_t i = 3; i < kMaxIcCount; ++i) EXPECT_TRUE(images[i].empty());
}

TEST(UpdatePackageTest, FailedLoadsShowTheMessageAndLoadNothing) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> package;
  };
  const Case cases[] = {
      {"missing", {}},
      {"200 bytes", makePackage(168, 0)},
      {"images run past the end", makePackage(419, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IcImageBuffers images;
    images[0] = {9};
    Captured captured;
    EXPECT_FALSE(
        LoadUpdatePackage(threeIcConfig(), images, packageLookup(c.package), captured.view()));
    EXPECT_EQ(captured.messages, std::vector<std::string>{"获取升级包文件失败！"});
    EXPECT_EQ(images[0], std::vector<std::uint8_t>{9});
    EXPECT_TRUE(images[1].empty());
  }
  // Exactly filled to the end is fine; 201 bytes passes the size test.
  auto exact = makePackage(420, 0);
  IcImageBuffers images;
  EXPECT_TRUE(LoadUpdatePackage(threeIcConfig(), images, packageLookup(exact), {}));
  UpgradeConfig small;
  small.icCount = 1;
  small.icImageSize[0] = 169;
  auto tiny = makePackage(169, 0);
  EXPECT_TRUE(LoadUpdatePackage(small, images, packageLookup(tiny), {}));
  EXPECT_EQ(images[0].size(), 169u);
}

TEST(UpdatePackageTest, IcCountOutsideOneToEightLoadsNothingSilently) {
  auto package = makePackage(5000, 0);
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
  auto package = makePackage(5000, 0);
  UpgradeConfig config;
  config.icCount = 2;
  config.icImageSize = {0xFFFFFFF0u, 0x20u};  // sums to 0x10 in 32 bits
  IcImageBuffers images;
  Captured captured;
  EXPECT_FALSE(LoadUpdatePackage(config, images, packageLookup(package), captured.view()));
  EXPECT_EQ(captured.messages.size(), 1u);
}

}  // namespace
}  // namespace upgrader
