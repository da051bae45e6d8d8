/*
 * Runs the real CXBoxDlg under a QApplication against a simulated HID bus and gamepad slots on a
 * virtual clock. It checks the window's controls, its rendered pixels, and its close and quit
 * paths. Controls are found by object names that are their numeric control ids. Changes from the
 * workers reach the widgets only when the window thread processes events, so tests pump events
 * until the expected state appears before asserting on widgets or on a grabbed image.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/build_settings.h"
#include "platform/timing.h"
#include "sim/calibration_pad.h"
#include "sim/gamepad_slots.h"
#include "sim/sim_bus.h"
#include "tester/xinput_window/xbox_dialog.h"

namespace xinput {
namespace {

// The application lives from before the first test to after the last, and
// goes away before the process's exit handlers run Qt's own clean-up.
class QtEnvironment final : public ::testing::Environment {
 public:
  // QApplication keeps a reference to argc and uses argv, so both live in members for as long as
  // app_ does.
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[20] = "xbox_dialog_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation so it runs before any test. Google Test takes ownership
// of the environment.
[[maybe_unused]] const ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Pumps the window thread's events until `done` holds (at most a few seconds
// of real time: the workers run on the virtual clock, so this is quick).
bool PumpUntil(const std::function<bool()>& done) {
  // A ten-second limit of real time makes a state that never comes fail the assertion instead of
  // hanging the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Processes events for at most 5 ms per pass, then rechecks done().
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

class XBoxDialogTest : public ::testing::Test {
 protected:
  std::shared_ptr<sim::CalibrationPad> attachPad() {
    // Stored state 1 and the version bytes drive the status and version labels checked below. It
    // is registered under the maker's vendor id and product 0x0135, so the dialog's search finds
    // it.
    auto pad = std::make_shared<sim::CalibrationPad>(sim::CalibrationPad::Model::Pid0135);
    pad->setStoredState(1);
    pad->setVersion({0x01, 0x05, 0x02, 0x10});
    bus.addDevice(pad, settings::MakerVendorId, 0x0135);
    return pad;
  }

  timing::VirtualClock clock;
  timing::ScopedClock scoped{clock};
  sim::Bus bus{clock};
  sim::GamepadSlots playerSlots{clock};
};

TEST_F(XBoxDialogTest, PadHoldingAAndLeftTriggerLightsAAndFillsTheBar) {
  attachPad();
  gamepad::State held;
  held.buttons = gamepad::A;
  held.leftTrigger = 255;
  playerSlots.setState(0, held);

  int notices = 0;
  std::unique_ptr<CXBoxDlg> opened = OpenXInputWindow(bus, playerSlots, [&] { ++notices; });
  ASSERT_NE(opened, nullptr);
  CXBoxDlg& window = *opened;
  EXPECT_EQ(window.windowTitle(), "Tarka Test V1.0.4");
  EXPECT_EQ(window.size(), QSize(815, 545));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.findChild<QComboBox*>("1156")->currentText(), "player1");
  EXPECT_EQ(window.findChild<QLabel*>("1164")->text(), "已校准");
  EXPECT_EQ(window.findChild<QLabel*>("1165")->text(), "X105K210");
  EXPECT_EQ(window.findChild<QPushButton*>("1163")->text(), "开始校准");
  // The A control spans (577, 168) to (641, 232), so (609, 200) sampled below is its centre.
  EXPECT_EQ(window.findChild<QWidget*>("1116")->geometry(), QRect(577, 168, 64, 64));

  ASSERT_TRUE(PumpUntil([&] {
    auto* a = window.findChild<QWidget*>("1116");
    auto* bar = window.findChild<QProgressBar*>("1017");
    // All three must hold at once: the connected picture, A shown, and the left trigger bar at its
    // maximum of 255.
    return window.isConnectedShown() && a->isVisible() && bar->value() == 255;
  }));
  // One more pass so the repaints queued by the last changes are done before grab() renders the
  // window.
  QCoreApplication::processEvents();
  const QImage shot = window.grab().toImage();
  const QColor aCentre = shot.pixelColor(609, 200);
  EXPECT_GT(aCentre.green(), 200) << "lit A is bright green";
  EXPECT_GT(aCentre.red(), 100) << "with a white-hot core";
  const QColor unlitB = shot.pixelColor(660, 153);
  EXPECT_LT(unlitB.green(), 90) << "B is not lit";
  const QColor barFill = shot.pixelColor(60, 200);
  // The bar's chunk colour comes from its style sheet, rgb(0, 255, 0).
  EXPECT_EQ(barFill, QColor(0, 255, 0)) << "left trigger bar full";
  const QColor emptyBar = shot.pixelColor(760, 200);
  EXPECT_LT(emptyBar.green(), 100) << "right trigger at 0";
  EXPECT_EQ(window.findChild<QLabel*>("1130")->text(), "255");
  EXPECT_TRUE(window.findChild<QLabel*>("1119")->isVisible());
  // Trigger 255 becomes 255 * 257 = 65535 on the left motor.
  EXPECT_EQ(playerSlots.currentVibration(0).leftSpeed, 65535);

  // Closing runs closeEvent, which calls OnClose once and with it the notice passed to
  // OpenXInputWindow.
  window.close();
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(window.stopRequested());
  EXPECT_FALSE(window.isVisible());
}

TEST_F(XBoxDialogTest, UnpluggedPadSwapsToTheDisconnectedPictureAndHidesThePadControls) {
  attachPad();
  gamepad::State held;
  held.buttons = gamepad::B;
  playerSlots.setState(0, held);
  std::unique_ptr<CXBoxDlg> window = OpenXInputWindow(bus, playerSlots, [] {});
  ASSERT_NE(window, nullptr);
  auto* marker = window->findChild<QLabel*>("1118");
  auto* buttonB = window->findChild<QWidget*>("1114");
  // Waits until the pad is drawn as connected, with the stick marker and the held B shown.
  ASSERT_TRUE(PumpUntil([&] { return marker->isVisible() && buttonB->isVisible(); }));

  playerSlots.disconnect(0);
  ASSERT_TRUE(PumpUntil([&] { return !window->isConnectedShown() && !buttonB->isVisible(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(marker->isVisible());
  EXPECT_FALSE(window->findChild<QLabel*>("1121")->isVisible());
  EXPECT_FALSE(window->findChild<QWidget*>("1017")->isVisible());
  // The middle of the word "Disconnect" over the darkened pad.
  const QColor word = window->grab().toImage().pixelColor(411, 215);
  EXPECT_GT(word.red(), 150);
  EXPECT_LT(word.green(), 110);
}

TEST_F(XBoxDialogTest, MissingCalibrationDeviceTellsTheOperatorAndQuits) {
  // No device is on the bus, so the calibration device search fails.
  CXBoxDlg window(bus, playerSlots);
  QString shownText;
  QString shownCaption;
  // The message box runs its own modal loop inside OnInitDialog. This zero-delay timer fires
  // inside that loop, reads the box and accepts it, so exec returns and OnInitDialog can finish.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shownText = box->text();
      shownCaption = box->windowTitle();
      box->accept();
    }
  });
  EXPECT_FALSE(window.OnInitDialog());
  EXPECT_EQ(shownText, "打开设备失败");
  EXPECT_EQ(shownCaption, "prompt");
  EXPECT_TRUE(window.quitRequested());
  QCoreApplication::processEvents();  // the queued quit finds no loop to end here
}

}  // namespace
}  // namespace xinput
