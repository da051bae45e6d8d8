// The main window with the program's real secondary windows: the XInput
// window opened at start and the touchpad window opened from the touch area,
// fed through the live display.

// The simulated pads come before Qt, whose `emit` keyword would clash with
// their emit() member.
#include "sim/ps4_pad.h"

#include "tester/main_window/qt_secondary_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>

#include "platform/build_settings.h"
#include "platform/dialog/dialog_template.h"
#include "platform/timing.h"
#include "sim/calibration_pad.h"
#include "sim/gamepad_slots.h"
#include "sim/sim_bus.h"
#include "tester/link/control_ids.h"
#include "tester/main_window/tesvane_dlg.h"
#include "tester/touchpad/new_dlg.h"
#include "tester/widgets/my_button.h"

namespace tester {
namespace {

// argc and argv sit at namespace scope because QApplication keeps references to them, so they must
// outlive it.
int argc = 1;
char programName[] = "qt_secondary_windows_test";
char* argv[] = {programName, nullptr};

// The application is created on the first call and never deleted, so each test in the process
// shares one instance.
QApplication& App() {
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// Pumps the window thread's events in slices of at most 5 ms until done holds. After 10 s of real
// time it returns false, so a display that never arrives fails the assertion instead of hanging.
bool RunUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

TEST(QtSecondaryWindows, TouchAreaOpensTheTouchpadWindowShowingTheConnection) {
  App();
  timing::VirtualClock clock;
  timing::ScopedClock scoped(clock);
  // The bus and the player slots run on the same virtual clock.
  sim::Bus bus(clock);
  sim::GamepadSlots playerSlots(clock);
  sim::Ps4PadOptions options;
  // With a 4 ms report interval and the autopilot, the pad streams input without the test setting
  // any.
  options.reportIntervalMs = 4;
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  pad->useAutopilot();
  bus.addDevice(pad, sim::kPs4ProbedVendorId, sim::kPs4ProbedProductId);
  bus.addDevice(std::make_shared<sim::CalibrationPad>(sim::CalibrationPad::Model::Pid0135),
                settings::MakerVendorId, 0x0135);

  // Declared outside the dialog's block, so it outlives the dialog that is handed a reference to
  // it.
  QtSecondaryWindows windows(bus, playerSlots);
  {
    CTesvaneDlg window(bus, playerSlots, windows, 0);
    ASSERT_TRUE(window.OnInitDialog());
    ASSERT_NE(window.xinputWindow(), nullptr);
    window.show();
    // Both the status text and the PS4-style family must be seen before the double-click, because
    // the touch window is opened only for such a pad.
    ASSERT_TRUE(RunUntil([&] {
      return dialog::control<QLineEdit>(window, ids::kStatusText)->text() ==
                 "The device is connected" &&
             window.link().family.load() == PadFamily::Ps4Style;
    }));

    // Calling the handler directly stands in for the operator's double-click.
    window.OnTouchAreaDoubleClicked();
    ASSERT_NE(window.touchWindow(), nullptr);
    auto& touch = dynamic_cast<CNewDlg&>(window.touchWindow()->widget());
    EXPECT_TRUE(touch.isVisible());
    EXPECT_EQ(touch.touchActive.load(), 1);
    EXPECT_EQ(dialog::control<QLineEdit>(touch, ids::kTouchWindowStatus)->text(),
              QStringLiteral("The device is connected"));
    auto* lamp = dialog::control<CMyButton>(touch, ids::kTouchWindowLamp);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->text(), QStringLiteral("P4"));
    EXPECT_EQ(lamp->lamp().green, 255);
    EXPECT_EQ(lamp->lamp().blue, 255);
    // The worker feeds its contact texts while it is active.
    ASSERT_TRUE(RunUntil([&] {
      return dialog::control<QLineEdit>(touch, ids::kTouchWindowId1)->text().startsWith("0x");
    }));
    // Closing inside the block ends the dialog before the secondary windows and the bus are
    // destroyed.
    window.close();
  }
}

}  // namespace
}  // namespace tester
