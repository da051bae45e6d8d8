#include "tester/main_window/simulated_bench.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "platform/build_settings.h"
#include "platform/timing.h"
#include "sim/calibration_pad.h"
#include "sim/ps3_pad.h"
#include "sim/ps4_pad.h"
#include "sim/xinput_autopilot.h"

namespace tester {

namespace {

constexpr std::uint16_t kCalibrationProductId = 0x0135;

// A PS3-style pad exercising itself: each button in turn with its pressure,
// sticks circling.
sim::Ps3PadInput Ps3Autopilot(std::uint64_t ms) {
  constexpr std::uint64_t kButtonMs = 500;
  constexpr int kButtons = 17;  // 16 bits of buttons1/buttons2 used, then the hat
  sim::Ps3PadInput input;
  const int step = static_cast<int>((ms / kButtonMs) % (kButtons + 4));
  if (step < 8) {
    input.buttons1 = static_cast<std::uint8_t>(1u << step);
  } else if (step < 13) {
    input.buttons2 = static_cast<std::uint8_t>(1u << (step - 8));
  } else {
    input.hat = static_cast<std::uint8_t>((step - 13) * 2);  // up, right, down, left
  }
  for (std::uint8_t& pressure : input.pressures) pressure = 0xFF;
  const double angle = 2.0 * std::numbers::pi * static_cast<double>(ms % 4000) / 4000.0;
  input.leftX = static_cast<std::uint8_t>(128 + 120 * std::cos(angle));
  input.leftY = static_cast<std::uint8_t>(128 + 120 * std::sin(angle));
  input.rightX = static_cast<std::uint8_t>(128 - 120 * std::cos(angle));
  input.rightY = static_cast<std::uint8_t>(128 + 120 * std::sin(angle));
  return input;
}

// The line scenarios: a pad plugged in at rest, exercised by the autopilot
// for one round with a second finger on the touchpad for a moment, then
// pulled out, as an operator at a line station handles it. With `deadCross`
// its Cross button never registers.
constexpr std::uint64_t kLineRestMs = 1000;
constexpr std::uint32_t kLineUnplugMs = 11000;

void UseLineScript(const std::shared_ptr<sim::Ps4Pad>& pad, bool deadCross) {
  std::weak_ptr<sim::Ps4Pad> weakPad = pad;
  auto start = std::make_shared<std::optional<std::uint64_t>>();
  pad->setScript([weakPad, start, deadCross](std::uint64_t ms) {
    if (!*start) {
      *start = ms;
      timing::clock().schedule(kLineUnplugMs, [weakPad] {
        if (std::shared_ptr<sim::Ps4Pad> plugged = weakPad.lock()) plugged->unplug();
      });
    }
    const std::uint64_t since = ms - **start;
    if (since < kLineRestMs) return sim::Ps4PadInput{};
    sim::Ps4PadInput input = sim::Ps4Autopilot(since - kLineRestMs);
    const std::uint64_t inRound = (since - kLineRestMs) % sim::kPs4AutopilotRoundMs;
    if (inRound >= 600 && inRound < 900) input.contact2 = sim::TouchContact{0x41, 960, 470};
    if (deadCross) input.faceButtons &= static_cast<std::uint8_t>(~0x20);
    return input;
  });
}

}  // namespace

std::string SimulatedScenarios() {
  return "ps4 (default), ps3, direct, no-calibration, line-pass, line-fail";
}

std::optional<SimulatedBench> MakeSimulatedBench(std::string_view scenario,
                                                 std::uint32_t reportIntervalMs) {
  if (scenario.empty()) scenario = "ps4";
  const bool line = scenario == "line-pass" || scenario == "line-fail";
  if (scenario != "ps4" && scenario != "ps3" && scenario != "direct" &&
      scenario != "no-calibration" && !line) {
    return std::nullopt;
  }

  SimulatedBench bench;
  bench.bus = std::make_unique<sim::Bus>();
  bench.playerSlots = std::make_unique<sim::GamepadSlots>();

  if (scenario == "ps3") {
    sim::Ps3PadOptions options;
    options.reportIntervalMs = reportIntervalMs;
    auto pad = std::make_shared<sim::Ps3Pad>(options);
    pad->setScript(Ps3Autopilot);
    bench.padDevice = bench.bus->addDevice(pad, sim::kPs3VendorId, sim::kPs3ProductId);
  } else {
    sim::Ps4PadOptions options;
    options.reportIntervalMs = reportIntervalMs;
    auto pad = std::make_shared<sim::Ps4Pad>(options);
    if (line) {
      UseLineScript(pad, scenario == "line-fail");
    } else {
      pad->useAutopilot();
    }
    const bool direct = scenario == "direct";
    bench.padDevice =
        bench.bus->addDevice(pad, direct ? sim::kPs4DirectVendorId : sim::kPs4ProbedVendorId,
                             direct ? sim::kPs4DirectProductId : sim::kPs4ProbedProductId);
  }

  if (scenario != "no-calibration") {
    auto calibration = std::make_shared<sim::CalibrationPad>(sim::CalibrationPad::Model::Pid0135);
    bench.calibrationDevice =
        bench.bus->addDevice(calibration, settings::MakerVendorId, kCalibrationProductId);
  }

  sim::StartXInputAutopilot(*bench.playerSlots, 0);
  return bench;
}

}  // namespace tester
