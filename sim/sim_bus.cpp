/*
 * Simulates a HID bus. Tests add DeviceModels, plug, unplug and re-enumerate them, inject faults
 * and read recorded transfers, while the code under test enumerates paths, opens Handles and uses
 * them as hid::Device. Each Entry holds one model, its ids, its plugged flag, a generation counter
 * bumped by every plug and unplug, a fault list and raw pointers to its open Handles. A Handle
 * keeps the generation from when it was opened and fails with ENODEV once that changes, so a
 * handle opened before a replug stays dead. Control calls run begin, then the model under the
 * entry's modelMutex, then finish, which records a Transfer; reads drain a per-handle queue or
 * pull the model's next report.
 */
#include "sim/sim_bus.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

namespace sim {

namespace {

// A Stall fault sleeps this long on the bus clock and then fails with ETIMEDOUT.
constexpr std::uint32_t kStalledCallMs = 5000;

// Device 2 with ids 0x054C/0x05C4 gives "sim:hid#2#vid_054c&pid_05c4". The ids are in the path, so
// after a re-enumeration the old path no longer opens.
std::string makePath(int deviceId, std::uint16_t vendorId, std::uint16_t productId) {
  char text[64];
  std::snprintf(text, sizeof text, "sim:hid#%d#vid_%04x&pid_%04x", deviceId, vendorId, productId);
  return text;
}

// Byte 0, the report id, is never touched. With no bytes given, the rest is inverted; otherwise
// the given bytes overwrite from byte 1, up to length - 1 of them.
void garble(std::uint8_t* data, std::size_t length, const Bytes& bytes) {
  if (length < 2) return;
  if (bytes.empty()) {
    for (std::size_t i = 1; i < length; ++i) data[i] = static_cast<std::uint8_t>(~data[i]);
    return;
  }
  std::size_t count = std::min(bytes.size(), length - 1);
  std::memcpy(data + 1, bytes.data(), count);
}

}  // namespace

struct Bus::Entry {
  int id = 0;
  std::shared_ptr<DeviceModel> model;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  bool plugged = false;
  bool refuseOpen = false;
  // Atomic because removed() reads it without the bus mutex.
  std::atomic<std::uint64_t> generation{0};
  std::vector<Fault> faults;
  // Emitted reports still to be discarded; each LoseReply fault on a send adds one, and plug
  // clears them.
  int dropNextReports = 0;
  std::recursive_mutex modelMutex;
  std::vector<Handle*> handles;
  // Owned here; the model gets only the raw pointer.
  std::unique_ptr<Host> host;
};

class Bus::Host final : public DeviceHost {
 public:
  Host(Bus& bus, Entry& entry) : bus_(bus), entry_(entry) {}
  void emitInputReport(Bytes report) override {
    bus_.emitInputReport(entry_.id, std::move(report));
  }
  void reenumerate(std::uint16_t vendorId, std::uint16_t productId,
                   std::uint32_t delayMs) override {
    bus_.reenumerate(entry_.id, vendorId, productId, delayMs);
  }
  void unplugSelf() override { bus_.unplug(entry_.id); }
  // Read under the bus mutex because a re-enumeration timer rewrites the ids.
  std::uint16_t vendorId() const override {
    std::lock_guard guard(bus_.mutex_);
    return entry_.vendorId;
  }
  std::uint16_t productId() const override {
    std::lock_guard guard(bus_.mutex_);
    return entry_.productId;
  }
  timing::Clock& clock() override { return bus_.clock_; }

 private:
  Bus& bus_;
  Entry& entry_;
};

class Bus::Handle final : public hid::Device {
 public:
  // The generation is captured at open, so any later plug or unplug makes removed() true.
  Handle(Bus& bus, std::shared_ptr<Entry> entry)
      : bus_(bus), entry_(std::move(entry)), generation_(entry_->generation.load()) {}

  ~Handle() override {
    // Unregisters under the bus mutex, which emitInputReport also holds while pushing, so no push
    // can reach this handle once the body has run.
    std::lock_guard guard(bus_.mutex_);
    auto& handles = entry_->handles;
    handles.erase(std::remove(handles.begin(), handles.end(), this), handles.end());
  }

