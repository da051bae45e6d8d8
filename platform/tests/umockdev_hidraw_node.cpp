/*
 * Serves a umockdev hidraw node from a sim::DeviceModel. attach() opens a raw-mode
 * pseudo-terminal, links the node path in the bed to its terminal side, and connects GLib signal
 * handlers that forward ioctl, read and write to handleIoctl, handleRead and handleWrite on
 * umockdev's handler thread. Each report the model emits goes into reports_ and puts one token
 * byte into the terminal, and handleRead takes one report and one token back out. queueMutex_
 * guards the queue, the terminal and gone_, while modelMutex_ keeps the ioctl and write handlers'
 * model calls apart. After unplug() sets gone_ and closes the master, every handler fails.
 */
#include "platform/tests/umockdev_hidraw_node.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/tests/umockdev_bed.h"

namespace platform_test {

namespace {

// Bus type placed in hidraw_devinfo by HIDIOCGRAWINFO; it matches the kernel's BUS_USB.
constexpr std::uint32_t kBusUsb = 3;

// The user data is the node that attach() connected, and each handler completes the client itself
// before returning true.
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node) {
  return static_cast<UmockdevHidrawNode*>(node)->handleIoctl(client);
}
gboolean onRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node) {
  return static_cast<UmockdevHidrawNode*>(node)->handleRead(client);
}
gboolean onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node) {
  return static_cast<UmockdevHidrawNode*>(node)->handleWrite(client);
}

// The caller's memory behind the ioctl argument, `length` bytes of it,
// written back to the caller when the call completes.
class Argument {
 public:
  // If resolving `length` bytes of the caller's memory fails, the GError is dropped and data_
  // stays null, which valid() reports.
  Argument(UMockdevIoctlClient* client, std::size_t length) {
    GError* error = nullptr;
    data_ = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, length, &error);
    if (error != nullptr) g_error_free(error);
  }
  ~Argument() {
    if (data_ != nullptr) g_object_unref(data_);
  }
  Argument(const Argument&) = delete;
  Argument& operator=(const Argument&) = delete;

  bool valid() const { return data_ != nullptr; }
  // bytes() and size() dereference data_, so they may only be called after valid() returned true.
  std::uint8_t* bytes() { return data_->data; }
  std::size_t size() const { return static_cast<std::size_t>(data_->data_len); }
  // Writes `length` bytes at `offset` back to the caller.
  void store(std::size_t offset, const void* source, std::size_t length) {
    std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(source),
                                   static_cast<const std::uint8_t*>(source) + length);
    umockdev_ioctl_data_update(data_, offset, copy.data(), static_cast<gint>(copy.size()));
  }

 private:
  UMockdevIoctlData* data_ = nullptr;
};

// Completes the call with `result` and `errorCode` and returns true, so each handler can end with
// a single return complete(...).
bool complete(UMockdevIoctlClient* client, long result, int errorCode = 0) {
  umockdev_ioctl_client_complete(client, result, errorCode);
  return true;
}

}  // namespace

// Registering as host lets the model call emitInputReport, unplugSelf and the rest here; the
// destructor sets the host back to null.
UmockdevHidrawNode::UmockdevHidrawNode(UMockdevTestbed* bed, std::string devnode,
                                       std::shared_ptr<sim::DeviceModel> model,
                                       std::uint16_t vendorId, std::uint16_t productId)
    : bed_(bed),
      devnode_(std::move(devnode)),
      model_(std::move(model)),
      vendorId_(vendorId),
      productId_(productId) {
  model_->attachHost(this);
}

// A null handler_ means attach() never created one. Detaching comes before disconnecting and
// unreferencing, so umockdev routes no new call to this object while it is being torn down.
UmockdevHidrawNode::~UmockdevHidrawNode() {
  if (handler_ != nullptr) {
    umockdev_testbed_detach_ioctl(bed_, devnode_.c_str(), nullptr);
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
  }
  model_->attachHost(nullptr);
}

