// The tester as an operator uses it: tesvane started through its own main()
// on the simulated bench, driven by mouse clicks, keys and the window
// manager's close requests, and judged only by what its windows show.
//
// The simulated pads run on the program's real clock (their autopilots press
// one button after another); every step waits, bounded, for what the screen
// must come to show.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QTabBar>
#include <QWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tester/main_window/tesvane_main.h"
#include "testing/e2e/program_run.h"
#include "testing/e2e/screen.h"

namespace {

using namespace std::chrono_literals;
using e2e::Control;
using e2e::Program;

const QString kMainTitle = QStringLiteral("Zemrik Padtrion V1.37");
const QString kXInputTitle = QStringLiteral("Tarka Test V1.0.4");
const QString kTouchTitle = QStringLiteral("TouchPad");

// Main window ids.
constexpr int kConnectionLamp = 1000;
constexpr int kStatusText = 1014;
constexpr int kVendorIdText = 1084;
constexpr int kAuthLamp = 1003;
constexpr int kCrossLamp = 1021;
constexpr int kTouchArea = 1026;
constexpr int kSwatchL2 = 1068;
constexpr int kSwatchR2 = 1073;
constexpr int kSwatchBoth = 1074;
constexpr int kLedCross = 1070;
constexpr int kLedTriangle = 1072;
constexpr int kXInputButton = 1150;
constexpr int kSymbolTriangle = 1075;
constexpr int kSymbolCross = 1077;
// Touchpad window ids.
constexpr int kClearButton = 1000;
constexpr int kTabs = 1089;
constexpr int kCanvas = 1091;
constexpr int kPointDataButton = 1092;
// XInput window ids.
constexpr int kPlayerList = 1156;
constexpr int kCalibrationStatus = 1164;
constexpr int kVersionText = 1165;
constexpr int kCalibrateButton = 1163;
constexpr int kLeftStickText = 1119;

// One autopilot round of the PS4-style pad is 9 s; a step may have to wait
// for the next round.
constexpr auto kRound = 25s;

int RunTesvane(const std::string& scenario, const e2e::Journey& journey) {
  // The test records of the run go to a database of this test's own.
  const std::string records =
      ::testing::TempDir() + "tesvane_e2e_" + std::to_string(::getpid()) + ".sqlite";
  const int result = e2e::RunProgram(tester::TesvaneMain,
                                     {"--simulate=" + scenario, "--record-db", records}, journey);
  std::remove(records.c_str());
  return result;
}

bool IsColour(const QColor& colour, int red, int green, int blue) {
  return std::abs(colour.red() - red) < 40 && std::abs(colour.green() - green) < 40 &&
         std::abs(colour.blue() - blue) < 40;
}

// Waits for the lamp `id` of the main window to show (red, green, blue).
bool LampShows(Program& program, int id, int red, int green, int blue,
               std::chrono::milliseconds timeout = kRound) {
  return program.waitUntil(
      [=] { return IsColour(e2e::FaceColour(Control(kMainTitle, id)), red, green, blue); },
      timeout);
}

bool LampLeaves(Program& program, int id, int red, int green, int blue) {
  return program.waitUntil(
      [=] {
        QWidget* lamp = Control(kMainTitle, id);
        return lamp != nullptr && !IsColour(e2e::FaceColour(lamp), red, green, blue);
      },
      kRound);
}

bool TextShows(Program& program, const QString& title, int id, const QString& text,
               std::chrono::milliseconds timeout = kRound) {
  return program.waitUntil([=] { return e2e::TextOf(Control(title, id)) == text; }, timeout);
}

bool WindowShown(Program& program, const QString& title) {
  return program.waitUntil([=] { return e2e::VisibleWindow(title) != nullptr; }, 10s);
}

bool WindowHidden(Program& program, const QString& title) {
  return program.waitUntil([=] { return e2e::VisibleWindow(title) == nullptr; }, 10s);
}

// Closes the main window the way the operator does, and waits for the end.
void CloseMainWindow(Program& program) {
  program.post([] { e2e::RequestClose(e2e::VisibleWindow(kMainTitle)); });
  EXPECT_TRUE(program.waitForEnd(20s)) << "the program did not end on the main window's close";
}

// Drawn pixels of the touchpad window's surface: traces, points and marks
// are bright on its dark background.
int InkPixels(QWidget* canvas) {
  if (canvas == nullptr) return -1;
  const QImage image = canvas->grab().toImage();
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      ink += std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 96;
    }
  }
  return ink;
}