  // Called by the bus with its mutex held.
  void push(Bytes report) {
    // Lock order is bus mutex, then queueMutex_; readInputReport releases queueMutex_ before
    // finish takes the bus mutex.
    std::lock_guard guard(queueMutex_);
    queue_.push_back(std::move(report));
    ready_.notify_all();
  }
  // Used by unplug so blocked readers wake and see removed().
  void wake() {
    std::lock_guard guard(queueMutex_);
    ready_.notify_all();
  }

  bool getAttributes(hid::Attributes& attributes) override {
    // Answered from the entry without the model and not recorded.
    if (!begin(Call::Attributes, std::nullopt)) return false;
    std::lock_guard guard(bus_.mutex_);
    attributes.vendorId = entry_->vendorId;
    attributes.productId = entry_->productId;
    attributes.versionNumber = 0x0100;
    return true;
  }

  bool getFeatureReport(std::uint8_t* buffer, std::size_t length) override {
    return getCall(Call::GetFeature, buffer, length,
                   [&](DeviceModel& model) { return model.getFeatureReport(buffer, length); });
  }

  bool setFeatureReport(const std::uint8_t* buffer, std::size_t length) override {
    return sendCall(Call::SetFeature, buffer, length,
                    [&](DeviceModel& model, const std::uint8_t* data) {
                      return model.setFeatureReport(data, length);
                    });
  }

  bool getInputReport(std::uint8_t* buffer, std::size_t length) override {
    return getCall(Call::GetInput, buffer, length,
                   [&](DeviceModel& model) { return model.getInputReport(buffer, length); });
  }

  bool setOutputReport(const std::uint8_t* buffer, std::size_t length) override {
    return sendCall(Call::SetOutput, buffer, length,
                    [&](DeviceModel& model, const std::uint8_t* data) {
                      return model.setOutputReport(data, length);
                    });
  }

  bool writeOutputReport(const std::uint8_t* buffer, std::size_t length,
                         std::size_t* bytesWritten) override {
    // bytesWritten is zero unless the model accepts, in which case it is the full length.
    if (bytesWritten != nullptr) *bytesWritten = 0;
    bool ok =
        sendCall(Call::Write, buffer, length, [&](DeviceModel& model, const std::uint8_t* data) {
          return model.writeOutputReport(data, length);
        });
    if (ok && bytesWritten != nullptr) *bytesWritten = length;
    return ok;
  }

  bool getIndexedString(int index, std::uint8_t* buffer, std::size_t length) override {
    // Truncated to 8 bits, both for fault matching and for the recorded request; 248 becomes 0xF8.
    auto id = static_cast<std::uint8_t>(index);
    std::optional<Fault> fault;
    if (!begin(Call::IndexedString, id, &fault)) return false;
    // A call fault fails before the model is asked; reply faults apply only after it answers.
    if (fault && !applyCallFault(*fault)) return finish(Call::IndexedString, Bytes{id}, {}, false);
    bool ok;
    {
      std::lock_guard modelGuard(entry_->modelMutex);
      ok = entry_->model->getIndexedString(index, buffer, length);
    }
    if (ok && fault) ok = applyReplyFault(*fault, buffer, length);
    if (!ok) lastError_ = EPIPE;
    return finish(Call::IndexedString, Bytes{id}, ok ? Bytes(buffer, buffer + length) : Bytes{},
                  ok);
  }

  std::optional<std::uint8_t> firstOutputReportId() override {
    std::optional<Fault> fault;
    if (!begin(Call::OutputReportId, std::nullopt, &fault)) return std::nullopt;
    // Any fault yields no id; LoseReply and Garble do so without setting lastError_. Nothing here
    // is recorded.
    if (fault) {
      applyCallFault(*fault);
      return std::nullopt;
    }
    std::lock_guard modelGuard(entry_->modelMutex);
    return entry_->model->firstOutputReportId();
  }

  std::optional<Bytes> reportDescriptor() override {
    if (!begin(Call::ReportDescriptor, std::nullopt)) return std::nullopt;
    Bytes descriptor;
    {
      std::lock_guard modelGuard(entry_->modelMutex);
      descriptor = entry_->model->reportDescriptor();
    }
    // An empty descriptor counts as an I/O failure; this call is not recorded either.
    if (descriptor.empty()) {
      lastError_ = EIO;
      return std::nullopt;
    }
    return descriptor;
  }

