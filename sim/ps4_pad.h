#pragma once

// A simulated PS4-style pad: feature report 3 probe answer with its capability
// byte, an authentication chip on feature reports 0xF3 / 0xF0 / 0xF2, TPV
// frames on output report 5 answered through input report 1, the sleep
// request (string 248), output report 5 recorded, and input report 1 from a
// fixed state, a script over clock time or the built-in autopilot.
// The same model serves the direct-table and the probe-table variants: the
// ids it is added to the bus with decide which way the tester takes.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/device_model.h"

namespace sim {

// Ids of the two variants.
inline constexpr std::uint16_t kPs4DirectVendorId = 0x054C;  // in the direct table
inline constexpr std::uint16_t kPs4DirectProductId = 0x05C4;
inline constexpr std::uint16_t kPs4ProbedVendorId = 0x0F0D;  // in the probe table only
inline constexpr std::uint16_t kPs4ProbedProductId = 0x005A;

struct TouchContact {
  std::uint8_t id = 0x80;  // bit 7 set: not touching
  std::uint16_t x = 0;     // 0..1919
  std::uint16_t y = 0;     // 0..941
};

// What the pad reports in input report 1.
struct Ps4PadInput {
  std::uint8_t leftX = 128;
  std::uint8_t leftY = 128;
  std::uint8_t rightX = 128;
  std::uint8_t rightY = 128;
  std::uint8_t hat = 8;              // 0 up .. 7 up-left, 8 centred
  std::uint8_t faceButtons = 0;      // 0x10 Square, 0x20 Cross, 0x40 Circle, 0x80 Triangle
  std::uint8_t shoulderButtons = 0;  // L1 0x01, R1 0x02, L2 0x04, R2 0x08, Share 0x10,
                                     // Options 0x20, L3 0x40, R3 0x80
  std::uint8_t systemButtons = 0;    // PS 0x01, touchpad click 0x02
  std::uint8_t l2 = 0;
  std::uint8_t r2 = 0;
  bool headphone = false;
  bool microphone = false;
  TouchContact contact1;
  TouchContact contact2;
  std::uint16_t steering = 32768;
  std::uint16_t accelerator = 65535;
  std::uint16_t brake = 65535;
};

// Input report 1 (64 bytes, id first) for `input`.
Bytes EncodePs4InputReport(const Ps4PadInput& input);

// The autopilot's input at `ms` on the clock: every button in turn (PS first,
// so the touch lap that follows completes the edge test), sticks circling,
// triggers pulled, contact 1 sliding along every edge with a pause in every
// corner, contact 2 crossing the middle, headset jacks and wheel moving.
Ps4PadInput Ps4Autopilot(std::uint64_t ms);

// Length of one autopilot round in milliseconds.
inline constexpr std::uint64_t kPs4AutopilotRoundMs = 9000;

struct Ps4PadOptions {
  std::uint8_t capabilities = 0x4D;
  bool answersProbe = true;  // feature report 3 answers 21 27 04 <capabilities>
  Bytes probeAnswer;         // replaces 21 27 04 <capabilities> when not empty

  bool answersPageSize = true;  // feature report 0xF3
  std::uint8_t pageSize = 56;
  std::uint32_t busyStatusPolls = 3;  // 0xF2 polls answering "busy" before 0

  bool answersTpv = true;  // TPV frames accepted
  std::uint8_t tpvCode = 0x3C;
  int tpvErrorQueries = 0;      // first queries answered with status 0x40
  int tpvEchoErrorQueries = 0;  // next queries answered "ready" with a wrong echo
  int tpvBusyPolls = 0;         // polls of each query answered 0 before "ready"
  int unplugAfterTpvQuery = 0;  // > 0: the pad leaves the bus 1 ms after this query's end frame

  // > 0: the pad streams input reports at this interval (pausing on the
  // clock); a reader that falls more than 64 reports behind loses the oldest,
  // as a kernel report buffer would. 0: reports only when emitted.
  std::uint32_t reportIntervalMs = 0;
};

class Ps4Pad final : public DeviceModel {
 public:
  explicit Ps4Pad(Ps4PadOptions options = {});

  // Input for streamed reports: a fixed state, or a script over clock time.
  void setInput(const Ps4PadInput& input);
  void setScript(std::function<Ps4PadInput(std::uint64_t ms)> script);
  void useAutopilot() { setScript(Ps4Autopilot); }
  // Emits one input report now (to every open handle).
  void emit(const Ps4PadInput& input);

  // Unplugs itself (the test plugs it in again through the bus).
  void unplug() { host().unplugSelf(); }

  // What the pad received.
  std::vector<Bytes> outputReports();  // writes of output report 5
  std::vector<Bytes> tpvFrames();      // output report 5 by control request
  std::vector<Bytes> authPages();      // feature report 0xF0
  int pageSizeRequests();
  int statusPolls();
  int probeRequests();
  int sleepRequests();
  std::uint64_t droppedReports();
  void clearRecords();

  // DeviceModel
  bool getFeatureReport(std::uint8_t* buffer, std::size_t length) override;
  bool setFeatureReport(const std::uint8_t* buffer, std::size_t length) override;
  bool getInputReport(std::uint8_t* buffer, std::size_t length) override;
  bool setOutputReport(const std::uint8_t* buffer, std::size_t length) override;
  bool writeOutputReport(const std::uint8_t* buffer, std::size_t length) override;
  bool getIndexedString(int index, std::uint8_t* buffer, std::size_t length) override;
  std::optional<std::uint8_t> firstOutputReportId() override { return 5; }
  Bytes reportDescriptor() override;
  std::optional<Bytes> nextInputReport() override;
  void onPlugged() override;

 private:
  Ps4PadInput inputAt(std::uint64_t ms);
  bool takeTpvFrame(const std::uint8_t* buffer, std::size_t length);

  const Ps4PadOptions options_;
  std::mutex mutex_;
  Ps4PadInput input_;
  std::function<Ps4PadInput(std::uint64_t)> script_;
  std::optional<std::uint64_t> nextDueMs_;
  std::uint64_t dropped_ = 0;

  std::vector<Bytes> outputs_;
  std::vector<Bytes> frames_;
  std::vector<Bytes> pages_;
  int pageSizeRequests_ = 0;
  int statusPolls_ = 0;
  int probeRequests_ = 0;
  int sleepRequests_ = 0;

  // TPV exchange state.
  bool tpvStarted_ = false;
  int tpvQueries_ = 0;
  int tpvPolls_ = 0;
  bool leftForTpv_ = false;
  Bytes tpvAnswer_;
};

}  // namespace sim
