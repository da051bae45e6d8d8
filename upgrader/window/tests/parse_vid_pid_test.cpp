#include <gtest/gtest.h>

#include <string>

#include "upgrader/window/ParseVidPid.h"

namespace {

struct PathCase {
  std::string path;
  std::uint16_t vendorId;
  std::uint16_t productId;
};

TEST(ParseVidPid, ReadsTheIdsAfterTheMarkers) {
  const PathCase cases[] = {
      {"sim:hid#1#vid_2f24&pid_0137", 0x2F24, 0x0137},
      // Lower-cased by the caller from VID_054C&PID_05C4.
      {"\\\\?\\hid#vid_054c&pid_05c4&mi_03#7&1a2b&0&0000#{4d1e55b2}", 0x054C, 0x05C4},
      // Reading stops at the first character that is not a hex digit.
      {"/dev/x/vid_12&pid_3g45", 0x0012, 0x0003},
      // Only the first marker counts.
      {"vid_0001&pid_0002&vid_0003", 0x0001, 0x0002},
      // No markers: the characters from index 3, which here start with a
      // backslash and so read as 0.
      {"\\\\?\\hid#something", 0, 0},
      // No markers and hex digits at index 3.
      {"abc12345", 0x1234, 0x1234},
      // Markers at the very end, and a path too short for index 3.
      {"vid_", 0, 0},
      {"ab", 0, 0},
  };
  for (const PathCase& c : cases) {
    std::uint16_t vendorId = 0xFFFF;
    std::uint16_t productId = 0xFFFF;
    upgrader::ParseVidPid(c.path, vendorId, productId);
    EXPECT_EQ(vendorId, c.vendorId) << c.path;
    EXPECT_EQ(productId, c.productId) << c.path;
  }
}

}  // namespace