  // Refuse fails at once with EIO. Stall leaves the queue untouched, so only cancellation, removal
  // or a timeout ends the call. LoseReply discards the first report taken, and Garble alters the
  // copy delivered.
  hid::ReadResult readInputReport(std::uint8_t* buffer, std::size_t length, int timeoutMs,
                                  std::size_t* bytesRead) override {
    if (bytesRead != nullptr) *bytesRead = 0;
    std::optional<Fault> fault;
    if (!begin(Call::Read, std::nullopt, &fault)) return hid::ReadResult::Failed;
    if (fault && fault->kind == FaultKind::Refuse) {
      lastError_ = EIO;
      finish(Call::Read, {}, {}, false);
      return hid::ReadResult::Failed;
    }
    const bool stalled = fault && fault->kind == FaultKind::Stall;
    int toDrop = fault && fault->kind == FaultKind::LoseReply ? 1 : 0;

    std::unique_lock lock(queueMutex_);
    bool askedModel = false;
    for (;;) {
      if (cancelled_) return hid::ReadResult::Cancelled;
      if (removed()) {
        lastError_ = ENODEV;
        return hid::ReadResult::Failed;
      }
      if (!stalled && !queue_.empty()) {
        Bytes report = std::move(queue_.front());
        queue_.pop_front();
        // A discarded report does not end the call; the loop moves on to the next one.
        if (toDrop > 0) {
          --toDrop;
          continue;
        }
        // Reports longer than the caller's buffer lose their tail.
        std::size_t count = std::min(length, report.size());
        // An empty report has no data pointer to copy from.
        if (count > 0) std::memcpy(buffer, report.data(), count);
        if (fault && fault->kind == FaultKind::Garble) garble(buffer, count, fault->bytes);
        if (bytesRead != nullptr) *bytesRead = count;
        lock.unlock();
        finish(Call::Read, {}, Bytes(buffer, buffer + count), true);
        return hid::ReadResult::Ok;
      }
      // The model is asked without queueMutex_, so emits and a model that sleeps until its due
      // time don't block the queue. After a discarded report it is asked again; for a streaming
      // pad with LoseReply, the first report is dropped and the second is returned.
      if (!stalled && !askedModel) {
        // A streaming model produces its next report on demand.
        askedModel = true;
        lock.unlock();
        std::optional<Bytes> produced;
        {
          std::lock_guard modelGuard(entry_->modelMutex);
          produced = entry_->model->nextInputReport();
        }
        lock.lock();
        if (produced) {
          queue_.push_back(std::move(*produced));
          askedModel = false;
        }
        continue;
      }
      auto woken = [this, stalled] {
        return cancelled_ || removed() || (!stalled && !queue_.empty());
      };
      // A negative timeout waits forever; otherwise the wait runs on the bus clock and each wait
      // gets the full timeoutMs. A timeout returns without recording a transfer.
      if (timeoutMs < 0) {
        ready_.wait(lock, woken);
      } else if (!bus_.clock_.waitFor(ready_, lock, static_cast<std::uint32_t>(timeoutMs), woken)) {
        return hid::ReadResult::Timeout;
      }
      askedModel = false;
    }
  }

  // Stays set until clearCancel, so every read that reaches its loop returns Cancelled meanwhile.
  void cancelRead() override {
    std::lock_guard guard(queueMutex_);
    cancelled_ = true;
    ready_.notify_all();
  }

  void clearCancel() override {
    std::lock_guard guard(queueMutex_);
    cancelled_ = false;
  }

  int lastError() const override { return lastError_; }

 private:
  bool removed() const { return entry_->generation.load() != generation_; }

  // Checks presence and takes a fault for this call. False when the call
  // fails before reaching the model.
  bool begin(Call call, std::optional<std::uint8_t> reportId,
             std::optional<Fault>* faultOut = nullptr) {
    if (removed()) {
      lastError_ = ENODEV;
      return false;
    }
    std::optional<Fault> fault;
    {
      std::lock_guard guard(bus_.mutex_);
      fault = bus_.takeFault(*entry_, call, reportId);
    }
    // With faultOut, the caller applies the fault itself; without it, only call faults take effect
    // here, and a LoseReply or Garble fault is used up with no effect.
    if (faultOut != nullptr) {
      *faultOut = fault;
    } else if (fault) {
      return applyCallFault(*fault);
    }
    return true;
  }

