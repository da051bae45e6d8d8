#pragma once

// The controller catalogue and the discovery walk.

#include <array>
#include <cstdint>

#include "tester/link/controller_link.h"

namespace tester {

struct VidPid {
  std::uint16_t vendorId;
  std::uint16_t productId;
};

// Pads accepted as Ps4Style at once, with capability byte 0x4D and no probe.
extern const std::array<VidPid, 7> DirectTable;
// Ps4Style candidates, confirmed by feature report 3.
extern const std::array<VidPid, 39> ProbeTable;

// Walks the bus once, from its first interface, and accepts the first
// controller: DirectTable, then ProbeTable with feature report 3, then the
// Ps3Style signature of feature report 0, asked only of ProbeTable devices
// and of devices whose report descriptor declares a game pad or joystick. On success `device`, `family`, `capabilities`, `vendorId`,
// `productId` are set and readStatus is 0; on failure `device` is null.
// Rejected candidates are closed at once.
bool FindController(ControllerLink& link);

}  // namespace tester
