/*
 * Tests the calibration code against a simulated bus running on a virtual clock. Covered are the
 * command frame layout, the version and status texts, device discovery, start-up queries of both
 * models, every scripted run outcome, the retry and poll bounds, transfer faults and a silent pad.
 * Pauses advance virtual time instead of waiting, so elapsed times can be asserted exactly in
 * milliseconds.
 */
#include <gtest/gtest.h>

#include "platform/build_settings.h"
#include "platform/timing.h"
#include "sim/calibration_pad.h"
#include "sim/sim_bus.h"
#include "tester/xinput_window/calibration_queries.h"
#include "tester/xinput_window/calibration_run.h"
#include "tester/xinput_window/tests/recording_view.h"

namespace xinput {
namespace {

using testing::RecordingView;
using Model = sim::CalibrationPad::Model;

TEST(CalibrationProtocol, CommandFramesAndVersionTexts) {
  const std::pair<std::uint8_t, std::uint8_t> codes[] = {
      {0x10, 0xEF}, {0x30, 0xCF}, {0x31, 0xCE}, {0x20, 0xDF}, {0xA0, 0x5F}};
  // Byte 4 of each frame must equal the value listed beside each code, which is the code's bitwise
  // complement.
  for (auto [code, complement] : codes) {
    std::vector<std::uint8_t> frame = CommandReport(code, 65);
    ASSERT_EQ(frame.size(), 65u);
    EXPECT_EQ(frame[0], 0x01);
    EXPECT_EQ(frame[1], 0xA5);
    EXPECT_EQ(frame[2], code);
    EXPECT_EQ(frame[3], 0x5A);
    EXPECT_EQ(frame[4], complement);
    // 65 bytes less the 5 header bytes leaves 60 bytes, all of which must be zero.
    EXPECT_EQ(std::count(frame.begin() + 5, frame.end(), 0), 60);
  }
  // The frame length follows the size argument.
  EXPECT_EQ(CommandReport(0x20, 64).size(), 64u);

  auto reply = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    ReplyReport report;
    report.version[0] = a;
    report.version[1] = b;
    report.version[2] = c;
    report.version[3] = d;
    return report;
  };
  // The expected strings pin the exact formatting: lower-case hex digits for the 0135 and
  // upper-case for the 0137.
  EXPECT_EQ(FirmwareVersionText0135(reply(0x01, 0x05, 0x02, 0x10)), "X105K210");
  EXPECT_EQ(FirmwareVersionText0135(reply(0x00, 0x0C, 0x01, 0x09)), "X0cK109");
  EXPECT_EQ(FirmwareVersionText0135(reply(0xAB, 0x09, 0xFF, 0x0A)), "Xab09Kffa");
  EXPECT_EQ(FirmwareVersionText0137(reply(0x01, 0x05, 0, 0)), "1.05");
  EXPECT_EQ(FirmwareVersionText0137(reply(0x02, 0x0A, 0, 0)), "2.0A");
  EXPECT_EQ(FirmwareVersionText0137(reply(0x1F, 0xC3, 0, 0)), "1F.C3");

  // nullopt marks a status the model's start-up shows no text for, such as 4 and 5 on the 0135 and
  // 0xAA on the 0137.
  EXPECT_FALSE(StartupStatusText(CalibrationModel::Model0135, 4).has_value());
  EXPECT_FALSE(StartupStatusText(CalibrationModel::Model0135, 5).has_value());
  EXPECT_EQ(StartupStatusText(CalibrationModel::Model0137, 4), std::string("校准失败!"));
  EXPECT_FALSE(StartupStatusText(CalibrationModel::Model0137, 0xAA).has_value());
  const std::uint8_t tooShort[12] = {};
  // A 12-byte buffer is too short to parse into a reply.
  EXPECT_FALSE(ParseReplyReport(tooShort, sizeof tooShort).has_value());
}

class CalibrationTest : public ::testing::Test {
 protected:
  // Adds one pad under the maker's vendor id with its model's product id. The fixture's link must
  // find it, and the pad is returned so the test can script it.
  std::shared_ptr<sim::CalibrationPad> attach(Model model) {
    auto pad = std::make_shared<sim::CalibrationPad>(model);
    const std::uint16_t pid = model == Model::Pid0135 ? 0x0135 : 0x0137;
    deviceId = bus.addDevice(pad, settings::MakerVendorId, pid);
    EXPECT_TRUE(link.FindCalibrationDevice(bus, DefaultModelList()));
    return pad;
  }

