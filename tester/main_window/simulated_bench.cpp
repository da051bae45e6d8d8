/*
 * Assembles a simulated bench for a named scenario: a sim::Bus holding the pad under test and,
 * when the scenario has one, the calibration controller, plus player slots whose slot 0 is filled
 * as the scenario says. Each Scenario entry sets only the fields that differ from the struct's
 * defaults. FindScenario picks the entry, and AddPad, AddCalibrationController and FillPlayerSlot
 * each add one part, returning bus ids where there is a device. The pads' scripts are functions of
 * time in milliseconds, so each report is computed from the clock rather than from earlier
 * reports.
 */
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
constexpr std::uint16_t kCalibration0137ProductId = 0x0137;

// A PS3-style pad exercising itself: each button in turn with its pressure,
// sticks circling.
sim::Ps3PadInput Ps3Autopilot(std::uint64_t ms) {
  constexpr std::uint64_t kButtonMs = 500;
  constexpr int kButtons = 17;  // 16 bits of buttons1/buttons2 used, then the hat
  sim::Ps3PadInput input;
  // The cycle has 21 steps of 500 ms. Example: ms = 4200 gives step 8, so buttons2 = 1; ms = 7000
  // gives step 14, so hat = 2.
  const int step = static_cast<int>((ms / kButtonMs) % (kButtons + 4));
  if (step < 8) {
    input.buttons1 = static_cast<std::uint8_t>(1u << step);
  } else if (step < 13) {
    input.buttons2 = static_cast<std::uint8_t>(1u << (step - 8));
  } else {
    input.hat = static_cast<std::uint8_t>((step - 13) * 2);  // up, right, down, left
  }
  for (std::uint8_t& pressure : input.pressures) pressure = 0xFF;
  // One turn every 4 s, with a radius of 120 around 128, so each axis stays within 8..248. At ms =
  // 1000 the angle is pi/2, so leftX = 128 and leftY = 248, and the right stick mirrors X.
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
  // The script and the scheduled unplug hold the pad only weakly, so the pad does not own itself
  // through its own script, and an unplug after the pad is gone does nothing.
  std::weak_ptr<sim::Ps4Pad> weakPad = pad;
  auto start = std::make_shared<std::optional<std::uint64_t>>();
  pad->setScript([weakPad, start, deadCross](std::uint64_t ms) {
    // The first call fixes the start time and schedules the unplug, so the script's times count
    // from the pad's first report.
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
    // The second contact is present while the autopilot time, taken within its round, is in
    // 600..899 ms; for example, since = 1700 gives inRound = 700.
    if (inRound >= 600 && inRound < 900) input.contact2 = sim::TouchContact{0x41, 960, 470};
    // Clears this bit on every report, so in the line-fail scenario that button never reads as
    // pressed.
    if (deadCross) input.faceButtons &= static_cast<std::uint8_t>(~0x20);
    return input;
  });
}

enum class PadKind { Ps4Probed, Ps4Direct, Ps3, Ps4LeavesDuringTpvRetry, LinePass, LineFail };
enum class XInputPad { Autopilot, None, LeavesDuringRun };

// One simulated bench: the pad under test, the calibration controller and
// how it answers, and the pad in player slot 0.
struct Scenario {
  std::string_view name;
  PadKind pad = PadKind::Ps4Probed;
  // Unset means the bench has no calibration controller.
  std::optional<sim::CalibrationPad::Model> calibration = sim::CalibrationPad::Model::Pid0135;
  std::uint8_t storedState = 0;  // calibration state before any run
  std::uint8_t endStatus = 3;    // how a calibration run ends
  XInputPad xinput = XInputPad::Autopilot;
};

using Model = sim::CalibrationPad::Model;

constexpr std::uint64_t kXInputPadLeavesAfterMs = 4000;

const Scenario kScenarios[] = {
    {.name = "ps4"},
    {.name = "ps3", .pad = PadKind::Ps3},
    {.name = "direct", .pad = PadKind::Ps4Direct},
    {.name = "no-calibration", .calibration = std::nullopt},
    {.name = "model-0137", .calibration = Model::Pid0137},
    {.name = "calibration-fails", .endStatus = 4},
    {.name = "keyboard-mode", .calibration = Model::Pid0137, .storedState = 5, .endStatus = 5},
    {.name = "calibrated", .calibration = Model::Pid0137, .storedState = 1, .endStatus = 1},
    {.name = "no-xinput", .xinput = XInputPad::None},
    {.name = "xinput-unplug", .xinput = XInputPad::LeavesDuringRun},
    {.name = "tpv-unplug", .pad = PadKind::Ps4LeavesDuringTpvRetry},
    {.name = "line-pass", .pad = PadKind::LinePass},
    {.name = "line-fail", .pad = PadKind::LineFail},
};

