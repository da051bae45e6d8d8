/*
 * Checks the configuration record against a layout written by hand at fixed offsets, its round
 * trip through SerializeUpgradeConfig, and how LoadUpgradeConfig treats resources of different
 * sizes. Resources come from lambdas over local buffers. CapturedView records every message and
 * caption the loader sends, so each case can check which callback fired and which stayed silent.
 */
#include "upgrader/package/upgrade_config.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace upgrader {
namespace {

// Writes the low byte first, matching the little-endian record layout; for example 0x2F24 is
// stored as 0x24 then 0x2F.
void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// Byte i takes bits 8*i to 8*i+7, so 57872 (0xE210) is stored as 10 E2 00 00.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A record laid out by hand at the documented offsets, so the parser is
// checked against the layout rather than against its own writer.
std::vector<std::uint8_t> handMadeRecord() {
  std::vector<std::uint8_t> record(kUpgradeConfigSize, 0);
  const std::u16string name = u"手柄-x";
  // Each UTF-16 unit of the name takes two bytes from offset 0; the units after it stay zero, and
  // the first of them ends the name.
  for (std::size_t i = 0; i < name.size(); ++i) put16(record, 2 * i, name[i]);
  // The first normal-mode pair is vendor id then product id; the second pair at 260 is left zero,
  // and the test expects it back as {0, 0}.
  put16(record, 256, 0x2F24);
  put16(record, 258, 0x0137);
  put16(record, 264, 0x1111);  // third normal-mode pair
  put16(record, 266, 0x2222);
  // 268 is where the update-mode id begins, right after the three 4-byte normal-mode pairs (256 +
  // 3 * 4).
  put16(record, 268, 0x3333);
  put16(record, 270, 0x4444);
  put32(record, 272, 2);
  put32(record, 276, 57872);
  put32(record, 280, 1000);
  // IC update ids start at 308, after icCount at 272 and the eight image sizes at 276..307.
  put32(record, 308, 0x306);
  put32(record, 340 + 4 * 7, 0x01240007);  // IC 7: version 0x0124, sub-version 7
  put32(record, 372, 112);
  // Show-sub-version flags take one byte per IC from 404; this sets IC 1, and 411 is the flag of
  // IC 7, the last byte of the 412-byte record.
  record[404 + 1] = 1;
  record[411] = 9;
  return record;
}

TEST(UpgradeConfigTest, ParsesFieldsAtTheirOffsets) {
  auto config = ParseUpgradeConfig(handMadeRecord());
  ASSERT_TRUE(config);
  EXPECT_EQ(config->modelNameText(), u"手柄-x");
  EXPECT_EQ(config->modelNameUtf8(), "手柄-x");
  EXPECT_EQ(config->normalModeIds[0], (UsbIdPair{0x2F24, 0x0137}));
  EXPECT_EQ(config->normalModeIds[1], (UsbIdPair{0, 0}));
  EXPECT_EQ(config->normalModeIds[2], (UsbIdPair{0x1111, 0x2222}));
  EXPECT_EQ(config->updateModeId, (UsbIdPair{0x3333, 0x4444}));
  EXPECT_EQ(config->icCount, 2u);
  EXPECT_EQ(config->icImageSize[0], 57872u);
  EXPECT_EQ(config->icImageSize[1], 1000u);
  EXPECT_EQ(config->icUpdateId[0], 0x306u);
  // The stored word splits into its low half as subVersion (7) and its high half as version
  // (0x0124).
  EXPECT_EQ(config->icVersion[7], (IcVersion{7, 0x0124}));
  EXPECT_EQ(config->icPageCount[0], 112u);
  EXPECT_EQ(config->icShowSubVersion[1], 1);
  EXPECT_EQ(config->icShowSubVersion[7], 9);

  const auto record = handMadeRecord();
  const auto written = SerializeUpgradeConfig(*config);
  // Byte-for-byte equality shows the writer puts every field back at the offset the parser read it
  // from and writes nothing else.
  EXPECT_TRUE(std::equal(written.begin(), written.end(), record.begin(), record.end()));
  // A span one byte short of 412 is refused.
  EXPECT_FALSE(ParseUpgradeConfig(std::span(record).first(kUpgradeConfigSize - 1)));
}

TEST(UpgradeConfigTest, ModelNameWithoutTerminatorKeepsAllUnits) {
  UpgradeConfig config;
  config.modelName.fill(u'a');
  // With no zero unit the text keeps all 128 units instead of stopping early.
  EXPECT_EQ(config.modelNameText().size(), kModelNameUnits);
}

// The lambdas capture this, so the object must outlive any use of the view it returns.
struct CapturedView {
  std::vector<std::string> messages;
  std::vector<std::string> captions;
  PackageLoadView view() {
    return {[this](const std::string& text) { messages.push_back(text); },
            [this](const std::string& text) { captions.push_back(text); }};
  }
};

// A configuration resource of `size` bytes: 0x55 fill, the hand-made record
// (as far as it fits), zeros.
std::vector<std::uint8_t> configResource(std::size_t size) {
  std::vector<std::uint8_t> resource(size, 0);
  auto record = handMadeRecord();
  // For size 443 only 411 of the 412 record bytes fit after the 32 fill bytes, which makes 443 the
  // largest size the load must refuse.
  for (std::size_t i = 0; i < size; ++i) {
    if (i < 32) {
      resource[i] = 0x55;
    } else if (i - 32 < record.size()) {
      resource[i] = record[i - 32];
    }
  }
  return resource;
}

TEST(UpgradeConfigTest, LoadAcceptsOnlyResourcesThatHoldTheWholeRecord) {
  struct Case {
    std::size_t size;
    bool loads;
  };
  // 200 bytes and less count as missing; 201..443 cannot hold the record at
  // offset 32 and count as missing too instead of being read past the end.
  for (Case c : {Case{0, false}, Case{50, false}, Case{200, false}, Case{201, false},
                 Case{443, false}, Case{444, true}, Case{131072, true}}) {
    SCOPED_TRACE(c.size);
    auto resource = configResource(c.size);
    std::map<std::pair<std::string, int>, std::span<const std::uint8_t>> blobs;
    blobs[{"ZEMRIK_UPDATE_PKG", 137}] = resource;
    ResourceLookup lookup = [&](std::string_view type, int id) -> std::span<const std::uint8_t> {
      auto found = blobs.find({std::string(type), id});
      return found == blobs.end() ? std::span<const std::uint8_t>{} : found->second;
    };
    UpgradeConfig config;
    config.icCount = 77;  // marks "left as it was"
    CapturedView captured;
    // Loading succeeds exactly when size - 32 is at least 412, that is from 444 bytes on; below
    // that the message is shown and neither config nor the caption changes.
    EXPECT_EQ(LoadUpgradeConfig(config, lookup, captured.view()), c.loads);
    if (c.loads) {
      EXPECT_EQ(config.icCount, 2u);
      EXPECT_TRUE(captured.messages.empty());
      EXPECT_EQ(captured.captions, std::vector<std::string>{"手柄-x"});
    } else {
      EXPECT_EQ(config.icCount, 77u);
      EXPECT_EQ(captured.messages, std::vector<std::string>{"获取配置文件失败！"});
      EXPECT_TRUE(captured.captions.empty());
    }
  }
}

TEST(UpgradeConfigTest, LoadLooksUpTypeAndId137) {
  auto resource = configResource(1000);
  std::vector<std::pair<std::string, int>> asked;
  ResourceLookup lookup = [&](std::string_view type, int id) -> std::span<const std::uint8_t> {
    asked.emplace_back(std::string(type), id);
    return id == 137 && type == "ZEMRIK_UPDATE_PKG" ? std::span<const std::uint8_t>(resource)
                                                    : std::span<const std::uint8_t>{};
  };
  UpgradeConfig config;
  CapturedView captured;
  EXPECT_TRUE(LoadUpgradeConfig(config, lookup, captured.view()));
  // The loader asks exactly once, for the configuration resource, and for nothing else.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{{"ZEMRIK_UPDATE_PKG", 137}}));
  // A view without callbacks is allowed (headless use).
  EXPECT_TRUE(LoadUpgradeConfig(config, lookup, {}));
  // An empty lookup yields an empty resource, which counts as missing.
  EXPECT_FALSE(LoadUpgradeConfig(config, {}, {}));
}

}  // namespace
}  // namespace upgrader
