/*
 * Holds back arrival notices for hidraw nodes until the node opens, then passes arrivals and
 * removals to subscribed listeners. interfaceAdded probes once. On failure it keeps a Pending
 * entry per device node and arms a timer on the process clock. The timer posts retry() to the
 * owner thread, which probes again and either re-arms or erases the entry and announces the
 * arrival. State lives behind a shared_ptr, and timer callbacks hold only weak_ptrs, so a callback
 * firing after the dispatcher is gone does nothing.
 */
#include "platform/hid_linux_hotplug.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/hid_linux_walk.h"
#include "platform/timing.h"

namespace hid {

struct HotplugDispatcher::State : std::enable_shared_from_this<State> {
  struct Pending {
    std::string path;
    int attempts = 0;
    std::uint64_t timer = 0;
  };

  OpenProbe probe;
  Post post;
  std::uint32_t retryIntervalMs = 0;
  int maxAttempts = 0;

  // Held while an action is handed to `post`, so the destructor never lets
  // the owner thread's context go while a timer thread is posting to it.
  std::mutex postMutex;
  // Set under postMutex, so a timer thread either finishes its post before the destructor moves on
  // or sees closed and stops.
  std::atomic<bool> closed{false};

  std::mutex mutex;  // guards everything below
  std::map<int, ChangeListener> listeners;
  int nextToken = 1;
  std::map<std::string, Pending> pending;  // keyed by device node

  // Listeners are copied under the lock and called after it is released, so a listener may
  // subscribe or unsubscribe without deadlocking.
  void notify(Change change, const std::string& path) {
    std::vector<ChangeListener> called;
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      for (const auto& [token, listener] : listeners) called.push_back(listener);
    }
    for (const ChangeListener& listener : called) listener(change, path);
  }

  // Owner thread: tries the node once more, or schedules the next try.
  void retry(const std::string& devnode) {
    std::string path;
    {
      std::lock_guard lock(mutex);
      auto found = pending.find(devnode);
      if (closed || found == pending.end()) return;
      path = found->second.path;
    }
    const bool opened = probe(devnode);
    {
      std::lock_guard lock(mutex);
      auto found = pending.find(devnode);
      // The lookup is repeated because probe runs unlocked; a removal or destruction during the
      // probe cancels the arrival.
      if (closed || found == pending.end()) return;
      ++found->second.attempts;
      // With the defaults of 50 ms and 20 attempts, one probe happens in interfaceAdded plus up to
      // 19 retries. The arrival is then announced about 950 ms later even if the node still fails
      // to open.
      if (!opened && found->second.attempts < maxAttempts) {
        found->second.timer = scheduleRetry(devnode);
        return;
      }
      pending.erase(found);
    }
    notify(Change::Arrival, path);
  }

  // Caller holds the mutex.
  std::uint64_t scheduleRetry(const std::string& devnode) {
    std::weak_ptr<State> weak = weak_from_this();
    return timing::clock().schedule(retryIntervalMs, [weak, devnode] {
      std::shared_ptr<State> self = weak.lock();
      if (!self) return;
      std::lock_guard lock(self->postMutex);
      if (self->closed) return;
      self->post([weak, devnode] {
        if (std::shared_ptr<State> owner = weak.lock()) owner->retry(devnode);
      });
    });
  }
};

HotplugDispatcher::HotplugDispatcher(OpenProbe probe, Post post, std::uint32_t retryIntervalMs,
                                     int maxAttempts)
    : state_(std::make_shared<State>()) {
  state_->probe = std::move(probe);
  state_->post = std::move(post);
  state_->retryIntervalMs = retryIntervalMs;
  state_->maxAttempts = maxAttempts;
}

HotplugDispatcher::~HotplugDispatcher() {
  {
    std::lock_guard postLock(state_->postMutex);
    state_->closed = true;
  }
  std::lock_guard lock(state_->mutex);
  for (const auto& [devnode, pending] : state_->pending) timing::clock().cancel(pending.timer);
  state_->pending.clear();
}

int HotplugDispatcher::subscribe(ChangeListener listener) {
  std::lock_guard lock(state_->mutex);
  const int token = state_->nextToken++;
  state_->listeners.emplace(token, std::move(listener));
  return token;
}

void HotplugDispatcher::unsubscribe(int token) {
  std::lock_guard lock(state_->mutex);
  state_->listeners.erase(token);
}

void HotplugDispatcher::interfaceAdded(const std::string& path) {
  const std::string devnode = hidraw::devnodeOfPath(path);
  if (state_->probe(devnode)) {
    state_->notify(Change::Arrival, path);
    return;
  }
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return;
  // operator[] reuses an existing entry, so a repeated arrival for the same node cancels the old
  // timer and restarts the count.
  auto& pending = state_->pending[devnode];
  if (pending.timer != 0) timing::clock().cancel(pending.timer);
  pending.path = path;
  pending.attempts = 1;
  pending.timer = state_->scheduleRetry(devnode);
}

void HotplugDispatcher::interfaceRemoved(const std::string& path) {
  const std::string devnode = hidraw::devnodeOfPath(path);
  {
    std::lock_guard lock(state_->mutex);
    auto found = state_->pending.find(devnode);
    if (found != state_->pending.end()) {
      timing::clock().cancel(found->second.timer);
      state_->pending.erase(found);
      return;
    }
  }
  state_->notify(Change::Removal, path);
}

}  // namespace hid
