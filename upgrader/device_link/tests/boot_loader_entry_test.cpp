/*
 * Tests how the boot-loader entry knocks a simulated controller. A virtual clock drives a
 * simulated bus, a controller and the gamepad slots. The bus records each transfer, and Signals()
 * reduces that record to the order of string requests and boot commands. The tests then check
 * three things: the fall-through from string 0xFE to 0xFF to five boot commands, the rumble ramp
 * run when the second boot command is refused, and that RumbleKnock refuses a dead or null handle.
 */
#include <gtest/gtest.h>

#include "platform/timing.h"
#include "sim/gamepad_slots.h"
#include "sim/sim_bus.h"
#include "sim/upgrade_controller.h"
#include "upgrader/device_link/BootLoaderEntry.h"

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

// One knock request or boot command as the bus saw it.
struct Signal {
  sim::Call call;
  // For a boot command this is 0x10 + n for the n-th command, as Boot() builds it.
  int value;   // string index, or byte 5 of the boot command
  int length;  // requested length, or report length
  bool operator==(const Signal&) const = default;
};

// Lets gtest print a mismatched Signal as "string fe/14" or "command 10/40", with the value in hex
// and the length in decimal.
std::ostream& operator<<(std::ostream& out, const Signal& signal) {
  return out << (signal.call == sim::Call::IndexedString ? "string " : "command ") << std::hex
             << signal.value << std::dec << '/' << signal.length;
}

struct KnockFixture : ::testing::Test {
  timing::VirtualClock clock;
  timing::ScopedClock installed{clock};
  sim::Bus bus{clock};
  sim::GamepadSlots slots{clock};
  std::shared_ptr<sim::UpgradeController> controller;
  int deviceId = 0;
  std::unique_ptr<hid::Device> device;

  void Start(sim::UpgradeControllerOptions options) {
    controller = std::make_shared<sim::UpgradeController>(options);
    deviceId =
        bus.addDevice(controller, controller->initialVendorId(), controller->initialProductId());
    device = bus.open(bus.pathOf(deviceId));
    // Recording is switched on last, so Signals() sees only what the test's own calls send.
    bus.setRecording(true);
  }

  // Knock requests with their lengths (0: the request was refused) and boot
  // commands with their byte 5, in order.
  std::vector<Signal> Signals() {
    std::vector<Signal> signals;
    for (const sim::Transfer& transfer : bus.transfers()) {
      // For a string request, byte 0 of what was sent is the string index, and the reply size is
      // the length: 0 when the request was refused.
      if (transfer.call == sim::Call::IndexedString) {
        signals.push_back(
            {transfer.call, transfer.sent[0], static_cast<int>(transfer.reply.size())});
      } else if (transfer.call == sim::Call::SetOutput) {
        // For a boot command, byte 5 of the report carries the command's number, and the report
        // length is compared whole.
        signals.push_back(
            {transfer.call, transfer.sent[5], static_cast<int>(transfer.sent.size())});
      }
    }
    return signals;
  }
  static Signal String(int index, int length) { return {sim::Call::IndexedString, index, length}; }
  // Example: Boot(0) is byte 5 = 0x10 in a 64-byte report, and Boot(4) is 0x14.
  static Signal Boot(int n) { return {sim::Call::SetOutput, 0x10 + n, 64}; }
};

TEST_F(KnockFixture, AnsweredKnockOn0xFEIsAllThatIsSent) {
  Start({});
  EXPECT_TRUE(EnterBootLoader(*device, slots));
  // An answered knock sends only 0xFE strings, with requested lengths rising by one from 14 to 18,
  // and nothing else.
  EXPECT_EQ(Signals(), (std::vector<Signal>{String(0xFE, 14), String(0xFE, 15), String(0xFE, 16),
                                            String(0xFE, 17), String(0xFE, 18)}));
  // The virtual clock counts the sleeps between requests: 10 ms in all for the five.
  EXPECT_EQ(clock.sleptMs(), 10u);
}

TEST_F(KnockFixture, KnockRefusedAtTheThirdRequestMovesOnTo0xFF) {
  Start({});
  // Two 0xFE requests pass and the third is refused; 0xFE is handed to the fault as its report id.
  bus.injectFault(deviceId, Fault(sim::Call::IndexedString, 2, 0xFE));

  EXPECT_TRUE(EnterBootLoader(*device, slots));

  // The refused request shows as length 0, and the 0xFF knock then starts again at length 14.
  std::vector<Signal> expected{String(0xFE, 14), String(0xFE, 15), String(0xFE, 0)};
  for (int n = 0; n < 5; ++n) expected.push_back(String(0xFF, 14 + n));
  EXPECT_EQ(Signals(), expected);
}

