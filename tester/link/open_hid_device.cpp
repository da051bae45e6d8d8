/*
 * Unwraps hid::openByIndex, giving nullptr when it returns no value for the index.
 */
#include "tester/link/open_hid_device.h"

namespace tester {

std::unique_ptr<hid::Device> OpenHidDeviceByIndex(hid::Bus& bus, int memberIndex) {
  std::optional<std::unique_ptr<hid::Device>> opened = hid::openByIndex(bus, memberIndex);
  if (!opened) return nullptr;
  return std::move(*opened);
}

}  // namespace tester
