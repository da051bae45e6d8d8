// The command-line update run on the simulated bench, on virtual time.

#include "upgrader/cli/UpdateRunner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "platform/timing.h"
#include "upgrader/device_link/VersionText.h"
#include "upgrader/log/log.h"
#include "upgrader/package/file_io.h"
#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"
#include "upgrader/resources/embedded_resources.h"
#include "upgrader/window/SimulatedBench.h"

namespace upgrader {
namespace {

// Installs a VirtualClock for the whole test, so the runner's waits pass on virtual time.
// installed is declared after clock, so the clock already exists when ScopedClock is built.
struct RunnerFixture : ::testing::Test {
  timing::VirtualClock clock;
  timing::ScopedClock installed{clock};
  std::optional<SimulatedBench> bench;
  UpgradeConfig config;
  IcImageBuffers images;
  std::unique_ptr<UpdateRunner> runner;
  std::vector<std::string> steps;
  std::vector<int> positions;
  // Records every step text and every progress position the run reports, for the checks below.
  RunEvents events{[this](const std::string& text) { steps.push_back(text); },
                   [this](int position, int) { positions.push_back(position); }};

  // Builds a bench for the scenario on this test's clock, then loads its package and builds the
  // runner; a second Start in one test replaces both.
  void Start(const std::string& scenario) {
    bench = MakeSimulatedBench(scenario, FindResource, clock);
    ASSERT_TRUE(bench);
    Load();
  }
  // Loads the config and images from the bench's resources and builds the runner on the bench's
  // bus. It is called on its own when a test changes the bench's devices first.
  void Load() {
    ASSERT_TRUE(LoadUpgradeConfig(config, bench->resources, {}));
    ASSERT_TRUE(LoadUpdatePackage(config, images, bench->resources, {}));
    runner = std::make_unique<UpdateRunner>(*bench->bus, *bench->playerSlots, config, images);
  }
};

struct ScenarioCase {
  const char* scenario;
  RunOutcome outcome;
  UpgradeError error;
  std::size_t results;
  const char* versionAfter;
};

class Scenario : public RunnerFixture, public ::testing::WithParamInterface<ScenarioCase> {};

// Each case runs the update with default RunOptions and checks the outcome, the error, the number
// of IC results and the version after the verify.
TEST_P(Scenario, EndsWithItsOutcome) {
  const ScenarioCase& c = GetParam();
  Start(c.scenario);
  const RunResult result = runner->Run({}, events);
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(result.error, c.error);
  EXPECT_EQ(result.results.size(), c.results);
  EXPECT_EQ(result.versionAfter, c.versionAfter);
  if (c.outcome == RunOutcome::Updated) {
    // Every IC's checksum sum is its image's checksum total.
    for (std::size_t ic = 0; ic < c.results; ++ic) {
      // For every IC written, the checksum sum from the run must equal its image's checksum total,
      // and the simulated controller must report the package's version for it.
      EXPECT_EQ(result.results[ic].checksumSum,
                ValidateIcImage(images[ic]).layout.header.checksumTotal);
      EXPECT_EQ(bench->controller->reportedVersion(static_cast<int>(ic)),
                config.icVersion[ic].version);
    }
    // The last progress position reported must be the config's upper bound, so the bar ends full.
    EXPECT_EQ(positions.back(), ProgressUpperBound(config));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bench, Scenario,
    ::testing::Values(
        ScenarioCase{"default", RunOutcome::Updated, UpgradeError::None, 1, "V1.24"},
        ScenarioCase{"protocol2", RunOutcome::Updated, UpgradeError::None, 1, "V1.24"},
        ScenarioCase{"multi-ic", RunOutcome::Updated, UpgradeError::None, 3, "V1.24.31.205"},
        ScenarioCase{"boot-loader", RunOutcome::Updated, UpgradeError::None, 1, "V1.24"},
        ScenarioCase{"updated", RunOutcome::RefusedNotNewer, UpgradeError::None, 0, ""},
        ScenarioCase{"no-return", RunOutcome::Failed, UpgradeError::DeviceRemoved, 0, ""},
        ScenarioCase{"checksum-fault", RunOutcome::Failed, UpgradeError::ChecksumMismatch, 0, ""},
        // Every page verified, but the controller restarts with its old
        // firmware: never a success.
        ScenarioCase{"old-version", RunOutcome::VerifyWrongVersion, UpgradeError::None, 1,
                     "V1.23"}),
    [](const auto& test) {
      // gtest test names take only letters, digits and underscores, so "multi-ic" becomes
      // "multiic" and "no-return" becomes "noreturn".
      std::string name = test.param.scenario;
      std::erase(name, '-');
      return name;
    });

// --log FILE: every frame of the run goes to the named file.
TEST_F(RunnerFixture, LogFileGetsEveryFrameOfTheRun) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const std::string path = directory.path().toStdString() + "/run.log";
  // The log file is started before the bench exists, so the whole run goes to it.
  ASSERT_TRUE(StartLogFileAt(path));
  Start("protocol2");
  EXPECT_EQ(runner->Run({}, events).outcome, RunOutcome::Updated);
  // g_isLogPrint is cleared before the file is read back.
  g_isLogPrint = false;
  const FileRead log = ReadWholeFile(path);
  ASSERT_TRUE(log.bytes);
  const std::string text(log.bytes->begin(), log.bytes->end());
  // The records show a protocol 2 run, an outgoing 0xE2 prepare-page frame, an incoming 0xE5
  // checksum frame and the runner's own record.
  for (const char* record :
       {"DeviceManager.cpp DownLoadFirmware2_0() Line:484:升级过程开始，2.0协议",
        "DeviceManager.cpp SendDataToDevice() Line:1012:out data:[0x:a5],[0x:e2]",
        "DeviceManager.cpp ReadDataFromDevice() Line:1058:In data:[0x:a5],[0x:e5]",
        "UpdateRunner.cpp Run() Line:"}) {
    EXPECT_NE(text.find(record), std::string::npos) << record;
  }
}

TEST_F(RunnerFixture, UpToDateControllerIsWrittenWithForce) {
  // The "updated" controller already carries V1.24, which without --force is refused.
  Start("updated");
  RunOptions options;
  options.force = true;
  const RunResult result = runner->Run(options, events);
  EXPECT_EQ(result.outcome, RunOutcome::Updated);
  EXPECT_EQ(result.versionBefore, "V1.24");
}

TEST_F(RunnerFixture, NoControllerTouchesNothing) {
  Start("default");
  // With the controller unplugged, the run ends as NoController.
  bench->bus->unplug(bench->controllerId);
  EXPECT_EQ(runner->Run({}, events).outcome, RunOutcome::NoController);
  // A path that names no controller of the model is no controller either.
  bench->bus->plug(bench->controllerId);
  RunOptions options;
  // A path that names no controller also ends as NoController. The restart count of 0 then shows
  // that neither run restarted the controller.
  options.devicePath = "/dev/none";
  EXPECT_EQ(runner->Run(options, events).outcome, RunOutcome::NoController);
  EXPECT_EQ(bench->controller->restartCount(), 0);
}

// Back in the boot loader's place by the bound, or not at all: the verify
// waits its stated bound and fails.
TEST_F(RunnerFixture, ControllerThatNeverComesBackAfterTheLastIcFailsTheVerify) {
  // The default bench gets a replacement controller that starts in its boot loader and does not
  // return after its restart; the original controller is unplugged.
  bench = MakeSimulatedBench("default", FindResource, clock);
  ASSERT_TRUE(bench);
  sim::UpgradeControllerOptions options = *SimulatedControllerOptions("boot-loader");
  options.neverComesBack = true;
  bench->bus->unplug(bench->controllerId);
  auto controller = std::make_shared<sim::UpgradeController>(options);
  // The new device is added under the ids it starts with.
  bench->bus->addDevice(controller, controller->initialVendorId(), controller->initialProductId());
  // Load runs only after the swap, so the runner is built on the bus as it now stands.
  Load();

  const RunResult result = runner->Run({}, events);
  EXPECT_EQ(result.outcome, RunOutcome::VerifyNotBack);
  // The single IC was written, so the failure comes from the verify alone.
  ASSERT_EQ(result.results.size(), 1u);
  // The last step is the verify wait line, with the default bound of 15000 ms shown as 15 s.
  EXPECT_EQ(steps.back(), "Waiting up to 15 s for the controller to come back in normal mode");
}

TEST_F(RunnerFixture, ListShowsEveryControllerOfTheModelWithItsMode) {
  Start("default");
  std::vector<ControllerListing> listed = runner->List(false);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].bootLoader);
  // A controller in normal mode shows its version as "V1.23".
  EXPECT_EQ(listed[0].versionText, "V1.23");
  EXPECT_EQ(listed[0].productId, 0x0137);

