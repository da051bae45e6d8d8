/*
 * Tests FindUpgradeDevice on a simulated bus of upgrade controllers run by a virtual clock. Each
 * test registers controllers through Add. It then searches with a vendor id, a product id, the
 * config, an output path and a mode, and checks which device comes back and what path is written.
 * The cases cover id filtering, an open the bus refuses, the first-match rule, failed queries in
 * both modes and a config with no ICs.
 */
#include <gtest/gtest.h>

#include "platform/timing.h"
#include "sim/sim_bus.h"
#include "sim/upgrade_controller.h"
#include "upgrader/device_link/DeviceManager.h"
#include "upgrader/device_link/FindUpgradeDevice.h"

namespace upgrader {
namespace {

struct FindFixture : ::testing::Test {
  timing::VirtualClock clock;
  // Members are built in declaration order, so clock exists before this ScopedClock and the bus
  // are constructed from it.
  timing::ScopedClock installed{clock};
  sim::Bus bus{clock};
  UpgradeConfig config;

  FindFixture() {
    // One configured IC with update id 0x306, the default id that Normal and Boot give, so default
    // controllers match.
    config.icCount = 1;
    config.icUpdateId[0] = 0x306;
  }

  int Add(sim::UpgradeControllerOptions options) {
    auto controller = std::make_shared<sim::UpgradeController>(options);
    // Returns the bus id, which the tests pass to pathOf and setOpenRefused.
    return bus.addDevice(controller, controller->initialVendorId(), controller->initialProductId());
  }
  static sim::UpgradeControllerOptions Normal(std::uint16_t updateId = 0x306) {
    sim::UpgradeControllerOptions options;
    options.ics[0].updateId = updateId;
    return options;
  }
  static sim::UpgradeControllerOptions Boot(std::uint16_t updateId = 0x306) {
    sim::UpgradeControllerOptions options = Normal(updateId);
    // The tests search boot-loader controllers under product id 0x0001 and normal ones under
    // 0x0137.
    options.startInBootLoader = true;
    return options;
  }
};

TEST_F(FindFixture, ReturnsTheFirstMatchingInterfaceWithItsPathInLowerCase) {
  Add(Normal(0x999));  // right ids, foreign update id
  sim::UpgradeControllerOptions otherIds = Normal();
  otherIds.normalProductId = 0x0138;
  Add(otherIds);  // wrong product id
  int refused = Add(Normal());
  bus.setOpenRefused(refused, true);  // held exclusively elsewhere
  int wanted = Add(Normal());
  Add(Normal());  // a second match is not taken
  // Preset so the check shows that the search overwrote it.
  std::string path = "untouched";

  std::unique_ptr<hid::Device> device =
      FindUpgradeDevice(bus, 0x2F24, 0x0137, config, path, kStringMode);

  ASSERT_NE(device, nullptr);
  EXPECT_EQ(path, bus.pathOf(wanted));
  EXPECT_EQ(path, "sim:hid#4#vid_2f24&pid_0137");
}

TEST_F(FindFixture, StringModeTakesAControllerWhoseQueryFailsForABlankIc) {
  sim::UpgradeControllerOptions silent = Normal(0x999);
  // Neither string query is answered, so the foreign update id 0x999 is never reported, and string
  // mode still returns the device.
  silent.answersString0xFE = false;
  silent.answersString0xFF = false;
  Add(silent);
  std::string path;
  EXPECT_NE(FindUpgradeDevice(bus, 0x2F24, 0x0137, config, path, kStringMode), nullptr);
}

TEST_F(FindFixture, ReportModeMatchesOnTheE1AnswerOnly) {
  sim::UpgradeControllerOptions mute = Boot();
  mute.silent = true;
  int muteId = Add(mute);
  std::string path;

  EXPECT_EQ(FindUpgradeDevice(bus, 0x2F24, 0x0001, config, path, kReportMode), nullptr)
      << "a failed query reports update id 0";
  // Matching the 0 that the silent controller reports makes it the found device.
  config.icUpdateId[0] = 0;
  EXPECT_NE(FindUpgradeDevice(bus, 0x2F24, 0x0001, config, path, kReportMode), nullptr);
  EXPECT_EQ(path, bus.pathOf(muteId));

  config.icUpdateId[0] = 0x306;
  // Once a controller answers with 0x306, it is found and the silent one no longer matches.
  int answering = Add(Boot());
  EXPECT_NE(FindUpgradeDevice(bus, 0x2F24, 0x0001, config, path, kReportMode), nullptr);
  EXPECT_EQ(path, bus.pathOf(answering));
}

TEST_F(FindFixture, NoConfiguredIcMatchesNothing) {
  // Zero ICs leave nothing to compare, so both modes return null and the path keeps its preset
  // text.
  config.icCount = 0;
  Add(Normal());
  Add(Boot());
  std::string path = "untouched";
  EXPECT_EQ(FindUpgradeDevice(bus, 0x2F24, 0x0137, config, path, kStringMode), nullptr);
  EXPECT_EQ(FindUpgradeDevice(bus, 0x2F24, 0x0001, config, path, kReportMode), nullptr);
  EXPECT_EQ(path, "untouched");
}

}  // namespace
}  // namespace upgrader
