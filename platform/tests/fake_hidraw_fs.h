#pragma once

// Serves fake hidraw nodes from a FUSE file system mounted in-process, so the
// backend's open, read, write, poll and ioctl calls go through the kernel's
// file path exactly as with real nodes. Each node answers the hidraw ioctls
// from its own small model: ids, a report descriptor, feature reports that
// read back what was set, queued input reports, recorded outputs.

#include <linux/hidraw.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct fuse;
struct fuse_pollhandle;

namespace platform_test {

struct FakeHidrawNode {
  hidraw_devinfo info{};
  std::vector<std::uint8_t> descriptor;

  // Guarded by the file system's lock.
  std::deque<std::vector<std::uint8_t>> inputReports;
  std::map<std::uint8_t, std::vector<std::uint8_t>> featureReports;  // by report id
  std::vector<std::vector<std::uint8_t>> outputRequests;             // HIDIOCSOUTPUT
  std::vector<std::vector<std::uint8_t>> writes;                     // write()
  bool gone = false;
  fuse_pollhandle* waiting = nullptr;
};

class FakeHidrawFs {
 public:
  FakeHidrawFs() = default;
  ~FakeHidrawFs();
  FakeHidrawFs(const FakeHidrawFs&) = delete;
  FakeHidrawFs& operator=(const FakeHidrawFs&) = delete;

  // Adds node `name` before mounting.
  FakeHidrawNode& addNode(const std::string& name);

  // Mounts on `folder` and starts serving; false (with `error` set) when this
  // machine does not allow a FUSE mount.
  bool mount(const std::string& folder, std::string& error);

  // Queues an input report and wakes a poll on the node.
  void pushInput(const std::string& name, std::vector<std::uint8_t> report);
  // The node's device goes away: reads and polls fail from now on.
  void unplug(const std::string& name);

  // Runs `look` on a node under the lock.
  template <typename Look>
  auto inspect(const std::string& name, Look look) {
    std::lock_guard lock(mutex_);
    return look(*nodes_.at(name));
  }

  // Used by the file-system callbacks.
  std::mutex& mutex() { return mutex_; }
  FakeHidrawNode* find(const char* path);
  void wake(FakeHidrawNode& node);  // caller holds the lock

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<FakeHidrawNode>> nodes_;
  fuse* fuse_ = nullptr;
  bool mounted_ = false;
  std::thread loop_;
};

}  // namespace platform_test
