#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/build_settings.h"
#include "platform/timing.h"
#include "sim/upgrade_controller.h"
#include "upgrader/log/log.h"
#include "upgrader/package/little_endian.h"
#include "upgrader/package/update_package.h"
#include "upgrader/resources/embedded_resources.h"
#include "upgrader/window/FlashoryDlg.h"
#include "upgrader/window/SimulatedBench.h"
#include "upgrader/window/tests/fake_flashory_window.h"

namespace upgrader {
namespace {

using testing::FakeFlashoryWindow;

constexpr char kModelName[] = "qxd51836";
constexpr char kRefusedText[] = "Device version is higher than File version\nCan't be Updated!";
constexpr char kRemovedText[] = "The device does not exist and has been removed!";

// A run of the simulated controller takes a few virtual seconds per IC.
constexpr std::uint64_t kRunLimitMs = 60000;

class FlashoryDlgTest : public ::testing::Test {
 protected:
  FlashoryDlgTest() {
    directory_ = std::filesystem::temp_directory_path() /
                 ("flashory_dlg_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    SetModuleDirOverride(directory_.string());
  }

  ~FlashoryDlgTest() override {
    if (dlg_) {
      // Let a job that is still finishing (its restart pause and end of IC
      // come after the result) end before the window goes.
      window_.RunUntil([&] { return !dlg_->JobInFlight() && !dlg_->WorkThreadBusy(); },
                       kRunLimitMs);
      dlg_->OnDestroy();
      dlg_.reset();
    }
    bench_.reset();
    SetModuleDirOverride(std::nullopt);
    g_isLogPrint = false;
    std::filesystem::remove_all(directory_);
  }

  void WriteSettings(const std::string& text) {
    std::ofstream(directory_ / "LogConfig.ini") << text;
  }

  // Builds the bench of `scenario` and starts the window on it.
  void Start(const std::string& scenario) {
    bench_ = MakeSimulatedBench(scenario, FindResource, clock_);
    ASSERT_TRUE(bench_);
    StartWindow();
  }

  void StartWindow() {
    FlashoryServices services;
    services.bus = bench_->bus.get();
    services.playerSlots = bench_->playerSlots.get();
    services.resources = resources_ ? resources_ : bench_->resources;
    services.computerName = computerName_;
    dlg_ = std::make_unique<CFlashoryDlg>(window_, services);
    window_.Attach(*dlg_);
    dlg_->OnInitDialog();
    window_.RunPosted();
  }

  bool RunUntilMessageBox(std::size_t count = 1) {
    return window_.RunUntil([&] { return window_.messageBoxes.size() >= count; }, kRunLimitMs);
  }

  // The controller is back in normal mode and registered.
  bool RunUntilRegisteredInNormalMode() {
    return window_.RunUntil(
        [&] { return dlg_->normalSlots()[0].holdsDevice() && !dlg_->JobInFlight(); }, kRunLimitMs);
  }

  std::string SampleSuccessText() {
    // The checksum sum of a good run is the package's own checksum total.
    const auto& image = dlg_->icImages()[0];
    const std::uint32_t total = le::read32(image, 0x18);
    char text[96];
    std::snprintf(text, sizeof text, "Update and Verify OK!\nCheckSum:0x%08X\nRelease:0x124\n",
                  total);
    return text;
  }

  timing::VirtualClock clock_;
  timing::ScopedClock scopedClock_{clock_};
  FakeFlashoryWindow window_{clock_};
  std::filesystem::path directory_;
  std::optional<SimulatedBench> bench_;
  ResourceLookup resources_;
  std::string computerName_ = "bench-pc";
  std::unique_ptr<CFlashoryDlg> dlg_;
};

TEST_F(FlashoryDlgTest, StartUpShowsPackageAndTheControllerInNormalMode) {
  Start("default");
  EXPECT_EQ(window_.windowCaption, kModelName);
  EXPECT_EQ(window_.text(kPackageVersionId), "V1.24");
  EXPECT_EQ(window_.progressLower, 0);
  EXPECT_EQ(window_.progressUpper, 112);
  EXPECT_EQ(window_.text(kDeviceNameId), kModelName);
  EXPECT_EQ(window_.text(kDeviceVersionId), "V1.23");
  EXPECT_TRUE(window_.enabled(kUpdateButtonId));
  EXPECT_TRUE(window_.timerActive(kUpdateTimerId));
  EXPECT_TRUE(window_.messageBoxes.empty());
  ASSERT_TRUE(dlg_->normalSlots()[0].holdsDevice());
  EXPECT_EQ(dlg_->normalSlots()[0].vendorId, settings::MakerVendorId);
  EXPECT_EQ(dlg_->normalSlots()[0].productId, 0x0137);
  EXPECT_FALSE(dlg_->updateSlots()[0].holdsDevice());
}

TEST_F(FlashoryDlgTest, WholeRunFromNormalModeEndsWithTheNewVersionRegistered) {
  Start("default");
  dlg_->OnBnClickedUpdateButton();
  EXPECT_TRUE(dlg_->updating());
  EXPECT_FALSE(window_.enabled(kUpdateButtonId));

  ASSERT_TRUE(RunUntilMessageBox());
  EXPECT_EQ(window_.messageBoxes[0].caption, "Update OK");
  EXPECT_EQ(window_.messageBoxes[0].text, SampleSuccessText());
  EXPECT_FALSE(dlg_->updating());
  // Positions 0 (start of the run and of the IC), then one per page up to
  // 112. The restart that follows may already have reset the bar to 0 (the
  // boot loader's removal outside a run), so look at the history up to 112.
  const auto& history = window_.progressHistory;
  const auto last = std::find(history.rbegin(), history.rend(), 112);
  ASSERT_NE(last, history.rend());
  const auto end = last.base();
  ASSERT_GE(end - history.begin(), 113);
  EXPECT_EQ(std::vector<int>(end - 112, end), [] {
    std::vector<int> positions;
    for (int p = 1; p <= 112; ++p) positions.push_back(p);
    return positions;
  }());
  for (auto after = end; after != history.end(); ++after) EXPECT_EQ(*after, 0);
  for (std::uint8_t done : dlg_->context().icDone) EXPECT_EQ(done, 0);

  ASSERT_TRUE(RunUntilRegisteredInNormalMode());
  EXPECT_EQ(window_.text(kDeviceVersionId), "V1.24");
  EXPECT_EQ(window_.text(kDeviceNameId), kModelName);
  EXPECT_TRUE(window_.enabled(kUpdateButtonId));
  EXPECT_EQ(bench_->controller->reportedVersion(0), 0x0124);
  EXPECT_EQ(window_.messageBoxes.size(), 1u);

  // The same controller, now up to date, is refused by a second click.
  dlg_->OnBnClickedUpdateButton();
  ASSERT_EQ(window_.messageBoxes.size(), 2u);
  EXPECT_EQ(window_.messageBoxes[1].text, kRefusedText);
  EXPECT_EQ(window_.messageBoxes[1].caption, "Error");
}

TEST_F(FlashoryDlgTest, ProtocolTwoBootLoaderRunsToTheEnd) {
  Start("protocol2");
  dlg_->OnBnClickedUpdateButton();
  ASSERT_TRUE(RunUntilMessageBox());
  EXPECT_EQ(window_.messageBoxes[0].text, SampleSuccessText());
  ASSERT_TRUE(RunUntilRegisteredInNormalMode());
  EXPECT_EQ(window_.text(kDeviceVersionId), "V1.24");
}

TEST_F(FlashoryDlgTest, SeveralIcsAreWrittenOneJobEach) {
  Start("multi-ic");
  EXPECT_EQ(window_.text(kPackageVersionId), "V1.24.31.205");
  EXPECT_EQ(window_.progressUpper, 112 + 24 + 16);
  EXPECT_EQ(window_.text(kDeviceVersionId), "V1.23.30.204");
  dlg_->OnBnClickedUpdateButton();
  ASSERT_TRUE(RunUntilMessageBox());
  EXPECT_EQ(window_.messageBoxes[0].caption, "Update OK");
  const std::string& text = window_.messageBoxes[0].text;
  EXPECT_EQ(text.rfind("Update and Verify OK!\nCheckSum:0x", 0), 0u) << text;
  // One result per IC, in the order they were written.
  const std::size_t first = text.find("Release:0x124\n");
  const std::size_t second = text.find("Release:0x131\n");
  const std::size_t third = text.find("Release:0x205\n");
  EXPECT_TRUE(first < second && second < third && third != std::string::npos) << text;
  EXPECT_EQ(window_.progressPos, 112 + 24 + 16);

  ASSERT_TRUE(RunUntilRegisteredInNormalMode());
  for (int ic = 0; ic < 3; ++ic) {
    EXPECT_EQ(bench_->controller->reportedVersion(ic), dlg_->config().icVersion[ic].version);
  }
  EXPECT_EQ(window_.text(kDeviceVersionId), "V1.24.31.205");
}

TEST_F(FlashoryDlgTest, UpToDateControllerIsRefusedUnlessShiftIsHeld) {
  Start("updated");
  EXPECT_EQ(window_.text(kDeviceVersionId), "V1.24");
  dlg_->OnBnClickedUpdateButton();
  ASSERT_EQ(window_.messageBoxes.size(), 1u);
  EXPECT_EQ(window_.messageBoxes[0].text, kRefusedText);
  EXPECT_EQ(window_.messageBoxes[0].caption, "Error");
  EXPECT_FALSE(dlg_->updating());
  EXPECT_TRUE(window_.enabled(kUpdateButtonId));
  window_.RunFor(3000);
  EXPECT_EQ(bench_->controller->restartCount(), 0);

  window_.shiftHeld = true;
  dlg_->OnBnClickedUpdateButton();
  window_.shiftHeld = false;
  EXPECT_TRUE(dlg_->updating());
  ASSERT_TRUE(RunUntilMessageBox(2));
  EXPECT_EQ(window_.messageBoxes[1].text, SampleSuccessText());
}

TEST_F(FlashoryDlgTest, ControllerAlreadyInItsBootLoaderStartsAtOnce) {
  Start("boot-loader");
  EXPECT_EQ(window_.text(kDeviceVersionId), "V1.23 ");
  ASSERT_TRUE(dlg_->updateSlots()[0].holdsDevice());
  EXPECT_EQ(dlg_->updateSlots()[0].updateId, 0x306);
  EXPECT_TRUE(dlg_->deviceInfos().empty());

  const int ticksBefore = window_.ticks(kUpdateTimerId);
  dlg_->OnBnClickedUpdateButton();
  EXPECT_TRUE(dlg_->updating());
  // The first tick of the run posts the job.
  ASSERT_TRUE(window_.RunUntil([&] { return dlg_->JobInFlight(); }, 1000));
  EXPECT_EQ(window_.ticks(kUpdateTimerId), ticksBefore + 1);
  EXPECT_FALSE(window_.timerActive(kUpdateTimerId));
  EXPECT_EQ(dlg_->context().currentIc, 0);

  ASSERT_TRUE(RunUntilMessageBox());
  EXPECT_EQ(window_.messageBoxes[0].text, SampleSuccessText());
}

TEST_F(FlashoryDlgTest, ControllerThatNeverComesBackEndsTheRunOnThe64thTick) {
  Start("no-return");
  dlg_->OnBnClickedUpdateButton();
  ASSERT_TRUE(dlg_->updating());
  const int ticksAtClick = window_.ticks(kUpdateTimerId);
  int ticksAtBox = -1;
  window_.onMessageBox = [&](const testing::MessageBoxRecord&) {
    ticksAtBox = window_.ticks(kUpdateTimerId);
    // The texts are set before the box is shown.
    EXPECT_EQ(window_.text(kDeviceNameId), "No Device");
    EXPECT_EQ(window_.text(kDeviceVersionId), "");
  };
  ASSERT_TRUE(RunUntilMessageBox());
  EXPECT_EQ(ticksAtBox - ticksAtClick, 64);
  EXPECT_EQ(window_.messageBoxes[0].text, kRemovedText);
  EXPECT_EQ(window_.messageBoxes[0].caption, "Error");
  EXPECT_FALSE(dlg_->updating());
  EXPECT_FALSE(window_.enabled(kUpdateButtonId));
  // The timer keeps running (and doing nothing) after the run.
  EXPECT_TRUE(window_.timerActive(kUpdateTimerId));
}

TEST_F(FlashoryDlgTest, ChecksumFaultShowsItsMessageAndTheNextRunStartsFromTheFirstIc) {
  Start("checksum-fault");
  dlg_->OnBnClickedUpdateButton();
  ASSERT_TRUE(RunUntilMessageBox());
  EXPECT_EQ(window_.messageBoxes[0].text, "Checksum error!");
  EXPECT_EQ(window_.messageBoxes[0].caption, "Error");
  EXPECT_FALSE(dlg_->updating());
  for (std::uint8_t done : dlg_->context().icDone) EXPECT_EQ(done, 0);
  // The controller stays in its boot loader; a click starts again at once.
  ASSERT_TRUE(dlg_->updateSlots()[0].holdsDevice());
  EXPECT_FALSE(window_.enabled(kUpdateButtonId));
}

TEST_F(FlashoryDlgTest, EveryFailureCodeShowsItsMessageBox) {
  Start("default");
  const std::pair<UpgradeError, const char*> cases[] = {
      {UpgradeError::VersionQueryFailed, "Firmware version error!(Cmd:0xE1)"},
      {UpgradeError::PrepareFailed,
       "App prepare to write a page of data command failed!(Cmd:0xE2)"},
      {UpgradeError::PageDataFailed, "App write a page of data command failed!"},
      {UpgradeError::EraseFailed, "App write erase a page of data command failed!(Cmd:0xE3)"},
      {UpgradeError::FlashWriteFailed,
       "The App notifies the device that the command to write a page of data to Flash "
       "failed!(Cmd:0xE4)"},
      {UpgradeError::ChecksumReadFailed, "Device Checksum Read error!(Cmd:0xE5)"},
      {UpgradeError::ChecksumMismatch, "Checksum error!"},
      {UpgradeError::ExitFailed, "Exit upgrade, enter normal mode command failed!(Cmd:0xE4)"},
      {UpgradeError::UpdateIdMismatch,
       "Firmware upgrade package is incorrect! (Upgrade ID inequality)"},
      {UpgradeError::DeviceRemoved, kRemovedText},
  };
  for (const auto& [error, text] : cases) {
    window_.messageBoxes.clear();
    dlg_->OnUpgradeResultStatus(UpgradeStatus::Failed, error, {});
    ASSERT_EQ(window_.messageBoxes.size(), 1u) << text;
    EXPECT_EQ(window_.messageBoxes[0].text, text);
    EXPECT_EQ(window_.messageBoxes[0].caption, "Error");
    EXPECT_FALSE(dlg_->updating());
  }
  // The window's texts change only for the removed device.
  EXPECT_EQ(window_.text(kDeviceNameId), "No Device");
  window_.messageBoxes.clear();
  dlg_->OnUpgradeResultStatus(UpgradeStatus::Failed, static_cast<UpgradeError>(-11), {});
  EXPECT_TRUE(window_.messageBoxes.empty());
}

TEST_F(FlashoryDlgTest, LossInTheBootLoaderIsFoundAgainByTheRescanOnTick30) {
  Start("boot-loader");
  const int controller = bench_->controllerId;
  dlg_->OnBnClickedUpdateButton();
  const std::string versionText = window_.text(kDeviceVersionId);

  // Lost before the first tick; back at once, but it cannot be opened while
  // its arrival is handled, so only the rescan can find it.
  bench_->bus->unplug(controller);
  window_.RunPosted();
  EXPECT_TRUE(dlg_->updatingRemove());
  EXPECT_FALSE(dlg_->updateSlots()[0].holdsDevice());
  EXPECT_EQ(window_.text(kDeviceVersionId), versionText);  // a run leaves the texts alone
  bench_->bus->setOpenRefused(controller, true);
  bench_->bus->plug(controller);
  window_.RunPosted();
  EXPECT_FALSE(dlg_->updateSlots()[0].holdsDevice());
  bench_->bus->setOpenRefused(controller, false);

  const int ticksAtLoss = window_.ticks(kUpdateTimerId);
  ASSERT_TRUE(window_.RunUntil([&] { return dlg_->JobInFlight(); }, 10000));
  EXPECT_EQ(window_.ticks(kUpdateTimerId) - ticksAtLoss, 31);  // tick 30 rescans, 31 posts
  ASSERT_TRUE(RunUntilMessageBox());
  EXPECT_EQ(window_.messageBoxes[0].text, SampleSuccessText());
}

TEST_F(FlashoryDlgTest, LossWithoutReturnGivesUpAfterSixtyTicks) {
  Start("boot-loader");
  dlg_->OnBnClickedUpdateButton();
  bench_->bus->unplug(bench_->controllerId);
  window_.RunPosted();
  const int ticksAtLoss = window_.ticks(kUpdateTimerId);
  int ticksAtBox = -1;
  window_.onMessageBox = [&](const testing::MessageBoxRecord&) {
    ticksAtBox = window_.ticks(kUpdateTimerId);
  };
  ASSERT_TRUE(RunUntilMessageBox());
  EXPECT_EQ(ticksAtBox - ticksAtLoss, 62);
  EXPECT_EQ(window_.messageBoxes[0].text, kRemovedText);
  EXPECT_FALSE(dlg_->updatingRemove());
}

TEST_F(FlashoryDlgTest, NormalModeRemovalShowsNoDeviceOnlyOutsideARun) {
  Start("default");
  bench_->bus->unplug(bench_->controllerId);
  window_.RunPosted();
  EXPECT_EQ(window_.text(kDeviceNameId), "No Device");
  EXPECT_EQ(window_.text(kDeviceVersionId), "");
  EXPECT_FALSE(window_.enabled(kUpdateButtonId));
  EXPECT_FALSE(dlg_->normalSlots()[0].holdsDevice());

  bench_->bus->plug(bench_->controllerId);
  window_.RunPosted();
  EXPECT_EQ(window_.text(kDeviceVersionId), "V1.23");
  EXPECT_TRUE(window_.enabled(kUpdateButtonId));

  // During a run the controller's leave for its boot loader changes nothing
  // on screen.
  dlg_->OnBnClickedUpdateButton();
  ASSERT_TRUE(window_.RunUntil([&] { return !dlg_->normalSlots()[0].holdsDevice(); }, 5000));
  EXPECT_EQ(window_.text(kDeviceNameId), kModelName);
  EXPECT_EQ(window_.text(kDeviceVersionId), "V1.23");
  EXPECT_FALSE(window_.enabled(kUpdateButtonId));
}

TEST_F(FlashoryDlgTest, ClickDuringARunDoesNothing) {
  Start("default");
  dlg_->OnBnClickedUpdateButton();
  window_.RunFor(50);
  const int restarts = bench_->controller->restartCount();
  dlg_->OnBnClickedUpdateButton();
  window_.RunFor(50);
  EXPECT_EQ(bench_->controller->restartCount(), restarts);
  EXPECT_TRUE(window_.messageBoxes.empty());
}

// Packages that would fail only after the knock are refused when they are
// loaded: an image shorter than its header, a page size the frames cannot
// carry, an image whose update id is not its record's, a swapped pair of
// bytes. Update then switches no controller into its boot loader.
TEST_F(FlashoryDlgTest, PackageThatFailsItsChecksIsRefusedAtLoadAndNothingIsKnocked) {
  const SimulatedPackage good = BuildSimulatedPackage(1);
  ASSERT_FALSE(good.package.empty());
  const std::size_t image = kPackageImagesOffset;
  const std::function<void(SimulatedPackage&)> spoilers[] = {
      [](SimulatedPackage& p) {  // image of 40 bytes, shorter than its header
        le::write32(p.config, kUpgradeConfigOffset + 276, 40);
      },
      [=](SimulatedPackage& p) { le::write32(p.package, image + 0x0C, 96); },
      [=](SimulatedPackage& p) { le::write32(p.package, image + 0x00, 0x999); },
      [=](SimulatedPackage& p) { std::swap(p.package[image + 600], p.package[image + 601]); },
  };
  for (const auto& spoil : spoilers) {
    SimulatedPackage package = good;
    spoil(package);
    resources_ = [&package](std::string_view type, int id) -> std::span<const std::uint8_t> {
      if (type != kResourceType) return {};
      return id == kConfigResourceId ? std::span<const std::uint8_t>(package.config)
                                     : std::span<const std::uint8_t>(package.package);
    };
    window_.messageBoxes.clear();
    Start("default");
    ASSERT_EQ(window_.messageBoxes.size(), 1u);
    EXPECT_EQ(window_.messageBoxes[0].text, "获取升级包文件失败！");
    EXPECT_TRUE(dlg_->icImages()[0].empty());

    dlg_->OnBnClickedUpdateButton();
    ASSERT_EQ(window_.messageBoxes.size(), 2u);
    EXPECT_EQ(window_.messageBoxes[1].text, "获取升级包文件失败！");
    EXPECT_EQ(window_.messageBoxes[1].caption, "Error");
    EXPECT_FALSE(dlg_->updating());
    window_.RunFor(3000);
    EXPECT_EQ(bench_->controller->restartCount(), 0);
    EXPECT_FALSE(bench_->controller->inBootLoader());
    dlg_->OnDestroy();
    dlg_.reset();
  }
}

// A record whose second normal-mode pair is the maker's boot-loader id: the
// pair is cleared, so the boot loader is never taken for a normal controller.
TEST_F(FlashoryDlgTest, NormalModePairEqualToABootLoaderIdIsCleared) {
  SimulatedPackage package = BuildSimulatedPackage(1);
  le::write16(package.config, kUpgradeConfigOffset + 256 + 4, settings::MakerVendorId);
  le::write16(package.config, kUpgradeConfigOffset + 256 + 6, 0x0001);
  resources_ = [&package](std::string_view type, int id) -> std::span<const std::uint8_t> {
    if (type != kResourceType) return {};
    return id == kConfigResourceId ? std::span<const std::uint8_t>(package.config)
                                   : std::span<const std::uint8_t>(package.package);
  };
  Start("boot-loader");
  EXPECT_EQ(dlg_->config().normalModeIds[1], UsbIdPair{});
  EXPECT_EQ(dlg_->config().normalModeIds[0], (UsbIdPair{settings::MakerVendorId, 0x0137}));
  // The controller in its boot loader is held as such, not as a normal one.
  EXPECT_TRUE(dlg_->updateSlots()[0].holdsDevice());
  EXPECT_FALSE(dlg_->normalSlots()[0].holdsDevice());
}

// A second boot loader with the same ids and update id as the one held is
// not taken into another slot.
TEST_F(FlashoryDlgTest, SecondUpdateModeControllerWithTheSameIdsIsRefused) {
  Start("boot-loader");
  ASSERT_TRUE(dlg_->updateSlots()[0].holdsDevice());
  auto second =
      std::make_shared<sim::UpgradeController>(*SimulatedControllerOptions("boot-loader"));
  const int secondId =
      bench_->bus->addDevice(second, second->initialVendorId(), second->initialProductId());
  window_.RunPosted();
  EXPECT_FALSE(dlg_->UpdateDeviceArrival(bench_->bus->pathOf(secondId)));
  EXPECT_FALSE(dlg_->updateSlots()[1].holdsDevice());
  EXPECT_NE(dlg_->updateSlots()[0].devicePath, bench_->bus->pathOf(secondId));
}

// The loss record is written on the first loss of a run only.
TEST_F(FlashoryDlgTest, DeviceRemoveRecordIsWrittenOnlyOnTheFirstLoss) {
  WriteSettings("[Settings]\nIsLogPrint=true\n");
  Start("boot-loader");
  dlg_->OnBnClickedUpdateButton();
  const int controller = bench_->controllerId;
  bench_->bus->unplug(controller);
  window_.RunPosted();
  bench_->bus->plug(controller);
  window_.RunPosted();
  ASSERT_TRUE(dlg_->updateSlots()[0].holdsDevice());
  bench_->bus->unplug(controller);
  window_.RunPosted();
  EXPECT_TRUE(dlg_->updatingRemove());
  bench_->bus->plug(controller);
  window_.RunPosted();

  std::ifstream file(CurrentLogFilePath());
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string record = "Line:682:Device remove m_updatingRemove==true";
  const std::size_t first = log.find(record);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(record, first + 1), std::string::npos) << log;
}

TEST_F(FlashoryDlgTest, SubVersionShownOnStaffComputersAndBySettings) {
  // Sub-version display is on for a staff computer, or by IsShowSubVer; the
  // sample IC does not show its sub-version, so only the flags change.
  computerName_ = std::string(settings::StaffComputerPrefix) + "07";
  Start("default");
  EXPECT_TRUE(dlg_->staffComputer());
  EXPECT_TRUE(dlg_->subVersionDisplay());
  EXPECT_EQ(window_.text(kPackageVersionId), "V1.24");
  dlg_->OnDestroy();
  dlg_.reset();

  WriteSettings("[Settings]\nIsShowSubVer=TRUE\n");
  computerName_ = "bench-pc";
  Start("default");
  EXPECT_FALSE(dlg_->staffComputer());
  EXPECT_TRUE(dlg_->subVersionDisplay());
}

TEST_F(FlashoryDlgTest, LogRecordsCarryTheWindowSourceName) {
  WriteSettings("[Settings]\nIsLogPrint=true\n");
  Start("no-return");
  dlg_->OnBnClickedUpdateButton();
  ASSERT_TRUE(RunUntilMessageBox());
  const std::string path = CurrentLogFilePath();
  ASSERT_FALSE(path.empty());
  std::ifstream file(path);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const std::string& record : std::vector<std::string>{
           "\nFlashoryDlg.cpp OnInitDialog() Line:144:isZemrikEmpN:0,isCfgShowSubVer:0",
           "\nFlashoryDlg.cpp OnBnClickedUpdateButton() Line:1090:pkgVer:124,devVer:123",
           "\nFlashoryDlg.cpp OnBnClickedUpdateButton() Line:1114:升级开始.",
           "\nFlashoryDlg.cpp OnTimer() Line:1207:m_updatingRemove==false",
           "\nFlashoryDlg.cpp OnTimer() Line:1213:m_updatingRemoveRecordTime > 62",
           "\nFlashoryDlg.cpp OnUpgradeResultStatus() Line:1022:" + std::string(kRemovedText),
           "\nFlashoryDlg.cpp OnUpgradeResultStatus() Line:1026:m_hUpdate[2].hidDevice=0\n",
           "\nFlashoryDlg.cpp OnUpgradeResultStatus() Line:1033:升级结束.",
       }) {
    EXPECT_NE(log.find(record), std::string::npos) << record;
  }
}

}  // namespace
}  // namespace upgrader
