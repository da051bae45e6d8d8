// The main window end to end: the real dialog on the offscreen platform, the
// real poll worker and live display, simulated pads on a simulated bus.

// The simulated pads come before Qt, whose `emit` keyword would clash with
// their emit() member.
#include "sim/ps3_pad.h"
#include "sim/ps4_pad.h"

#include "tester/main_window/tesvane_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dialog/dialog_template.h"
#include "platform/timing.h"
#include "sim/gamepad_slots.h"
#include "sim/sim_bus.h"
#include "tester/link/control_ids.h"
#include "tester/widgets/my_button.h"

namespace tester {
namespace {

int argc = 1;
char programName[] = "tesvane_dlg_test";
char* argv[] = {programName, nullptr};

// Kept until the process ends: Qt's input-device registry is torn down by
// static destructors that must not run after the application's.
QApplication& App() {
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// Runs the window thread's events until `done` holds (at most 10 s of real
// time, so a broken build fails instead of hanging).
bool RunUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

class FakeXInputWindow final : public XInputWindowPort {
 public:
  void requestReset() override { ++resets; }
  int resets = 0;
};

class FakeTouchWindow final : public TouchWindowPort {
 public:
  QWidget& widget() override { return widget_; }
  bool touchActive() override { return active_.load(); }
  void setTouchActive(bool active) override { active_.store(active); }
  void clearCanvas() override { clears.fetch_add(1); }
  void addTouchSamples(const TouchSamples&) override { samples.fetch_add(1); }
  void setContactsDown(bool, bool) override {}
  void initTouchView() override { ++inits; }
  void showNormal() override { widget_.show(); }

  std::atomic<int> clears{0};
  std::atomic<int> samples{0};
  int inits = 0;

 private:
  QWidget widget_;
  std::atomic<bool> active_{false};
};

class FakeWindows final : public SecondaryWindows {
 public:
  XInputWindowPort* openXInputWindow(std::function<void()> onEnded) override {
    ++xinputOpenings;
    if (!calibrationDevicePresent) return nullptr;
    ended = std::move(onEnded);
    xinputWindows.push_back(std::make_unique<FakeXInputWindow>());
    return xinputWindows.back().get();
  }
  TouchWindowPort* createTouchWindow() override {
    touchWindows.push_back(std::make_unique<FakeTouchWindow>());
    return touchWindows.back().get();
  }

  bool calibrationDevicePresent = true;
  int xinputOpenings = 0;
  std::function<void()> ended;
  std::vector<std::unique_ptr<FakeXInputWindow>> xinputWindows;
  std::vector<std::unique_ptr<FakeTouchWindow>> touchWindows;
};

class TesvaneDlgTest : public ::testing::Test {
 protected:
  TesvaneDlgTest() : scopedClock_(clock_), bus_(clock_), slots_(clock_) { App(); }

  // A streaming PS4-style pad (probed ids) whose input the test sets.
  std::shared_ptr<sim::Ps4Pad> AddPs4Pad(std::uint8_t capabilities = 0x4D) {
    sim::Ps4PadOptions options;
    options.capabilities = capabilities;
    options.reportIntervalMs = 4;
    auto pad = std::make_shared<sim::Ps4Pad>(options);
    padId_ = bus_.addDevice(pad, sim::kPs4ProbedVendorId, sim::kPs4ProbedProductId);
    return pad;
  }

  std::shared_ptr<sim::Ps3Pad> AddPs3Pad() {
    sim::Ps3PadOptions options;
    options.reportIntervalMs = 4;
    auto pad = std::make_shared<sim::Ps3Pad>(options);
    padId_ = bus_.addDevice(pad, sim::kPs3VendorId, sim::kPs3ProductId);
    return pad;
  }

  CTesvaneDlg& Start() {
    window_ = std::make_unique<CTesvaneDlg>(bus_, slots_, windows_, 0);
    EXPECT_TRUE(window_->OnInitDialog());
    window_->show();
    return *window_;
  }

  QString Text(int id) {
    if (auto* edit = dialog::control<QLineEdit>(*window_, id)) return edit->text();
    if (auto* label = dialog::control<QLabel>(*window_, id)) return label->text();
    return QStringLiteral("<no control %1>").arg(id);
  }

  LampColour Lamp(int id) {
    auto* lamp = dialog::control<CMyButton>(*window_, id);
    return lamp == nullptr ? LampColour{1, 2, 3, 4} : lamp->lamp();
  }

  bool Visible(int id) {
    QWidget* widget = dialog::control(*window_, id);
    return widget != nullptr && widget->isVisibleTo(window_.get());
  }

  static bool Is(const LampColour& lamp, int red, int green, int blue, int mode) {
    return lamp.red == red && lamp.green == green && lamp.blue == blue && lamp.mode == mode;
  }

  void TearDown() override {
    if (window_) window_->close();
    window_.reset();
  }

  timing::VirtualClock clock_;
  timing::ScopedClock scopedClock_;
  sim::Bus bus_;
  sim::GamepadSlots slots_;
  FakeWindows windows_;
  std::unique_ptr<CTesvaneDlg> window_;
  int padId_ = -1;
};

TEST_F(TesvaneDlgTest, StartsDisconnectedWithThePs3GroupHiddenAndTheXInputWindowOpen) {
  CTesvaneDlg& window = Start();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Zemrik Padtrion V1.37"));
  EXPECT_EQ(Text(ids::kStatusText), QStringLiteral("The device is disconnected"));
  EXPECT_EQ(Text(ids::kAuthLabel), QStringLiteral("Auth Chip Status"));
  EXPECT_EQ(Text(ids::kLeftStickText), QStringLiteral("(128, 128)"));
  EXPECT_EQ(Text(ids::kSteeringText), QStringLiteral("32768"));
  EXPECT_EQ(Text(ids::kBrakeText), QStringLiteral("65535"));
  EXPECT_EQ(Text(ids::kSymbolTriangle), QStringLiteral("△"));
  EXPECT_TRUE(Is(Lamp(ids::kLampCross), 0, 0, 0, 0));
  EXPECT_FALSE(Visible(ids::kPs3LedGroup));
  EXPECT_FALSE(Visible(ids::kLed1));
  EXPECT_TRUE(Visible(ids::kLightbarGroup));
  EXPECT_EQ(dialog::control<QSlider>(window, ids::kBrakeSlider)->value(), 65535);
  EXPECT_FALSE(dialog::control(window, ids::kRedSlider)->isEnabled());
  EXPECT_EQ(windows_.xinputOpenings, 1);
  EXPECT_NE(window.xinputWindow(), nullptr);
}

TEST_F(TesvaneDlgTest, WithoutCalibrationDeviceTheProgramEndsAtStart) {
  windows_.calibrationDevicePresent = false;
  CTesvaneDlg window(bus_, slots_, windows_, 0);
  // The modal run returns at once instead of waiting for the operator.
  EXPECT_EQ(window.DoModal(), QDialog::Rejected);
  EXPECT_TRUE(window.quitRequested());
  EXPECT_EQ(windows_.xinputOpenings, 1);
}

TEST_F(TesvaneDlgTest, CrossLampGoesRedThenGreenAndBlackAfterUnplugging) {
  auto pad = AddPs4Pad();
  Start();
  // The connection display may reach the window in more than one batch.
  ASSERT_TRUE(RunUntil([&] {
    return Text(ids::kStatusText) == "The device is connected" &&
           Text(ids::kVendorIdText) == QStringLiteral("0F0D");
  }));

  sim::Ps4PadInput input;
  input.faceButtons = 0x20;  // Cross
  pad->setInput(input);
  ASSERT_TRUE(RunUntil([&] { return Is(Lamp(ids::kLampCross), 255, 0, 0, 1); }));
  input.faceButtons = 0;
  pad->setInput(input);
  ASSERT_TRUE(RunUntil([&] { return Is(Lamp(ids::kLampCross), 0, 255, 0, 0); }));
  // A button never pressed stays black.
  EXPECT_TRUE(Is(Lamp(ids::kLampCircle), 0, 0, 0, 0));

  bus_.unplug(padId_);
  // Wait for the whole reset (it may arrive in more than one batch); the
  // checks below then say which part is wrong if it never completes.
  RunUntil([&] {
    return Text(ids::kStatusText) == "The device is disconnected" &&
           Is(Lamp(ids::kLampCross), 0, 0, 0, 0) && Is(Lamp(ids::kConnectionLamp), 0, 0, 0, 0) &&
           Text(ids::kLeftStickText) == QStringLiteral("(128, 128)") &&
           Text(ids::kSteeringText) == QStringLiteral("32768") &&
           Text(ids::kAccelText) == QStringLiteral("65535") &&
           Text(ids::kCornerTopLeft).isEmpty() && Text(ids::kTouchId1) == QStringLiteral("0x80");
  });
  EXPECT_EQ(Text(ids::kStatusText), QStringLiteral("The device is disconnected"));
  EXPECT_TRUE(Is(Lamp(ids::kLampCross), 0, 0, 0, 0));
  EXPECT_TRUE(Is(Lamp(ids::kConnectionLamp), 0, 0, 0, 0));
  EXPECT_EQ(Text(ids::kLeftStickText), QStringLiteral("(128, 128)"));
  EXPECT_EQ(Text(ids::kSteeringText), QStringLiteral("32768"));
  EXPECT_EQ(Text(ids::kAccelText), QStringLiteral("65535"));
  EXPECT_EQ(Text(ids::kCornerTopLeft), QString());
  EXPECT_EQ(Text(ids::kTouchId1), QStringLiteral("0x80"));

  // Plugged in again, the lamp starts untested.
  bus_.plug(padId_);
  ASSERT_TRUE(RunUntil([&] {
    return Text(ids::kStatusText) == "The device is connected" &&
           Text(ids::kVendorIdText) == QStringLiteral("0F0D");
  }));
  EXPECT_TRUE(Is(Lamp(ids::kLampCross), 0, 0, 0, 0));
}

TEST_F(TesvaneDlgTest, SwitchingToAPs3StylePadSwapsTheControlGroups) {
  auto ps4 = AddPs4Pad();
  CTesvaneDlg& window = Start();
  ASSERT_TRUE(RunUntil([&] {
    return Text(ids::kHeadphoneState) == "disconnected" && Visible(ids::kSwatchL2) &&
           !Visible(ids::kLed1) && Text(ids::kStatusText) == "The device is connected";
  }));
  bus_.unplug(padId_);
  AddPs3Pad();
  ASSERT_TRUE(RunUntil([&] { return Visible(ids::kPs3LedGroup) && Visible(ids::kLed4); }));
  EXPECT_FALSE(Visible(ids::kLightbarGroup));
  EXPECT_FALSE(Visible(ids::kSwatchL2));
  EXPECT_FALSE(Visible(ids::kHeadphoneState));
  EXPECT_FALSE(Visible(ids::kRedSlider));
  EXPECT_TRUE(Visible(ids::kLedBoxCross));

  // The headset labels sit under the brake slider in either family.
  const QRect brake = dialog::control(window, ids::kBrakeSlider)->geometry();
  const QRect headphone = dialog::control(window, ids::kHeadphoneLabel)->geometry();
  EXPECT_EQ(headphone, QRect(brake.x() - 30, brake.y() + brake.height() + 20, 100, 20));
  const QRect microphoneState = dialog::control(window, ids::kMicrophoneState)->geometry();
  EXPECT_EQ(microphoneState, QRect(brake.x() + 120, brake.y() + brake.height() + 50, 100, 20));
}

TEST_F(TesvaneDlgTest, TouchAreaDoubleClickOpensTheTouchpadWindowOnlyForATouchPad) {
  AddPs4Pad(0x0D);  // no touchpad
  CTesvaneDlg& window = Start();
  ASSERT_TRUE(RunUntil([&] { return Text(ids::kStatusText) == "The device is connected"; }));
  window.OnTouchAreaDoubleClicked();
  EXPECT_TRUE(windows_.touchWindows.empty());
  EXPECT_EQ(window.touchWindow(), nullptr);

  bus_.unplug(padId_);
  ASSERT_TRUE(RunUntil([&] { return Text(ids::kStatusText) == "The device is disconnected"; }));
  AddPs4Pad(0x4D);
  ASSERT_TRUE(RunUntil([&] {
    return Text(ids::kStatusText) == "The device is connected" &&
           window.link().family.load() == PadFamily::Ps4Style;
  }));
  window.OnTouchAreaDoubleClicked();
  ASSERT_EQ(windows_.touchWindows.size(), 1u);
  FakeTouchWindow& touch = *windows_.touchWindows[0];
  EXPECT_EQ(touch.inits, 1);
  EXPECT_TRUE(touch.touchActive());
  EXPECT_TRUE(touch.widget().isVisible());

  // Closed and opened again: the same window, cleared and active again.
  touch.setTouchActive(false);
  touch.widget().hide();
  const int clearsBefore = touch.clears.load();
  window.OnTouchAreaDoubleClicked();
  EXPECT_EQ(windows_.touchWindows.size(), 1u);
  EXPECT_GT(touch.clears.load(), clearsBefore);
  EXPECT_TRUE(touch.touchActive());
  // Fed with samples while active.
  ASSERT_TRUE(RunUntil([&] { return touch.samples.load() > 0; }));
}

TEST_F(TesvaneDlgTest, XInputWindowIsReopenedByTheButtonAndByADeviceChangeWithSlot0) {
  CTesvaneDlg& window = Start();
  ASSERT_EQ(windows_.xinputOpenings, 1);
  window.OnXInputClicked();  // one is open: nothing happens
  EXPECT_EQ(windows_.xinputOpenings, 1);

  windows_.ended();  // the XInput window closed (message 0x401)
  EXPECT_EQ(window.xinputWindow(), nullptr);
  window.OnXInputClicked();
  EXPECT_EQ(windows_.xinputOpenings, 2);

  // A device change with no pad in slot 0 does nothing.
  windows_.ended();
  EXPECT_FALSE(window.OnDeviceChange());
  EXPECT_EQ(windows_.xinputOpenings, 2);

  // With one, a change on the bus (an arrival) brings the window back with a
  // reset requested; a further change only requests another reset.
  slots_.setState(0, gamepad::State{});
  AddPs3Pad();
  ASSERT_TRUE(RunUntil(
      [&] { return windows_.xinputOpenings == 3 && windows_.xinputWindows.back()->resets == 1; }));
  EXPECT_NE(window.xinputWindow(), nullptr);
  bus_.unplug(padId_);
  ASSERT_TRUE(RunUntil([&] { return windows_.xinputWindows.back()->resets == 2; }));
  EXPECT_EQ(windows_.xinputOpenings, 3);
}

TEST_F(TesvaneDlgTest, HelpItemShowsTheHelpDialog) {
  CTesvaneDlg& window = Start();
  QString caption;
  QString name;
  QTimer::singleShot(0, [&] {
    QWidget* help = QApplication::activeModalWidget();
    if (help == nullptr) return;
    caption = help->windowTitle();
    if (auto* label = dialog::control<QLabel>(*help, 1063)) name = label->text();
    help->close();
  });
  window.OnSysCommand(kHelpCommand);
  EXPECT_EQ(caption, QStringLiteral("help"));
  EXPECT_EQ(name, QStringLiteral("Zemrik Padtrion "));
}

}  // namespace
}  // namespace tester