  // Faults that make a call fail outright. Returns false when the call fails.
  bool applyCallFault(const Fault& fault) {
    switch (fault.kind) {
      case FaultKind::Refuse:
        lastError_ = EPIPE;
        return false;
      case FaultKind::Stall:
        bus_.clock_.sleepMs(kStalledCallMs);
        lastError_ = ETIMEDOUT;
        return false;
      case FaultKind::LoseReply:
      case FaultKind::Garble:
        return true;
    }
    return true;
  }

  // Faults on an answer the model gave. Returns false when the answer is lost.
  bool applyReplyFault(const Fault& fault, std::uint8_t* buffer, std::size_t length) {
    // The model has already run, so its state changes stay even though the caller sees a failure.
    if (fault.kind == FaultKind::LoseReply) {
      lastError_ = ETIMEDOUT;
      return false;
    }
    if (fault.kind == FaultKind::Garble) garble(buffer, length, fault.bytes);
    return true;
  }

  template <typename ModelCall>
  bool getCall(Call call, std::uint8_t* buffer, std::size_t length, ModelCall&& modelCall) {
    std::optional<std::uint8_t> reportId;
    // With an empty buffer, only faults that carry no reportId can match.
    if (length > 0) reportId = buffer[0];
    Bytes request(buffer, buffer + length);
    std::optional<Fault> fault;
    if (!begin(call, reportId, &fault)) return finish(call, request, {}, false);
    if (fault && !applyCallFault(*fault)) return finish(call, request, {}, false);
    bool ok;
    {
      std::lock_guard modelGuard(entry_->modelMutex);
      ok = modelCall(*entry_->model);
    }
    if (ok && fault) ok = applyReplyFault(*fault, buffer, length);
    // An error already stored, such as ETIMEDOUT from a lost reply, is kept; EPIPE only fills an
    // empty one.
    if (!ok && lastError_ == 0) lastError_ = EPIPE;
    return finish(call, request, ok ? Bytes(buffer, buffer + length) : Bytes{}, ok);
  }

  template <typename ModelCall>
  bool sendCall(Call call, const std::uint8_t* buffer, std::size_t length, ModelCall&& modelCall) {
    std::optional<std::uint8_t> reportId;
    if (length > 0) reportId = buffer[0];
    Bytes sent(buffer, buffer + length);
    std::optional<Fault> fault;
    if (!begin(call, reportId, &fault)) return finish(call, sent, {}, false);
    if (fault && !applyCallFault(*fault)) return finish(call, sent, {}, false);
    // The record keeps what the caller sent, while the model gets the garbled copy.
    Bytes delivered = sent;
    if (fault && fault->kind == FaultKind::Garble) {
      garble(delivered.data(), delivered.size(), fault->bytes);
    }
    // The model still receives the data, but the next report it emits is discarded, so models that
    // reply through input reports lose that reply.
    if (fault && fault->kind == FaultKind::LoseReply) {
      std::lock_guard guard(bus_.mutex_);
      ++entry_->dropNextReports;
    }
    bool ok;
    {
      std::lock_guard modelGuard(entry_->modelMutex);
      ok = modelCall(*entry_->model, delivered.data());
    }
    if (!ok) lastError_ = EPIPE;
    return finish(call, sent, {}, ok);
  }

  bool finish(Call call, Bytes sent, Bytes reply, bool ok) {
    // Recorded only while recording is on; the reply is empty on failure.
    bus_.record(Transfer{entry_->id, call, std::move(sent), std::move(reply), ok});
    return ok;
  }

