#pragma once

// hid::Bus over the kernel's hidraw nodes.
//
// The walk lists /sys/class/hidraw in hidraw-number order with the vendor and
// product id of each parent HID device; an interface path is the device node
// with the ids appended ("/dev/hidraw3#vid_054c&pid_05c4"), so it both opens
// the node and carries the ids in lower-case hex.
//
// Notifications come from a udev monitor. They are delivered on the thread
// that made the first subscribe() call, which must run a Qt event loop (the
// monitor's socket is watched by a QSocketNotifier there); the window thread
// of a program is the intended one. Without a Qt event loop on that thread no
// notifications are delivered. The bus must be destroyed on that same thread.

#include <memory>
#include <string>

#include "platform/hid.h"

class QObject;

namespace hid {

class HotplugDispatcher;

class LinuxBus final : public Bus {
 public:
  // `sysfsRoot` and `devDir` are "/sys" and "/dev" on a real system.
  explicit LinuxBus(std::string sysfsRoot = "/sys", std::string devDir = "/dev");
  ~LinuxBus() override;
  LinuxBus(const LinuxBus&) = delete;
  LinuxBus& operator=(const LinuxBus&) = delete;

  std::vector<std::string> enumerate() override;
  // Opens the node read/write. Refuses a path whose ids no longer match the
  // device now behind the node (the node number was reused by another device).
  std::unique_ptr<Device> open(const std::string& path) override;
  int subscribe(ChangeListener listener) override;
  void unsubscribe(int token) override;

 private:
  void startMonitor();
  void drainMonitor();

  std::string sysfsRoot_;
  std::string devDir_;
  struct Monitor;
  std::unique_ptr<Monitor> monitor_;
  std::unique_ptr<HotplugDispatcher> dispatcher_;
};

}  // namespace hid
