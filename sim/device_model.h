#pragma once

// A simulated HID device: a model answers the calls it knows; every call it
// does not override fails as a real device would (a stalled control request).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/timing.h"

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// What a model can do to the device that carries it.
class DeviceHost {
 public:
  virtual ~DeviceHost() = default;

  // Queues an input report (id first) on every handle open on the device;
  // a handle opened later does not see it, as with real hardware.
  virtual void emitInputReport(Bytes report) = 0;

  // Leaves the bus now (removal) and comes back under other ids after
  // `delayMs` on the clock (arrival under a new path), like a controller
  // restarting into its boot loader.
  virtual void reenumerate(std::uint16_t vendorId, std::uint16_t productId,
                           std::uint32_t delayMs) = 0;

  // Leaves the bus for good (until the test plugs it in again).
  virtual void unplugSelf() = 0;

  virtual std::uint16_t vendorId() const = 0;
  virtual std::uint16_t productId() const = 0;
  virtual timing::Clock& clock() = 0;
};

class DeviceModel {
 public:
  virtual ~DeviceModel() = default;

  // Calls on one model never overlap (the bus holds the model's lock, which
  // the same thread may take again). Buffers are as in hid::Device.
  virtual bool getFeatureReport(std::uint8_t* /*buffer*/, std::size_t /*length*/) { return false; }
  virtual bool setFeatureReport(const std::uint8_t* /*buffer*/, std::size_t /*length*/) {
    return false;
  }
  virtual bool getInputReport(std::uint8_t* /*buffer*/, std::size_t /*length*/) { return false; }
  virtual bool setOutputReport(const std::uint8_t* /*buffer*/, std::size_t /*length*/) {
    return false;
  }
  virtual bool writeOutputReport(const std::uint8_t* /*buffer*/, std::size_t /*length*/) {
    return false;
  }
  virtual bool getIndexedString(int /*index*/, std::uint8_t* /*buffer*/, std::size_t /*length*/) {
    return false;
  }
  virtual std::optional<std::uint8_t> firstOutputReportId() { return 0; }
  // The HID report descriptor the device declares; empty: none can be read.
  virtual Bytes reportDescriptor() { return {}; }

  // A streaming device's next input report, asked for when a reader finds
  // nothing queued; the model may pause on the clock first to keep its rate.
  // nullopt: nothing to send now (the reader then waits for an emitted one).
  virtual std::optional<Bytes> nextInputReport() { return std::nullopt; }

  // Called after the device left the bus or came back (no lock held by the bus).
  virtual void onUnplugged() {}
  virtual void onPlugged() {}

  // Valid once the model is on a bus.
  DeviceHost& host() { return *host_; }
  bool hasHost() const { return host_ != nullptr; }
  void attachHost(DeviceHost* host) { host_ = host; }

 private:
  DeviceHost* host_ = nullptr;
};

}  // namespace sim
