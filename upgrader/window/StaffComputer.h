#pragma once

// Whether the program runs on one of the maker's own computers, told by the
// computer's name.

#include <string>
#include <string_view>

namespace upgrader {

// True when `computerName`, upper-cased, starts with the two letters of
// `prefix` followed by two decimal digits; further characters do not matter.
bool IsStaffComputerName(std::string_view computerName, std::string_view prefix);

// The name of this computer (its host name); empty when it cannot be had.
std::string ComputerName();

}  // namespace upgrader
