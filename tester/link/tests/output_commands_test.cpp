/*
 * Tests the output reports that DrivePs4Outputs, DrivePs3Outputs and SendSleepRequest write to
 * simulated pads, checked as the raw bytes each pad recorded. The helpers clear the pad's records,
 * fill link.inReport with only the inputs under test, run one drive call and return what was
 * written during it, so each expectation covers exactly one input report. The capability flags on
 * the link decide which outputs may be written at all.
 */
#include "tester/link/output_commands.h"

#include <gtest/gtest.h>

#include "sim/ps3_pad.h"
#include "sim/ps4_pad.h"
#include "sim/sim_bus.h"
#include "tester/link/control_ids.h"
#include "tester/link/open_hid_device.h"
#include "tester/link/testing/recording_display.h"

namespace tester {
namespace {

using sim::Bytes;

// The expected 32-byte PS4 output: report id 0x05, a fixed byte 1, the right and left motors in
// bytes 4 and 5, red, green and blue in bytes 6 to 8, and every other byte zero.
Bytes ps4Output(std::uint8_t right, std::uint8_t left, std::uint8_t red, std::uint8_t green,
                std::uint8_t blue) {
  Bytes report(32, 0);
  report[0] = 0x05;
  report[1] = 0x03;
  report[4] = right;
  report[5] = left;
  report[6] = red;
  report[7] = green;
  report[8] = blue;
  return report;
}

class Ps4OutputTest : public ::testing::Test {
 protected:
  // The pad is the only device, so it is opened at bus index 0.
  void connect(CapabilityFlags caps) {
    pad = std::make_shared<sim::Ps4Pad>();
    bus.addDevice(pad, sim::kPs4DirectVendorId, sim::kPs4DirectProductId);
    SetDevice(link, OpenHidDeviceByIndex(bus, 0));
    link.capabilities = caps;
  }

  // One report with the two analog triggers.
  std::vector<Bytes> triggers(std::uint8_t left, std::uint8_t right) {
    // Clearing first makes the returned list hold only this call's writes.
    pad->clearRecords();
    link.inReport.fill(0);
    link.inReport[0] = 0x01;
    link.inReport[8] = left;
    link.inReport[9] = right;
    DrivePs4Outputs(link, display);
    return pad->outputReports();
  }

  sim::Bus bus;
  ControllerLink link{bus};
  testing::RecordingDisplay display;
  std::shared_ptr<sim::Ps4Pad> pad;
};

// Both flags that allow writes from the triggers, used wherever light and motors are both
// expected.
constexpr auto kLightAndRumble = CapabilityFlags::LightOutput | CapabilityFlags::Rumble;

TEST_F(Ps4OutputTest, TriggersDriveMotorsAndLightbar) {
  connect(kLightAndRumble);
  // The right trigger drives byte 4 and the left drives byte 5. L2 alone colours red with its
  // value (100 = 0x64), and both held colour blue.
  EXPECT_EQ(triggers(100, 0), std::vector<Bytes>{ps4Output(0x00, 0x64, 0x64, 0x00, 0x00)});
  EXPECT_EQ(triggers(100, 100), std::vector<Bytes>{ps4Output(0x64, 0x64, 0x00, 0x00, 0x64)});
  // Here blue takes 200, the right trigger's value, when the triggers differ.
  EXPECT_EQ(triggers(30, 200), std::vector<Bytes>{ps4Output(0xC8, 0x1E, 0x00, 0x00, 0xC8)});
  // Repeated for every report while held, changed or not.
  EXPECT_EQ(triggers(30, 200), std::vector<Bytes>{ps4Output(0xC8, 0x1E, 0x00, 0x00, 0xC8)});
  EXPECT_EQ(display.sliderPos(ids::kBlueSlider), 200);
  EXPECT_EQ(display.enabled(ids::kRedSlider), false);
  // One 32-byte report was written by the last call.
  EXPECT_EQ(link.bytesWritten, 32u);
  // Release: one switch-off report, sliders back to 0 and enabled.
  EXPECT_EQ(triggers(0, 0), std::vector<Bytes>{ps4Output(0, 0, 0, 0, 0)});
  // The switch-off is sent once; a further idle report writes nothing.
  EXPECT_EQ(triggers(0, 0), std::vector<Bytes>{});
  EXPECT_EQ(display.enabled(ids::kRedSlider), true);
  EXPECT_EQ(display.enabled(ids::kGreenSlider), true);
  EXPECT_EQ(display.sliderPos(ids::kBlueSlider), 0);
}

TEST_F(Ps4OutputTest, RumbleOnlyPadKeepsTheLightbarDarkAndRedSliderDisabled) {
  connect(CapabilityFlags::Rumble);
  // The red slider is disabled beforehand, to show that releasing the triggers leaves it so on a
  // pad without LightOutput.
  display.setEnabled(ids::kRedSlider, false);
  EXPECT_EQ(triggers(100, 0), std::vector<Bytes>{ps4Output(0x00, 0x64, 0, 0, 0)});
  EXPECT_EQ(triggers(0, 0), std::vector<Bytes>{ps4Output(0, 0, 0, 0, 0)});
  // The release enabled green and blue again, while red kept its disabled state.
  EXPECT_EQ(display.enabled(ids::kRedSlider), false);
  EXPECT_EQ(display.enabled(ids::kGreenSlider), true);
  EXPECT_EQ(display.enabled(ids::kBlueSlider), true);
  // No slider read-back without LightOutput.
  EXPECT_FALSE(display.text(Window::Main, ids::kRedText));
}

// With neither LightOutput nor Rumble, nothing is written, whether the triggers are held or
// released.
TEST_F(Ps4OutputTest, PadWithoutLightOrRumbleGetsNoWrites) {
  connect(CapabilityFlags::Touchpad);
  EXPECT_TRUE(triggers(100, 200).empty());
  EXPECT_TRUE(triggers(0, 0).empty());
}

TEST_F(Ps4OutputTest, MovedSliderSendsExactlyOneReport) {
  connect(kLightAndRumble);
  triggers(100, 0);
  triggers(0, 0);
  // A slider moved while the triggers are idle writes one report with that colour alone: green 40
  // = 0x28.
  display.moveSlider(ids::kGreenSlider, 40);
  EXPECT_EQ(triggers(0, 0), std::vector<Bytes>{ps4Output(0, 0, 0x00, 0x28, 0x00)});
  EXPECT_EQ(display.text(Window::Main, ids::kGreenText), "40");
  EXPECT_EQ(display.lamp(Window::Main, ids::kSwatchManual), (testing::LampState{0, 40, 0, 0}));
  // The value has not moved since, so later idle reports write nothing.
  EXPECT_TRUE(triggers(0, 0).empty());
  EXPECT_TRUE(triggers(0, 0).empty());
}

TEST_F(Ps4OutputTest, FailedWriteIsIgnoredAndStateKept) {
  connect(kLightAndRumble);
  // The write is refused, so the pad records nothing.
  bus.injectFault(1, sim::Fault{sim::Call::Write, sim::FaultKind::Refuse, 0, 1, {}, {}});
  EXPECT_TRUE(triggers(100, 0).empty());
  // The link still records the rumble as active, while bytesWritten stays 0.
  EXPECT_TRUE(link.rumbleActive);
  EXPECT_EQ(link.bytesWritten, 0u);
}

class Ps3OutputTest : public ::testing::Test {
 protected:
  Ps3OutputTest() {
    bus.addDevice(pad, sim::kPs3VendorId, sim::kPs3ProductId);
    SetDevice(link, OpenHidDeviceByIndex(bus, 0));
    link.capabilities = CapabilityFlags::LightOutput | CapabilityFlags::Rumble;
  }

