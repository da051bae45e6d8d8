#pragma once

// Hands arrivals and removals of hidraw interfaces to the bus's listeners.
//
// Right after an arrival udev may still be setting the node's owner and
// permissions, so an arrival is delivered once the node can be opened, or
// after a short bounded retry (then the listener sees it and its own open
// fails as for any node it may not open). The retry waits on the process
// clock; every step runs through `post`, which the bus points at the thread
// that owns its event loop. A node that goes away while its arrival is still
// held back is dropped without a word: nobody was told it had come.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/hid.h"

namespace hid {

class HotplugDispatcher {
 public:
  // True when the device node can be opened for reading and writing.
  using OpenProbe = std::function<bool(const std::string& devnode)>;
  // Runs the action on the owner thread, later.
  using Post = std::function<void(std::function<void()> action)>;

  HotplugDispatcher(OpenProbe probe, Post post, std::uint32_t retryIntervalMs = 50,
                    int maxAttempts = 20);
  ~HotplugDispatcher();
  HotplugDispatcher(const HotplugDispatcher&) = delete;
  HotplugDispatcher& operator=(const HotplugDispatcher&) = delete;

  int subscribe(ChangeListener listener);
  void unsubscribe(int token);

  // On the owner thread: an interface with this path (interface path form)
  // came or went.
  void interfaceAdded(const std::string& path);
  void interfaceRemoved(const std::string& path);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace hid
