// Serves fake hidraw nodes through FUSE, with each node's behaviour taken from its own
// FakeHidrawNode. The callbacks run on the thread running the FUSE loop and reach their
// FakeHidrawFs through the private data that mount passes to fuse_new. They read and change the
// nodes under the same mutex as the test thread's pushInput and unplug. wake hands a stored poll
// handle back to the kernel, so a reader waiting in poll calls pollCall again. The destructor
// stops and unmounts the loop before joining it, and only then releases the handles.
#define FUSE_USE_VERSION 31
#include "platform/tests/fake_hidraw_fs.h"

#include <fuse.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform_test {

namespace {

FakeHidrawFs& self() {
  // The private data is the pointer that mount passes to fuse_new, so it is only meaningful inside
  // a callback.
  return *static_cast<FakeHidrawFs*>(fuse_get_context()->private_data);
}

int getattrCall(const char* path, struct stat* attributes, fuse_file_info*) {
  std::memset(attributes, 0, sizeof *attributes);
  // The file system is flat: a root folder plus one regular file for each added node.
  if (std::strcmp(path, "/") == 0) {
    attributes->st_mode = S_IFDIR | 0755;
    attributes->st_nlink = 2;
    return 0;
  }
  if (self().find(path) == nullptr) return -ENOENT;
  // Mode 0666 lets the backend open a node for reading and writing without special rights.
  attributes->st_mode = S_IFREG | 0666;
  attributes->st_nlink = 1;
  return 0;
}

int openCall(const char* path, fuse_file_info* file) {
  FakeHidrawNode* node = self().find(path);
  if (node == nullptr) return -ENOENT;
  // One read returns one report, as with a character device.
  file->direct_io = 1;
  file->nonseekable = 1;
  return 0;
}

int readCall(const char* path, char* buffer, size_t size, off_t, fuse_file_info*) {
  FakeHidrawFs& fs = self();
  std::lock_guard lock(fs.mutex());
  FakeHidrawNode* node = fs.find(path);
  if (node == nullptr || node->gone) return -EIO;
  // An empty queue gives EAGAIN rather than blocking, so a reader waits in poll.
  if (node->inputReports.empty()) return -EAGAIN;
  std::vector<std::uint8_t> report = std::move(node->inputReports.front());
  node->inputReports.pop_front();
  // The report is already popped, so if the caller's buffer is shorter its tail is lost: a 4-byte
  // report read with size 3 yields 3 bytes, and the fourth is dropped.
  const std::size_t count = std::min(size, report.size());
  std::memcpy(buffer, report.data(), count);
  return static_cast<int>(count);
}

int writeCall(const char* path, const char* buffer, size_t size, off_t, fuse_file_info*) {
  FakeHidrawFs& fs = self();
  std::lock_guard lock(fs.mutex());
  FakeHidrawNode* node = fs.find(path);
  if (node == nullptr || node->gone) return -EIO;
  // Each write is kept whole as one entry, in the order it arrived.
  node->writes.emplace_back(buffer, buffer + size);
  return static_cast<int>(size);
}

int pollCall(const char* path, fuse_file_info*, fuse_pollhandle* handle, unsigned* events) {
  FakeHidrawFs& fs = self();
  std::lock_guard lock(fs.mutex());
  FakeHidrawNode* node = fs.find(path);
  if (node == nullptr) return -ENOENT;
  // The kernel passes a handle when it wants to hear of changes; only the newest is kept, and any
  // older one is destroyed.
  if (handle != nullptr) {
    if (node->waiting != nullptr) fuse_pollhandle_destroy(node->waiting);
    node->waiting = handle;
  }
  if (node->gone) {
    *events = POLLHUP | POLLERR;
  } else {
    *events = POLLOUT | (node->inputReports.empty() ? 0u : unsigned{POLLIN});
  }
  return 0;
}

int ioctlCall(const char* path, int command, void*, fuse_file_info*, unsigned flags, void* data) {
  // Calls flagged as compat, from 32-bit programs on a 64-bit kernel, are refused.
  if ((flags & FUSE_IOCTL_COMPAT) != 0) return -ENOSYS;
  FakeHidrawFs& fs = self();
  std::lock_guard lock(fs.mutex());
  FakeHidrawNode* node = fs.find(path);
  if (node == nullptr || node->gone) return -EIO;
  const unsigned request = static_cast<unsigned>(command);
  // Hidraw requests have type 'H'; _IOC_SIZE is the buffer length encoded in the request, which
  // for the feature and report calls is the caller's length.
  if (_IOC_TYPE(request) != 'H') return -ENOTTY;
  auto* bytes = static_cast<std::uint8_t*>(data);
  const std::size_t length = _IOC_SIZE(request);
  switch (_IOC_NR(request)) {
    case 0x01:  // HIDIOCGRDESCSIZE
      *static_cast<int*>(data) = static_cast<int>(node->descriptor.size());
      return 0;
    case 0x02: {  // HIDIOCGRDESC
      auto* descriptor = static_cast<hidraw_report_descriptor*>(data);
      descriptor->size = static_cast<__u32>(node->descriptor.size());
      std::memcpy(descriptor->value, node->descriptor.data(), node->descriptor.size());
      return 0;
    }
    case 0x03:  // HIDIOCGRAWINFO
      std::memcpy(data, &node->info, sizeof node->info);
      return 0;
    case 0x06:  // HIDIOCSFEATURE
      // Stores the caller's whole buffer under its first byte, the report id, so a later get with
      // that id returns it.
      node->featureReports[bytes[0]] = std::vector<std::uint8_t>(bytes, bytes + length);
      return static_cast<int>(length);
    case 0x07: {  // HIDIOCGFEATURE
      auto found = node->featureReports.find(bytes[0]);
      // Reading an id that was never set fails with EPIPE, which the backend reports back as its
      // last error.
      if (found == node->featureReports.end()) return -EPIPE;
      const std::size_t count = std::min(length, found->second.size());
      std::memcpy(bytes, found->second.data(), count);
      return static_cast<int>(count);
    }
    case 0x0A:  // HIDIOCGINPUT: the current input report is the report id repeated
      // With length 10 and id 1, bytes 1 to 9 all become 1.
      std::memset(bytes + 1, bytes[0], length - 1);
      return static_cast<int>(length);
    case 0x0B:  // HIDIOCSOUTPUT
      node->outputRequests.emplace_back(bytes, bytes + length);
      return static_cast<int>(length);
    default:
      return -ENOTTY;
  }
}

}  // namespace