  // Members are built in declaration order, so the clock exists before ScopedClock installs it and
  // before the bus uses it; destruction runs in reverse.
  timing::VirtualClock clock;
  timing::ScopedClock scoped{clock};
  sim::Bus bus{clock};
  int deviceId = 0;
  CalibrationLink link;
  RecordingView view;
  StopSignal stop;
};

TEST_F(CalibrationTest, FindsTheFirstMatchingInterfaceAndClosesTheOthers) {
  auto other = std::make_shared<sim::CalibrationPad>(Model::Pid0135);
  // The other vendor's interface and the one whose open is refused must both be passed over before
  // the 0x0137.
  const int foreign = bus.addDevice(other, 0x054C, 0x0135);
  const int refused = bus.addDevice(other, settings::MakerVendorId, 0x0135);
  bus.setOpenRefused(refused, true);
  const int wanted = bus.addDevice(std::make_shared<sim::CalibrationPad>(Model::Pid0137),
                                   settings::MakerVendorId, 0x0137);
  bus.addDevice(std::make_shared<sim::CalibrationPad>(Model::Pid0135), settings::MakerVendorId,
                0x0135);
  ASSERT_TRUE(link.FindCalibrationDevice(bus, DefaultModelList()));
  EXPECT_EQ(link.productId(), 0x0137);
  EXPECT_EQ(link.model(), CalibrationModel::Model0137);
  // The non-matching interface holds no open handle afterwards, and the chosen one holds exactly
  // one.
  EXPECT_EQ(bus.openHandleCount(foreign), 0);
  EXPECT_EQ(bus.openHandleCount(wanted), 1);

  CalibrationLink later;
  bus.unplug(wanted);
  EXPECT_TRUE(later.FindCalibrationDevice(bus, DefaultModelList()));
  EXPECT_EQ(later.model(), CalibrationModel::Model0135) << "the 0x0135 after the refused one";
  sim::Bus empty{clock};
  CalibrationLink nothing;
  EXPECT_FALSE(nothing.FindCalibrationDevice(empty, DefaultModelList()));
  EXPECT_FALSE(nothing.hasDevice());
  // With no device found, the start-up query fails.
  EXPECT_FALSE(QueryStateAndVersion(nothing, view));
}

TEST_F(CalibrationTest, StartupQueriesOf0135ShowStateAndVersion) {
  auto pad = attach(Model::Pid0135);
  pad->setStoredState(1);
  pad->setVersion({0x00, 0x0C, 0x01, 0x09});
  // The version fetch answers "not ready" three times before a valid reply, yet the command log
  // must show the version command sent only once.
  pad->setVersionNotReadyFetches(3);
  EXPECT_TRUE(QueryCalibrationState(link, view));
  EXPECT_TRUE(QueryFirmwareVersion(link, view));
  EXPECT_EQ(view.text(control::kCalibrationStatus), "已校准");
  EXPECT_EQ(view.text(control::kVersionText), "X0cK109");
  EXPECT_EQ(pad->commands(), (std::vector<std::uint8_t>{0x31, 0x10})) << "version sent once";

  // A controller that never validates its version: the fetches stop at the bound.
  RecordingView fresh;
  pad->setVersionNotReadyFetches(1000);
  // Recording starts here, so only the bounded version fetches are counted.
  bus.setRecording(true);
  EXPECT_FALSE(QueryFirmwareVersion(link, fresh));
  EXPECT_EQ(fresh.text(control::kVersionText), "");
  int fetches = 0;
  for (const sim::Transfer& transfer : bus.transfers())
    fetches += transfer.call == sim::Call::GetInput;
  EXPECT_EQ(fetches, kVersionFetchLimit);

  // Status 4 is not one the 0x0135 start-up shows.
  pad->setStoredState(4);
  // Cleared so the empty result proves that status 4 wrote no text.
  view.texts.erase(control::kCalibrationStatus);
  EXPECT_TRUE(QueryCalibrationState(link, view));
  EXPECT_EQ(view.text(control::kCalibrationStatus), "");
}

TEST_F(CalibrationTest, StartupQueryOf0137ShowsStateAndVersionOrVersionOnly) {
  auto pad = attach(Model::Pid0137);
  pad->setStoredState(5);
  pad->setVersion({0x02, 0x0A});
  EXPECT_TRUE(QueryStateAndVersion(link, view));
  EXPECT_EQ(view.text(control::kCalibrationStatus), "设备模式不正确，请切换到Xinput手柄模式!");
  EXPECT_EQ(view.text(control::kVersionText), "2.0A");

  RecordingView unknown;
  pad->setStoredState(9);
  pad->setVersion({0x01, 0x05});
  // An unknown status 9 leaves the status text blank, while the version is still shown.
  EXPECT_TRUE(QueryStateAndVersion(link, unknown));
  EXPECT_EQ(unknown.text(control::kCalibrationStatus), "");
  EXPECT_EQ(unknown.text(control::kVersionText), "1.05");

  // A failed send leaves both texts as they were.
  RecordingView failed;
  sim::Fault refuse;
  refuse.call = sim::Call::SetOutput;
  refuse.kind = sim::FaultKind::Refuse;
  bus.injectFault(deviceId, refuse);
  // A refused output transfer makes the query fail before either text is written.
  EXPECT_FALSE(QueryStateAndVersion(link, failed));
  EXPECT_TRUE(failed.texts.empty());
}

// One scripted run: the script passed to the simulated pad, the expected outcome and final status
// text, and whether the running text appears at any point.
struct RunCase {
  const char* name;
  Model model;
  sim::CalibrationScript script;
  CalibrationOutcome outcome;
  const char* text;
  bool showsRunning;
};

TEST_F(CalibrationTest, EveryOutcomeOfBothModels) {
  const RunCase cases[] = {
      {"0135 success", Model::Pid0135, {0, 3, 3}, CalibrationOutcome::Success, "校准成功!", true},
      {"0135 fails", Model::Pid0135, {1, 2, 4}, CalibrationOutcome::Failure, "校准失败!", true},
      {"0135 keyboard mode",
       Model::Pid0135,
       {0, 0, 5},
       CalibrationOutcome::KeyboardMouseMode,
       "键鼠模式下不能校准,请切换到Xinput手柄模式",
       false},
      {"0135 never accepts",
       Model::Pid0135,
       {5, 0, 3},
       CalibrationOutcome::Failure,
       "校准失败!",
       false},
      {"0135 runs for ever",
       Model::Pid0135,
       {0, 0, 2},
       CalibrationOutcome::Failure,
       "校准失败!",
       true},
      {"0137 success", Model::Pid0137, {4, 1, 3}, CalibrationOutcome::Success, "校准成功!", true},
      {"0137 already calibrated",
       Model::Pid0137,
       {0, 0, 1},
       CalibrationOutcome::AlreadyCalibrated,
       "已校准!",
       false},
      {"0137 keyboard mode",
       Model::Pid0137,
       {0, 5, 5},
       CalibrationOutcome::KeyboardMouseMode,
       "键鼠模式下不能校准,请切换到Xinput手柄模式",
       true},
      {"0137 fails", Model::Pid0137, {0, 0, 4}, CalibrationOutcome::Failure, "校准失败!", false},
      {"0137 never accepts",
       Model::Pid0137,
       {5, 0, 3},
       CalibrationOutcome::Failure,
       "校准失败!",
       false},
      {"0137 runs for ever",
       Model::Pid0137,
       {0, 0, 2},
       CalibrationOutcome::Failure,
       "校准失败!",
       true},
  };
  for (const RunCase& c : cases) {
    // Each case gets a fresh bus and link, so pads and faults from earlier cases cannot leak in;
    // the clock and the stop signal are shared.
    sim::Bus caseBus{clock};
    auto pad = std::make_shared<sim::CalibrationPad>(c.model);
    pad->setScript(c.script);
    caseBus.addDevice(pad, settings::MakerVendorId, c.model == Model::Pid0135 ? 0x0135 : 0x0137);
    CalibrationLink caseLink;
    ASSERT_TRUE(caseLink.FindCalibrationDevice(caseBus, DefaultModelList())) << c.name;
    RecordingView caseView;
    EXPECT_EQ(CalibrationRun(caseLink, caseView, stop), c.outcome) << c.name;
    EXPECT_EQ(caseView.text(control::kCalibrationStatus), c.text) << c.name;
    // The start button must be enabled again whatever the outcome.
    EXPECT_EQ(caseView.enabled(control::kCalibrateButton), true) << c.name;
    const auto& shown = caseView.textHistory[control::kCalibrationStatus];
    // Searches the whole text history, because the running text is later replaced by the outcome.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "校准中...,请晃动摇杆和板机到最大值!") > 0,
              c.showsRunning)
        << c.name;
  }
}

