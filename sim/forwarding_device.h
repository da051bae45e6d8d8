#pragma once

// A handle that passes every call on to another handle. Test and benchmark
// wrappers derive from it and override only the calls they change (a
// slower transfer, a cut reply), so the rest of the interface stays in one
// place. `Pointer` owns the inner handle: std::unique_ptr or std::shared_ptr.

#include <utility>

#include "platform/hid.h"

namespace sim {

template <typename Pointer>
class ForwardingDevice : public hid::Device {
 public:
  explicit ForwardingDevice(Pointer inner) : inner_(std::move(inner)) {}

  bool getAttributes(hid::Attributes& attributes) override {
    return inner_->getAttributes(attributes);
  }
  bool getFeatureReport(std::uint8_t* buffer, std::size_t length) override {
    return inner_->getFeatureReport(buffer, length);
  }
  bool setFeatureReport(const std::uint8_t* buffer, std::size_t length) override {
    return inner_->setFeatureReport(buffer, length);
  }
  bool getInputReport(std::uint8_t* buffer, std::size_t length) override {
    return inner_->getInputReport(buffer, length);
  }
  bool setOutputReport(const std::uint8_t* buffer, std::size_t length) override {
    return inner_->setOutputReport(buffer, length);
  }
  hid::ReadResult readInputReport(std::uint8_t* buffer, std::size_t length, int timeoutMs,
                                  std::size_t* bytesRead) override {
    return inner_->readInputReport(buffer, length, timeoutMs, bytesRead);
  }
  void cancelRead() override { inner_->cancelRead(); }
  void clearCancel() override { inner_->clearCancel(); }
  bool writeOutputReport(const std::uint8_t* buffer, std::size_t length,
                         std::size_t* bytesWritten) override {
    return inner_->writeOutputReport(buffer, length, bytesWritten);
  }
  bool getIndexedString(int index, std::uint8_t* buffer, std::size_t length) override {
    return inner_->getIndexedString(index, buffer, length);
  }
  std::optional<std::uint8_t> firstOutputReportId() override {
    return inner_->firstOutputReportId();
  }
  std::optional<std::vector<std::uint8_t>> reportDescriptor() override {
    return inner_->reportDescriptor();
  }
  int lastError() const override { return inner_->lastError(); }

 protected:
  hid::Device& inner() { return *inner_; }

 private:
  Pointer inner_;
};

}  // namespace sim
