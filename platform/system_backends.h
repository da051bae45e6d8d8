#pragma once

// The real devices of this machine, for programs not started with --simulate.

#include <memory>

#include "platform/gamepad.h"
#include "platform/hid.h"

namespace platform {

// The hidraw bus of /sys and /dev. Its notifications arrive on the thread
// that subscribes first, which must run a Qt event loop.
std::unique_ptr<hid::Bus> makeSystemHidBus();

// Player slots served by SDL's game-controller layer.
std::unique_ptr<gamepad::Slots> makeSystemGamepadSlots();

}  // namespace platform

using platform::makeSystemGamepadSlots;
using platform::makeSystemHidBus;