TEST_F(CalibrationTest, Model0135GivesUpAfterFiveStartsOrNinetyPolls) {
  auto pad = attach(Model::Pid0135);
  pad->setScript({5, 0, 3});
  std::uint64_t start = clock.nowMs();
  CalibrationRun(link, view, stop);
  // Five rejected start attempts at 15 ms each add up to 75 ms.
  EXPECT_EQ(clock.nowMs() - start, 5u * 15u);
  EXPECT_EQ(pad->commands(), std::vector<std::uint8_t>(5, 0x30));

  bus.unplug(deviceId);
  // attach runs FindCalibrationDevice on the fixture link again, so the link moves to the new pad.
  auto endless = attach(Model::Pid0135);  // a second pad; the link now holds it
  endless->setScript({0, 0, 2});
  start = clock.nowMs();
  EXPECT_EQ(CalibrationRun(link, view, stop), CalibrationOutcome::Failure);
  std::vector<std::uint8_t> sent = endless->commands();
  ASSERT_EQ(sent.size(), 91u);
  EXPECT_EQ(sent.front(), 0x30);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x31), 90);
  // One start plus 90 polls gives 91 commands. Time: 15 + 50 + 90*15 + 89*1000 = 90415 ms, with 89
  // one-second gaps between the 90 polls.
  EXPECT_EQ(clock.nowMs() - start, 15u + 50u + 90u * 15u + 89u * 1000u);
}

