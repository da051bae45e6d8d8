#pragma once

// Reads the USB vendor and product ids out of a device path the way the
// window's device tables expect them.

#include <cstdint>
#include <string_view>

namespace upgrader {

// Finds the first "vid_" in `devicePath` (already lower-case) and reads the
// four characters after it as hexadecimal, stopping at the first character
// that is not a hex digit; the same for "pid_". When a marker is missing, the
// four characters from index 3 of the path are read instead (0 for a path
// whose character 3 is not a hex digit).
void ParseVidPid(std::string_view devicePath, std::uint16_t& vendorId, std::uint16_t& productId);

}  // namespace upgrader
