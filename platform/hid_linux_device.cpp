/*
 * Wraps one open hidraw node as a hid::Device, covering report ioctls, reads with a timeout and
 * cancellation, writes, and USB string requests sent through the usbfs node. create() makes an
 * eventfd that readInputReport polls next to the node, so cancelRead() from another thread can
 * wake a waiting read; clearCancel() resets both the eventfd counter and the flag. The report
 * descriptor is read once when the object is built, and its summary decides whether readReady puts
 * a 0 report id in front of incoming data. Every failing call records an errno-style code through
 * fail(), and lastError() reads it back.
 */
#include "platform/hid_linux_device.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/timing.h"

namespace hid {

namespace {

// The size field of an ioctl request number has 14 bits.
constexpr std::size_t kMaxIoctlLength = (1u << 14) - 1;

// Standard GET_DESCRIPTOR request for a string descriptor, device to host.
constexpr std::uint8_t kRequestTypeDeviceToHost = 0x80;
constexpr std::uint8_t kRequestGetDescriptor = 0x06;
constexpr std::uint16_t kDescriptorTypeString = 0x03;
constexpr std::uint16_t kLanguageEnglishUs = 0x0409;
constexpr unsigned kControlTimeoutMs = 1000;

// Asks for the descriptor size first, then fetches the descriptor into the fixed-size kernel
// struct. A failed ioctl, or a size outside 0..HID_MAX_DESCRIPTOR_SIZE, gives nullopt. The copied
// length is clamped to the struct's value array.
std::optional<std::vector<std::uint8_t>> readDescriptor(int fd) {
  int size = 0;
  if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0) return std::nullopt;
  if (size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) return std::nullopt;
  hidraw_report_descriptor descriptor{};
  descriptor.size = static_cast<__u32>(size);
  if (::ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) return std::nullopt;
  const std::size_t length = std::min<std::size_t>(descriptor.size, sizeof descriptor.value);
  return std::vector<std::uint8_t>(descriptor.value, descriptor.value + length);
}

// nullopt stays nullopt, so a device whose descriptor could not be read has no summary, and
// readReady then passes reads through unchanged.
std::optional<ReportDescriptorSummary> summarize(
    const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) return std::nullopt;
  return summarizeReportDescriptor(bytes->data(), bytes->size());
}

}  // namespace

std::unique_ptr<HidrawDevice> HidrawDevice::create(platform::UniqueFd fd, std::string usbNode,
                                                   std::uint16_t versionNumber) {
  if (!fd.valid()) return nullptr;
  // Non-blocking, so clearCancel's read returns at once when the counter is already zero instead
  // of hanging.
  platform::UniqueFd cancelEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!cancelEvent.valid()) return nullptr;
  return std::unique_ptr<HidrawDevice>(
      new HidrawDevice(std::move(fd), std::move(cancelEvent), std::move(usbNode), versionNumber));
}

// The initializers depend on declaration order: descriptorBytes_ reads through fd_, and
// descriptor_ is built from descriptorBytes_. Both members must stay declared after fd_ in the
// header.
HidrawDevice::HidrawDevice(platform::UniqueFd fd, platform::UniqueFd cancelEvent,
                           std::string usbNode, std::uint16_t versionNumber)
    : fd_(std::move(fd)),
      cancelEvent_(std::move(cancelEvent)),
      usbNode_(std::move(usbNode)),
      versionNumber_(versionNumber),
      descriptorBytes_(readDescriptor(fd_.get())),
      descriptor_(summarize(descriptorBytes_)) {}

// Always returns false so callers can write `return fail(code)`; the stored code is only read back
// by lastError().
bool HidrawDevice::fail(int errorCode) {
  lastError_.store(errorCode, std::memory_order_relaxed);
  return false;
}

bool HidrawDevice::getAttributes(Attributes& attributes) {
  hidraw_devinfo info{};
  if (::ioctl(fd_.get(), HIDIOCGRAWINFO, &info) < 0) return fail(errno);
  attributes.vendorId = static_cast<std::uint16_t>(info.vendor);
  attributes.productId = static_cast<std::uint16_t>(info.product);
  // hidraw_devinfo carries only bus, vendor and product, so the release comes from the value
  // passed to create().
  attributes.versionNumber = versionNumber_;
  return true;
}