int AddPad(sim::Bus& bus, PadKind kind, std::uint32_t reportIntervalMs) {
  if (kind == PadKind::Ps3) {
    sim::Ps3PadOptions options;
    options.reportIntervalMs = reportIntervalMs;
    auto pad = std::make_shared<sim::Ps3Pad>(options);
    pad->setScript(Ps3Autopilot);
    return bus.addDevice(pad, sim::kPs3VendorId, sim::kPs3ProductId);
  }
  sim::Ps4PadOptions options;
  options.reportIntervalMs = reportIntervalMs;
  if (kind == PadKind::Ps4LeavesDuringTpvRetry) {
    // Every TPV query fails, and the pad is pulled out after the second one,
    // before the tester looks for it again.
    options.tpvErrorQueries = 1000;
    options.unplugAfterTpvQuery = 2;
  }
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  if (kind == PadKind::LinePass || kind == PadKind::LineFail) {
    UseLineScript(pad, kind == PadKind::LineFail);
  } else {
    pad->useAutopilot();
  }
  const bool direct = kind == PadKind::Ps4Direct;
  // Only Ps4Direct uses the direct IDs; every other PS4-style kind uses the probed ones.
  return bus.addDevice(pad, direct ? sim::kPs4DirectVendorId : sim::kPs4ProbedVendorId,
                       direct ? sim::kPs4DirectProductId : sim::kPs4ProbedProductId);
}

// The caller must only call this when scenario.calibration is set, since it is dereferenced here.
int AddCalibrationController(sim::Bus& bus, const Scenario& scenario) {
  auto controller = std::make_shared<sim::CalibrationPad>(*scenario.calibration);
  controller->setStoredState(scenario.storedState);
  sim::CalibrationScript script;
  script.endStatus = scenario.endStatus;
  controller->setScript(script);
  const std::uint16_t productId =
      *scenario.calibration == Model::Pid0135 ? kCalibrationProductId : kCalibration0137ProductId;
  return bus.addDevice(controller, settings::MakerVendorId, productId);
}

void FillPlayerSlot(sim::GamepadSlots& slots, XInputPad pad) {
  if (pad == XInputPad::None) return;
  if (pad == XInputPad::Autopilot) {
    sim::StartXInputAutopilot(slots, 0);
    return;
  }
  // The leaving time is fixed when the bench is made; from then on the script returns nullopt,
  // which leaves slot 0 empty.
  const std::uint64_t leavesAtMs = timing::nowMs() + kXInputPadLeavesAfterMs;
  slots.setScript(0, [leavesAtMs](std::uint64_t nowMs) -> std::optional<gamepad::State> {
    if (nowMs >= leavesAtMs) return std::nullopt;
    return sim::XInputAutopilotState(nowMs);
  });
}

const Scenario* FindScenario(std::string_view name) {
  // An empty name selects the default scenario; an unknown name yields nullptr, which
  // MakeSimulatedBench turns into nullopt.
  if (name.empty()) name = "ps4";
  for (const Scenario& scenario : kScenarios) {
    if (scenario.name == name) return &scenario;
  }
  return nullptr;
}

}  // namespace

std::string SimulatedScenarios() {
  std::string names;
  for (const Scenario& scenario : kScenarios) {
    if (!names.empty()) names += ", ";
    names += scenario.name;
    // The list reads "ps4 (default), ps3, direct, ..." in table order.
    if (scenario.name == "ps4") names += " (default)";
  }
  return names;
}

std::optional<SimulatedBench> MakeSimulatedBench(std::string_view name,
                                                 std::uint32_t reportIntervalMs) {
  const Scenario* scenario = FindScenario(name);
  if (scenario == nullptr) return std::nullopt;

  SimulatedBench bench;
  bench.bus = std::make_unique<sim::Bus>();
  bench.playerSlots = std::make_unique<sim::GamepadSlots>();
  bench.padDevice = AddPad(*bench.bus, scenario->pad, reportIntervalMs);
  // Without a controller, calibrationDevice keeps its -1.
  if (scenario->calibration) {
    bench.calibrationDevice = AddCalibrationController(*bench.bus, *scenario);
  }
  FillPlayerSlot(*bench.playerSlots, scenario->xinput);
  return bench;
}

}  // namespace tester
