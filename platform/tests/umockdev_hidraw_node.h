#pragma once

// An emulated hidraw node of a umockdev test bed, answered by a simulated
// device model (sim/): the hidraw ioctls (ids, report descriptor, feature,
// input and output reports), read() of queued input reports and write() of
// output reports, as the kernel's hidraw driver would pass them on.
//
// umockdev forwards ioctl, read and write on the node to the handler here,
// but poll() goes to the node itself. So the node is a pseudo-terminal kept
// in raw mode: the handler keeps one byte in it for every queued report, and
// a poll on the node wakes exactly when a report is waiting, as on a real
// hidraw node. When the device goes away the terminal is hung up, which wakes
// a pending poll with POLLHUP; from then on reads fail with EIO and ioctls
// with ENODEV, the kernel's codes for a hidraw device that has left.

#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/timing.h"
#include "platform/unique_fd.h"
#include "sim/device_model.h"

namespace platform_test {

class UmockdevHidrawNode final : public sim::DeviceHost {
 public:
  // Serves device node `devnode` ("/dev/hidrawN") of `bed` from `model`,
  // which reports `vendorId` / `productId` on the USB bus.
  UmockdevHidrawNode(UMockdevTestbed* bed, std::string devnode,
                     std::shared_ptr<sim::DeviceModel> model, std::uint16_t vendorId,
                     std::uint16_t productId);
  ~UmockdevHidrawNode() override;
  UmockdevHidrawNode(const UmockdevHidrawNode&) = delete;
  UmockdevHidrawNode& operator=(const UmockdevHidrawNode&) = delete;

  // Makes the node and attaches the handler; false with `error` set when
  // umockdev or the pseudo-terminal refuse.
  bool attach(std::string& error);

  // The device leaves: a pending poll wakes, reads and ioctls fail, and the
  // node file is removed.
  void unplug();

  // Reports queued and not read yet.
  std::size_t pendingReports();

  // sim::DeviceHost. A model that re-enumerates only leaves here: coming
  // back under other ids is a new node, which the test adds itself.
  void emitInputReport(sim::Bytes report) override;
  void reenumerate(std::uint16_t, std::uint16_t, std::uint32_t) override { unplug(); }
  void unplugSelf() override { unplug(); }
  std::uint16_t vendorId() const override { return vendorId_; }
  std::uint16_t productId() const override { return productId_; }
  timing::Clock& clock() override { return timing::clock(); }

  // Called by umockdev's handler thread.
  bool handleIoctl(UMockdevIoctlClient* client);
  bool handleRead(UMockdevIoctlClient* client);
  bool handleWrite(UMockdevIoctlClient* client);

 private:
  bool gone();

  UMockdevTestbed* bed_;
  std::string devnode_;
  std::shared_ptr<sim::DeviceModel> model_;
  std::uint16_t vendorId_;
  std::uint16_t productId_;
  UMockdevIoctlBase* handler_ = nullptr;

  std::mutex modelMutex_;  // calls on the model never overlap
  std::mutex queueMutex_;  // guards everything below
  std::deque<sim::Bytes> reports_;
  platform::UniqueFd terminal_;  // master side; closing it hangs the node up
  platform::UniqueFd tokens_;    // node side, for taking a token back
  bool gone_ = false;
};

}  // namespace platform_test
