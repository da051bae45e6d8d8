/*
 * Tests the low-level exchange with a simulated controller that starts in its boot loader or
 * answers string requests. It covers the frame and reply log records, error records for a failed
 * send and a silent read, the string-mode firmware query with its fallback from string 0xFF to
 * 0xFE, and the output report id placed in byte 0 of each frame. Each test builds its controller
 * from options with Start() and opens one handle on the bus.
 */
#include <gtest/gtest.h>

#include "platform/timing.h"
#include "sim/sim_bus.h"
#include "sim/upgrade_controller.h"
#include "upgrader/device_link/DeviceManager.h"
#include "upgrader/device_link/tests/test_support.h"

namespace upgrader {
namespace {

// A refusal of one `call`, after `skip` such calls went through.
sim::Fault Fault(sim::Call call, int skip, std::optional<std::uint8_t> reportId = std::nullopt) {
  sim::Fault fault;
  fault.call = call;
  fault.kind = sim::FaultKind::Refuse;
  fault.skip = skip;
  fault.reportId = reportId;
  return fault;
}

struct BootLoaderFixture : ::testing::Test {
  timing::VirtualClock clock;
  timing::ScopedClock installed{clock};
  sim::Bus bus{clock};
  std::shared_ptr<sim::UpgradeController> controller;
  int deviceId = 0;
  std::unique_ptr<hid::Device> device;

  // No recording is switched on here; a test that inspects transfers must call
  // bus.setRecording(true) itself.
  void Start(sim::UpgradeControllerOptions options) {
    controller = std::make_shared<sim::UpgradeController>(options);
    deviceId =
        bus.addDevice(controller, controller->initialVendorId(), controller->initialProductId());
    device = bus.open(bus.pathOf(deviceId));
  }
};

TEST_F(BootLoaderFixture, FramesAndRepliesAreLoggedWithTheirLineNumbers) {
  testing::LogToTempDir log;
  sim::UpgradeControllerOptions options;
  options.startInBootLoader = true;
  options.protocol = sim::BootProtocol::V2_0;
  Start(options);
  DeviceFirmwareInfo info;

  ASSERT_TRUE(QueryDeviceFirmware(*device, std::span(&info, 1), kReportMode, 1));

  EXPECT_EQ(info.updateId, 0x306);
  EXPECT_EQ(info.protocolVersion, 2.0F);
  // Only the first 12 bytes of each frame are logged. The out frame is 0xA5, the code 0xE1, 0x5A
  // and 0xE1 ^ 0xFF; the reply echoes that header and carries 0x3, 0x6, which the query reads as
  // update id 0x306.
  EXPECT_EQ(log.text(),
            "\nDeviceManager.cpp SendDataToDevice() Line:1012:out data:[0x:a5],[0x:e1],[0x:5a],"
            "[0x:1e],[0x:0],[0x:0],[0x:0],[0x:0],[0x:0],[0x:0],[0x:0],[0x:0]"
            "\nDeviceManager.cpp ReadDataFromDevice() Line:1058:In data:[0x:a5],[0x:e1],[0x:5a],"
            "[0x:1e],[0x:3],[0x:6],[0x:1],[0x:23],[0x:0],[0x:0],[0x:0],[0x:0]");
}

TEST_F(BootLoaderFixture, FailedSendAndSilentReadAreLoggedAndFail) {
  testing::LogToTempDir log;
  sim::UpgradeControllerOptions options;
  options.startInBootLoader = true;
  options.silent = true;
  Start(options);
  CommandFrame frame;
  frame.Begin(kCmdFirmwareInfo);

  // The silent controller never replies, so the read gives up once its bound has passed.
  EXPECT_FALSE(Transaction(*device, frame)) << "no reply within the bound";
  bus.injectFault(deviceId, Fault(sim::Call::Write, 0));
  // The false argument sends without a frame record, so only the error record of the refused write
  // appears.
  EXPECT_FALSE(SendDataToDevice(*device, frame.data(), false));

  const std::string text = log.text();
  EXPECT_NE(text.find("ReadDataFromDevice() Line:1051:Error code:0x6e"), std::string::npos) << text;
  EXPECT_NE(text.find("SendDataToDevice() Line:1019:Error code:0x20"), std::string::npos) << text;
  // No frame record may appear after the read error, which shows the second send wrote none.
  EXPECT_EQ(text.find("Line:1012:", text.find("Line:1051:")), std::string::npos)
      << "an unlogged send writes no frame record";
}

TEST_F(BootLoaderFixture, StringModeFallsBackToString0xFE) {
  sim::UpgradeControllerOptions options;
  options.answersString0xFF = false;
  // Two ICs: the second gets its own update id and the version 0xFFFF, to check how an all-ones
  // version reads back.
  options.ics = {sim::UpgradeIcOptions{}, sim::UpgradeIcOptions{}};
  options.ics[1].updateId = 0x401;
  options.ics[1].version = 0xFFFF;
  Start(options);
  std::vector<DeviceFirmwareInfo> infos(2);

  ASSERT_TRUE(QueryDeviceFirmware(*device, infos, kStringMode, 2));

  EXPECT_EQ(infos[0].updateId, 0x306);
  EXPECT_EQ(infos[0].version, 0x123);
  EXPECT_EQ(infos[1].updateId, 0x401);
  EXPECT_EQ(infos[1].version, 0) << "FF FF reads as 0";
  // Both string reads request 126 bytes, 0xFF first and 0xFE only after 0xFF went unanswered.
  EXPECT_EQ(controller->stringRequests(),
            (std::vector<std::pair<int, std::size_t>>{{0xFF, 126}, {0xFE, 126}}));
}

TEST_F(BootLoaderFixture, StringModeFailsWhenBothStringsAreRefused) {
  sim::UpgradeControllerOptions options;
  options.answersString0xFF = false;
  options.answersString0xFE = false;
  Start(options);
  DeviceFirmwareInfo info;
  // Without either string there is no source for the firmware info, and the query fails.
  EXPECT_FALSE(QueryDeviceFirmware(*device, std::span(&info, 1), kStringMode, 1));
}

TEST_F(BootLoaderFixture, FramesCarryTheFirstOutputReportId) {
  sim::UpgradeControllerOptions options;
  options.startInBootLoader = true;
  options.reportId = 7;
  Start(options);
  bus.setRecording(true);
  DeviceFirmwareInfo info;

  ASSERT_TRUE(QueryDeviceFirmware(*device, std::span(&info, 1), kReportMode, 1));

  EXPECT_EQ(GetOutputReportId(*device), 7);
  ASSERT_FALSE(bus.transfers().empty());
  // The report id from the device's first output report goes into byte 0 of the frame, and the
  // frame keeps its full kFrameSize.
  EXPECT_EQ(bus.transfers()[0].sent[0], 7);
  EXPECT_EQ(bus.transfers()[0].sent.size(), kFrameSize);
}

}  // namespace
}  // namespace upgrader