  Bus& bus_;
  std::shared_ptr<Entry> entry_;
  const std::uint64_t generation_;
  std::mutex queueMutex_;
  std::condition_variable ready_;
  std::deque<Bytes> queue_;
  bool cancelled_ = false;
  int lastError_ = 0;
};

Bus::Bus(timing::Clock& clock) : clock_(clock) {}

Bus::~Bus() {
  // Tokens are taken out under the mutex and cancelled outside it, covering every re-plug timer
  // reenumerate scheduled.
  std::vector<std::uint64_t> timers;
  {
    std::lock_guard guard(mutex_);
    timers.swap(pendingTimers_);
  }
  for (std::uint64_t token : timers) clock_.cancel(token);
}

int Bus::addDevice(std::shared_ptr<DeviceModel> model, std::uint16_t vendorId,
                   std::uint16_t productId, bool plugged) {
  auto entry = std::make_shared<Entry>();
  entry->model = std::move(model);
  entry->vendorId = vendorId;
  entry->productId = productId;
  {
    std::lock_guard guard(mutex_);
    // Ids start at 1 and equal the index plus one; entries are never removed, so ids stay valid.
    entry->id = static_cast<int>(entries_.size()) + 1;
    entry->host = std::make_unique<Host>(*this, *entry);
    entry->model->attachHost(entry->host.get());
    entries_.push_back(entry);
  }
  // Plugged after the lock is released because plug takes the mutex itself and runs the model hook
  // and listeners.
  if (plugged) plug(entry->id);
  return entry->id;
}

std::shared_ptr<Bus::Entry> Bus::find(int deviceId) {
  std::lock_guard guard(mutex_);
  if (deviceId < 1 || static_cast<std::size_t>(deviceId) > entries_.size()) return nullptr;
  return entries_[static_cast<std::size_t>(deviceId) - 1];
}

void Bus::unplug(int deviceId) {
  std::shared_ptr<Entry> entry = find(deviceId);
  // Unknown ids are ignored, and so is a second unplug of the same device.
  if (!entry) return;
  std::string path;
  {
    std::lock_guard guard(mutex_);
    if (!entry->plugged) return;
    entry->plugged = false;
    // Bumping the generation fails every handle opened before now, and wake lets blocked readers
    // notice.
    entry->generation.fetch_add(1);
    for (Handle* handle : entry->handles) handle->wake();
    path = makePath(entry->id, entry->vendorId, entry->productId);
  }
  // The model hook and listeners run without the bus mutex, so they may call back into the bus.
  entry->model->onUnplugged();
  notify(hid::Change::Removal, path);
}

void Bus::plug(int deviceId) {
  std::shared_ptr<Entry> entry = find(deviceId);
  if (!entry) return;
  std::string path;
  {
    std::lock_guard guard(mutex_);
    if (entry->plugged) return;
    entry->plugged = true;
    // A fresh generation for the new plug also keeps handles from before the unplug dead.
    entry->generation.fetch_add(1);
    entry->dropNextReports = 0;
    path = makePath(entry->id, entry->vendorId, entry->productId);
  }
  entry->model->onPlugged();
  notify(hid::Change::Arrival, path);
}

void Bus::reenumerate(int deviceId, std::uint16_t vendorId, std::uint16_t productId,
                      std::uint32_t delayMs) {
  std::shared_ptr<Entry> entry = find(deviceId);
  if (!entry) return;
  // Unplugs now, then after delayMs plugs again under the new ids, which also gives a new path.
  unplug(deviceId);
  std::lock_guard guard(mutex_);
  std::uint64_t token = clock_.schedule(delayMs, [this, deviceId, vendorId, productId] {
    std::shared_ptr<Entry> later = find(deviceId);
    if (!later) return;
    {
      std::lock_guard inner(mutex_);
      later->vendorId = vendorId;
      later->productId = productId;
    }
    plug(deviceId);
  });
  // Stored so the destructor can cancel the timer.
  pendingTimers_.push_back(token);
}

void Bus::setOpenRefused(int deviceId, bool refused) {
  if (std::shared_ptr<Entry> entry = find(deviceId)) {
    std::lock_guard guard(mutex_);
    entry->refuseOpen = refused;
  }
}

void Bus::injectFault(int deviceId, const Fault& fault) {
  if (std::shared_ptr<Entry> entry = find(deviceId)) {
    std::lock_guard guard(mutex_);
    entry->faults.push_back(fault);
  }
}

void Bus::clearFaults(int deviceId) {
  if (std::shared_ptr<Entry> entry = find(deviceId)) {
    std::lock_guard guard(mutex_);
    entry->faults.clear();
  }
}

// Called with the bus mutex held. The first fault in list order whose call matches, and whose
// reportId, if set, equals the call's, is taken. skip lets that many matching calls through, and
// times of 0 keeps the fault forever. {SetOutput, id 5, skip 1, times 2} lets one call pass, fails
// the next two, then is erased.
std::optional<Fault> Bus::takeFault(Entry& entry, Call call, std::optional<std::uint8_t> reportId) {
  for (auto it = entry.faults.begin(); it != entry.faults.end(); ++it) {
    Fault& fault = *it;
    if (fault.call != call) continue;
    if (fault.reportId && (!reportId || *fault.reportId != *reportId)) continue;
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    Fault taken = fault;
    if (fault.times > 0 && --fault.times == 0) entry.faults.erase(it);
    return taken;
  }
  return std::nullopt;
}

void Bus::emitInputReport(int deviceId, Bytes report) {
  std::shared_ptr<Entry> entry = find(deviceId);
  if (!entry) return;
  std::lock_guard guard(mutex_);
  // Reports are discarded while unplugged or while a lost reply is pending; otherwise each
  // registered handle gets its own copy.
  if (!entry->plugged) return;
  if (entry->dropNextReports > 0) {
    --entry->dropNextReports;
    return;
  }
  for (Handle* handle : entry->handles) handle->push(report);
}

std::shared_ptr<DeviceModel> Bus::model(int deviceId) {
  std::shared_ptr<Entry> entry = find(deviceId);
  return entry ? entry->model : nullptr;
}

std::string Bus::pathOf(int deviceId) {
  std::shared_ptr<Entry> entry = find(deviceId);
  if (!entry) return {};
  std::lock_guard guard(mutex_);
  return makePath(entry->id, entry->vendorId, entry->productId);
}

bool Bus::isPlugged(int deviceId) {
  std::shared_ptr<Entry> entry = find(deviceId);
  if (!entry) return false;
  std::lock_guard guard(mutex_);
  return entry->plugged;
}

int Bus::openHandleCount(int deviceId) {
  std::shared_ptr<Entry> entry = find(deviceId);
  if (!entry) return 0;
  std::lock_guard guard(mutex_);
  return static_cast<int>(entry->handles.size());
}

void Bus::setRecording(bool on) {
  std::lock_guard guard(mutex_);
  recording_ = on;
}

std::vector<Transfer> Bus::transfers() {
  std::lock_guard guard(mutex_);
  return transfers_;
}

void Bus::clearTransfers() {
  std::lock_guard guard(mutex_);
  transfers_.clear();
}

void Bus::record(Transfer transfer) {
  std::lock_guard guard(mutex_);
  if (recording_) transfers_.push_back(std::move(transfer));
}

std::vector<std::string> Bus::enumerate() {
  std::lock_guard guard(mutex_);
  std::vector<std::string> paths;
  for (const auto& entry : entries_) {
    if (entry->plugged) paths.push_back(makePath(entry->id, entry->vendorId, entry->productId));
  }
  return paths;
}

std::unique_ptr<hid::Device> Bus::open(const std::string& path) {
  std::lock_guard guard(mutex_);
  for (const auto& entry : entries_) {
    if (!entry->plugged || makePath(entry->id, entry->vendorId, entry->productId) != path) continue;
    // Any Open fault, whatever its kind, refuses the open, the same as refuseOpen.
    if (entry->refuseOpen) return nullptr;
    std::optional<Fault> fault = takeFault(*entry, Call::Open, std::nullopt);
    if (fault) return nullptr;
    auto handle = std::make_unique<Handle>(*this, entry);
    // Registered under the bus mutex, so reports emitted from now on reach the handle.
    entry->handles.push_back(handle.get());
    return handle;
  }
  return nullptr;
}

int Bus::subscribe(hid::ChangeListener listener) {
  std::lock_guard guard(mutex_);
  int token = nextListener_++;
  listeners_.emplace(token, std::move(listener));
  return token;
}

void Bus::unsubscribe(int token) {
  std::lock_guard guard(mutex_);
  listeners_.erase(token);
}

void Bus::notify(hid::Change change, const std::string& path) {
  std::vector<hid::ChangeListener> listeners;
  {
    std::lock_guard guard(mutex_);
    // Listeners are copied under the lock and called after it is released, so a listener may
    // subscribe, unsubscribe or open devices.
    for (const auto& [token, listener] : listeners_) listeners.push_back(listener);
  }
  for (const auto& listener : listeners) listener(change, path);
}

}  // namespace sim