FakeHidrawFs::~FakeHidrawFs() {
  // fuse_exit stops the loop and the unmount lets it return, so the join cannot hang. Poll handles
  // are freed only once no callback can store a new one, and fuse_destroy runs last because the
  // loop was using the handle. If the mount failed, only fuse_destroy runs.
  if (mounted_) {
    fuse_exit(fuse_);
    fuse_unmount(fuse_);
  }
  if (loop_.joinable()) loop_.join();
  for (auto& [name, node] : nodes_) {
    if (node->waiting != nullptr) fuse_pollhandle_destroy(node->waiting);
  }
  if (fuse_ != nullptr) fuse_destroy(fuse_);
}

FakeHidrawNode& FakeHidrawFs::addNode(const std::string& name) {
  auto& node = nodes_[name];
  // Adding an existing name replaces its node with a fresh one.
  node = std::make_unique<FakeHidrawNode>();
  return *node;
}

bool FakeHidrawFs::mount(const std::string& folder, std::string& error) {
  // The table is static, so it outlives every mount that refers to it.
  static fuse_operations operations = [] {
    fuse_operations table{};
    table.getattr = getattrCall;
    table.open = openCall;
    table.read = readCall;
    table.write = writeCall;
    table.poll = pollCall;
    table.ioctl = ioctlCall;
    return table;
  }();
  // fuse_new takes a writable argv whose first entry is a program name.
  char program[] = "fake-hidraw";
  char* argv[] = {program, nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, argv);
  fuse_ = fuse_new(&args, &operations, sizeof operations, this);
  fuse_opt_free_args(&args);
  if (fuse_ == nullptr) {
    error = "fuse_new failed";
    return false;
  }
  if (fuse_mount(fuse_, folder.c_str()) != 0) {
    error = "mounting a FUSE file system on " + folder + " is not allowed here";
    return false;
  }
  mounted_ = true;
  // Requests are served on loop_ until the destructor stops the loop.
  loop_ = std::thread([this] { fuse_loop_mt(fuse_, 0); });
  return true;
}

FakeHidrawNode* FakeHidrawFs::find(const char* path) {
  // FUSE paths start with '/', and the key is everything after it, so "/hidraw0" finds "hidraw0".
  if (path[0] != '/') return nullptr;
  auto found = nodes_.find(path + 1);
  return found == nodes_.end() ? nullptr : found->second.get();
}

void FakeHidrawFs::wake(FakeHidrawNode& node) {
  if (node.waiting == nullptr) return;
  // Each handle serves one notification; the next poll callback supplies a fresh one.
  fuse_notify_poll(node.waiting);
  fuse_pollhandle_destroy(node.waiting);
  node.waiting = nullptr;
}

void FakeHidrawFs::pushInput(const std::string& name, std::vector<std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  // at throws if no node has that name.
  FakeHidrawNode& node = *nodes_.at(name);
  node.inputReports.push_back(std::move(report));
  wake(node);
}

void FakeHidrawFs::unplug(const std::string& name) {
  std::lock_guard lock(mutex_);
  FakeHidrawNode& node = *nodes_.at(name);
  node.gone = true;
  wake(node);
}

}  // namespace platform_test
