/*
 * Tests UpdateDisplay and the disconnection reset by writing hand-made Ps4Style input reports into
 * link.inReport and checking what a RecordingDisplay was told. The fixture opens a simulated PS4
 * pad, resets the display and the touch coverage reached through touchCoverage(), and marks the
 * link as a Ps4Style pad with kDirectCapabilities. show builds a neutral report, overlays chosen
 * bytes and runs one update. Because unchanged values are not redrawn, several tests clear the
 * recorded calls and then check that a repeated report made no call for a control.
 */
#include "tester/link/live_display.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "sim/ps4_pad.h"
#include "sim/sim_bus.h"
#include "tester/link/control_ids.h"
#include "tester/link/open_hid_device.h"
#include "tester/link/testing/recording_display.h"
#include "tester/link/touch_coverage.h"

namespace tester {
namespace {

using testing::LampState;

// The state the tests expect for a lamp that is redrawn without a colour of its own: swatches the
// triggers did not pick, the touch area, the stick lamps and LED 3 after the reset.
constexpr LampState kRedraw{255, 255, 255, 3};

// Drives UpdateDisplay with hand-made Ps4Style reports on an open pad.
class LiveDisplayTest : public ::testing::Test {
 protected:
  LiveDisplayTest() {
    bus.addDevice(std::make_shared<sim::Ps4Pad>(), sim::kPs4DirectVendorId,
                  sim::kPs4DirectProductId);
    // Resetting first gives the starting values that later checks compare against, such as sticks
    // at (128, 128) and touch points parked at 2000.
    ResetDisplay(link, display);
    // Corner flags set by an earlier test would otherwise show "OK" here.
    touchCoverage().clearCornerDone();
    SetDevice(link, OpenHidDeviceByIndex(bus, 0));
    link.family = PadFamily::Ps4Style;
    link.capabilities = kDirectCapabilities;
  }

  void show(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    link.inReport.fill(0);
    // Neutral values: report id 0x01, the four stick bytes at 0x80, byte 5 at 0x08, and bytes 35
    // and 39 at 0x80, the contact id the reset also shows.
    link.inReport[0] = 0x01;
    link.inReport[1] = link.inReport[2] = link.inReport[3] = link.inReport[4] = 0x80;
    link.inReport[5] = 0x08;
    link.inReport[35] = link.inReport[39] = 0x80;
    // The pairs are applied in order, as (index, value), so a later pair for the same index wins.
    for (auto [at, value] : bytes) link.inReport[static_cast<std::size_t>(at)] = value;
    // Marks the report as freshly read, so UpdateDisplay handles it as a new report.
    link.readStatus = kReadDelivered;
    UpdateDisplay(link, display);
  }

  std::optional<std::string> text(int id, Window window = Window::Main) {
    return display.text(window, id);
  }
  std::optional<LampState> lamp(int id) { return display.lamp(Window::Main, id); }

