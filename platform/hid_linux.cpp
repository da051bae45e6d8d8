/*
 * Implements the Bus over Linux hidraw. enumerate and open go through the sysfs walk helpers under
 * the given sysfs root and device directory, and open checks the node's ids against the path
 * before wrapping it in an HidrawDevice. The first subscribe starts a udev monitor of hidraw
 * events, whose socket a QSocketNotifier watches on the subscribing thread's event loop.
 * drainMonitor turns each add or remove into an interface path for the HotplugDispatcher, which
 * also posts its deferred actions to that notifier's thread.
 */
#include "platform/hid_linux.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QSocketNotifier>
#include <cstring>
#include <filesystem>

#include "platform/hid_linux_device.h"
#include "platform/hid_linux_hotplug.h"
#include "platform/hid_linux_walk.h"
#include "platform/unique_fd.h"

namespace hid {

namespace {

// True when the node opens for reading and writing right now.
bool nodeOpens(const std::string& devnode) {
  // Opened non-blocking so the probe does not wait on the device; only whether the open succeeded
  // is returned.
  platform::UniqueFd fd(::open(devnode.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
  return fd.valid();
}

std::string nodeName(const std::string& devnode) {
  return std::filesystem::path(devnode).filename().string();
}

}  // namespace

// The udev monitor of hidraw events and the notifier that watches its socket
// on the subscribing thread.
struct LinuxBus::Monitor {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  std::unique_ptr<QSocketNotifier> notifier;

  ~Monitor() {
    // The notifier is destroyed before the monitor whose descriptor it watches is released.
    notifier.reset();
    if (monitor != nullptr) udev_monitor_unref(monitor);
    if (context != nullptr) udev_unref(context);
  }
};

LinuxBus::LinuxBus(std::string sysfsRoot, std::string devDir)
    : sysfsRoot_(std::move(sysfsRoot)), devDir_(std::move(devDir)) {
  dispatcher_ =
      std::make_unique<HotplugDispatcher>(nodeOpens, [this](std::function<void()> action) {
        // Only reached once the monitor runs; the notifier lives on the
        // subscribing thread, so the action runs there.
        if (monitor_ && monitor_->notifier) {
          // Posting to the notifier object queues the action onto the thread that owns it.
          QMetaObject::invokeMethod(monitor_->notifier.get(), std::move(action),
                                    Qt::QueuedConnection);
        }
      });
}

LinuxBus::~LinuxBus() {
  // The dispatcher goes first so no retry posts to the notifier once it is gone.
  dispatcher_.reset();
  monitor_.reset();
}

std::vector<std::string> LinuxBus::enumerate() {
  std::vector<std::string> paths;
  for (hidraw::HidrawNode& node : hidraw::walkHidraw(sysfsRoot_, devDir_)) {
    paths.push_back(std::move(node.path));
  }
  return paths;
}

std::unique_ptr<Device> LinuxBus::open(const std::string& path) {
  const std::string devnode = hidraw::devnodeOfPath(path);
  platform::UniqueFd fd(::open(devnode.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd.valid()) return nullptr;

  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  // When the path carries ids and HIDIOCGRAWINFO reports different ones, null is returned, so a
  // node now held by another device is not opened under the old path; a path without parseable
  // ids, or a failing ioctl, skips the check.
  if (parseVidPidFromPath(path, vendorId, productId)) {
    hidraw_devinfo info{};
    if (::ioctl(fd.get(), HIDIOCGRAWINFO, &info) == 0 &&
        (static_cast<std::uint16_t>(info.vendor) != vendorId ||
         static_cast<std::uint16_t>(info.product) != productId)) {
      return nullptr;
    }
  }

  const std::string name = nodeName(devnode);
  // An interface not found on USB gets an empty USB node path.
  std::string usbNode = hidraw::usbDeviceNode(sysfsRoot_, devDir_, name).value_or(std::string());
  return HidrawDevice::create(std::move(fd), std::move(usbNode),
                              hidraw::usbDeviceRelease(sysfsRoot_, name));
}

int LinuxBus::subscribe(ChangeListener listener) {
  // Only the first subscribe starts the monitor; monitor_ is set even when a later step fails, so
  // a failed start is not retried.
  if (!monitor_) startMonitor();
  return dispatcher_->subscribe(std::move(listener));
}

void LinuxBus::unsubscribe(int token) {
  dispatcher_->unsubscribe(token);
}

void LinuxBus::startMonitor() {
  monitor_ = std::make_unique<Monitor>();
  // Without an event loop on this thread nothing could watch the socket, so no udev monitor is
  // made.
  if (QAbstractEventDispatcher::instance() == nullptr) return;  // no event loop here
  monitor_->context = udev_new();
  if (monitor_->context == nullptr) return;
  monitor_->monitor = udev_monitor_new_from_netlink(monitor_->context, "udev");
  if (monitor_->monitor == nullptr) return;
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor_->monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_->monitor) < 0) {
    return;
  }
  const int fd = udev_monitor_get_fd(monitor_->monitor);
  if (fd < 0) return;
  monitor_->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(monitor_->notifier.get(), &QSocketNotifier::activated, monitor_->notifier.get(),
                   [this] { drainMonitor(); });
}

void LinuxBus::drainMonitor() {
  // Receives until the monitor has nothing left, since one notifier activation may stand for
  // several queued events.
  while (udev_device* device = udev_monitor_receive_device(monitor_->monitor)) {
    const char* action = udev_device_get_action(device);
    const char* sysname = udev_device_get_sysname(device);
    const char* syspath = udev_device_get_syspath(device);
    // Only add and remove actions are passed on; other actions, and events missing a name or path,
    // are dropped.
    const bool added = action != nullptr && std::strcmp(action, "add") == 0;
    const bool removed = action != nullptr && std::strcmp(action, "remove") == 0;
    std::optional<std::string> path;
    if ((added || removed) && sysname != nullptr && syspath != nullptr) {
      // An added node still has its parent HID device to ask.
      udev_device* parent =
          added ? udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr) : nullptr;
      const char* hidId =
          parent != nullptr ? udev_device_get_property_value(parent, "HID_ID") : nullptr;
      path = hidraw::eventInterfacePath(sysname, syspath, hidId, devDir_);
    }
    // The device is released before dispatching, since only the built path is needed from it.
    udev_device_unref(device);
    if (!path) continue;
    if (added) {
      dispatcher_->interfaceAdded(*path);
    } else {
      dispatcher_->interfaceRemoved(*path);
    }
  }
}

}  // namespace hid
