// The embedded sample resources, read the way the window reads them.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/build_settings.h"
#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"
#include "upgrader/resources/embedded_resources.h"

namespace upgrader {
namespace {

// Checks the raw blobs: their exact sizes, a 32-byte fill at the start of each (0x55 for the
// configuration, 0x56 for the package), zero bytes after the used part, and empty spans for an
// unknown id or an unknown type.
TEST(SampleResourcesTest, ResourcesHaveTheirSizesAndFill) {
  auto config = FindResource("ZEMRIK_UPDATE_PKG", 137);
  auto package = FindResource("ZEMRIK_UPDATE_PKG", 138);
  ASSERT_EQ(config.size(), 131072u);
  ASSERT_EQ(package.size(), 2098150u);
  EXPECT_TRUE(std::all_of(config.begin(), config.begin() + 32, [](auto b) { return b == 0x55; }));
  EXPECT_TRUE(std::all_of(config.begin() + 444, config.end(), [](auto b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(package.begin(), package.begin() + 32, [](auto b) { return b == 0x56; }));
  // The package's used part is its 32-byte fill followed by the single 57872-byte IC image that
  // the next test loads; everything after it, up to 2098150 bytes, is zero.
  EXPECT_TRUE(
      std::all_of(package.begin() + 32 + 57872, package.end(), [](auto b) { return b == 0; }));
  EXPECT_TRUE(FindResource("ZEMRIK_UPDATE_PKG", 139).empty());
  EXPECT_TRUE(FindResource("RCDATA", 137).empty());
}

// Loads both blobs through the same LoadUpgradeConfig and LoadUpdatePackage calls the window
// makes, but collects the message-box texts and captions instead of showing them.
TEST(SampleResourcesTest, LoadsTheShippedValues) {
  UpgradeConfig config;
  std::vector<std::string> messages, captions;
  PackageLoadView view{[&](const std::string& text) { messages.push_back(text); },
                       [&](const std::string& text) { captions.push_back(text); }};
  ASSERT_TRUE(LoadUpgradeConfig(config, FindResource, view));
  // A single caption here, and no messages after the package load, show that both loads finished
  // without complaint.
  EXPECT_EQ(captions, std::vector<std::string>{"qxd51836"});
  EXPECT_EQ(config.normalModeIds[0], (UsbIdPair{settings::MakerVendorId, 0x0137}));
  EXPECT_EQ(config.normalModeIds[1], UsbIdPair{});
  EXPECT_EQ(config.normalModeIds[2], UsbIdPair{});
  EXPECT_EQ(config.updateModeId, UsbIdPair{});
  EXPECT_EQ(config.icCount, 1u);
  // 0xE210 = 57872, the size of images[0] checked below. The header's imageSize, 0xE000 = 57344,
  // is the firmware's 112 pages of 512 bytes, so 528 bytes wrap the firmware inside the image.
  EXPECT_EQ(config.icImageSize[0], 0xE210u);
  EXPECT_EQ(config.icUpdateId[0], 0x306u);
  EXPECT_EQ(config.icVersion[0], (IcVersion{0, 0x0124}));
  EXPECT_EQ(config.icPageCount[0], 112u);
  EXPECT_EQ(config.icShowSubVersion[0], 0);
  for (std::size_t i = 1; i < kMaxIcCount; ++i) {
    EXPECT_EQ(config.icImageSize[i] | config.icUpdateId[i] | config.icPageCount[i], 0u);
  }

  IcImageBuffers images;
  ASSERT_TRUE(LoadUpdatePackage(config, images, FindResource, view));
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(images[0].size(), 57872u);
  EXPECT_EQ(std::vector<std::uint8_t>(images[0].begin(), images[0].begin() + 8),
            (std::vector<std::uint8_t>{0x06, 0x03, 0x00, 0x00, 0x24, 0x01, 0x00, 0x00}));
  for (std::size_t i = 1; i < kMaxIcCount; ++i) EXPECT_TRUE(images[i].empty());

  auto checked = ValidateIcImage(images[0]);
  ASSERT_TRUE(checked.ok()) << IcImageProblemText(checked.problem);
  const IcImageLayout& layout = checked.layout;
  EXPECT_EQ(layout.header.imageSize, 0xE000u);
  EXPECT_EQ(layout.header.pageSize, 0x200u);
  EXPECT_EQ(layout.header.baseAddress, 0u);
  EXPECT_EQ(layout.header.checksumTotal, 0x004CCB31u);
  EXPECT_EQ(layout.header.showSubVersion, 0);
  EXPECT_EQ(layout.pageCount, 112u);
  EXPECT_EQ(layout.finalPage, 20u);
  // The expected address is baseAddress 0 plus 20 pages of 0x200 bytes: 20 * 0x200 = 0x2800.
  EXPECT_EQ(layout.pageAddress(layout.finalPage), 0x2800u);
  EXPECT_EQ(layout.framesPerPage, 8u);

  // Every table entry follows the page checksum rule (byte sum), and the
  // table adds up to the total.
  std::uint32_t tableSum = 0;
  // 32-bit sums are enough here: even 112 pages of 512 bytes, each 0xFF, add up to 14622720, far
  // below 2^32.
  for (std::uint32_t page = 0; page < layout.pageCount; ++page) {
    std::uint32_t byteSum = 0;
    for (std::uint8_t byte : layout.pageData(page)) byteSum += byte;
    EXPECT_EQ(layout.pageChecksum(page), byteSum) << "page " << page;
    tableSum += layout.pageChecksum(page);
  }
  EXPECT_EQ(tableSum, 0x004CCB31u);

  // The digest covers everything before it.
  const auto& image = images[0];
  // MD5 is taken over all but the last 16 bytes, and the result must equal those last 16 bytes.
  QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(image.data(), static_cast<qsizetype>(image.size() - 16)),
      QCryptographicHash::Md5);
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), image.end() - 16,
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

}  // namespace
}  // namespace upgrader
