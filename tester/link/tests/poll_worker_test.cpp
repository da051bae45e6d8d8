#include "tester/link/poll_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/timing.h"
#include "sim/ps3_pad.h"
#include "sim/ps4_pad.h"
#include "sim/sim_bus.h"
#include "tester/link/control_ids.h"
#include "tester/link/live_display.h"
#include "tester/link/pad_session_observer.h"
#include "tester/link/testing/recording_display.h"

namespace tester {
namespace {

using testing::LampState;

constexpr LampState kPressed{255, 0, 0, 1};
constexpr LampState kTested{0, 255, 0, 0};
constexpr LampState kUntested{0, 0, 0, 0};

class WorkerCycleTest : public ::testing::Test {
 protected:
  WorkerCycleTest() {
    link.running = true;
    ResetDisplay(link, display);
  }

  std::optional<std::string> text(int id) { return display.text(Window::Main, id); }

  timing::VirtualClock clock;
  timing::ScopedClock scoped{clock};
  sim::Bus bus{clock};
  ControllerLink link{bus};
  testing::RecordingDisplay display;
};

TEST_F(WorkerCycleTest, ConnectCheckReadUnplugAndRediscover) {
  sim::Ps4PadOptions options;
  options.busyStatusPolls = 2;
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  const int id = bus.addDevice(pad, sim::kPs4ProbedVendorId, sim::kPs4ProbedProductId);
  display.openTouchWindow(false);

  // Searching while nothing is there: 10 ms a cycle, nothing shown.
  bus.unplug(id);
  display.clearCalls();
  PollCycle(link, display);
  EXPECT_TRUE(display.calls().empty());
  EXPECT_EQ(clock.sleptMs(), 10u);
  bus.plug(id);

  // The connecting cycle shows the connection and runs the TPV query; no read.
  PollCycle(link, display);
  EXPECT_EQ(text(ids::kStatusText), "The device is connected");
  EXPECT_EQ(display.lamp(Window::Main, ids::kConnectionLamp), (LampState{0, 255, 255, 1}));
  EXPECT_EQ(text(ids::kConnectionLamp), "P4");
  EXPECT_EQ(display.text(Window::Touchpad, ids::kTouchWindowStatus), "The device is connected");
  EXPECT_EQ(text(ids::kTpvText), "[3C]");
  EXPECT_EQ(text(ids::kVendorIdText), "0f0d");
  EXPECT_EQ(text(ids::kProductIdText), "005a");
  EXPECT_EQ(link.authStage, 0);

  // One authentication step a cycle and no read, until the step that ends
  // the check: that cycle goes on to read the first report.
  pad->emit(sim::Ps4PadInput{});
  int cycles = 0;
  while (link.authStage < kAuthEnded && cycles < 50) {
    EXPECT_EQ(link.readStatus, kNoReadYet);
    PollCycle(link, display);
    ++cycles;
  }
  EXPECT_EQ(cycles, 1 + 6 + 3);  // page size, 5 pages and the switch, 3 status polls
  EXPECT_EQ(text(ids::kAuthLamp), "OK");
  EXPECT_EQ(link.readStatus, kReadDelivered);

  // Cross pressed, then released.
  sim::Ps4PadInput input;
  input.faceButtons = 0x20;
  pad->emit(input);
  const std::uint64_t sleptBefore = clock.sleptMs();
  PollCycle(link, display);
  EXPECT_EQ(clock.sleptMs(), sleptBefore);  // reading: no pause
  EXPECT_EQ(display.lamp(Window::Main, ids::kLampCross), kPressed);
  input.faceButtons = 0;
  pad->emit(input);
  PollCycle(link, display);
  EXPECT_EQ(display.lamp(Window::Main, ids::kLampCross), kTested);
  EXPECT_EQ(display.lamp(Window::Main, ids::kLampSquare), kUntested);

  // Unplugged: the read fails and the device is dropped without showing anything...
  pad->unplug();
  display.clearCalls();
  PollCycle(link, display);
  EXPECT_EQ(link.device, nullptr);
  EXPECT_EQ(link.family.load(), PadFamily::Ps4Style);
  EXPECT_TRUE(display.calls().empty());
  // ...and the next cycle finds nothing and resets the display.
  PollCycle(link, display);
  EXPECT_EQ(text(ids::kStatusText), "The device is disconnected");
  EXPECT_EQ(display.lamp(Window::Main, ids::kLampCross), kUntested);
  EXPECT_EQ(display.clearCanvasCount(), 1);
  EXPECT_EQ(link.family.load(), PadFamily::None);

  // Cross: black at the start, red, green, black after the unplug.
  std::vector<LampState> cross = display.lampHistory(Window::Main, ids::kLampCross);
  cross.erase(std::unique(cross.begin(), cross.end()), cross.end());
  EXPECT_EQ(cross, (std::vector<LampState>{kUntested, kPressed, kTested, kUntested}));

  // Plugged in again: connected again in the next cycle.
  bus.plug(id);
  PollCycle(link, display);
  EXPECT_EQ(text(ids::kStatusText), "The device is connected");
}

TEST_F(WorkerCycleTest, PadWhoseReadsKeepFailingIsReconnectedWithoutReset) {
  const int id = bus.addDevice(std::make_shared<sim::Ps4Pad>(), sim::kPs4DirectVendorId,
                               sim::kPs4DirectProductId);
  bus.injectFault(id, sim::Fault{sim::Call::Read, sim::FaultKind::Refuse, 0, -1, {}, {}});
  display.clearCalls();
  int connections = 0;
  for (int cycle = 0; cycle < 6; ++cycle) {
    PollCycle(link, display);
    if (link.device && link.readStatus == kNoReadYet) ++connections;
  }
  EXPECT_EQ(connections, 3);
  for (const testing::DisplayCall& call : display.calls()) {
    EXPECT_NE(call.text, "The device is disconnected");
  }
}

// What a session observer is told, in order.
class RecordingObserver final : public PadSessionObserver {
 public:
  void padConnected(const ControllerLink& link) override {
    events.push_back("connected " + std::to_string(link.vendorId));
  }
  void padReport(const ControllerLink& link, const PadState& state) override {
    events.push_back(std::string("report ") + (state.isPressed(PadButton::Cross) ? "cross" : "-") +
                     (link.authOutcome == CheckOutcome::Passed ? " auth-ok" : " auth-?") +
                     (link.tpvOutcome == CheckOutcome::Passed ? " tpv-ok" : " tpv-?"));
  }
  void padGone() override { events.push_back("gone"); }

