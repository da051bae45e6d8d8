#include "tester/widgets/lamp_colour.h"

#include <gtest/gtest.h>

namespace tester {
namespace {

struct Request {
  std::uint8_t red, green, blue, mode;
  bool repaints;
  std::uint8_t storedMode;
};

// Each row runs on the lamp as the previous rows left it.
TEST(LampColour, RepaintsOnlyOnChangeAndForcesWithModeThreeAndUp) {
  const Request sequence[] = {
      {0, 255, 0, 0, true, 0},           // first colour
      {0, 255, 0, 0, false, 0},          // unchanged: nothing happens
      {0, 255, 0, 1, true, 1},           // same colour, pushed
      {255, 255, 255, 3, true, 255},     // redraw colour
      {255, 255, 255, 3, true, 255},     // mode 3 never matches the stored 255
      {255, 255, 255, 255, false, 255},  // asking for 255 itself matches
      {10, 20, 30, 7, true, 255},        // any mode from 3 up is stored as 255
      {10, 20, 30, 2, true, 2},          // 2 is kept as given
      {10, 20, 31, 2, true, 2},          // one colour byte differs
  };
  LampColour lamp;
  for (const Request& request : sequence) {
    SCOPED_TRACE(testing::Message() << int(request.red) << "," << int(request.green) << ","
                                    << int(request.blue) << " mode " << int(request.mode));
    EXPECT_EQ(lamp.assign(request.red, request.green, request.blue, request.mode),
              request.repaints);
    EXPECT_EQ(lamp.red, request.red);
    EXPECT_EQ(lamp.green, request.green);
    EXPECT_EQ(lamp.blue, request.blue);
    EXPECT_EQ(lamp.mode, request.storedMode);
  }
}

TEST(LampColour, FaceStyleFollowsStoredMode) {
  LampColour lamp;
  lamp.assign(1, 2, 3, 1);
  EXPECT_TRUE(lamp.pushed());
  EXPECT_TRUE(lamp.filled());
  lamp.assign(1, 2, 3, 2);
  EXPECT_FALSE(lamp.pushed());
  EXPECT_TRUE(lamp.filled());
  lamp.assign(1, 2, 3, 9);
  EXPECT_FALSE(lamp.pushed());
  EXPECT_FALSE(lamp.filled());
}

}  // namespace
}  // namespace tester