  Start("boot-loader");
  listed = runner->List(false);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].bootLoader);
  // In the boot loader the version text has a trailing space, as the window shows it.
  EXPECT_EQ(listed[0].versionText, "V1.23 ");
}

TEST_F(RunnerFixture, WatchUpdatesThreePadsPluggedOneAfterAnother) {
  // The bench-day scenario brings in a new pad each time SwapInNextPad is called; Watch stops
  // after the limit of 3.
  Start("bench-day");
  std::vector<std::shared_ptr<sim::UpgradeController>> pads;
  std::vector<RunOutcome> outcomes;
  const int updated = runner->Watch(
      {}, events, 3,
      [&](int number, const RunResult& result) {
        EXPECT_EQ(number, static_cast<int>(outcomes.size()) + 1);
        outcomes.push_back(result.outcome);
        // Keeps the bench's controller at each result, so the checks below can tell the pads
        // apart.
        pads.push_back(bench->controller);
      },
      [&] { bench->SwapInNextPad(); });
  EXPECT_EQ(updated, 3);
  EXPECT_EQ(outcomes, std::vector<RunOutcome>(3, RunOutcome::Updated));
  ASSERT_EQ(pads.size(), 3u);
  // Neighbouring results came from different pads, so no finished pad was taken twice.
  EXPECT_NE(pads[0], pads[1]);
  EXPECT_NE(pads[1], pads[2]);
  // Every pad reports the package's version 0x0124 on IC 0.
  for (const auto& pad : pads) EXPECT_EQ(pad->reportedVersion(0), 0x0124);
}

}  // namespace
}  // namespace upgrader