  // PS3 inputs: face buttons at byte 1, the L2 and R2 pressures at bytes 18 and 19.
  std::vector<Bytes> report(std::uint8_t faces, std::uint8_t l2, std::uint8_t r2) {
    pad->clearRecords();
    link.inReport.fill(0);
    link.inReport[1] = faces;
    link.inReport[18] = l2;
    link.inReport[19] = r2;
    DrivePs3Outputs(link);
    return pad->outputReports();
  }

  sim::Bus bus;
  ControllerLink link{bus};
  std::shared_ptr<sim::Ps3Pad> pad = std::make_shared<sim::Ps3Pad>();
};

TEST_F(Ps3OutputTest, LedsFollowFaceButtonsWithOneSwitchOff) {
  const Bytes ledOn{0x00, 0x01, 0x08, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Bytes ledOff{0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The LED report has byte 1 = 0x01 and byte 3 = the face bits. It is written again while the
  // buttons stay held.
  EXPECT_EQ(report(0x05, 0, 0), std::vector<Bytes>{ledOn});
  EXPECT_EQ(report(0x05, 0, 0), std::vector<Bytes>{ledOn});
  // Release sends one report with byte 3 zero, and the next idle report sends none.
  EXPECT_EQ(report(0x00, 0, 0), std::vector<Bytes>{ledOff});
  EXPECT_TRUE(report(0x00, 0, 0).empty());
}

// The rumble report has byte 1 = 0x02; with L2 at 255 it carries 0xFF and 0x32 in bytes 4 and 5.
TEST_F(Ps3OutputTest, TriggersRumbleAndOneReportCanCarryBoth) {
  const Bytes rumbleOn{0x00, 0x02, 0x08, 0x00, 0xFF, 0x32, 0x00, 0x00, 0x00};
  const Bytes rumbleOff{0x00, 0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(report(0x00, 255, 0), std::vector<Bytes>{rumbleOn});
  const Bytes ledOn{0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
  // Within one report the rumble switch-off is written before the LED report.
  EXPECT_EQ(report(0x02, 0, 0), (std::vector<Bytes>{rumbleOff, ledOn}));
  // Without Rumble the triggers are ignored.
  link.capabilities = CapabilityFlags::LightOutput;
  EXPECT_EQ(report(0x00, 255, 0).size(), 1u);  // only the LED switch-off
}

// SendSleepRequest does nothing while no device is set; once the pad is open, one call sends it
// five requests.
TEST(SleepRequestTest, FiveRequestsForString248AndNothingWithoutDevice) {
  sim::Bus bus;
  auto pad = std::make_shared<sim::Ps4Pad>();
  bus.addDevice(pad, sim::kPs4DirectVendorId, sim::kPs4DirectProductId);
  ControllerLink link(bus);
  SendSleepRequest(link);  // no device: silently nothing
  SetDevice(link, OpenHidDeviceByIndex(bus, 0));
  SendSleepRequest(link);
  EXPECT_EQ(pad->sleepRequests(), 5);
}

}  // namespace
}  // namespace tester
