/*
 * Tests the helpers that a package config drives: the package version string, the IC count clamp,
 * the progress bound, the success and error texts, and PackageIsNewer. configOf turns a list of
 * IcSpec into an UpgradeConfig entry by entry. record builds the DeviceFirmwareInfo a device
 * reports. Together they let each case read as a config next to its expected result.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "upgrader/device_link/VersionCheck.h"
#include "upgrader/device_link/VersionText.h"

namespace {

using upgrader::DeviceFirmwareInfo;
using upgrader::UpgradeConfig;

struct IcSpec {
  std::uint32_t updateId;
  std::uint16_t version;
  // Zero defaults mean no sub-version, sub-version not shown and no pages.
  std::uint16_t subVersion = 0;
  std::uint8_t showSubVersion = 0;
  std::uint32_t pageCount = 0;
};

UpgradeConfig configOf(std::initializer_list<IcSpec> ics) {
  UpgradeConfig config;
  // icCount is the list length; the list must fit the config's arrays.
  config.icCount = static_cast<std::uint32_t>(ics.size());
  std::size_t i = 0;
  for (const IcSpec& ic : ics) {
    config.icUpdateId[i] = ic.updateId;
    // The pair is stored sub-version first, version second.
    config.icVersion[i] = {ic.subVersion, ic.version};
    config.icShowSubVersion[i] = ic.showSubVersion;
    config.icPageCount[i] = ic.pageCount;
    ++i;
  }
  return config;
}

// The cases fix the format. 0x0124 gives V1.24 and 0x0C01 gives VC.01, and each further IC adds a
// dot and its own part (0x0130 adds .30). Sub-version digits follow only when both the IC's
// showSubVersion and the subVersionDisplay argument are set, so 0x0124 with sub-version 3 gives
// V1.2403.
TEST(PackageVersionText, Examples) {
  struct Case {
    UpgradeConfig config;
    bool subVersionDisplay;
    const char* text;
  } const cases[] = {
      {configOf({{0x306, 0x0124}}), false, "V1.24"},
      {configOf({{0x306, 0x0124}}), true, "V1.24"},  // the IC does not show its sub-version
      {configOf({{0x306, 0x0124}, {0x307, 0x0130}}), false, "V1.24.30"},
      {configOf({{0x306, 0x0124}, {0x307, 0x0205}}), false, "V1.24.205"},
      {configOf({{0x306, 0x0124, 3, 1}}), true, "V1.2403"},
      {configOf({{0x306, 0x0124, 7, 1}}), false, "V1.24"},  // display off
      {configOf({{0x306, 0x0124, 3, 1}, {0x307, 0x0130, 5, 1}}), true, "V1.2403.3005"},
      {configOf({{0x306, 0x0124}, {0x307, 0x0A30, 0x12, 1}}), true, "V1.24.A3012"},
      {configOf({{0x306, 0x0C01}}), false, "VC.01"},
      {configOf({}), false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upgrader::PackageVersionText(c.config, c.subVersionDisplay), c.text) << c.text;
  }
}

TEST(PackageVersionText, CountsNoMoreThanEightIcs) {
  UpgradeConfig config = configOf({{0x306, 0x0124, 0, 0, 112}});
  config.icCount = 1000;  // not validated by the loader; only eight entries exist
  // UsableIcCount clamps 1000 to 8, so the text has eight parts, the seven unset entries printing
  // as 000. Only the first entry's 112 pages count toward the bound.
  EXPECT_EQ(upgrader::UsableIcCount(config), 8u);
  EXPECT_EQ(upgrader::PackageVersionText(config, false), "V1.24.000.000.000.000.000.000.000");
  EXPECT_EQ(upgrader::ProgressUpperBound(config), 112);
}

TEST(ProgressUpperBound, SumOfPageCountsModulo65536) {
  EXPECT_EQ(upgrader::ProgressUpperBound(configOf({{0x306, 0x0124, 0, 0, 112}})), 112);
  EXPECT_EQ(upgrader::ProgressUpperBound(
                configOf({{0x306, 0x0124, 0, 0, 112}, {0x307, 0x0130, 0, 0, 24}})),
            136);
  // 65535 + 3 = 65538, and 65538 mod 65536 leaves 2.
  EXPECT_EQ(upgrader::ProgressUpperBound(
                configOf({{0x306, 0x0124, 0, 0, 65535}, {0x307, 0x0130, 0, 0, 3}})),
            2);
}

TEST(UpdateSucceededText, OneBlockPerResult) {
  // The checksum prints as eight hex digits and the release unpadded. The second result, whose
  // last field is 1, gets its sub-version's low byte appended (0x205 and 0x0307 give 0x20507), but
  // only when the second argument is true.
  const upgrader::UpgradeResultList results = {{0x004CCB31, 0x124, 0, 0}, {0x12, 0x205, 0x0307, 1}};
  EXPECT_EQ(upgrader::UpdateSucceededText({results[0]}, false),
            "Update and Verify OK!\nCheckSum:0x004CCB31\nRelease:0x124\n");
  EXPECT_EQ(upgrader::UpdateSucceededText(results, true),
            "Update and Verify OK!\nCheckSum:0x004CCB31\nRelease:0x124\n"
            "CheckSum:0x00000012\nRelease:0x20507\n");
  EXPECT_EQ(upgrader::UpdateSucceededText(results, false),
            "Update and Verify OK!\nCheckSum:0x004CCB31\nRelease:0x124\n"
            "CheckSum:0x00000012\nRelease:0x205\n");
}

TEST(UpgradeErrorText, EveryFailureCodeHasItsMessage) {
  const char* const texts[] = {
      "Firmware version error!(Cmd:0xE1)",
      "App prepare to write a page of data command failed!(Cmd:0xE2)",
      "App write a page of data command failed!",
      "App write erase a page of data command failed!(Cmd:0xE3)",
      "The App notifies the device that the command to write a page of data to Flash "
      "failed!(Cmd:0xE4)",
      "Device Checksum Read error!(Cmd:0xE5)",
      "Checksum error!",
      "Exit upgrade, enter normal mode command failed!(Cmd:0xE4)",
      "Firmware upgrade package is incorrect! (Upgrade ID inequality)",
      "The device does not exist and has been removed!",
  };
  // Code -1 maps to texts[0] and -10 to texts[9]; 0 and -11 fall outside and yield no text.
  for (int code = -1; code >= -10; --code) {
    EXPECT_EQ(upgrader::UpgradeErrorText(code), texts[-code - 1]) << code;
  }
  EXPECT_FALSE(upgrader::UpgradeErrorText(0));
  EXPECT_FALSE(upgrader::UpgradeErrorText(-11));
}

DeviceFirmwareInfo record(std::uint16_t updateId, std::uint16_t version,
                          std::uint16_t subVersion = 0) {
  DeviceFirmwareInfo info;
  info.updateId = updateId;
  info.version = version;
  info.subVersion = subVersion;
  return info;
}

// With one IC, a record for that IC with an older version passes, as does a blank record with id
// 0. Equal, newer and foreign records do not. When the sub-version is shown, it decides between
// equal versions.
TEST(PackageIsNewer, ComparesEachIcWithItsRecord) {
  const UpgradeConfig one = configOf({{0x306, 0x0124}});
  const UpgradeConfig withSub = configOf({{0x306, 0x0124, 2, 1}});
  const UpgradeConfig two = configOf({{0x306, 0x0124}, {0x307, 0x0130}});
  struct Case {
    const char* name;
    // A reference is enough: the named configs above outlive the array.
    const UpgradeConfig& config;
    std::vector<DeviceFirmwareInfo> records;
    bool passes;
  } const cases[] = {
      {"older", one, {record(0x306, 0x0123)}, true},
      {"equal", one, {record(0x306, 0x0124)}, false},
      {"newer", one, {record(0x306, 0x0125)}, false},
      {"other IC only", one, {record(0x999, 0x0001)}, false},
      {"blank record", one, {record(0, 0)}, true},
      {"sub-version decides", withSub, {record(0x306, 0x0124, 1)}, true},
      {"sub-version equal", withSub, {record(0x306, 0x0124, 2)}, false},
      {"two ICs, one record", two, {record(0x306, 0x0999)}, true},
      {"two ICs, second older", two, {record(0x306, 0x0124), record(0x307, 0x0129)}, true},
      {"two ICs, none older", two, {record(0x306, 0x0124), record(0x307, 0x0130)}, false},
      {"no records", one, {}, false},
  };
  for (const Case& c : cases) {
    // A null listener means no values are reported.
    EXPECT_EQ(upgrader::PackageIsNewer(c.config, c.records, nullptr), c.passes) << c.name;
  }
  // With no configured IC nothing can pass, not even a blank record.
  EXPECT_FALSE(upgrader::PackageIsNewer(configOf({}), std::vector{record(0, 0)}, nullptr));
}

TEST(PackageIsNewer, ReportsTheValuesOfThePassingRecord) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> passes;
  const auto listen = [&](std::uint32_t package, std::uint32_t device) {
    passes.emplace_back(package, device);
  };
  // The first record that belongs but is not older lets the search go on.
  EXPECT_TRUE(upgrader::PackageIsNewer(configOf({{0x306, 0x0124}}),
                                       std::vector{record(0x306, 0x0125), record(0x306, 0x0123)},
                                       listen));
  ASSERT_EQ(passes.size(), 1u);
  // The listener gets the package and device versions of the record that passed, here 0x124 and
  // 0x123, and is called only once.
  EXPECT_EQ(passes[0], std::make_pair(0x124u, 0x123u));

  passes.clear();
  EXPECT_TRUE(upgrader::PackageIsNewer(configOf({{0x306, 0x0124, 2, 1}}),
                                       std::vector{record(0x306, 0x0124, 1)}, listen));
  ASSERT_EQ(passes.size(), 1u);
  // With the sub-version shown, the values hold the version in the high 16 bits and the
  // sub-version in the low: 0x0124 and 2 give 0x01240002.
  EXPECT_EQ(passes[0], std::make_pair(0x01240002u, 0x01240001u));
}

}  // namespace