TEST_F(CalibrationTest, Model0137AlreadyCalibratedAnswersAfterFiftyMilliseconds) {
  auto pad = attach(Model::Pid0137);
  pad->setScript({0, 0, 1});
  const std::uint64_t start = clock.nowMs();
  EXPECT_EQ(CalibrationRun(link, view, stop), CalibrationOutcome::AlreadyCalibrated);
  EXPECT_EQ(clock.nowMs() - start, 50u);
  // The run stops after the second command at 50 ms, without polling.
  EXPECT_EQ(pad->commands(), (std::vector<std::uint8_t>{0xA0, 0x20}));
}

TEST_F(CalibrationTest, FailedTransferShowsFailureAndEnablesTheButton) {
  auto pad = attach(Model::Pid0135);
  pad->setScript({0, 10, 3});
  // Start and three state polls go through, then the fourth state command fails.
  sim::Fault refuse;
  refuse.call = sim::Call::SetOutput;
  refuse.kind = sim::FaultKind::Refuse;
  // skip=4 lets four sends through, the start and three polls, and refuses the fifth.
  refuse.skip = 4;
  bus.injectFault(deviceId, refuse);
  // Cleared first, so the final text must come from the run itself.
  view.setText(control::kCalibrationStatus, "");
  EXPECT_EQ(CalibrationRun(link, view, stop), CalibrationOutcome::TransferFailed);
  EXPECT_EQ(view.text(control::kCalibrationStatus), "校准失败!");
  EXPECT_EQ(view.enabled(control::kCalibrateButton), true);
}

TEST_F(CalibrationTest, SilentModel0137TimesOutInsteadOfWaitingForever) {
  auto pad = attach(Model::Pid0137);
  pad->setSilent(true);
  const std::uint64_t start = clock.nowMs();
  EXPECT_EQ(CalibrationRun(link, view, stop), CalibrationOutcome::TransferFailed);
  // The run ends exactly when the read timeout runs out.
  EXPECT_EQ(clock.nowMs() - start, static_cast<std::uint64_t>(kModel0137ReadTimeoutMs));
  EXPECT_EQ(view.text(control::kCalibrationStatus), "校准失败!");
  // The start-up query to the silent pad fails as well.
  EXPECT_FALSE(QueryStateAndVersion(link, view));
}

}  // namespace
}  // namespace xinput
