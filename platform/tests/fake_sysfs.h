#pragma once

// Builds a small sysfs tree and a device-node folder in a fresh temporary
// folder, shaped like the kernel's: /sys/class/hidraw/hidrawN links into
// /sys/devices/.../<HID device>/hidraw/hidrawN, whose `device` link points
// back at the HID device.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform_test {

class FakeSysfs {
 public:
  FakeSysfs() {
    char pattern[] = "/tmp/hidraw-tree-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(sysfs() + "/class/hidraw");
    std::filesystem::create_directories(dev());
  }
  ~FakeSysfs() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  std::string sysfs() const { return root_ + "/sys"; }
  std::string dev() const { return root_ + "/dev"; }

  // A USB device folder (with busnum/devnum/bcdDevice) and its interface 0;
  // returns the interface folder, relative to sysfs().
  std::string addUsbDevice(const std::string& name, int bus, int device, const char* release) {
    const std::string usb =
        "devices/pci0000:00/0000:00:14.0/usb" + std::to_string(bus) + "/" + name;
    write(usb + "/busnum", std::to_string(bus) + "\n");
    write(usb + "/devnum", std::to_string(device) + "\n");
    write(usb + "/bcdDevice", std::string(release) + "\n");
    write(usb + "/" + name + ":1.0/bInterfaceNumber", "00\n");
    return usb + "/" + name + ":1.0";
  }

  // HID device folder `hidName` under `parent` with hidraw node `hidraw`;
  // `uevent` is its uevent text (nullptr: no uevent file).
  void addHidraw(const std::string& parent, const std::string& hidName, const std::string& hidraw,
                 const char* uevent) {
    const std::string hidFolder = parent + "/" + hidName;
    const std::string node = hidFolder + "/hidraw/" + hidraw;
    std::filesystem::create_directories(sysfs() + "/" + node);
    if (uevent != nullptr) write(hidFolder + "/uevent", uevent);
    std::filesystem::create_directory_symlink("../../../" + hidName,
                                              sysfs() + "/" + node + "/device");
    std::filesystem::create_directory_symlink("../../" + node, sysfs() + "/class/hidraw/" + hidraw);
  }

  // A plain file standing in for a device node under dev().
  void addNode(const std::string& relative) {
    std::filesystem::create_directories(
        std::filesystem::path(dev() + "/" + relative).parent_path());
    std::ofstream(dev() + "/" + relative).put('\0');
  }

 private:
  void write(const std::string& relative, const std::string& text) {
    const std::filesystem::path file(sysfs() + "/" + relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  std::string root_;
};

}  // namespace platform_test
