#pragma once

// The one way to a controller: a bus of HID interfaces and open device handles.
// Every buffer holds the report id in byte 0 (0 for a device without numbered
// reports); lengths are the caller's and include that byte. Buffers belong to
// the caller for the duration of the call only. Nothing here throws.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hid {

struct Attributes {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;
};

enum class ReadResult {
  Ok,         // a report was copied into the buffer
  Timeout,    // no report within the timeout; the device is still there
  Cancelled,  // cancelRead() was called; the device is still there
  Failed,     // the device is gone or the read failed; lastError() tells
};

// Error codes kept by lastError() follow errno (EIO, ENODEV, ETIMEDOUT, ...).
// True when a call failed because the device has left: its node or handle
// answers ENODEV from then on, so retrying on the same handle is pointless.
inline bool isDeviceGone(int errorCode) {
  return errorCode == ENODEV;
}

class Device {
 public:
  virtual ~Device() = default;  // closes the handle

  // Vendor, product and version ids. False when they cannot be read.
  virtual bool getAttributes(Attributes& attributes) = 0;

  // Feature report whose id the caller puts in buffer[0]; on success the
  // answer, report id first, fills up to `length` bytes. False on failure.
  virtual bool getFeatureReport(std::uint8_t* buffer, std::size_t length) = 0;

  // Sends `length` bytes as a feature report (id in buffer[0]). False on failure.
  virtual bool setFeatureReport(const std::uint8_t* buffer, std::size_t length) = 0;

  // Fetches the current input report of id buffer[0] by control request.
  virtual bool getInputReport(std::uint8_t* buffer, std::size_t length) = 0;

  // Sends an output report by control request (id in buffer[0]). True when delivered.
  virtual bool setOutputReport(const std::uint8_t* buffer, std::size_t length) = 0;

  // Waits for the next input report from the interrupt pipe. `timeoutMs` < 0
  // waits without limit. On Ok the report (id first) is copied, truncated to
  // `length`, and `bytesRead` (if given) gets the copied count. A timeout or a
  // cancel is not a failure; a device that goes away during the wait is.
  virtual ReadResult readInputReport(std::uint8_t* buffer, std::size_t length, int timeoutMs,
                                     std::size_t* bytesRead = nullptr) = 0;

  // Callable from any thread. Wakes a read in progress with Cancelled, and
  // every later read on this handle returns Cancelled at once: it is meant for
  // shutting a reader down. clearCancel() re-arms the handle.
  virtual void cancelRead() = 0;
  virtual void clearCancel() = 0;

  // Writes an output report to the interrupt pipe (id in buffer[0]). True
  // when all `length` bytes were written; `bytesWritten` gets the count.
  virtual bool writeOutputReport(const std::uint8_t* buffer, std::size_t length,
                                 std::size_t* bytesWritten = nullptr) = 0;

  // Raw bytes of USB string descriptor `index`, up to `length` bytes (the
  // descriptor's own length and type bytes first). False when the device has
  // no such string, stalls, or is not on USB.
  virtual bool getIndexedString(int index, std::uint8_t* buffer, std::size_t length) = 0;

  // Report id of the first output report the device declares; 0 when it has
  // none or does not number its reports, nullopt when it cannot be read.
  virtual std::optional<std::uint8_t> firstOutputReportId() = 0;

  // The device's HID report descriptor as it declares it; nullopt when it
  // cannot be read. Devices that have none to show keep this default.
  virtual std::optional<std::vector<std::uint8_t>> reportDescriptor() { return std::nullopt; }

  // Error code of the last call that failed on this handle (errno values).
  virtual int lastError() const = 0;
};

enum class Change { Arrival, Removal };

// Arrival or removal of an interface, with the same path form as the walk.
using ChangeListener = std::function<void(Change change, const std::string& path)>;

class Bus {
 public:
  virtual ~Bus() = default;

  // A fresh walk of the present interfaces: their paths in a stable order
  // (the same order for an unchanged set of devices). A path contains
  // "vid_xxxx" and "pid_xxxx" in lower-case hex.
  virtual std::vector<std::string> enumerate() = 0;

  // Opens one interface for reading and writing, shared with other openers.
  // nullptr when it cannot be opened (gone, no permission, held exclusively).
  virtual std::unique_ptr<Device> open(const std::string& path) = 0;

  // Registers a listener for arrivals and removals; returns a token for
  // unsubscribe(). Listeners are called on a thread of the backend's choosing
  // (the simulated bus: whoever caused the change; the Linux bus: the thread
  // that owns its event loop), never while the bus holds a lock.
  virtual int subscribe(ChangeListener listener) = 0;
  virtual void unsubscribe(int token) = 0;
};

// Path of the index-th present interface in a fresh walk; nullopt past the last.
std::optional<std::string> interfacePathAt(Bus& bus, int index);

// Opens the index-th interface of a fresh walk. When there is no such index the
// result is nullopt; when the open itself fails the result holds an
// InvalidDevice, whose every call fails, so the caller fails to read the
// attributes and moves on to the next index.
std::optional<std::unique_ptr<Device>> openByIndex(Bus& bus, int index);

// Reads "vid_xxxx" and "pid_xxxx" (hex, any case) out of an interface path.
bool parseVidPidFromPath(const std::string& path, std::uint16_t& vendorId,
                         std::uint16_t& productId);

// Stands for a handle whose open failed: every call fails with `errorCode`.
class InvalidDevice final : public Device {
 public:
  explicit InvalidDevice(int errorCode) : errorCode_(errorCode) {}
  bool getAttributes(Attributes&) override { return false; }
  bool getFeatureReport(std::uint8_t*, std::size_t) override { return false; }
  bool setFeatureReport(const std::uint8_t*, std::size_t) override { return false; }
  bool getInputReport(std::uint8_t*, std::size_t) override { return false; }
  bool setOutputReport(const std::uint8_t*, std::size_t) override { return false; }
  ReadResult readInputReport(std::uint8_t*, std::size_t, int, std::size_t* bytesRead) override {
    if (bytesRead != nullptr) *bytesRead = 0;
    return ReadResult::Failed;
  }
  void cancelRead() override {}
  void clearCancel() override {}
  bool writeOutputReport(const std::uint8_t*, std::size_t, std::size_t* bytesWritten) override {
    if (bytesWritten != nullptr) *bytesWritten = 0;
    return false;
  }
  bool getIndexedString(int, std::uint8_t*, std::size_t) override { return false; }
  std::optional<std::uint8_t> firstOutputReportId() override { return std::nullopt; }
  int lastError() const override { return errorCode_; }

 private:
  int errorCode_;
};

}  // namespace hid