  std::vector<std::string> events;
};

TEST_F(WorkerCycleTest, SessionObserverFollowsConnectionReportsAndUnplug) {
  RecordingObserver observer;
  link.sessionObserver = &observer;
  sim::Ps4PadOptions options;
  options.tpvErrorQueries = 1;  // the first TPV query fails: the pad is dropped and found again
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  bus.addDevice(pad, sim::kPs4ProbedVendorId, sim::kPs4ProbedProductId);

  PollCycle(link, display);  // TPV retry: no connection yet
  EXPECT_TRUE(observer.events.empty());
  for (int cycle = 0; cycle < 12 && link.authStage < kAuthEnded; ++cycle) {
    PollCycle(link, display);
    if (cycle == 0) pad->emit(sim::Ps4PadInput{});
  }
  sim::Ps4PadInput cross;
  cross.faceButtons = 0x20;
  pad->emit(cross);
  PollCycle(link, display);
  pad->unplug();
  PollCycle(link, display);  // the failed read drops the device
  PollCycle(link, display);  // nothing found: the reset, and the session ends
  PollCycle(link, display);  // still nothing: no second end

  EXPECT_EQ(observer.events, (std::vector<std::string>{"connected 3853", "report - auth-ok tpv-ok",
                                                       "report cross auth-ok tpv-ok", "gone"}));
}

TEST_F(WorkerCycleTest, Ps3PadIsReadWithAPauseAndHidesTheTouchWindow) {
  auto pad = std::make_shared<sim::Ps3Pad>();
  bus.addDevice(pad, sim::kPs3VendorId, sim::kPs3ProductId);
  display.openTouchWindow(true);
  PollCycle(link, display);
  EXPECT_EQ(text(ids::kConnectionLamp), "P3");
  EXPECT_EQ(text(ids::kAuthLamp), "none");
  EXPECT_EQ(display.lamp(Window::Main, ids::kAuthLamp), (LampState{255, 255, 255, 0}));
  EXPECT_EQ(text(ids::kAuthLabel), "");
  EXPECT_EQ(text(ids::kTpvText), "NULL");
  EXPECT_FALSE(display.touchActiveFlag());
  EXPECT_EQ(display.clearCanvasCount(), 1);

  sim::Ps3PadInput input;
  input.buttons1 = 0x01;  // Square with pressure
  input.pressures[sim::kPressureSquare] = 120;
  for (int i = 0; i < 3; ++i) {
    pad->emit(input);
    const std::uint64_t before = clock.sleptMs();
    PollCycle(link, display);
    EXPECT_EQ(clock.sleptMs() - before, 10u);
  }
  EXPECT_EQ(display.lamp(Window::Main, ids::kLampSquare), kPressed);
  EXPECT_EQ(display.lamp(Window::Main, ids::kLed1), kPressed);
  EXPECT_EQ(text(ids::kTriggerValue), "120");
  EXPECT_EQ(display.visible(ids::kPs3LedGroup), true);
  EXPECT_EQ(display.visible(ids::kLightbarGroup), false);
}

TEST_F(WorkerCycleTest, ShortAndForeignReportsAreHarmless) {
  sim::Ps4PadOptions options;
  options.capabilities = 0x4D;
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  const int id = bus.addDevice(pad, sim::kPs4DirectVendorId, sim::kPs4DirectProductId);
  PollCycle(link, display);  // connects
  sim::Ps4PadInput input;
  input.faceButtons = 0x20;
  input.shoulderButtons = 0x04;
  input.l2 = 90;
  pad->emit(input);
  PollCycle(link, display);
  EXPECT_EQ(pad->outputReports().size(), 1u);

  // A short report: the bytes it does not carry keep what the buffer held.
  bus.emitInputReport(id, {0x01, 0x80, 0x80});
  PollCycle(link, display);
  EXPECT_EQ(link.bytesRead, 3u);
  EXPECT_EQ(display.lamp(Window::Main, ids::kLampCross), kPressed);
  EXPECT_EQ(pad->outputReports().size(), 2u);

  // A report of another id drives no outputs and shows no buttons.
  display.clearCalls();
  bus.emitInputReport(id, sim::Bytes(64, 0x11));
  PollCycle(link, display);
  EXPECT_EQ(pad->outputReports().size(), 2u);
  for (const testing::DisplayCall& call : display.calls()) {
    EXPECT_NE(call.kind, testing::DisplayCall::Kind::Lamp);
  }
  EXPECT_NE(link.device, nullptr);
}

// Where in the checks the pad goes away: after so many connected cycles, or
// inside the TPV query of the connecting cycle.
struct VanishCase {
  const char* name;
  int cyclesBeforeUnplug;  // -1: during the TPV query's busy polls
  int stageAtUnplug;
};

class VanishDuringChecksTest : public WorkerCycleTest,
                               public ::testing::WithParamInterface<VanishCase> {};

TEST_P(VanishDuringChecksTest, PadIsDroppedInTheCycleThatFindsItGoneAndNeverShownNg) {
  const VanishCase& c = GetParam();
  sim::Ps4PadOptions options;
  options.busyStatusPolls = 50;
  if (c.cyclesBeforeUnplug < 0) options.tpvBusyPolls = 100;
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  const int id = bus.addDevice(pad, sim::kPs4ProbedVendorId, sim::kPs4ProbedProductId);
  // The query pauses 10 ms, then polls every 1 ms: gone halfway through.
  if (c.cyclesBeforeUnplug < 0) clock.schedule(10 + 10 + 20, [&] { bus.unplug(id); });

  PollCycle(link, display);
  for (int i = 0; i < c.cyclesBeforeUnplug; ++i) PollCycle(link, display);
  ASSERT_EQ(link.authStage, c.stageAtUnplug);
  if (c.cyclesBeforeUnplug >= 0) pad->unplug();
  ASSERT_FALSE(bus.isPlugged(id));

  int cycles = 0;
  while (text(ids::kStatusText) != "The device is disconnected" && cycles < 1000) {
    PollCycle(link, display);
    ++cycles;
  }
  // The cycle of the failed request drops the pad; the next finds nothing.
  EXPECT_EQ(cycles, c.cyclesBeforeUnplug < 0 ? 1 : 2);
  for (const testing::DisplayCall& call : display.calls()) {
    if (call.kind == testing::DisplayCall::Kind::Text && call.controlId == ids::kAuthLamp) {
      EXPECT_NE(call.text, "NG");
    }
  }
  EXPECT_EQ(link.device, nullptr);
  EXPECT_EQ(link.family.load(), PadFamily::None);
}

INSTANTIATE_TEST_SUITE_P(Stages, VanishDuringChecksTest,
                         ::testing::Values(VanishCase{"PageSize", 0, 0}, VanishCase{"Pages", 2, 1},
                                           VanishCase{"StatusPolls", 9, 2},
                                           VanishCase{"TpvQuery", -1, 0}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(WorkerCycleTest, SilentPadEndsTheCheckWithNgAfterTheBound) {
  sim::Ps4PadOptions options;
  options.answersPageSize = false;
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  bus.addDevice(pad, sim::kPs4ProbedVendorId, sim::kPs4ProbedProductId);
  PollCycle(link, display);
  pad->emit(sim::Ps4PadInput{});  // for the read of the cycle that ends the check
  int cycles = 0;
  while (link.authStage < kAuthEnded && cycles < 1000) {
    PollCycle(link, display);
    ++cycles;
  }
  EXPECT_EQ(cycles, 352);  // 351 failed page-size fetches, the next one ends the check
  EXPECT_EQ(text(ids::kAuthLamp), "NG");
  EXPECT_NE(link.device, nullptr);
}

// A pad whose TPV query fails is dropped and connected again without a
// reset; when it has been unplugged before discovery looks again, discovery
// finds nothing and the window must not go on showing it connected.
TEST_F(WorkerCycleTest, PadUnpluggedWhileItsTpvQueryIsRetriedShowsTheReset) {
  sim::Ps4PadOptions options;
  options.tpvErrorQueries = 100;
  options.unplugAfterTpvQuery = 2;
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  bus.addDevice(pad, sim::kPs4ProbedVendorId, sim::kPs4ProbedProductId);
  display.openTouchWindow(true);

  // Two failed queries: each drops the pad for a retry without a reset; the
  // pad leaves after the second.
  display.clearCalls();
  for (int query = 1; query <= 2; ++query) {
    PollCycle(link, display);
    EXPECT_EQ(link.family.load(), PadFamily::None);
    EXPECT_EQ(link.tpvRetries, query);
  }
  EXPECT_EQ(text(ids::kStatusText), "The device is connected");
  for (const testing::DisplayCall& call : display.calls()) {
    EXPECT_NE(call.text, "The device is disconnected") << "a retry is no disconnection";
  }
  const int clearsBefore = display.clearCanvasCount();

  // Discovery finds nothing: the disconnection reset, once.
  PollCycle(link, display);
  EXPECT_EQ(text(ids::kStatusText), "The device is disconnected");
  EXPECT_EQ(display.lamp(Window::Main, ids::kConnectionLamp), kUntested);
  EXPECT_EQ(text(ids::kVendorIdText), "");
  EXPECT_EQ(display.text(Window::Touchpad, ids::kTouchWindowStatus), "The device is disconnected");
  EXPECT_EQ(display.clearCanvasCount(), clearsBefore + 1);
  display.clearCalls();
  PollCycle(link, display);
  EXPECT_TRUE(display.calls().empty());
}

bool waitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

TEST(PollWorkerThreadTest, StopsWhileBlockedInAReadAndLeavesNothingLocked) {
  sim::Bus bus;  // system clock: the read really blocks
  const int id = bus.addDevice(std::make_shared<sim::Ps4Pad>(), sim::kPs4DirectVendorId,
                               sim::kPs4DirectProductId);
  ControllerLink link(bus);
  testing::RecordingDisplay display;
  StartPollWorker(link, display);
  ASSERT_TRUE(waitFor([&] { return display.text(Window::Main, ids::kConnectionLamp) == "P4"; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // into the blocking read
  StopPollWorker(link);
  EXPECT_FALSE(link.worker.joinable());
  std::unique_lock lock(link.deviceMutex, std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
  lock.unlock();
  EXPECT_EQ(bus.openHandleCount(id), 1);  // the pad stays open, only the worker ended

  // The worker can run again on the same link.
  StartPollWorker(link, display);
  StopPollWorker(link);
}

TEST(PollWorkerThreadTest, StopsWhileSearching) {
  sim::Bus bus;
  ControllerLink link(bus);
  testing::RecordingDisplay display;
  StartPollWorker(link, display);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  StopPollWorker(link);
  EXPECT_FALSE(link.worker.joinable());
}

TEST(PollWorkerThreadTest, AutopilotRoundTestsEveryButtonAndUnplugResetsThem) {
  timing::VirtualClock clock;
  timing::ScopedClock scoped(clock);
  sim::Bus bus(clock);
  sim::Ps4PadOptions options;
  options.reportIntervalMs = 4;
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  pad->useAutopilot();
  const int id = bus.addDevice(pad, sim::kPs4DirectVendorId, sim::kPs4DirectProductId);
  ControllerLink link(bus);
  testing::RecordingDisplay display;
  display.setRecordCalls(false);
  ResetDisplay(link, display);
  StartPollWorker(link, display);
  const int lamps[] = {ids::kLampRight,  ids::kLampLeft,      ids::kLampUp,     ids::kLampDown,
                       ids::kLampSquare, ids::kLampCross,     ids::kLampCircle, ids::kLampTriangle,
                       ids::kLampL1,     ids::kLampR1,        ids::kLampL2,     ids::kLampR2,
                       ids::kLampSelect, ids::kLampStart,     ids::kLampL3,     ids::kLampR3,
                       ids::kLampPs,     ids::kLampTouchClick};
  auto allTested = [&] {
    for (int lamp : lamps) {
      if (display.lamp(Window::Main, lamp) != kTested) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitFor(allTested));
  EXPECT_EQ(display.text(Window::Main, ids::kHeadphoneState).has_value(), true);
  EXPECT_NE(display.lampPoints(ids::kLeftStickLamp).point1, (LampPoint{128, 128}));

  bus.unplug(id);
  EXPECT_TRUE(waitFor([&] {
    return display.text(Window::Main, ids::kStatusText) == "The device is disconnected";
  }));
  StopPollWorker(link);
  for (int lamp : lamps) EXPECT_EQ(display.lamp(Window::Main, lamp), kUntested) << lamp;
}

}  // namespace
}  // namespace tester
