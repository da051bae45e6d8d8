/*
 * Creates the hidraw bus and the SDL-backed gamepad slots for the real machine, each returned as
 * an owning pointer to its interface.
 */
#include "platform/system_backends.h"

#include "platform/gamepad_sdl.h"
#include "platform/hid_linux.h"

namespace platform {

std::unique_ptr<hid::Bus> makeSystemHidBus() {
  return std::make_unique<hid::LinuxBus>();
}

std::unique_ptr<gamepad::Slots> makeSystemGamepadSlots() {
  return std::make_unique<gamepad::SdlSlots>();
}

}  // namespace platform
