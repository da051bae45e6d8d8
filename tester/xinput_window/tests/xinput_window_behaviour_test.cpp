/*
 * Exercises XInputWindowBehaviour against a RecordingView, and CoalescingView on its own. One
 * behaviour test covers a start-up where the calibration device is not found: a message, exit code
 * 0 and no poller. The other covers a full run: start-up queries, poller rumble, a calibration
 * click, then close and teardown. The CoalescingView test checks that queued view calls collapse
 * to the latest value per control and that the wake callback fires once per batch until
 * ApplyPending drains it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/build_settings.h"
#include "platform/timing.h"
#include "sim/calibration_pad.h"
#include "sim/gamepad_slots.h"
#include "sim/sim_bus.h"
#include "tester/xinput_window/coalescing_view.h"
#include "tester/xinput_window/tests/recording_view.h"
#include "tester/xinput_window/xinput_window_behaviour.h"

namespace xinput {
namespace {

using testing::RecordingView;

class BehaviourTest : public ::testing::Test {
 protected:
  timing::VirtualClock clock;
  timing::ScopedClock scoped{clock};
  sim::Bus bus{clock};
  sim::GamepadSlots slots{clock};
  RecordingView view;
};

TEST_F(BehaviourTest, MissingCalibrationDeviceEndsTheProgramWithZero) {
  // The pad is added under a vendor id the search does not match, so OnInitDialog reports the
  // device as missing.
  bus.addDevice(std::make_shared<sim::CalibrationPad>(sim::CalibrationPad::Model::Pid0135), 0x1234,
                0x0135);
  XInputWindowBehaviour behaviour(bus, slots, view);
  EXPECT_FALSE(behaviour.OnInitDialog());
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0], "prompt|打开设备失败");
  EXPECT_EQ(view.exitCode, 0);
  EXPECT_TRUE(slots.vibrationCalls().empty()) << "no poller";
  // The layout and the reset ran before the search.
  EXPECT_EQ(view.geometries[control::kButtonA], (Rect{577, 168, 64, 64}));
  EXPECT_EQ(view.geometries[control::kLeftStickMarker], (Rect{207, 125, 7, 7}));
  EXPECT_EQ(view.geometries.count(control::kPlayerList), 0u);
}

TEST_F(BehaviourTest, StartsQueriesPollerAndCalibrationAndStopsOnClose) {
  auto pad = std::make_shared<sim::CalibrationPad>(sim::CalibrationPad::Model::Pid0137);
  pad->setStoredState(0);
  pad->setVersion({0x01, 0x05});
  pad->setScript({0, 2, 3});
  bus.addDevice(pad, settings::MakerVendorId, 0x0137);
  gamepad::State held;
  held.buttons = gamepad::A;
  held.leftTrigger = 255;
  slots.setState(0, held);

  // Held in an optional so the test can end it: the destructor joins the
  // poller, after which everything it did on its way out is visible here.
  std::optional<XInputWindowBehaviour> behaviour;
  behaviour.emplace(bus, slots, view);
  int notices = 0;
  behaviour->setClosedNotice([&] { ++notices; });
  // The device carries maker's vendor id and product 0x0137, so it is found. Stored state 0 and
  // the version bytes give the two texts checked next.
  ASSERT_TRUE(behaviour->OnInitDialog());
  EXPECT_EQ(view.text(control::kCalibrationStatus), "未校准");
  EXPECT_EQ(view.text(control::kVersionText), "1.05");

  while (slots.vibrationCalls().empty()) std::this_thread::yield();
  EXPECT_EQ(slots.vibrationCalls().front().leftSpeed, 65535) << "the held trigger drives the motor";
  behaviour->OnCalibrateClicked();
  while (view.enabled(control::kCalibrateButton) != true) std::this_thread::yield();
  EXPECT_EQ(view.text(control::kCalibrationStatus), "校准成功!");
  // Entry 0 is the start-up status, and entry 1 shows the status was cleared when calibration
  // began.
  EXPECT_EQ(view.textHistory[control::kCalibrationStatus][1], "");

  behaviour->OnClose();
  EXPECT_TRUE(behaviour->stopRequested());
  EXPECT_EQ(notices, 1);
  // Destroying the behaviour joins the poller, so its final motor call is recorded before the
  // checks below.
  behaviour.reset();
  // The poller stops the motors of the pad it leaves.
  const sim::VibrationCall last = slots.currentVibration(0);
  EXPECT_EQ(last.leftSpeed, 0);
  EXPECT_EQ(last.rightSpeed, 0);
  EXPECT_EQ(slots.vibrationCalls().back().slot, 0);
}

TEST(CoalescingView, KeepsTheLatestValuePerControlAndWakesOncePerBatch) {
  RecordingView window;
  int wakes = 0;
  CoalescingView queue(window, [&] { ++wakes; });
  queue.setText(1119, "(1,2)");
  queue.drawStickFrame(Rect{1, 2, 3, 4});
  queue.setText(1119, "(3,4)");
  queue.invalidateWindow();  // wipes the frame drawn before it
  queue.drawStickFrame(Rect{5, 6, 7, 8});
  queue.setVisible(1116, true);
  // Six queued calls produced a single wake.
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(window.texts.empty()) << "nothing reaches the window before it applies";

  queue.ApplyPending(window);
  // Only the last text for control 1119 reaches the window; "(1,2)" was replaced while queued.
  EXPECT_EQ(window.textHistory[1119], std::vector<std::string>{"(3,4)"});
  // The frame queued before invalidateWindow was dropped, since the repaint would erase it.
  EXPECT_EQ(window.frames, std::vector<Rect>{(Rect{5, 6, 7, 8})});
  EXPECT_EQ(window.invalidations, 1);
  EXPECT_TRUE(window.visible(1116));

  queue.setBarValue(1017, 9);
  // After ApplyPending, the next queued call starts a new batch and wakes again.
  EXPECT_EQ(wakes, 2);
  queue.messageBox("a", "b");  // window-thread calls go straight through
  EXPECT_EQ(window.messages.size(), 1u);
}

}  // namespace
}  // namespace xinput
