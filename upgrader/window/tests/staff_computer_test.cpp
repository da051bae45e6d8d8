/*
 * Checks that a staff name needs the prefix, in any case, followed directly by two digits;
 * anything may come after them.
 */
#include <gtest/gtest.h>

#include "upgrader/window/StaffComputer.h"

namespace {

TEST(StaffComputer, PrefixThenTwoDigitsIgnoringCase) {
  struct Case {
    const char* name;
    bool staff;
  } const cases[] = {
      {"ZM12", true},   {"zm12-bench", true}, {"Zm99x", true}, {"ZM1A", false},  {"ZM1", false},
      {"ZMA12", false}, {"XM12", false},      {"", false},     {"ZM 12", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upgrader::IsStaffComputerName(c.name, "ZM"), c.staff) << c.name;
  }
}

}  // namespace