bool UmockdevHidrawNode::attach(std::string& error) {
  // The backend opens the node without O_NOCTTY; should this process be a
  // session leader without a terminal, the node would become its terminal
  // and the hang-up of an unplug would send it SIGHUP.
  std::signal(SIGHUP, SIG_IGN);
  // The master becomes terminal_ and the terminal side becomes tokens_; poll() on the node file
  // lands on that terminal side.
  int master = -1;
  int node = -1;
  if (::openpty(&master, &node, nullptr, nullptr, nullptr) != 0) {
    error = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  terminal_.reset(master);
  tokens_.reset(node);
  // Raw mode makes each single token byte readable at once, whereas canonical mode would hold
  // input back until a newline. O_NONBLOCK keeps handleRead from blocking if no token is there.
  termios mode{};
  ::tcgetattr(node, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(node, TCSANOW, &mode);
  ::fcntl(node, F_SETFL, ::fcntl(node, F_GETFL) | O_NONBLOCK);

  // The node file becomes a symlink to this terminal path, so the backend opening the devnode
  // opens the terminal side.
  char name[64];
  if (::ptsname_r(master, name, sizeof name) != 0) {
    error = "ptsname failed";
    return false;
  }
  // For devnode "/dev/hidraw0" the link is "<root>/dev/hidraw0". A stale file is removed first
  // because create_symlink fails on an existing path. Each call overwrites fsError, so the check
  // reports the symlink's outcome.
  gchar* root = umockdev_testbed_get_root_dir(bed_);
  const std::filesystem::path file = std::string(root) + devnode_;
  g_free(root);
  std::error_code fsError;
  std::filesystem::create_directories(file.parent_path(), fsError);
  std::filesystem::remove(file, fsError);
  std::filesystem::create_symlink(name, file, fsError);
  if (fsError) {
    error = "cannot make " + file.string() + ": " + fsError.message();
    return false;
  }

  // All three signals are connected before the handler is attached, so umockdev never receives a
  // call that has nothing to answer it.
  handler_ = umockdev_ioctl_base_new();
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onIoctl), this);
  g_signal_connect(handler_, "handle-read", G_CALLBACK(onRead), this);
  g_signal_connect(handler_, "handle-write", G_CALLBACK(onWrite), this);
  return attachHandler(bed_, devnode_, handler_, error);
}

void UmockdevHidrawNode::unplug() {
  {
    // Clearing the queue and closing the master in the same critical section as setting gone_
    // keeps emitInputReport from writing to a closed descriptor.
    std::lock_guard lock(queueMutex_);
    if (gone_) return;
    gone_ = true;
    reports_.clear();
    terminal_.reset();  // hangs the node up
  }
  // This runs outside queueMutex_, so a model that calls emitInputReport or pendingReports from
  // here does not lock a mutex its own thread holds.
  model_->onUnplugged();
  gchar* root = umockdev_testbed_get_root_dir(bed_);
  std::error_code ignored;
  std::filesystem::remove(std::string(root) + devnode_, ignored);
  g_free(root);
}

std::size_t UmockdevHidrawNode::pendingReports() {
  std::lock_guard lock(queueMutex_);
  return reports_.size();
}

void UmockdevHidrawNode::emitInputReport(sim::Bytes report) {
  std::lock_guard lock(queueMutex_);
  if (gone_) return;
  reports_.push_back(std::move(report));
  // The byte's value is never looked at. Writing it under the lock keeps the count of tokens equal
  // to the size of reports_.
  const char token = 1;
  [[maybe_unused]] ssize_t written = ::write(terminal_.get(), &token, 1);
}

bool UmockdevHidrawNode::gone() {
  std::lock_guard lock(queueMutex_);
  return gone_;
}

