/*
 * Runs the pad link on one worker thread. Each PollCycle pauses 10 ms while authStage is below
 * kAuthEnded, then runs PollOnce, then refreshes the screen with UpdateDisplay. PollOnce tries to
 * connect while no device is held; otherwise it advances the checks and reads one report. After
 * FindController, connect splits by family: Ps4Style starts the checks, and Ps3Style marks both
 * checks skipped and hides the touch window. Start and stop share deviceMutex, stopRequested and
 * the device's cancel, so a stop can end a blocked read and the next start clears that cancel
 * again.
 */
#include "tester/link/poll_worker.h"

#include <cstdio>
#include <utility>

#include "platform/timing.h"
#include "tester/link/auth_checks.h"
#include "tester/link/control_ids.h"
#include "tester/link/discovery.h"
#include "tester/link/live_display.h"
#include "tester/link/output_commands.h"
#include "tester/link/pad_session_observer.h"

namespace tester {

namespace {

// Applied once per cycle only while searching or checking, so a loop with no pad or an unfinished
// check does not spin.
constexpr std::uint32_t kSearchPauseMs = 10;

void connect(ControllerLink& link, Display& display) {
  // The flag is read and cleared in one step, so it is consumed whether or not the pad is found
  // again.
  const bool retryShown = std::exchange(link.retryConnectionShown, false);
  if (!FindController(link)) {
    // The pad left while its TPV query was being retried: its connection is
    // still on screen, and nothing else would ever take it down.
    if (retryShown) {
      ResetDisplay(link, display);
      if (display.touchWindowExists()) display.clearCanvas();
    }
    return;
  }
  ShowConnected(display);
  if (link.family.load() == PadFamily::Ps4Style) {
    display.setText(Window::Main, ids::kConnectionLamp, "P4");
    StartChecks(link, display);
  } else {
    display.setText(Window::Main, ids::kConnectionLamp, "P3");
    display.setText(Window::Main, ids::kAuthLamp, "none");
    display.setLamp(Window::Main, ids::kAuthLamp, 255, 255, 255, kLampRaised);
    display.setText(Window::Main, ids::kAuthLabel, "");
    // Ps3Style pads get neither check: the code is 0 and both outcomes are Skipped, so the record
    // shows them as not run.
    link.tpvCode = 0;
    link.authOutcome = CheckOutcome::Skipped;
    link.tpvOutcome = CheckOutcome::Skipped;
    display.setText(Window::Main, ids::kTpvText, "NULL");
    if (display.touchWindowExists()) {
      display.clearCanvas();
      display.hideTouchWindow();
      display.setTouchActive(false);
    }
  }
  // Eight bytes hold four hex digits and the terminator; the 16-bit mask keeps the output to four
  // digits, e.g. an id of 0x12AB prints "12ab".
  char text[8];
  std::snprintf(text, sizeof text, "%04x", link.vendorId & 0xFFFFu);
  display.setText(Window::Main, ids::kVendorIdText, text);
  std::snprintf(text, sizeof text, "%04x", link.productId & 0xFFFFu);
  display.setText(Window::Main, ids::kProductIdText, text);
  // A TPV retry has already dropped the pad again: it is not connected yet.
  if (link.sessionObserver != nullptr && link.device) link.sessionObserver->padConnected(link);
}

// Blocking read of the next input report into inReport. False when the cycle
// ends without a report (the read failed or was cancelled for a stop).
bool readReport(ControllerLink& link) {
  // The -1 timeout leaves the read waiting until a report arrives, the read fails or it is
  // cancelled; count receives the bytes read, even on failure.
  std::size_t count = 0;
  const hid::ReadResult result =
      link.device->readInputReport(link.inReport.data(), link.inReport.size(), -1, &count);
  link.bytesRead = static_cast<std::uint32_t>(count);
  if (result == hid::ReadResult::Ok) {
    link.readStatus = kReadDelivered;
    return true;
  }
  // Only Failed sets kReadFailed; any other non-Ok result, such as a read cancelled by
  // StopPollWorker, leaves readStatus as it was.
  if (result == hid::ReadResult::Failed) link.readStatus = kReadFailed;
  return false;
}

}  // namespace

// For Ps4Style, AuthStep runs one step per cycle and no report is read until authStage reaches
// kAuthEnded; only reports with id 1 drive outputs. Ps3Style drives outputs after every successful
// read. A device whose family is None does nothing.
void PollOnce(ControllerLink& link, Display& display) {
  if (!link.device) {
    connect(link, display);
    return;
  }
  if (link.family.load() == PadFamily::Ps4Style) {
    AuthStep(link, display);
    if (link.authStage < kAuthEnded) return;
    if (readReport(link) && link.inReport[0] == 0x01) DrivePs4Outputs(link, display);
  } else if (link.family.load() == PadFamily::Ps3Style) {
    if (readReport(link)) DrivePs3Outputs(link);
  }
}

void PollCycle(ControllerLink& link, Display& display) {
  if (link.authStage < kAuthEnded) timing::sleepMs(kSearchPauseMs);
  PollOnce(link, display);
  UpdateDisplay(link, display);
}

void PollWorker(ControllerLink& link, Display& display) {
  while (link.running.load()) PollCycle(link, display);
}

void StartPollWorker(ControllerLink& link, Display& display) {
  {
    std::lock_guard guard(link.deviceMutex);
    // Cleared under deviceMutex, so a cancel left by the last StopPollWorker is undone before the
    // new thread starts reading.
    link.stopRequested = false;
    if (link.device) link.device->clearCancel();
  }
  // Set before the thread exists, so PollWorker's first check of running passes.
  link.running = true;
  link.worker = std::thread([&link, &display] { PollWorker(link, display); });
}

void StopPollWorker(ControllerLink& link) {
  // running is cleared first, and the read is then cancelled under the mutex, so a blocked
  // readInputReport returns and the loop sees running cleared at its next check.
  link.running = false;
  {
    std::lock_guard guard(link.deviceMutex);
    link.stopRequested = true;
    if (link.device) link.device->cancelRead();
  }
  // joinable guards a stop without a started worker and a second stop.
  if (link.worker.joinable()) link.worker.join();
}

}  // namespace tester
