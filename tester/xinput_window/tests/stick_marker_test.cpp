/*
 * Checks stick marker placement for a 110x110 stick area at (156, 73) and a 7x7 marker. Each table
 * row gives stick values and either the expected marker offset from the area's top-left corner or
 * nullopt, where PlaceStickMarker leaves the marker where it is. Every row also requires the
 * placement's text to equal StickValueText for the same values. A second test checks the centred
 * reset place and the frame drawn around the area.
 */
#include <gtest/gtest.h>

#include "tester/xinput_window/stick_marker.h"

namespace xinput {
namespace {

constexpr Rect kArea{156, 73, 110, 110};

struct MarkerCase {
  const char* name;
  std::int16_t x;
  std::int16_t y;
  std::optional<std::pair<int, int>> offset;  // expected top-left minus the area's; nullopt = stays
};

TEST(PlaceStickMarker, FollowsTheStickWithClampsAndDeadBands) {
  // The table's rows show the rule: rest is offset (51, 48), and each 512 units moves one pixel,
  // truncated toward zero, with y inverted. For example, 48 * 512 on x gives 51 + 48 = 99, and 43
  // * 512 on y gives 48 - 43 = 5. Beyond the last moving step on each side, a run of steps leaves
  // the marker alone, and past that run the offset clamps to 5 or 98.
  const MarkerCase cases[] = {
      {"rest", 0, 0, std::pair{51, 48}},
      {"up-left corner clamps to the margin", -32768, 32767, std::pair{5, 5}},
      {"down-right corner clamps inside", 32767, -32768, std::pair{98, 98}},
      {"small moves truncate toward zero", -511, 511, std::pair{51, 48}},
      {"one pixel right and up", 512, 512, std::pair{52, 47}},
      {"dx 48 still moves", 48 * 512, 0, std::pair{99, 48}},
      {"dx 49 is in the right dead band", 49 * 512, 0, std::nullopt},
      {"dx 50 (25600) stays", 25600, 0, std::nullopt},
      {"dx 59 is the band's end", 59 * 512, 0, std::nullopt},
      {"dx 60 overshoots and clamps", 60 * 512, 0, std::pair{98, 48}},
      {"dx -47 moves", -47 * 512, 0, std::pair{4, 48}},
      {"dx -48 is in the left dead band", -48 * 512, 0, std::nullopt},
      {"dx -51 ends the left band", -51 * 512, 0, std::nullopt},
      {"dx -52 clamps", -52 * 512, 0, std::pair{5, 48}},
      {"dy 43 moves", 0, 43 * 512, std::pair{51, 5}},
      {"dy 44 is in the upper dead band", 0, 44 * 512, std::nullopt},
      {"dy 48 ends it", 0, 48 * 512, std::nullopt},
      {"dy 49 clamps to the top", 0, 49 * 512, std::pair{51, 5}},
      {"dy -51 moves", 0, -51 * 512, std::pair{51, 99}},
      {"dy -52 is in the lower dead band", 0, -52 * 512, std::nullopt},
      {"dy -62 ends it", 0, -62 * 512, std::nullopt},
      {"dy -63 clamps to the bottom", 0, -63 * 512, std::pair{51, 98}},
  };
  for (const MarkerCase& c : cases) {
    MarkerPlacement placement = PlaceStickMarker(kArea, 7, 7, c.x, c.y);
    if (c.offset) {
      ASSERT_TRUE(placement.moveTo.has_value()) << c.name;
      EXPECT_EQ(placement.moveTo->x - kArea.x, c.offset->first) << c.name;
      EXPECT_EQ(placement.moveTo->y - kArea.y, c.offset->second) << c.name;
      // The marker keeps the 7-pixel width passed in, whatever the stick does.
      EXPECT_EQ(placement.moveTo->width, 7) << c.name;
    } else {
      EXPECT_FALSE(placement.moveTo.has_value()) << c.name;
    }
    EXPECT_EQ(placement.valueText, StickValueText(c.x, c.y)) << c.name;
  }
  // The text is built from the raw values, even when the marker clamps.
  EXPECT_EQ(PlaceStickMarker(kArea, 7, 7, -32768, 32767).valueText, "(-32768,32767)");
}

TEST(PlaceStickMarker, ResetCentresAndFrameSitsInsideTheArea) {
  // The reset place is offset (51, 52), four pixels lower than where the stick at rest puts the
  // marker (51, 48).
  EXPECT_EQ(CentredMarker(kArea, 7, 7), (Rect{156 + 51, 73 + 52, 7, 7}));
  // The frame is inset from the area: 159 = 156 + 3 and 77 = 73 + 4.
  const Rect frame = StickFrameRect(kArea);
  EXPECT_EQ(frame.left(), 159);
  EXPECT_EQ(frame.top(), 77);
  EXPECT_EQ(frame.right(), 263);
  EXPECT_EQ(frame.bottom(), 179);
}

}  // namespace
}  // namespace xinput
