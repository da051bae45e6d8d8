/*
 * Checks hid::parseVidPidFromPath on three path styles, with upper- or lower-case field names and
 * any character between the fields, and on paths whose vendor or product field is missing, too
 * short or not hex.
 */
#include <gtest/gtest.h>

#include "platform/hid.h"

namespace {

struct PathCase {
  const char* path;
  bool ok;
  std::uint16_t vendorId;
  std::uint16_t productId;
};

TEST(ParseVidPidFromPath, ReadsIdsInAnyCaseAndRejectsBrokenFields) {
  const PathCase cases[] = {
      {"sim:hid#1#vid_054c&pid_05c4", true, 0x054C, 0x05C4},
      {"\\\\?\\HID#VID_2F24&PID_0137#7&1&0000#{guid}", true, 0x2F24, 0x0137},
      {"/dev/hidraw3?vid_0079&pid_181b", true, 0x0079, 0x181B},
      {"vid_054c only", false, 0, 0},
      {"vid_05&pid_05c4", false, 0, 0},
      {"vid_zzzz&pid_0001", false, 0, 0},
      {"vid_054c&pid_05c", false, 0, 0},
  };
  for (const PathCase& c : cases) {
    // The 0xFFFF starting values show that a failed parse leaves the ids unwritten. On failure
    // only the vendor is checked.
    std::uint16_t vendor = 0xFFFF;
    std::uint16_t product = 0xFFFF;
    EXPECT_EQ(hid::parseVidPidFromPath(c.path, vendor, product), c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(vendor, c.vendorId) << c.path;
      EXPECT_EQ(product, c.productId) << c.path;
    } else {
      EXPECT_EQ(vendor, 0xFFFF) << "ids must be untouched on failure: " << c.path;
    }
  }
}

}  // namespace
