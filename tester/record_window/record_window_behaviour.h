#pragma once

// The behaviour of the "Test record" window, without the window: it follows
// each connected pad as the poll worker's session observer, keeps its test
// session, shows the live checklist and the verdict through a Display keyed
// by the window's control ids (the same coalescing hand-over as the other
// windows, so the worker never waits for the screen), attaches the serial the
// operator scans, and hands every finished session to the record keeper.
//
// The worker calls the observer methods, the window thread attachSerial, the
// keeper's thread showKeeperStatus; one mutex orders them, and each holds it
// only to update plain data and post changes.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "tester/link/display.h"
#include "tester/link/pad_session_observer.h"
#include "tester/records/record_keeper.h"
#include "tester/records/station_profile.h"
#include "tester/records/test_session.h"

namespace tester {

class RecordWindowBehaviour final : public PadSessionObserver {
 public:
  // `submit` receives each finished record (the keeper's submit); `wallClock`
  // gives UTC milliseconds for the records' start and end times.
  RecordWindowBehaviour(records::StationProfile profile, Display& display,
                        std::function<void(records::TestRecord)> submit,
                        std::function<std::int64_t()> wallClock);

  // Shows the idle window: no pad, every item open, no verdict.
  void showInitial(const std::string& storage);

  // PadSessionObserver (the poll worker)
  void padConnected(const ControllerLink& link) override;
  void padReport(const ControllerLink& link, const PadState& state) override;
  void padGone() override;

  // Window thread: the scanner's text followed by Enter. Attaches to the
  // session in progress, or to the next pad when none is connected. Blank
  // text is ignored.
  void attachSerial(const std::string& serial);

  // The keeper's thread: today's counts and what waits for the line server.
  void showKeeperStatus(const records::KeeperStatus& status);

 private:
  void show(const records::SessionView& view);
  void showVerdict(records::Verdict verdict);
  void showSerial();

  const records::StationProfile profile_;
  Display& display_;
  std::function<void(records::TestRecord)> submit_;
  std::function<std::int64_t()> wallClock_;
  std::string station_;

  std::mutex mutex_;
  std::optional<records::TestSession> session_;
  std::int64_t startedAtMs_ = 0;
  std::string serial_;  // for the session in progress, or the next one
  std::optional<records::SessionView> shown_;
  std::string storage_;
};

}  // namespace tester
