/*
 * Tries signals in turn to move a controller from normal mode into its boot loader, stopping at
 * the first one delivered completely. EnterBootLoader runs the two string knocks, then the boot
 * command report, and calls RumbleKnock only when a report write is refused.
 */
#include "upgrader/device_link/BootLoaderEntry.h"

#include <array>
#include <cstdint>

#include "platform/timing.h"
#include "upgrader/device_link/DeviceManager.h"

namespace upgrader {

bool StringKnock(hid::Device& device, int stringIndex) {
  std::array<std::uint8_t, kFrameSize> buffer{};
  for (std::size_t n = 0; n < 5; ++n) {
    const bool delivered = device.getIndexedString(stringIndex, buffer.data(), 14 + n);
    // The pause comes before the check, so a refused request is also followed by 2 ms.
    timing::sleepMs(2);
    if (!delivered) return false;
  }
  return true;
}

bool EnterBootLoader(hid::Device& device, gamepad::Slots& slots) {
  if (StringKnock(device, 0xFE)) return true;
  if (StringKnock(device, 0xFF)) return true;

  std::array<std::uint8_t, 64> report{};
  report[0] = GetOutputReportId(device);
  report[1] = 0xB0;
  report[2] = 0x07;
  report[3] = 0x4F;
  report[4] = 0xF8;
  for (std::uint8_t n = 0; n < 5; ++n) {
    // Byte 5 counts the sends: 0x10, 0x11 … 0x14.
    report[5] = static_cast<std::uint8_t>(0x10 + n);
    const bool delivered = device.setOutputReport(report.data(), report.size());
    timing::sleepMs(2);
    if (!delivered) return RumbleKnock(&device, slots);
  }
  return true;
}

bool RumbleKnock(hid::Device* device, gamepad::Slots& slots) {
  hid::Attributes attributes;
  if (device == nullptr || !device->getAttributes(attributes)) return false;

  int slot = -1;
  for (int candidate = 0; candidate < gamepad::kSlotCount && slot < 0; ++candidate) {
    gamepad::State state;
    if (slots.getState(candidate, state) == gamepad::kSuccess) slot = candidate;
  }
  if (slot < 0) return false;

  bool accepted = true;
  for (int k = 1; k <= 100; ++k) {
    // For example, k = 1 gives left 256 and right 64768, and k = 100 gives 25600 and 39680.
    if (slots.setVibration(slot, static_cast<std::uint16_t>(k * 256),
                           static_cast<std::uint16_t>((255 - k) * 256)) != gamepad::kSuccess) {
      accepted = false;
      break;
    }
    timing::sleepMs(10);
  }
  // The motors are stopped whether or not the ramp finished.
  slots.setVibration(slot, 0, 0);
  return accepted;
}

}  // namespace upgrader