bool HidrawDevice::reportRequest(unsigned long request, void* buffer, std::size_t length) {
  // The length is encoded into the request number's 14-bit size field, so anything above 16383
  // would not fit. Such lengths are refused with EINVAL before the ioctl runs.
  if (buffer == nullptr || length == 0 || length > kMaxIoctlLength) return fail(EINVAL);
  if (::ioctl(fd_.get(), request, buffer) < 0) return fail(errno);
  return true;
}

bool HidrawDevice::getFeatureReport(std::uint8_t* buffer, std::size_t length) {
  return reportRequest(HIDIOCGFEATURE(length), buffer, length);
}

bool HidrawDevice::setFeatureReport(const std::uint8_t* buffer, std::size_t length) {
  // The kernel only reads the buffer of a set request.
  return reportRequest(HIDIOCSFEATURE(length), const_cast<std::uint8_t*>(buffer), length);
}

bool HidrawDevice::getInputReport(std::uint8_t* buffer, std::size_t length) {
  return reportRequest(HIDIOCGINPUT(length), buffer, length);
}

bool HidrawDevice::setOutputReport(const std::uint8_t* buffer, std::size_t length) {
  return reportRequest(HIDIOCSOUTPUT(length), const_cast<std::uint8_t*>(buffer), length);
}

