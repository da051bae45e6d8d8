#pragma once

// A HID bus of simulated devices in a fixed order, for tests and for the
// programs' --simulate bench. It can refuse opens, unplug and plug devices,
// re-enumerate a device under other ids after a delay on the clock, inject
// faults per call and record every transfer.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid.h"
#include "platform/timing.h"
#include "sim/device_model.h"

namespace sim {

enum class Call {
  Open,
  Attributes,
  GetFeature,
  SetFeature,
  GetInput,
  SetOutput,
  Read,
  Write,
  IndexedString,
  OutputReportId,
  ReportDescriptor,
};

enum class FaultKind {
  Refuse,     // the call fails at once; the model never sees it
  LoseReply,  // get calls: answer dropped (fails, ETIMEDOUT); sends: delivered, but the
              // next report the device emits is dropped; reads: next report dropped
  Stall,      // reads ignore reports until timeout, cancel or removal; other calls
              // hang for 5000 ms on the clock and fail with ETIMEDOUT
  Garble,     // reply (or, for sends, what the model receives) has wrong bytes
};

struct Fault {
  Call call = Call::Read;
  FaultKind kind = FaultKind::Refuse;
  int skip = 0;                          // matching calls let through before the fault applies
  int times = 1;                         // matching calls affected after that; -1 = all of them
  std::optional<std::uint8_t> reportId;  // only calls for this report id / string index
  Bytes bytes;  // Garble: written over the data from byte 1 on; empty = invert those bytes
};

// One recorded transfer (see Bus::setRecording).
struct Transfer {
  int deviceId = 0;
  Call call = Call::Read;
  Bytes sent;   // what the caller passed (id first); for get calls the request buffer
  Bytes reply;  // what the caller got back; empty when the call failed
  bool ok = false;
};

class Bus final : public hid::Bus {
 public:
  explicit Bus(timing::Clock& clock = timing::clock());
  ~Bus() override;
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Adds a device at the end of the walk, plugged in unless `plugged` is
  // false. Returns its id for the other calls. The bus must outlive every
  // handle it opened.
  int addDevice(std::shared_ptr<DeviceModel> model, std::uint16_t vendorId, std::uint16_t productId,
                bool plugged = true);

  // Removal: pending and later calls on its open handles fail; a removal
  // notification goes out. plug() brings it back (arrival notification).
  void unplug(int deviceId);
  void plug(int deviceId);

  // Removal now, arrival under the new ids `delayMs` later on the clock.
  void reenumerate(int deviceId, std::uint16_t vendorId, std::uint16_t productId,
                   std::uint32_t delayMs);

  // Opens of this device fail while set (held exclusively elsewhere).
  void setOpenRefused(int deviceId, bool refused);

  void injectFault(int deviceId, const Fault& fault);
  void clearFaults(int deviceId);

  // Queues an input report on the device's open handles, as its model would.
  void emitInputReport(int deviceId, Bytes report);

  std::shared_ptr<DeviceModel> model(int deviceId);
  std::string pathOf(int deviceId);
  bool isPlugged(int deviceId);
  int openHandleCount(int deviceId);

  // Records every call on every device while on.
  void setRecording(bool on);
  std::vector<Transfer> transfers();
  void clearTransfers();

  timing::Clock& clock() { return clock_; }

  // hid::Bus
  std::vector<std::string> enumerate() override;
  std::unique_ptr<hid::Device> open(const std::string& path) override;
  int subscribe(hid::ChangeListener listener) override;
  void unsubscribe(int token) override;

 private:
  struct Entry;
  class Handle;
  class Host;

  std::shared_ptr<Entry> find(int deviceId);
  void notify(hid::Change change, const std::string& path);
  std::optional<Fault> takeFault(Entry& entry, Call call, std::optional<std::uint8_t> reportId);
  void record(Transfer transfer);

  timing::Clock& clock_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::map<int, hid::ChangeListener> listeners_;
  int nextListener_ = 1;
  bool recording_ = false;
  std::vector<Transfer> transfers_;
  std::vector<std::uint64_t> pendingTimers_;
};

}  // namespace sim
