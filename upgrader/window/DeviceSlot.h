#pragma once

// One attached controller held open by the window, and the tables of them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/hid.h"

namespace upgrader {

struct DeviceSlot {
  // Open handle; empty = the slot is free. Shared with a running job, which
  // keeps the handle alive until it ends even when the slot lets go of it.
  std::shared_ptr<hid::Device> hidDevice;
  std::uint16_t vendorId = 0;   // parsed from the device path
  std::uint16_t productId = 0;  // parsed from the device path
  std::uint16_t updateId = 0;   // update-mode slots: the id reported on arrival
  std::string devicePath;       // lower-case

  bool holdsDevice() const { return hidDevice != nullptr; }
  // Back to a free slot (drops this slot's reference to the handle).
  void Reset() { *this = DeviceSlot{}; }
};

inline constexpr int kDeviceSlotCount = 3;
using DeviceSlotTable = std::array<DeviceSlot, kDeviceSlotCount>;

}  // namespace upgrader
