/*
 * Checks ParseModelDescription on a full two-IC description and on a table of malformed ones. The
 * first test covers the defaults of optional IC keys, "maker" resolving to kMaker, and hex page
 * sizes. The second expects each bad text to give no model and an error that contains the listed
 * fragment.
 */
#include "tools/flashory-pack/model_description.h"

#include <gtest/gtest.h>

namespace flashory_pack {
namespace {

// Any id would do; the tests only need it to come back where "maker" was written.
constexpr std::uint16_t kMaker = 0x2F24;

TEST(ModelDescriptionTest, ReadsModelIdsAndIcs) {
  auto parsed = ParseModelDescription(R"(# two ICs
model = 手柄 Pro
normal-mode-id = maker:0x0137
normal-mode-id = 0x1234:42
update-mode-id = 0x2F24:0x0180

[ic]
update-id = 0x306
version = 0x0124
page-size = 512
final-page = 20

[ic]
update-id = 0x307
version = 0x0205
sub-version = 7
page-size = 0x100
base-address = 0x8000
final-page = 0
show-sub-version = 1
)",
                                      kMaker);
  ASSERT_TRUE(parsed.model) << parsed.error;
  const ModelDescription& model = *parsed.model;
  EXPECT_EQ(model.modelName, "手柄 Pro");
  ASSERT_EQ(model.normalModeIds.size(), 2u);
  EXPECT_EQ(model.normalModeIds[0], (upgrader::UsbIdPair{kMaker, 0x0137}));
  EXPECT_EQ(model.normalModeIds[1], (upgrader::UsbIdPair{0x1234, 42}));
  EXPECT_EQ(model.updateModeId, (upgrader::UsbIdPair{0x2F24, 0x0180}));
  ASSERT_EQ(model.ics.size(), 2u);
  EXPECT_EQ(model.ics[0].updateId, 0x306);
  // The first IC names no sub-version, base-address or show-sub-version, so these hold their
  // defaults.
  EXPECT_EQ(model.ics[0].subVersion, 0);
  EXPECT_EQ(model.ics[0].baseAddress, 0u);
  EXPECT_FALSE(model.ics[0].showSubVersion);
  EXPECT_EQ(model.ics[1].version, 0x0205);
  EXPECT_EQ(model.ics[1].subVersion, 7);
  EXPECT_EQ(model.ics[1].pageSize, 256u);
  EXPECT_EQ(model.ics[1].baseAddress, 0x8000u);
  EXPECT_TRUE(model.ics[1].showSubVersion);
}

TEST(ModelDescriptionTest, RefusesMalformedDescriptions) {
  const std::string ic = "[ic]\nupdate-id=1\nversion=1\npage-size=64\nfinal-page=0\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {ic, "no 'model' line"},
      {"model = x\n", "no [ic] section"},
      {"model = x\n[ic]\nupdate-id=1\npage-size=64\n", "IC 0 lacks version final-page"},
      {"model = x\nmodel = y\n" + ic, "line 2: model named twice"},
      {"model =\n" + ic, "line 1: model name is empty"},
      {"model = x\ncolour = red\n" + ic, "line 2: unknown key 'colour'"},
      {"model = x\n" + ic + "speed = 3\n", "line 7: unknown key 'speed' in an [ic]"},
      {"model = x\nnormal-mode-id = 0x2F24\n" + ic, "expected vendor:product"},
      {"model = x\nnormal-mode-id = 0x12345:1\n" + ic, "is above 65535"},
      {"model = x\n" + std::string(4, '\0') + "\n" + ic, "line 2: expected 'key = value'"},
      {"model = x\n" + std::string("normal-mode-id = 1:1\n") + "normal-mode-id = 1:2\n" +
           "normal-mode-id = 1:3\nnormal-mode-id = 1:4\n" + ic,
       "line 5: more than three normal-mode ids"},
      {"model = x\n[ic]\nupdate-id=0x10306\n", "update-id: 0x10306 is above 65535"},
      {"model = x\n[ic]\nversion=-1\n", "version: '-1' is not a number"},
      {"model = x\n[ic]\npage-size=12abc\n", "page-size: '12abc' is not a number"},
      {"model = x\n[ic]\nshow-sub-version=2\n", "show-sub-version: 2 is above 1"},
      {"model = x\n[ic]\nfinal-page=0x\n", "is not a number"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseModelDescription(c.text, kMaker);
    EXPECT_FALSE(parsed.model) << c.text;
    // The substring match lets a case give only the telling part, such as "is above 65535" without
    // its line prefix.
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

}  // namespace
}  // namespace flashory_pack