TEST(TesvaneJourney, ButtonLampAndLightbarSwatchesLightOnEveryPress) {
  RunTesvane("ps4", [](Program& program) {
    ASSERT_TRUE(TextShows(program, kMainTitle, kStatusText, "The device is connected"));
    // The symbols under Square and Cross are drawn one pixel smaller than
    // those under Triangle and Circle.
    const auto symbolHeights = program.onGui([] {
      return std::pair{QFontInfo(Control(kMainTitle, kSymbolCross)->font()).pixelSize(),
                       QFontInfo(Control(kMainTitle, kSymbolTriangle)->font()).pixelSize()};
    });
    ASSERT_TRUE(symbolHeights.has_value());
    EXPECT_EQ(symbolHeights->first, symbolHeights->second - 1);
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE("press " + std::to_string(press));
      EXPECT_TRUE(LampShows(program, kCrossLamp, 255, 0, 0)) << "Cross not red";
      EXPECT_TRUE(LampShows(program, kCrossLamp, 0, 255, 0)) << "Cross not green after release";
      EXPECT_TRUE(LampShows(program, kSwatchL2, 255, 0, 0)) << "L2 swatch not red";
      EXPECT_TRUE(LampShows(program, kSwatchR2, 0, 255, 0)) << "R2 swatch not green";
      EXPECT_TRUE(LampShows(program, kSwatchBoth, 0, 0, 255)) << "L2+R2 swatch not blue";
      EXPECT_TRUE(LampLeaves(program, kSwatchBoth, 0, 0, 255)) << "L2+R2 swatch stays blue";
    }
    CloseMainWindow(program);
  });
}

TEST(TesvaneJourney, Ps3LedsLightOnEveryPress) {
  RunTesvane("ps3", [](Program& program) {
    ASSERT_TRUE(TextShows(program, kMainTitle, kStatusText, "The device is connected"));
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE("press " + std::to_string(press));
      EXPECT_TRUE(LampShows(program, kLedCross, 255, 0, 0)) << "LED 2 not red";
      EXPECT_TRUE(LampLeaves(program, kLedCross, 255, 0, 0)) << "LED 2 stays red";
      EXPECT_TRUE(LampShows(program, kLedTriangle, 255, 0, 0)) << "LED 4 not red";
      EXPECT_TRUE(LampLeaves(program, kLedTriangle, 255, 0, 0)) << "LED 4 stays red";
    }
    CloseMainWindow(program);
  });
}

