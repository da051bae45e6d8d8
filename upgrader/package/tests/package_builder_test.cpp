/*
 * Tests the builder against the loaders that consume its output. BuildBlobs results are read back
 * with LoadUpgradeConfig and LoadUpdatePackage through a lookup over the built blobs, and page
 * contents, checksums and addresses are traced. Other tests check the padding rules of the package
 * resource, and a table of one-change breakages checks each refusal's error text. The helpers give
 * a valid two-IC model and deterministic firmware that each test then alters.
 */
#include "upgrader/package/package_builder.h"

#include <gtest/gtest.h>

#include "upgrader/package/update_package.h"

namespace upgrader {
namespace {

// Each IC starts at version 0x0124, base address 0 and sub-version 0 with display off, until the
// caller changes it.
IcDescription ic(std::uint16_t updateId, std::uint32_t pageSize, std::uint32_t finalPage) {
  IcDescription description;
  description.updateId = updateId;
  description.version = 0x0124;
  description.pageSize = pageSize;
  description.finalPage = finalPage;
  return description;
}

// IC 0 has 512-byte pages with final page 2. IC 1 has 128-byte pages based at 0x1000, final page 0
// and a shown sub-version 5. With the usual firmwares of 2048 and 384 bytes, that makes 4 and 3
// pages.
ModelDescription twoIcModel() {
  ModelDescription model;
  model.modelName = "qxd51836";
  model.normalModeIds = {{0x2F24, 0x0137}};
  model.ics = {ic(0x306, 512, 2), ic(0x307, 128, 0)};
  model.ics[1].version = 0x0130;
  model.ics[1].subVersion = 5;
  model.ics[1].showSubVersion = true;
  model.ics[1].baseAddress = 0x1000;
  return model;
}

// Bytes step by 7 from the seed and wrap modulo 256, so seed 1 gives 1, 8, 15 and so on.
// Neighbouring pages therefore get different content and checksums.
std::vector<std::uint8_t> firmware(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

TEST(PackageBuilderTest, PageChecksumIsTheByteSum) {
  // An empty page sums to 0. Here 512 bytes of 0xFF sum to 130560, far below the 2^32 wrap.
  EXPECT_EQ(PageChecksum({}), 0u);
  std::vector<std::uint8_t> page(512, 0xFF);
  EXPECT_EQ(PageChecksum(page), 512u * 255u);
}

TEST(PackageBuilderTest, BuildsResourcesTheLoadersRead) {
  auto built = BuildBlobs(twoIcModel(), {firmware(2048, 1), firmware(384, 9)});
  ASSERT_TRUE(built.blobs) << built.error;
  const Blobs& blobs = *built.blobs;

  UpgradeConfig config;
  // The type is ignored, and every id other than 137 gets the package resource.
  ResourceLookup lookup = [&blobs](std::string_view, int id) {
    return std::span<const std::uint8_t>(id == 137 ? blobs.configResource : blobs.packageResource);
  };
  ASSERT_TRUE(LoadUpgradeConfig(config, lookup, {}));
  EXPECT_EQ(config, blobs.config);
  EXPECT_EQ(config.icCount, 2u);
  // Image size is 64 for the header, plus 4 per page, plus the firmware, plus a 16-byte digest.
  // 2048 / 512 = 4 pages gives 2144, and 384 / 128 = 3 pages gives 476.
  EXPECT_EQ(config.icImageSize[0], 64u + 4 * 4 + 2048 + 16);
  EXPECT_EQ(config.icImageSize[1], 64u + 4 * 3 + 384 + 16);
  EXPECT_EQ(config.icPageCount[1], 3u);
  EXPECT_EQ(config.icVersion[1], (IcVersion{5, 0x0130}));
  EXPECT_EQ(config.icShowSubVersion[1], 1);

  IcImageBuffers images;
  ASSERT_TRUE(LoadUpdatePackage(config, images, lookup, {}));
  auto second = ValidateIcImage(images[1]);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.layout.header.updateId, 0x307u);
  EXPECT_EQ(second.layout.header.firmwareVersion, 0x0130u);
  EXPECT_EQ(second.layout.header.showSubVersion, 1);
  // Page addresses step by the page size from the base: 0x1000 + 2 × 128 = 0x1100.
  EXPECT_EQ(second.layout.pageAddress(2), 0x1100u);
  const auto expected = firmware(384, 9);
  std::uint32_t total = 0;
  for (std::uint32_t page = 0; page < 3; ++page) {
    auto data = second.layout.pageData(page);
    // Page p of the built image holds firmware bytes p × 128 to p × 128 + 127 unchanged.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), expected.begin() + page * 128));
    EXPECT_EQ(second.layout.pageChecksum(page), PageChecksum(data));
    total += second.layout.pageChecksum(page);
  }
  EXPECT_EQ(second.layout.header.checksumTotal, total);
  EXPECT_EQ(blobs.checksumTotals[1], total);
  // IC 0's final page 2 with 512-byte pages is stored as the byte offset 2 × 512 = 1024.
  EXPECT_EQ(ValidateIcImage(images[0]).layout.header.finalPageOffset, 1024u);
}

TEST(PackageBuilderTest, PackageIsPaddedToTheRequestedSize) {
  ModelDescription model = twoIcModel();
  // A single IC with 64-byte pages keeps the images small enough for the 201-byte floor to come
  // into play. finalPage stays 2, inside the 3 pages below.
  model.ics.resize(1);
  model.ics[0].pageSize = 64;
  auto small = BuildBlobs(model, {firmware(64 * 3, 0)}, std::nullopt);
  ASSERT_TRUE(small.blobs);
  // 32 + 64 + 12 + 192 + 16 = 316 bytes; no padding by default.
  EXPECT_EQ(small.blobs->packageResource.size(), 316u);
  // Reset because the single-page firmware below has only page 0.
  model.ics[0].finalPage = 0;
  // 32 + 64 + 4 + 64 + 16 = 180 bytes, which is 200 or less, so the resource is padded to 201.
  auto tiny = BuildBlobs(model, {firmware(64, 0)}, std::nullopt);
  ASSERT_TRUE(tiny.blobs);
  // A package the upgrader would take for missing (200 bytes or less) is
  // padded to 201.
  EXPECT_EQ(tiny.blobs->packageResource.size(), 201u);
  // An explicit size pads with zeros to exactly that length, while the configuration resource is
  // 131072 bytes either way.
  auto padded = BuildBlobs(model, {firmware(64, 0)}, 4096);
  ASSERT_TRUE(padded.blobs);
  EXPECT_EQ(padded.blobs->packageResource.size(), 4096u);
  EXPECT_EQ(padded.blobs->configResource.size(), 131072u);
}

TEST(PackageBuilderTest, RefusesInconsistentInput) {
  struct Case {
    const char* name;
    std::function<void(ModelDescription&, std::vector<std::vector<std::uint8_t>>&)> change;
    const char* error;
  };
  // Each case makes one change to a fresh valid model and firmware pair. The expected text need
  // only appear somewhere in the error.
  const Case cases[] = {
      {"page size 0", [](auto& m, auto&) { m.ics[0].pageSize = 0; }, "IC 0: page size 0"},
      {"page size 100", [](auto& m, auto&) { m.ics[1].pageSize = 100; },
       "IC 1: page size 100 is not a positive multiple of 64"},
      {"partial page", [](auto&, auto& f) { f[0].resize(2000); },
       "IC 0: firmware image of 2000 bytes is not a whole number of 512-byte pages"},
      {"empty firmware", [](auto&, auto& f) { f[1].clear(); }, "IC 1: firmware image is empty"},
      {"final page outside", [](auto& m, auto&) { m.ics[0].finalPage = 4; },
       "IC 0: final page 4 is outside the image's 4 pages"},
      {"address wraps", [](auto& m, auto&) { m.ics[1].baseAddress = 0xFFFFFF00; },
       "plus the image passes 4 GiB"},
      {"same update id", [](auto& m, auto&) { m.ics[1].updateId = 0x306; },
       "IC 1: update id 0x306 is used by an earlier IC"},
      {"image count", [](auto&, auto& f) { f.pop_back(); },
       "the model describes 2 ICs but 1 firmware images were given"},
      {"nine ICs", [](auto& m, auto&) { m.ics.resize(9); }, "9 ICs; 1 to 8"},
      {"no ICs", [](auto& m, auto& f) { m.ics.clear(), f.clear(); }, "0 ICs"},
      {"long name", [](auto& m, auto&) { m.modelName = std::string(128, 'n'); },
       "128 UTF-16 units; at most 127"},
      {"bad UTF-8", [](auto& m, auto&) { m.modelName = "q\xFF"; }, "not valid UTF-8"},
      {"empty name", [](auto& m, auto&) { m.modelName.clear(); }, "model name is empty"},
      {"four normal ids", [](auto& m, auto&) { m.normalModeIds.resize(4); },
       "more than three normal-mode ids"},
      {"too many pages",
       [](auto& m, auto& f) {
         // With 64-byte pages this firmware is 65534 pages, and with IC 1's 3 pages the package
         // reaches 65537. The error must name that total.
         m.ics[0].pageSize = 64;
         f[0].assign(64 * 65534, 0);
       },
       "65537 pages together"},
  };
  // A fresh model and fresh firmwares for each case, so changes never accumulate.
  for (const Case& c : cases) {
    ModelDescription model = twoIcModel();
    std::vector<std::vector<std::uint8_t>> firmwares = {firmware(2048, 1), firmware(384, 9)};
    c.change(model, firmwares);
    auto built = BuildBlobs(model, firmwares);
    EXPECT_FALSE(built.blobs) << c.name;
    EXPECT_NE(built.error.find(c.error), std::string::npos) << c.name << ": " << built.error;
  }
  // 100 is below the 32 + 2144 + 476 = 2652 bytes the images need, so it is refused rather than
  // cut.
  auto tooSmall = BuildBlobs(twoIcModel(), {firmware(2048, 1), firmware(384, 9)}, 100);
  EXPECT_NE(tooSmall.error.find("package size 100 is below"), std::string::npos) << tooSmall.error;
}

}  // namespace
}  // namespace upgrader