bool UmockdevHidrawNode::handleIoctl(UMockdevIoctlClient* client) {
  // The switch matches only _IOC_NR, so a variable-length request such as HIDIOCGFEATURE(64) hits
  // its case for any length. _IOC_SIZE, 64 in that case, sets how much of the caller's memory is
  // resolved.
  if (gone()) return complete(client, -1, ENODEV);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  if (_IOC_TYPE(request) != 'H') return complete(client, -1, ENOTTY);
  const std::size_t length = _IOC_SIZE(request);
  Argument argument(client, length);
  if (!argument.valid()) return complete(client, -1, EFAULT);
  std::lock_guard lock(modelMutex_);
  switch (_IOC_NR(request)) {
    case _IOC_NR(HIDIOCGRDESCSIZE): {
      // The size is written as an int, matching the four bytes HIDIOCGRDESCSIZE encodes.
      const int size = static_cast<int>(model_->reportDescriptor().size());
      argument.store(0, &size, sizeof size);
      return complete(client, 0);
    }
    case _IOC_NR(HIDIOCGRDESC): {
      const sim::Bytes descriptor = model_->reportDescriptor();
      const __u32 size = static_cast<__u32>(descriptor.size());
      // The size and value fields are written separately at their offsets inside
      // hidraw_report_descriptor.
      argument.store(offsetof(hidraw_report_descriptor, size), &size, sizeof size);
      argument.store(offsetof(hidraw_report_descriptor, value), descriptor.data(),
                     descriptor.size());
      return complete(client, 0);
    }
    case _IOC_NR(HIDIOCGRAWINFO): {
      // The ids are cast to the struct's signed fields; for example, 0x054C keeps the same bits.
      const hidraw_devinfo info{kBusUsb, static_cast<__s16>(vendorId_),
                                static_cast<__s16>(productId_)};
      argument.store(0, &info, sizeof info);
      return complete(client, 0);
    }
    case _IOC_NR(HIDIOCGFEATURE(0)):
    case _IOC_NR(HIDIOCGINPUT(0)): {
      // The caller's bytes are copied in first, so the model sees the report number the caller put
      // in byte 0. On success the full request length is returned.
      std::vector<std::uint8_t> buffer(argument.bytes(), argument.bytes() + length);
      const bool answered = _IOC_NR(request) == _IOC_NR(HIDIOCGFEATURE(0))
                                ? model_->getFeatureReport(buffer.data(), buffer.size())
                                : model_->getInputReport(buffer.data(), buffer.size());
      // A report the device does not answer stalls the control request.
      if (!answered) return complete(client, -1, EPIPE);
      argument.store(0, buffer.data(), buffer.size());
      return complete(client, static_cast<long>(length));
    }
    case _IOC_NR(HIDIOCSFEATURE(0)):
    case _IOC_NR(HIDIOCSOUTPUT(0)): {
      // The model reads straight from the caller's bytes, and acceptance returns the full length.
      const bool accepted = _IOC_NR(request) == _IOC_NR(HIDIOCSFEATURE(0))
                                ? model_->setFeatureReport(argument.bytes(), length)
                                : model_->setOutputReport(argument.bytes(), length);
      if (!accepted) return complete(client, -1, EPIPE);
      return complete(client, static_cast<long>(length));
    }
    default:
      return complete(client, -1, ENOTTY);
  }
}

bool UmockdevHidrawNode::handleRead(UMockdevIoctlClient* client) {
  UMockdevIoctlData* buffer = umockdev_ioctl_client_get_arg(client);
  sim::Bytes report;
  {
    std::lock_guard lock(queueMutex_);
    // Reading takes no modelMutex_, because only the queue is touched.
    if (gone_) return complete(client, -1, EIO);
    // Only reached when a report was announced and taken meanwhile: the
    // caller polls again.
    if (reports_.empty()) return complete(client, -1, EAGAIN);
    report = std::move(reports_.front());
    reports_.pop_front();
    char token = 0;
    // Taking one token back keeps the terminal readable only while reports remain.
    [[maybe_unused]] ssize_t taken = ::read(tokens_.get(), &token, 1);
  }
  // A report longer than the caller's buffer is cut short and the rest is dropped; for example, a
  // 64-byte report read into a 32-byte buffer returns 32.
  const std::size_t count = std::min(report.size(), static_cast<std::size_t>(buffer->data_len));
  umockdev_ioctl_data_update(buffer, 0, report.data(), static_cast<gint>(count));
  return complete(client, static_cast<long>(count));
}

bool UmockdevHidrawNode::handleWrite(UMockdevIoctlClient* client) {
  if (gone()) return complete(client, -1, EIO);
  UMockdevIoctlData* buffer = umockdev_ioctl_client_get_arg(client);
  const std::size_t length = static_cast<std::size_t>(buffer->data_len);
  std::lock_guard lock(modelMutex_);
  // The whole write buffer goes to the model, and a rejection surfaces as EIO.
  if (!model_->writeOutputReport(buffer->data, length)) return complete(client, -1, EIO);
  return complete(client, static_cast<long>(length));
}

}  // namespace platform_test