// The remaining wait is recomputed on each pass, so an EINTR or a report taken by another reader
// never stretches the total timeout. For example, with timeoutMs 100 and an EINTR after 30 ms, the
// next poll waits 70 ms. A negative timeoutMs polls with -1 and waits until data arrives or the
// read is cancelled.
ReadResult HidrawDevice::readInputReport(std::uint8_t* buffer, std::size_t length, int timeoutMs,
                                         std::size_t* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (buffer == nullptr || length == 0) {
    fail(EINVAL);
    return ReadResult::Failed;
  }
  const std::uint64_t deadline =
      timeoutMs >= 0 ? timing::nowMs() + static_cast<std::uint64_t>(timeoutMs) : 0;
  for (;;) {
    if (cancelled_.load(std::memory_order_relaxed)) return ReadResult::Cancelled;
    int waitMs = -1;
    if (timeoutMs >= 0) {
      const std::uint64_t now = timing::nowMs();
      // Clamps at zero, so a passed deadline becomes one non-blocking poll rather than an unsigned
      // underflow.
      const std::uint64_t left = deadline > now ? deadline - now : 0;
      waitMs = static_cast<int>(std::min<std::uint64_t>(left, std::numeric_limits<int>::max()));
    }
    pollfd waits[2] = {{fd_.get(), POLLIN, 0}, {cancelEvent_.get(), POLLIN, 0}};
    const int ready = ::poll(waits, 2, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      return ReadResult::Failed;
    }
    // Cancellation is checked before the timeout and the data, so it wins even when a report is
    // waiting too.
    if ((waits[1].revents & POLLIN) != 0) return ReadResult::Cancelled;
    if (ready == 0) return ReadResult::Timeout;
    if ((waits[0].revents & POLLIN) != 0) {
      ReadResult result = readReady(buffer, length, bytesRead);
      if (result == ReadResult::Timeout) continue;  // the report was taken by another reader
      return result;
    }
    // Error or hangup without readable data means the node is gone, as after an unplug, and is
    // reported as ENODEV.
    if ((waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      fail(ENODEV);
      return ReadResult::Failed;
    }
  }
}

// Reads the report that poll announced. Timeout stands for "nothing there
// after all" so the caller waits again.
ReadResult HidrawDevice::readReady(std::uint8_t* buffer, std::size_t length,
                                   std::size_t* bytesRead) {
  const bool prependId = descriptor_.has_value() && !descriptor_->numberedReports;
  std::uint8_t spare[64];
  std::uint8_t* target = buffer;
  std::size_t room = length;
  if (prependId) {
    // A one-byte buffer has no room for data, so the report goes into the scratch array and is
    // dropped; the caller gets only the 0 id byte and a count of 1.
    target = length > 1 ? buffer + 1 : spare;
    room = length > 1 ? length - 1 : sizeof spare;
  }
  const ssize_t count = ::read(fd_.get(), target, room);
  if (count < 0) {
    // EAGAIN or EINTR maps to Timeout so readInputReport polls again instead of failing.
    if (errno == EAGAIN || errno == EINTR) return ReadResult::Timeout;
    fail(errno);
    return ReadResult::Failed;
  }
  if (count == 0) {
    // End of file: the node no longer delivers reports.
    fail(ENODEV);
    return ReadResult::Failed;
  }
  std::size_t copied = static_cast<std::size_t>(count);
  if (prependId) {
    buffer[0] = 0;
    // Example: with length 65, 64 bytes land at buffer+1, and the count becomes 65 with buffer[0]
    // = 0.
    copied = length > 1 ? copied + 1 : 1;
  }
  if (bytesRead != nullptr) *bytesRead = copied;
  return ReadResult::Ok;
}

// May run on any thread. Writing 1 adds to the eventfd counter, which makes waits[1] readable in a
// blocked poll.
void HidrawDevice::cancelRead() {
  cancelled_.store(true, std::memory_order_relaxed);
  const std::uint64_t one = 1;
  // The counter stays non-zero until clearCancel(), so every later poll wakes
  // at once as well.
  [[maybe_unused]] ssize_t written = ::write(cancelEvent_.get(), &one, sizeof one);
}

void HidrawDevice::clearCancel() {
  std::uint64_t count = 0;
  // Reading an eventfd resets its counter to zero; if it is already zero, the non-blocking read
  // just fails and nothing changes.
  [[maybe_unused]] ssize_t drained = ::read(cancelEvent_.get(), &count, sizeof count);
  cancelled_.store(false, std::memory_order_relaxed);
}

// Only EINTR is retried. A short write still reports its byte count through bytesWritten, but the
// call returns false with EIO.
bool HidrawDevice::writeOutputReport(const std::uint8_t* buffer, std::size_t length,
                                     std::size_t* bytesWritten) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (buffer == nullptr || length == 0) return fail(EINVAL);
  ssize_t count = 0;
  do {
    count = ::write(fd_.get(), buffer, length);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return fail(errno);
  if (bytesWritten != nullptr) *bytesWritten = static_cast<std::size_t>(count);
  if (static_cast<std::size_t>(count) != length) return fail(EIO);
  return true;
}

bool HidrawDevice::getIndexedString(int index, std::uint8_t* buffer, std::size_t length) {
  // The string index must fit the low byte of wValue, and the length must fit the 16-bit wLength.
  if (buffer == nullptr || length == 0 || index < 0 || index > 0xFF ||
      length > std::numeric_limits<std::uint16_t>::max()) {
    return fail(EINVAL);
  }
  if (usbNode_.empty()) return fail(ENODEV);
  // A fresh usbfs descriptor is opened for each request and closed by UniqueFd on every return
  // path.
  platform::UniqueFd usb(::open(usbNode_.c_str(), O_RDWR | O_CLOEXEC));
  if (!usb.valid()) return fail(errno);

  usbdevfs_ctrltransfer transfer{};
  transfer.bRequestType = kRequestTypeDeviceToHost;
  transfer.bRequest = kRequestGetDescriptor;
  // Example: index 2 gives wValue 0x0302, the descriptor type in the high byte and the index in
  // the low byte.
  transfer.wValue = static_cast<__u16>((kDescriptorTypeString << 8) | index);
  // String 0 is the list of languages and takes no language id.
  transfer.wIndex = index == 0 ? 0 : kLanguageEnglishUs;
  transfer.wLength = static_cast<__u16>(length);
  transfer.timeout = kControlTimeoutMs;
  transfer.data = buffer;
  int count = 0;
  do {
    count = ::ioctl(usb.get(), USBDEVFS_CONTROL, &transfer);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return fail(errno);  // EPIPE: the device stalled (no such string)
  // Anything shorter than the length and type bytes is no descriptor.
  if (count < 2) return fail(ENODATA);
  return true;
}

std::optional<std::uint8_t> HidrawDevice::firstOutputReportId() {
  // The descriptor is never re-read, so a device that had none at construction keeps failing here
  // with EIO.
  if (!descriptor_) {
    fail(EIO);
    return std::nullopt;
  }
  return descriptor_->firstOutputReportId;
}

std::optional<std::vector<std::uint8_t>> HidrawDevice::reportDescriptor() {
  // Records EIO but still returns the empty optional.
  if (!descriptorBytes_) fail(EIO);
  return descriptorBytes_;
}

}  // namespace hid
