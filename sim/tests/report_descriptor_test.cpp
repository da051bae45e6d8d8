/*
 * Checks what each simulated device model declares in its HID report descriptor. Each model is
 * added to a bus and opened by path, and its descriptor is summarized with the same parser the HID
 * backend uses. The test compares the game-controller flag and the first output report id against
 * the table, then unplugs the device; after that the still-open handle must return no descriptor.
 */
#include "sim/report_descriptor.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/hid_descriptor.h"
#include "sim/calibration_pad.h"
#include "sim/ps3_pad.h"
#include "sim/ps4_pad.h"
#include "sim/sim_bus.h"
#include "sim/upgrade_controller.h"

namespace {

// What the bench's devices declare through the bus, read the way the HID
// backend reads a real descriptor.
TEST(SimulatedDescriptors, EachModelDeclaresWhatItIsAndItsOutputReport) {
  timing::VirtualClock clock;
  sim::Bus bus(clock);
  const struct {
    const char* name;
    std::shared_ptr<sim::DeviceModel> model;
    bool gameController;
    std::uint8_t outputId;
  } cases[] = {
      {"PS4-style pad", std::make_shared<sim::Ps4Pad>(), true, 5},
      {"PS3-style pad", std::make_shared<sim::Ps3Pad>(), true, 1},
      {"calibration side",
       std::make_shared<sim::CalibrationPad>(sim::CalibrationPad::Model::Pid0137), false, 1},
      {"upgradable controller", std::make_shared<sim::UpgradeController>(), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use the same vendor and product ids. Each device is unplugged at the end of its
    // iteration, so the next case is added to a bus that holds no device from the earlier ones.
    const int id = bus.addDevice(c.model, 0x1234, 0x0001);
    std::unique_ptr<hid::Device> device = bus.open(bus.pathOf(id));
    ASSERT_NE(device, nullptr);
    const std::optional<sim::Bytes> descriptor = device->reportDescriptor();
    ASSERT_TRUE(descriptor.has_value());
    const hid::ReportDescriptorSummary summary =
        hid::summarizeReportDescriptor(descriptor->data(), descriptor->size());
    EXPECT_EQ(summary.gamePadOrJoystick, c.gameController);
    EXPECT_TRUE(summary.hasOutput);
    EXPECT_EQ(summary.firstOutputReportId, c.outputId);
    bus.unplug(id);
    EXPECT_FALSE(device->reportDescriptor().has_value());  // gone with the device
  }
}

}  // namespace