TEST(TesvaneJourney, TouchpadWindowOpensDrawsClearsHidesAndOpensAgain) {
  RunTesvane("ps4", [](Program& program) {
    ASSERT_TRUE(TextShows(program, kMainTitle, kStatusText, "The device is connected"));
    // Only the left button's double-click opens the touchpad window.
    program.post([] { e2e::DoubleClick(Control(kMainTitle, kTouchArea), Qt::MiddleButton); });
    EXPECT_EQ(program.onGui([] { return e2e::VisibleWindow(kTouchTitle) != nullptr; }), false)
        << "a middle double-click opened the touchpad window";

    program.post([] { e2e::DoubleClick(Control(kMainTitle, kTouchArea)); });
    ASSERT_TRUE(WindowShown(program, kTouchTitle)) << "a left double-click opened no window";
    EXPECT_TRUE(TextShows(program, kTouchTitle, 1094, "The device is connected"));

    // The pad's contacts draw traces on "Draw Line"; "Clear" empties it.
    ASSERT_TRUE(
        program.waitUntil([] { return InkPixels(Control(kTouchTitle, kCanvas)) > 500; }, kRound))
        << "nothing was drawn";
    const auto inkBeforeAndAfter = program.onGui([] {
      QWidget* canvas = Control(kTouchTitle, kCanvas);
      const int before = InkPixels(canvas);
      e2e::Click(Control(kTouchTitle, kClearButton));
      return std::pair{before, InkPixels(canvas)};
    });
    ASSERT_TRUE(inkBeforeAndAfter.has_value());
    EXPECT_LT(inkBeforeAndAfter->second, inkBeforeAndAfter->first / 4) << "Clear left the drawing";

    // "Draw Point" by a click on its tab: the point-data button is enabled.
    program.post([] {
      auto* tabs = qobject_cast<QTabBar*>(Control(kTouchTitle, kTabs));
      if (tabs != nullptr) e2e::ClickAt(tabs, tabs->tabRect(1).center());
    });
    EXPECT_TRUE(program.waitUntil([] {
      auto* tabs = qobject_cast<QTabBar*>(Control(kTouchTitle, kTabs));
      QWidget* button = Control(kTouchTitle, kPointDataButton);
      return tabs != nullptr && tabs->currentIndex() == 1 && button != nullptr &&
             button->isEnabled();
    })) << "the Draw Point tab was not selected";

    EXPECT_TRUE(program.waitUntil([] { return InkPixels(Control(kTouchTitle, kCanvas)) > 0; }))
        << "the point view shows nothing";

    // Escape hides it; a left double-click on the touch area opens it again.
    program.post([] { e2e::KeyClick(e2e::VisibleWindow(kTouchTitle), Qt::Key_Escape); });
    EXPECT_TRUE(WindowHidden(program, kTouchTitle)) << "Escape left the window open";
    program.post([] { e2e::DoubleClick(Control(kMainTitle, kTouchArea)); });
    ASSERT_TRUE(WindowShown(program, kTouchTitle)) << "the window did not open again";

    // The window manager's close request hides it too; it opens again.
    program.post([] { e2e::RequestClose(e2e::VisibleWindow(kTouchTitle)); });
    EXPECT_TRUE(WindowHidden(program, kTouchTitle)) << "the close request left the window open";
    program.post([] { e2e::DoubleClick(Control(kMainTitle, kTouchArea)); });
    EXPECT_TRUE(WindowShown(program, kTouchTitle)) << "the window did not open after its close";
    CloseMainWindow(program);
  });
}

TEST(TesvaneJourney, XInputWindowPlayerChoiceCalibrationCloseAndReopen) {
  RunTesvane("ps4", [](Program& program) {
    ASSERT_TRUE(WindowShown(program, kXInputTitle));
    EXPECT_TRUE(TextShows(program, kXInputTitle, kVersionText, "X105K210", 10s));

    // Player 2 from the list.
    program.post([] { e2e::Click(Control(kXInputTitle, kPlayerList)); });
    ASSERT_TRUE(program.waitUntil(
        [] {
          auto* list = qobject_cast<QComboBox*>(Control(kXInputTitle, kPlayerList));
          return list != nullptr && list->view()->isVisible();
        },
        10s))
        << "the player list did not open";
    program.post([] {
      e2e::ClickListEntry(qobject_cast<QComboBox*>(Control(kXInputTitle, kPlayerList)), 1);
    });
    EXPECT_TRUE(TextShows(program, kXInputTitle, kPlayerList, "player2", 10s));

    // A calibration run to its success text; the button is usable again.
    program.post([] { e2e::Click(Control(kXInputTitle, kCalibrateButton)); });
    EXPECT_TRUE(
        TextShows(program, kXInputTitle, kCalibrationStatus, QStringLiteral("校准成功!"), 30s))
        << "the calibration did not run to its success";
    EXPECT_TRUE(program.waitUntil([] {
      QWidget* button = Control(kXInputTitle, kCalibrateButton);
      return button != nullptr && button->isEnabled();
    }));

    // The close request hides it; the main window's "XInput" shows it again.
    program.post([] { e2e::RequestClose(e2e::VisibleWindow(kXInputTitle)); });
    EXPECT_TRUE(WindowHidden(program, kXInputTitle)) << "the close request left the window open";
    program.post([] { e2e::Click(Control(kMainTitle, kXInputButton)); });
    EXPECT_TRUE(WindowShown(program, kXInputTitle)) << "\"XInput\" did not show the window";
    CloseMainWindow(program);
  });
}

struct CalibrationCase {
  const char* scenario;
  const char* startupText;  // the calibration state read at start
  const char* version;
  const char* outcome;  // what a run of "开始校准" ends with
};

void PrintTo(const CalibrationCase& calibration, std::ostream* out) {
  *out << calibration.scenario;
}

