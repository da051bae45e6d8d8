#include "tester/link/controller_link.h"

namespace tester {

void SetDevice(ControllerLink& link, std::unique_ptr<hid::Device> device) {
  std::unique_ptr<hid::Device> previous;
  {
    std::lock_guard guard(link.deviceMutex);
    previous = std::move(link.device);
    link.device = std::move(device);
    if (link.device && link.stopRequested.load()) link.device->cancelRead();
  }
  // The old handle closes outside the lock.
}

}  // namespace tester
