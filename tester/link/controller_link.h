#pragma once

// The state of the link to the one pad the tester works with. The poll worker
// owns it; the window thread reads `family` and `capabilities`, sends the sleep
// request on `device` and stops the worker, so the fields it touches are
// atomic and replacing `device` goes through deviceMutex.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/hid.h"

namespace tester {

// Protocol family of the open pad; 3 and 4 are shown as "P3" and "P4".
enum class PadFamily : std::uint8_t {
  None = 0,
  Ps3Style = 3,
  Ps4Style = 4,
};

// The pad's capability byte. Only the named bits are read; any byte value may
// be stored (a probed pad sends its own).
enum class CapabilityFlags : std::uint8_t {
  None = 0,
  AnalogValues = 0x01,  // analog trigger/pressure values
  LightOutput = 0x04,   // lightbar colour or player LEDs
  Rumble = 0x08,        // the triggers drive the motors
  Touchpad = 0x40,      // touch contacts, touchpad window, TPV query
};

constexpr CapabilityFlags operator|(CapabilityFlags left, CapabilityFlags right) {
  return static_cast<CapabilityFlags>(static_cast<std::uint8_t>(left) |
                                      static_cast<std::uint8_t>(right));
}

constexpr bool HasCapability(CapabilityFlags set, CapabilityFlags flag) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(flag)) != 0;
}

// Capability byte given to a DirectTable pad: analog values, light, rumble, touchpad.
inline constexpr CapabilityFlags kDirectCapabilities = static_cast<CapabilityFlags>(0x4D);

// Size of the report buffers; byte 0 is the report id.
inline constexpr std::size_t kReportBufferSize = 65;

// A touch position in touch units (x 0..1919, y 0..941; x = 2000 marks a
// contact that is not touching).
struct TouchPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const TouchPosition&, const TouchPosition&) = default;
};

class PadSessionObserver;

// Outcome of the authentication check and of the TPV query of a connection.
enum class CheckOutcome : std::uint8_t {
  Pending = 0,
  Passed = 1,
  Failed = 2,
  Skipped = 3,  // the pad does not take this check (direct-table pad, no touchpad)
};

// readStatus values.
inline constexpr std::uint8_t kNoReadYet = 0;
inline constexpr std::uint8_t kReadDelivered = 1;
inline constexpr std::uint8_t kReadFailed = 2;

// authStage value at which the check has ended and input reports are read.
inline constexpr std::int32_t kAuthEnded = 3;

struct ControllerLink {
  explicit ControllerLink(hid::Bus& hidBus) : bus(hidBus) {}
  ControllerLink(const ControllerLink&) = delete;
  ControllerLink& operator=(const ControllerLink&) = delete;

  // The bus that discovery walks.
  hid::Bus& bus;

  std::atomic<bool> running{false};  // the poll worker loops while set
  // Set by StopPollWorker before it cancels the device's reads; a device
  // installed afterwards is cancelled at once (see SetDevice).
  std::atomic<bool> stopRequested{false};
  std::thread worker;  // the poll worker (see poll_worker.h)
  std::uint8_t readStatus = kNoReadYet;

  // The open controller; null while disconnected. Only the worker replaces it,
  // and only through SetDevice (controller_link.cpp), under deviceMutex, so the
  // window thread can use it safely while holding that mutex.
  std::unique_ptr<hid::Device> device;
  std::mutex deviceMutex;

  std::uint32_t bytesWritten = 0;
  std::uint32_t bytesRead = 0;
  std::array<std::uint8_t, kReportBufferSize> outReport{};
  std::array<std::uint8_t, kReportBufferSize> inReport{};
  bool rumbleActive = false;
  bool ledActive = false;
  bool analogLatch = false;
  bool directMatch = false;
  std::atomic<PadFamily> family{PadFamily::None};
  std::int32_t authStage = 0;
  std::uint32_t authPageSize = 0;
  std::uint32_t authCounter = 0;
  std::uint8_t shownValue = 0;
  std::int32_t sliderRed = 0;
  std::int32_t sliderGreen = 0;
  std::int32_t sliderBlue = 0;
  std::int32_t sentRed = 0;
  std::int32_t sentGreen = 0;
  std::int32_t sentBlue = 0;
  std::uint32_t vendorId = 0;
  std::uint32_t productId = 0;
  std::int32_t tpvCode = 0;  // 0 no query, 0..255 the code, 256 after the sixth failure
  CheckOutcome authOutcome = CheckOutcome::Pending;  // "OK" / "NG" shown
  CheckOutcome tpvOutcome = CheckOutcome::Pending;   // code read / "Err" shown
  std::atomic<CapabilityFlags> capabilities{CapabilityFlags::None};
  TouchPosition touch1Current;
  TouchPosition touch1Previous;
  TouchPosition touch2Current;
  TouchPosition touch2Previous;
  // Skips the authentication check when set; the main window decides it at start.
  std::atomic<bool> win8OrLater{false};
  std::uint8_t tpvRetries = 0;
  // A pad dropped for a TPV retry leaves its connection on screen (family is
  // None again, so the drop is no disconnection); set until discovery has
  // looked once more, which either shows the pad again or shows it gone.
  bool retryConnectionShown = false;
  std::uint32_t seenMask = 0;
  // Read by the main window for the colour of the contact texts.
  std::atomic<bool> touch1Down{false};
  std::atomic<bool> touch2Down{false};
  // Follows each connection for the test record; set before the worker
  // starts, null when nothing follows.
  PadSessionObserver* sessionObserver = nullptr;
  // The touchpad and XInput windows are the main window's own members; the
  // link reaches the touchpad window through the Display (display.h).
};

// Replaces (and so closes) the open device under deviceMutex. A device
// installed after a stop was requested gets its reads cancelled at once, so
// the worker cannot block on it.
void SetDevice(ControllerLink& link, std::unique_ptr<hid::Device> device);

}  // namespace tester