  sim::Bus bus;
  ControllerLink link{bus};
  testing::RecordingDisplay display;
};

// Byte 6 carries the trigger buttons, 0x04 for L2 and 0x08 for R2; bytes 8 and 9 are the analog
// values.
TEST_F(LiveDisplayTest, LightbarSwatchesFollowTheTriggers) {
  struct Case {
    std::uint8_t buttons;
    std::uint8_t left;
    std::uint8_t right;
    LampState l2;
    LampState r2;
    LampState both;
  };
  // L2 alone lights the L2 swatch red, R2 alone lights the R2 swatch green, and both light the
  // shared swatch blue. With neither button bit set, no swatch is lit even though both analog
  // values are non-zero.
  const Case cases[] = {
      {0x04, 100, 0, {255, 0, 0, 1}, kRedraw, kRedraw},
      {0x08, 0, 100, kRedraw, {0, 255, 0, 1}, kRedraw},
      {0x0C, 100, 50, kRedraw, kRedraw, {0, 0, 255, 1}},
      {0x00, 100, 50, kRedraw, kRedraw, kRedraw},  // no trigger counts: value 0
  };
  for (const Case& c : cases) {
    show({{6, c.buttons}, {8, c.left}, {9, c.right}});
    EXPECT_EQ(lamp(ids::kSwatchL2), c.l2);
    EXPECT_EQ(lamp(ids::kSwatchR2), c.r2);
    EXPECT_EQ(lamp(ids::kSwatchBoth), c.both);
  }
  // Without LightOutput no swatch is lit, even with both trigger buttons and values present.
  link.capabilities = CapabilityFlags::Rumble | CapabilityFlags::AnalogValues;
  show({{6, 0x0C}, {8, 100}, {9, 50}});
  EXPECT_EQ(lamp(ids::kSwatchL2), kRedraw);
  EXPECT_EQ(lamp(ids::kSwatchBoth), kRedraw);
}

TEST_F(LiveDisplayTest, ShownValueFieldAndBarOnlyOnChange) {
  show({{6, 0x04}, {8, 77}});
  EXPECT_EQ(text(ids::kTriggerValue), "77");
  EXPECT_EQ(display.progress(ids::kTriggerBar), 77);
  // The second report is identical, so the bar is not set again.
  display.clearCalls();
  show({{6, 0x04}, {8, 77}});
  for (const testing::DisplayCall& call : display.calls()) {
    EXPECT_NE(call.controlId, ids::kTriggerBar);
  }
}

TEST_F(LiveDisplayTest, TouchContactTextsAreaAndTouchWindow) {
  display.openTouchWindow(true);
  // Contact 1 at (960, 471) with id 0x12; contact 2 lifted (id 0x85) at (5, 6).
  show({{35, 0x12}, {36, 0xC0}, {37, 0x73}, {38, 0x1D}, {39, 0x85}, {40, 5}, {41, 0x60}, {42, 0}});
  EXPECT_EQ(text(ids::kTouchId1), "0x12");
  // Each contact's position packs two 12-bit values: x = byte 36 plus the low nibble of byte 37
  // times 256 = 0xC0 + 0x300 = 960, and y = the high nibble of byte 37 plus byte 38 times 16 = 7 +
  // 464 = 471. Contact 2 gives 5 and 6 the same way.
  EXPECT_EQ(text(ids::kTouchPos1), "960, 471");
  EXPECT_EQ(text(ids::kTouchId2), "0x85");
  EXPECT_EQ(text(ids::kTouchPos2), "5, 6");
  EXPECT_EQ(text(ids::kTouchWindowPos1, Window::Touchpad), "960, 471");
  // Contact 2's id 0x85 counts as lifted, while 0x12 counts as down.
  EXPECT_EQ(display.contactsDown(), std::make_pair(true, false));
  EXPECT_TRUE(link.touch1Down);
  // The lifted contact is drawn at the parked point (2000, 2000), not at its decoded position.
  EXPECT_EQ(display.lampPoints(ids::kTouchAreaLamp), (LampPoints{{960, 471}, {2000, 2000}}));
  EXPECT_EQ(lamp(ids::kTouchAreaLamp), kRedraw);
  ASSERT_EQ(display.touchSamples().size(), 1u);
  const TouchSamples samples = display.touchSamples().front();
  EXPECT_EQ(samples.current1X, 960);
  EXPECT_EQ(samples.previous1X, 2000);  // parked by the reset
  EXPECT_EQ(samples.previous2X, 5);     // a lifted contact: previous = just decoded
  EXPECT_EQ(samples.current2X, 2000);
  EXPECT_EQ(samples.id2, 0x85);

  // The same positions again: the touch area is not redrawn.
  display.clearCalls();
  show({{35, 0x12}, {36, 0xC0}, {37, 0x73}, {38, 0x1D}, {39, 0x85}, {40, 5}, {41, 0x60}, {42, 0}});
  for (const testing::DisplayCall& call : display.calls()) {
    EXPECT_FALSE(call.kind == testing::DisplayCall::Kind::Lamp &&
                 call.controlId == ids::kTouchAreaLamp);
  }
}

// Without the Touchpad flag the position texts read "NULL", and an id text set before is left as
// it was.
TEST_F(LiveDisplayTest, PadWithoutTouchpadShowsNullAndKeepsIds) {
  link.capabilities = CapabilityFlags::Rumble;
  display.setText(Window::Main, ids::kTouchId1, "0x33");
  show({{35, 0x12}});
  EXPECT_EQ(text(ids::kTouchPos1), "NULL");
  EXPECT_EQ(text(ids::kTouchId1), "0x33");
}

TEST_F(LiveDisplayTest, CornerTextsAndPsRestartsTheEdgeTest) {
  display.openTouchWindow(false);
  TouchCoverage& coverage = touchCoverage();
  // Only the corners marked done should read "OK"; the top cell is set so the PS press can be
  // shown to clear it.
  coverage.cornerDone[kTopLeft] = 1;
  coverage.cornerDone[kBottomRight] = 1;
  coverage.topCells[3] = 1;
  show({});
  EXPECT_EQ(text(ids::kCornerTopLeft), "OK");
  EXPECT_EQ(text(ids::kCornerBottomRight), "OK");
  EXPECT_EQ(text(ids::kCornerTopRight), "");

  const int clearsBefore = display.cornerSeenClears(ids::kTouchAreaLamp);
  show({{7, 0x01}});  // PS
  EXPECT_EQ(text(ids::kCornerTopLeft), "");
  EXPECT_EQ(text(ids::kCornerBottomRight), "");
  EXPECT_EQ(coverage.cornerDone[kTopLeft].load(), 0);
  EXPECT_EQ(coverage.topCells[3].load(), 0);
  // A PS press clears the corners, the top cells and the corner-seen marks of the touch area once,
  // clears the canvas once and redraws the touch area.
  EXPECT_EQ(display.cornerSeenClears(ids::kTouchAreaLamp), clearsBefore + 1);
  EXPECT_EQ(display.clearCanvasCount(), 1);
  EXPECT_EQ(lamp(ids::kTouchAreaLamp), kRedraw);
}

TEST_F(LiveDisplayTest, SticksWheelAndHeadset) {
  display.clearCalls();
  show({{1, 0x80}, {2, 0x80}, {3, 255}, {4, 0}, {30, 0x20}, {43, 0x00}, {44, 0x80}});
  // Bytes 3 and 4 are the right stick; the left stick bytes stay at the reset's centre.
  EXPECT_EQ(text(ids::kRightStickText), "(255, 0)");
  EXPECT_EQ(display.lampPoints(ids::kRightStickLamp).point1, (LampPoint{255, 0}));
  EXPECT_EQ(lamp(ids::kRightStickLamp), kRedraw);
  // Byte 30 = 0x20 reads as headphones in and no microphone.
  EXPECT_EQ(text(ids::kHeadphoneState), "connected");
  EXPECT_EQ(text(ids::kMicrophoneState), "disconnected");
  // Bytes 43 and 44 form a little-endian value: 0x00 + 0x80 × 256 = 32768, shown both on the
  // slider and as text.
  EXPECT_EQ(display.sliderPos(ids::kSteeringSlider), 32768);
  EXPECT_EQ(text(ids::kSteeringText), "32768");
  EXPECT_EQ(text(ids::kBrakeText), "0");
  // The left stick did not move from the reset's (128, 128): not redrawn.
  for (const testing::DisplayCall& call : display.calls()) {
    EXPECT_NE(call.controlId, ids::kLeftStickLamp);
  }
}

// The PS4-only groups and the headset labels are shown for a Ps4Style pad and hidden for a
// Ps3Style one, while the PS3 LED group does the opposite.
TEST_F(LiveDisplayTest, FamilyGroupsSwitchAndHeadsetLabelsStayUnderTheBrakeSlider) {
  show({});
  EXPECT_EQ(display.visible(ids::kLightbarGroup), true);
  EXPECT_EQ(display.visible(ids::kHeadphoneState), true);
  EXPECT_EQ(display.visible(ids::kPs3LedGroup), false);

  link.family = PadFamily::Ps3Style;
  link.inReport.fill(0);
  // A Ps3Style report with byte 3 = 0x08, after which LED 4 is expected to be visible.
  link.inReport[3] = 0x08;
  display.clearCalls();
  UpdateDisplay(link, display);
  EXPECT_EQ(display.visible(ids::kLightbarGroup), false);
  EXPECT_EQ(display.visible(ids::kHeadphoneState), false);
  EXPECT_EQ(display.visible(ids::kPs3LedGroup), true);
  EXPECT_EQ(display.visible(ids::kLed4), true);
  // Each PlaceBelow call becomes the placed control's id followed by its values, so the
  // expectation lists the four placements in call order.
  std::vector<std::vector<int>> placements;
  for (const testing::DisplayCall& call : display.calls()) {
    if (call.kind != testing::DisplayCall::Kind::PlaceBelow) continue;
    std::vector<int> values{call.controlId};
    values.insert(values.end(), call.values.begin(), call.values.end());
    placements.push_back(values);
  }
  EXPECT_EQ(placements, (std::vector<std::vector<int>>{{1132, 1046, -30, 20, 100, 20},
                                                       {1133, 1046, -30, 50, 100, 20},
                                                       {1134, 1046, 120, 20, 100, 20},
                                                       {1135, 1046, 120, 50, 100, 20}}));
}

TEST_F(LiveDisplayTest, ReportOfAnotherIdShowsNoButtonsButCornerTexts) {
  touchCoverage().cornerDone[kTopRight] = 1;
  display.clearCalls();
  // A report id other than 0x01 gives no button lamps, but the corner texts are still brought up
  // to date.
  link.inReport[0] = 0x11;
  link.readStatus = kReadDelivered;
  UpdateDisplay(link, display);
  EXPECT_EQ(text(ids::kCornerTopRight), "OK");
  for (const testing::DisplayCall& call : display.calls()) {
    EXPECT_NE(call.kind, testing::DisplayCall::Kind::Lamp);
  }
}

TEST_F(LiveDisplayTest, ResetShowsTheDisconnectedLook) {
  display.openTouchWindow(true);
  show({{5, 0x28}, {6, 0x04}, {8, 50}});
  link.rumbleActive = true;
  link.tpvCode = 0x3C;
  link.sentGreen = 40;
  // Clearing the device is what makes the next UpdateDisplay draw the disconnected look and reset
  // the link's per-connection fields.
  SetDevice(link, nullptr);
  UpdateDisplay(link, display);

  EXPECT_EQ(text(ids::kStatusText), "The device is disconnected");
  EXPECT_EQ(text(ids::kSymbolTriangle), "\u25B3");
  EXPECT_EQ(text(ids::kLedBoxCross), "\u00D7");
  EXPECT_EQ(text(ids::kAuthLamp), " ");
  EXPECT_EQ(text(ids::kTpvText), "");
  EXPECT_EQ(text(ids::kLeftStickText), "(128, 128)");
  EXPECT_EQ(text(ids::kTouchId2), "0x80");
  EXPECT_EQ(text(ids::kTouchWindowPos1, Window::Touchpad), "0,0");
  EXPECT_EQ(display.lamp(Window::Touchpad, ids::kTouchWindowLamp), (LampState{0, 0, 0, 0}));
  EXPECT_EQ(lamp(ids::kLampCross), (LampState{0, 0, 0, 0}));
  EXPECT_EQ(lamp(ids::kLed3), kRedraw);
  EXPECT_EQ(display.sliderPos(ids::kSteeringSlider), 32768);
  EXPECT_EQ(display.sliderPos(ids::kBrakeSlider), 65535);
  EXPECT_EQ(display.sliderRange(ids::kRedSlider), std::make_pair(0, 255));
  EXPECT_EQ(display.enabled(ids::kBlueSlider), false);
  EXPECT_EQ(display.progress(ids::kTriggerBar), 0);
  EXPECT_EQ(display.clearCanvasCount(), 1);
  EXPECT_EQ(display.lampPoints(ids::kTouchAreaLamp), (LampPoints{{2000, 2000}, {2000, 2000}}));

  // Per-connection state goes back to its start: no family, no seen buttons, no shown value or
  // sent colour, and contact 1 parked at x = 2000.
  EXPECT_EQ(link.family.load(), PadFamily::None);
  EXPECT_EQ(link.seenMask, 0u);
  EXPECT_EQ(link.shownValue, 0);
  EXPECT_EQ(link.sentGreen, 0);
  EXPECT_EQ(link.touch1Current, (TouchPosition{2000, 0}));
  // Kept across the reset.
  EXPECT_TRUE(link.rumbleActive);
  EXPECT_EQ(link.tpvCode, 0x3C);
  EXPECT_EQ(static_cast<int>(link.capabilities.load()), 0x4D);

  // Only once per disconnection.
  display.clearCalls();
  UpdateDisplay(link, display);
  EXPECT_TRUE(display.calls().empty());
}

}  // namespace
}  // namespace tester
