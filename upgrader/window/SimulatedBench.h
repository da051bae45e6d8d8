#pragma once

// The upgrader's simulated bench: a simulated HID bus with one controller of
// the configured model, simulated player slots, and the resources the window
// loads. A scenario picks the controller's state and behaviour:
//
//   default         normal mode, firmware 1.23, boot loader speaks protocol 1.0
//   protocol2       the same, boot loader speaks protocol 2.0
//   multi-ic        three ICs (the bench builds a three-IC package for it)
//   updated         normal mode, already at the package's version
//   boot-loader     already in its boot loader when the program starts
//   no-return       restarts into its boot loader and never comes back
//   checksum-fault  the boot loader reports a wrong checksum for page 5
//   old-version     takes every page, but comes back with its old version
//   bench-day       three pads of the model, plugged one after another:
//                   SwapInNextPad() unplugs the one done and plugs the next

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/timing.h"
#include "sim/gamepad_slots.h"
#include "sim/sim_bus.h"
#include "sim/upgrade_controller.h"
#include "upgrader/package/resource_lookup.h"

namespace upgrader {

struct SimulatedBench {
  std::unique_ptr<sim::Bus> bus;
  std::unique_ptr<sim::GamepadSlots> playerSlots;
  std::shared_ptr<sim::UpgradeController> controller;
  int controllerId = 0;
  // The resources the window loads: the program's own, or for multi-ic a
  // package built by the bench (kept in the blobs below).
  ResourceLookup resources;
  std::shared_ptr<std::vector<std::uint8_t>> configBlob;
  std::shared_ptr<std::vector<std::uint8_t>> packageBlob;
  // bench-day: the pads not yet plugged, next first.
  std::vector<int> sparePadIds;

  // What an operator does between two pads: unplugs the current pad now and
  // plugs the next spare one kPadSwapMs later on the bus's clock. False when
  // no spare pad is left.
  static constexpr std::uint32_t kPadSwapMs = 500;
  bool SwapInNextPad();
};

// The names of the scenarios, "default" first.
std::vector<std::string> SimulatedScenarioNames();

// Options of the simulated controller in a scenario (nullopt for an unknown
// name). The ICs follow the package of the scenario.
std::optional<sim::UpgradeControllerOptions> SimulatedControllerOptions(std::string_view scenario);

// The bench of `scenario` on `clock`; `embedded` looks up the program's own
// resources. Nullopt for an unknown scenario.
std::optional<SimulatedBench> MakeSimulatedBench(std::string_view scenario,
                                                 const ResourceLookup& embedded,
                                                 timing::Clock& clock = timing::clock());

// Configuration and package resources of `icCount` ICs (1..3) matching the
// controller of SimulatedControllerOptions("multi-ic") for its first ICs.
struct SimulatedPackage {
  std::vector<std::uint8_t> config;
  std::vector<std::uint8_t> package;
};
SimulatedPackage BuildSimulatedPackage(int icCount);

}  // namespace upgrader