class TesvaneCalibrationJourney : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(TesvaneCalibrationJourney, StartUpTextsAndARunToItsOutcome) {
  const CalibrationCase& expected = GetParam();
  RunTesvane(expected.scenario, [&](Program& program) {
    ASSERT_TRUE(WindowShown(program, kXInputTitle));
    EXPECT_TRUE(TextShows(program, kXInputTitle, kCalibrationStatus,
                          QString::fromUtf8(expected.startupText), 10s));
    EXPECT_TRUE(
        TextShows(program, kXInputTitle, kVersionText, QString::fromUtf8(expected.version), 10s));
    program.post([] { e2e::Click(Control(kXInputTitle, kCalibrateButton)); });
    EXPECT_TRUE(TextShows(program, kXInputTitle, kCalibrationStatus,
                          QString::fromUtf8(expected.outcome), 30s))
        << "the run did not end with " << expected.outcome;
    EXPECT_TRUE(program.waitUntil([] {
      QWidget* button = Control(kXInputTitle, kCalibrateButton);
      return button != nullptr && button->isEnabled();
    })) << "the button stayed disabled";
    CloseMainWindow(program);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, TesvaneCalibrationJourney,
    ::testing::Values(CalibrationCase{"ps4", "未校准", "X105K210", "校准成功!"},
                      CalibrationCase{"model-0137", "未校准", "1.05", "校准成功!"},
                      CalibrationCase{"calibration-fails", "未校准", "X105K210", "校准失败!"},
                      CalibrationCase{"keyboard-mode", "设备模式不正确，请切换到Xinput手柄模式!",
                                      "1.05", "键鼠模式下不能校准,请切换到Xinput手柄模式"},
                      CalibrationCase{"calibrated", "已校准", "1.05", "已校准!"}),
    [](const ::testing::TestParamInfo<CalibrationCase>& param) {
      std::string name = param.param.scenario;
      std::erase(name, '-');
      return name;
    });

TEST(TesvaneJourney, PadUnpluggedDuringTpvRetriesShowsTheDisconnection) {
  RunTesvane("tpv-unplug", [](Program& program) {
    // The pad connects, is dropped for TPV retries and leaves during one, all
    // within a few cycles. What must stay on screen: the connection lamp keeps
    // its "P4" (so a pad was there) and shows the disconnection reset.
    EXPECT_TRUE(program.waitUntil([] {
      return e2e::TextOf(Control(kMainTitle, kConnectionLamp)) == QStringLiteral("P4") &&
             e2e::TextOf(Control(kMainTitle, kStatusText)) ==
                 QStringLiteral("The device is disconnected") &&
             e2e::TextOf(Control(kMainTitle, kVendorIdText)).isEmpty() &&
             IsColour(e2e::FaceColour(Control(kMainTitle, kConnectionLamp)), 0, 0, 0);
    })) << "the pad that left still shows connected";
    EXPECT_EQ(program.onGui([] { return e2e::TextOf(Control(kMainTitle, kAuthLamp)); }),
              QStringLiteral(" "));
    CloseMainWindow(program);
  });
}

TEST(TesvaneJourney, WithoutCalibrationControllerTheProgramSaysSoAndEnds) {
  const int result = RunTesvane("no-calibration", [](Program& program) {
    bool found = false;
    ASSERT_TRUE(program.waitUntil(
        [&] { return e2e::MessageBoxText(QString(), &found) == QStringLiteral("打开设备失败"); }));
    EXPECT_EQ(program.onGui([] { return e2e::VisibleWindow(kMainTitle) != nullptr; }), false);
    program.post([] { e2e::AnswerMessageBox(QString()); });
    EXPECT_TRUE(program.waitForEnd()) << "the program did not end";
  });
  EXPECT_EQ(result, 0);
}

TEST(TesvaneJourney, XInputPadLeavingItsSlotBringsBackTheDisconnectedPicture) {
  RunTesvane("xinput-unplug", [](Program& program) {
    ASSERT_TRUE(WindowShown(program, kXInputTitle));
    // The stick texts show over the connected picture only.
    EXPECT_TRUE(
        program.waitUntil([] { return e2e::IsShown(Control(kXInputTitle, kLeftStickText)); }, 10s));
    EXPECT_TRUE(
        program.waitUntil([] { return !e2e::IsShown(Control(kXInputTitle, kLeftStickText)); }, 15s))
        << "the pad's controls stayed after it left";
    CloseMainWindow(program);
  });
}

}  // namespace
