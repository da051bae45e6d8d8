#pragma once

#include <memory>

#include "platform/hid.h"

namespace tester {

// Opens the memberIndex-th present HID interface (0-based) of a fresh walk.
// Returns nullptr when there is no such index (the walk is over). When the
// interface exists but cannot be opened, the result is a device whose every
// call fails, so the caller fails to read its attributes and moves on.
std::unique_ptr<hid::Device> OpenHidDeviceByIndex(hid::Bus& bus, int memberIndex);

}  // namespace tester
