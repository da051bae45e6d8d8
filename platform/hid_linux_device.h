#pragma once

// One open hidraw node behind hid::Device.
//
// Report ids: hidraw hands out the reports of a device that does not number
// its reports without an id byte, while every buffer of hid::Device starts
// with the report id. Reads of such a device get a 0 put in front. On the way
// out nothing needs changing: hidraw's write and report ioctls already take
// byte 0 as the report number and drop a 0 before the data reaches the
// device. Whether a device numbers its reports comes from its report
// descriptor; when that cannot be read, reads are passed through unchanged.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid.h"
#include "platform/hid_descriptor.h"
#include "platform/unique_fd.h"

namespace hid {

class HidrawDevice final : public Device {
 public:
  // Wraps `fd`, an open hidraw node (or anything read, write and poll work
  // on). `usbNode` is the usbfs node of the USB device the interface belongs
  // to, empty when there is none; `versionNumber` is that device's release.
  // nullptr when the cancel event cannot be made.
  static std::unique_ptr<HidrawDevice> create(platform::UniqueFd fd, std::string usbNode,
                                              std::uint16_t versionNumber);

  bool getAttributes(Attributes& attributes) override;
  bool getFeatureReport(std::uint8_t* buffer, std::size_t length) override;
  bool setFeatureReport(const std::uint8_t* buffer, std::size_t length) override;
  bool getInputReport(std::uint8_t* buffer, std::size_t length) override;
  bool setOutputReport(const std::uint8_t* buffer, std::size_t length) override;
  ReadResult readInputReport(std::uint8_t* buffer, std::size_t length, int timeoutMs,
                             std::size_t* bytesRead) override;
  void cancelRead() override;
  void clearCancel() override;
  bool writeOutputReport(const std::uint8_t* buffer, std::size_t length,
                         std::size_t* bytesWritten) override;
  // Asks the USB device for the string through a control request on its
  // usbfs node; the interface's kernel driver stays bound.
  bool getIndexedString(int index, std::uint8_t* buffer, std::size_t length) override;
  std::optional<std::uint8_t> firstOutputReportId() override;
  std::optional<std::vector<std::uint8_t>> reportDescriptor() override;
  int lastError() const override { return lastError_.load(std::memory_order_relaxed); }

 private:
  HidrawDevice(platform::UniqueFd fd, platform::UniqueFd cancelEvent, std::string usbNode,
               std::uint16_t versionNumber);

  bool fail(int errorCode);
  // Runs a report ioctl; true when the kernel accepted it.
  bool reportRequest(unsigned long request, void* buffer, std::size_t length);
  ReadResult readReady(std::uint8_t* buffer, std::size_t length, std::size_t* bytesRead);

  platform::UniqueFd fd_;
  platform::UniqueFd cancelEvent_;
  std::string usbNode_;
  std::uint16_t versionNumber_;
  std::optional<std::vector<std::uint8_t>> descriptorBytes_;
  std::optional<ReportDescriptorSummary> descriptor_;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> lastError_{0};
};

}  // namespace hid
