#include "tester/link/auth_checks.h"

#include <algorithm>
#include <cstdio>

#include "platform/timing.h"
#include "tester/link/control_ids.h"

namespace tester {

const std::array<std::uint8_t, 28> kTpvStartPattern = {
    0x54, 0x50, 0x56, 0x31, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9,
    0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
};

namespace {

constexpr std::size_t kTpvFrameLength = 33;
constexpr std::uint8_t kTpvStart = 0xE1;
constexpr std::uint8_t kTpvPoll = 0xE2;
constexpr std::uint8_t kTpvEnd = 0xEF;
constexpr std::uint8_t kStatusReady = 0x80;
constexpr std::uint8_t kStatusError = 0x40;
constexpr std::uint32_t kAuthBytes = 256;

void setAuthLamp(Display& display, const char* text, std::uint8_t red, std::uint8_t green,
                 std::uint8_t blue) {
  display.setText(Window::Main, ids::kAuthLamp, text);
  display.setLamp(Window::Main, ids::kAuthLamp, red, green, blue, kLampRaised);
}

void endWithNg(ControllerLink& link, Display& display) {
  link.authStage = kAuthEnded;
  link.authOutcome = CheckOutcome::Failed;
  setAuthLamp(display, "NG", 255, 0, 0);
}

// Frame header 05 A5 cmd 5A ~cmd and byte 5; bytes 6..32 keep what they hold.
bool sendFrame(ControllerLink& link, std::uint8_t command, std::uint8_t byte5) {
  auto& out = link.outReport;
  out[0] = 0x05;
  out[1] = 0xA5;
  out[2] = command;
  out[3] = 0x5A;
  out[4] = static_cast<std::uint8_t>(~command);
  out[5] = byte5;
  return link.device->setOutputReport(out.data(), kTpvFrameLength);
}

// A request that failed because the pad has gone drops it as a failed read
// does, so the disconnection shows in the next cycle instead of after the
// check's bound (with a wrong "NG" meanwhile). True when it was dropped.
bool droppedAsGone(ControllerLink& link) {
  if (!hid::isDeviceGone(link.device->lastError())) return false;
  link.readStatus = kReadFailed;
  return true;
}

bool fetchFeature(ControllerLink& link, std::uint8_t reportId) {
  link.inReport.fill(0);
  link.inReport[0] = reportId;
  return link.device->getFeatureReport(link.inReport.data(), link.inReport.size());
}

bool sendPage(ControllerLink& link) {
  auto& out = link.outReport;
  out.fill(0);
  out[0] = 0xF0;
  out[1] = 0x01;
  out[2] = static_cast<std::uint8_t>(link.authCounter);
  // Each payload byte holds its own index; the page never runs past byte 64.
  const std::size_t end = std::min<std::size_t>(4 + link.authPageSize, out.size());
  for (std::size_t i = 4; i < end; ++i) out[i] = static_cast<std::uint8_t>(i);
  return link.device->setFeatureReport(out.data(), out.size());
}

}  // namespace

void StartChecks(ControllerLink& link, Display& display) {
  setAuthLamp(display, "testing", 0, 255, 255);
  display.setText(Window::Main, ids::kAuthLabel, "Auth Chip Status");
  link.authCounter = 0;
  link.authOutcome = CheckOutcome::Pending;
  link.tpvOutcome = CheckOutcome::Pending;
  if (link.directMatch || link.win8OrLater.load(std::memory_order_relaxed)) {
    link.authStage = kAuthEnded;
    link.authOutcome = CheckOutcome::Skipped;
  } else {
    link.readStatus = kNoReadYet;
    link.authStage = 0;
  }

  if (link.directMatch || !HasCapability(link.capabilities.load(std::memory_order_relaxed),
                                         CapabilityFlags::Touchpad)) {
    link.tpvCode = 0;
    link.tpvOutcome = CheckOutcome::Skipped;
    display.setText(Window::Main, ids::kTpvText, "NULL");
    return;
  }
  const bool answered = QueryTpvCode(link);
  if (!answered && link.device && droppedAsGone(link)) return;
  if (answered) {
    link.tpvRetries = 0;
    link.tpvOutcome = CheckOutcome::Passed;
    char text[16];
    std::snprintf(text, sizeof text, "[%02X]", static_cast<unsigned>(link.tpvCode));
    display.setText(Window::Main, ids::kTpvText, text);
    return;
  }
  ++link.tpvRetries;
  if (link.tpvRetries > kTpvRetryLimit) {
    link.tpvRetries = 0;
    link.tpvCode = 256;
    link.tpvOutcome = CheckOutcome::Failed;
    display.setText(Window::Main, ids::kTpvText, "Err");
    return;
  }
  // Drop the pad without a reset; the next cycle connects it again, or,
  // when it has gone meanwhile, shows the disconnection (poll worker).
  SetDevice(link, nullptr);
  link.family = PadFamily::None;
  link.authStage = 0;
  link.retryConnectionShown = true;
}

void AuthStep(ControllerLink& link, Display& display) {
  if (!link.device) return;
  switch (link.authStage) {
    case 0: {
      // A pad that never answers would keep the check (and reading) from
      // ever starting: end with "NG" after as many tries as stage 2 allows.
      const std::uint32_t attempt = link.authCounter++;
      if (attempt > kAuthPageSizeFetchLimit) {
        endWithNg(link, display);
        return;
      }
      if (fetchFeature(link, 0xF3)) {
        link.authPageSize = link.inReport[2];
        link.authCounter = 0;
        link.authStage = 1;
        return;
      }
      droppedAsGone(link);
      return;
    }
    case 1:
      if (link.authPageSize == 0) {
        // No number of empty pages ever covers the challenge.
        endWithNg(link, display);
        return;
      }
      if (link.authCounter * link.authPageSize >= kAuthBytes) {
        link.authStage = 2;
        link.authCounter = 0;
        return;
      }
      // Whether the chip took the page is not examined; only a pad that
      // has gone ends the check here.
      if (!sendPage(link) && droppedAsGone(link)) return;
      ++link.authCounter;
      return;
    case 2: {
      const std::uint32_t poll = link.authCounter++;
      if (poll > kAuthStatusPollLimit) {
        endWithNg(link, display);
        return;
      }
      if (!fetchFeature(link, 0xF2)) {
        droppedAsGone(link);
        return;
      }
      if (link.inReport[2] == 0) {
        link.authStage = kAuthEnded;
        link.authOutcome = CheckOutcome::Passed;
        setAuthLamp(display, "OK", 0, 255, 0);
      }
      return;
    }
    default:
      return;
  }
}

bool QueryTpvCode(ControllerLink& link) {
  timing::sleepMs(10);
  if (!link.device) return false;
  std::copy(kTpvStartPattern.begin(), kTpvStartPattern.end(), link.outReport.begin() + 5);
  // sendFrame writes byte 5 itself: the pattern's first value.
  if (!sendFrame(link, kTpvStart, kTpvStartPattern[0])) return false;
  const std::uint8_t status = TpvTransaction(link, kTpvPoll);
  if (status == 0) return false;
  bool result = false;
  if ((status & kStatusReady) != 0) {
    link.tpvCode = link.inReport[6];
    result = true;
  }
  if (!sendFrame(link, kTpvEnd, 0)) return false;
  return result;
}

std::uint8_t TpvTransaction(ControllerLink& link, std::uint8_t command) {
  if (!link.device) return 0;
  for (int attempt = 1; attempt <= kTpvAttempts; ++attempt) {
    if (!sendFrame(link, command, attempt == 1 ? 1 : 2)) return 0;
    link.inReport.fill(0);
    link.inReport[0] = 0x01;
    if (!link.device->getInputReport(link.inReport.data(), link.inReport.size())) return 0;
    if (!std::equal(link.inReport.begin() + 1, link.inReport.begin() + 5,
                    link.outReport.begin() + 1)) {
      // An answer to some other frame is an error, even when it says "ready":
      // only adding the error bit would let a ready bit through as success.
      link.inReport[5] = kStatusError;
    }
    const std::uint8_t status = link.inReport[5];
    if ((status & (kStatusReady | kStatusError)) != 0) return status;
    if (link.stopRequested.load()) return 0;
    timing::sleepMs(1);
  }
  return 0;
}

}  // namespace tester