TEST_F(KnockFixture, BootCommandFollowsWhenBothStringsAreRefused) {
  sim::UpgradeControllerOptions options;
  options.answersString0xFE = false;
  options.answersString0xFF = false;
  Start(options);

  EXPECT_TRUE(EnterBootLoader(*device, slots));

  // Each string is tried once and refused, and then five 64-byte boot commands follow, numbered
  // 0x10 to 0x14.
  std::vector<Signal> expected{String(0xFE, 0), String(0xFF, 0)};
  for (int n = 0; n < 5; ++n) expected.push_back(Boot(n));
  EXPECT_EQ(Signals(), expected);
  // Index 2 is the first boot command, because the two refused string requests come first in the
  // record.
  const sim::Transfer first = bus.transfers()[2];
  EXPECT_EQ(sim::Bytes(first.sent.begin(), first.sent.begin() + 6),
            (sim::Bytes{0x00, 0xB0, 0x07, 0x4F, 0xF8, 0x10}));
  // The boot commands went through, so no rumble fallback was needed.
  EXPECT_TRUE(slots.vibrationCalls().empty());

  // The controller restarts into its boot loader and comes back under its id.
  clock.advanceMs(2000);
  EXPECT_TRUE(controller->inBootLoader());
  EXPECT_EQ(bus.pathOf(deviceId), "sim:hid#1#vid_2f24&pid_0001");
}

// expected is EnterBootLoader's result, and vibrationCalls is how many vibration calls slot 2 must
// have received.
struct RumbleCase {
  const char* name;
  bool padConnected;
  bool vibrationRefused;
  bool expected;
  std::size_t vibrationCalls;
};

class RumbleDecides : public KnockFixture, public ::testing::WithParamInterface<RumbleCase> {};

TEST_P(RumbleDecides, WhenTheSecondBootCommandIsRefused) {
  sim::UpgradeControllerOptions options;
  options.answersString0xFE = false;
  options.answersString0xFF = false;
  Start(options);
  // skip 1 lets the first boot command through and refuses the second.
  bus.injectFault(deviceId, Fault(sim::Call::SetOutput, 1));
  // Only slot 2 gets a pad, so any vibration must go to slot 2.
  if (GetParam().padConnected) slots.setState(2, gamepad::State{});
  slots.setVibrationRefused(2, GetParam().vibrationRefused);

  EXPECT_EQ(EnterBootLoader(*device, slots), GetParam().expected);

  const std::vector<sim::VibrationCall> calls = slots.vibrationCalls();
  ASSERT_EQ(calls.size(), GetParam().vibrationCalls);
  if (!calls.empty()) {
    EXPECT_EQ(calls.front().slot, 2);
    EXPECT_EQ(calls.back().leftSpeed, 0);
    EXPECT_EQ(calls.back().rightSpeed, 0);
  }
  // The ramp moves in steps of 256: call k has left (k + 1) * 256 and right (254 - k) * 256, so k
  // = 99 gives 100 * 256 and 155 * 256.
  if (GetParam().expected) {
    EXPECT_EQ(calls[0].leftSpeed, 256);
    EXPECT_EQ(calls[0].rightSpeed, 254 * 256);
    EXPECT_EQ(calls[99].leftSpeed, 100 * 256);
    EXPECT_EQ(calls[99].rightSpeed, 155 * 256);
  }
}

// RampAccepted: 100 ramp calls plus one stop, 101 in all. RampRefused: the refused first call plus
// the stop, 2 in all. NoPad: nothing to vibrate, so 0 calls.
INSTANTIATE_TEST_SUITE_P(Cases, RumbleDecides,
                         ::testing::Values(RumbleCase{"RampAccepted", true, false, true, 101},
                                           RumbleCase{"RampRefused", true, true, false, 2},
                                           RumbleCase{"NoPad", false, false, false, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(KnockFixture, RumbleNeedsALiveDevice) {
  Start({});
  // A pad is present, so only the unplugged device and the null pointer can explain the false
  // result.
  slots.setState(0, gamepad::State{});
  bus.unplug(deviceId);
  EXPECT_FALSE(RumbleKnock(device.get(), slots));
  EXPECT_FALSE(RumbleKnock(nullptr, slots));
  EXPECT_TRUE(slots.vibrationCalls().empty());
}

}  // namespace
}  // namespace upgrader
