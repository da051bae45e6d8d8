/*
 * Matches a host name against a two-letter prefix and two digits, ignoring case, and reads this
 * computer's host name.
 */
#include "upgrader/window/StaffComputer.h"

#include <unistd.h>

#include <cctype>

namespace upgrader {

namespace {

char upper(char c) {
  // The cast to unsigned char keeps negative char values out of std::toupper.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool IsStaffComputerName(std::string_view computerName, std::string_view prefix) {
  // A name under four characters, or a prefix that is not exactly two, never matches, so "AB1"
  // fails.
  if (computerName.size() < 4 || prefix.size() != 2) return false;
  return upper(computerName[0]) == upper(prefix[0]) && upper(computerName[1]) == upper(prefix[1]) &&
         isDigit(computerName[2]) && isDigit(computerName[3]);
}

std::string ComputerName() {
  // 256 characters is the longest name the check ever needs to see.
  char name[257] = {};
  // The last byte is never written, so a name cut at 256 characters still ends in zero.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace upgrader
