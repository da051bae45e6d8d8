// tesvane: the controller tester. `tesvane --simulate[=SCENARIO]` runs it on
// the simulated bench instead of this machine's devices.

#include <QApplication>

#include <memory>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/system_backends.h"
#include "tester/main_window/qt_secondary_windows.h"
#include "tester/main_window/simulated_bench.h"
#include "tester/main_window/tesvane_app.h"

namespace {

command_line::Program TesvaneCommandLine() {
  command_line::Program program;
  program.name = "tesvane";
  program.summary = "The controller tester: finds a pad among its catalogue and shows it live.";
  program.options = {{"simulate", command_line::Value::Optional, "SCENARIO",
                      "Run on the simulated bench instead of this machine's devices."}};
  program.epilog = "Scenarios: " + tester::SimulatedScenarios() + "\n";
  program.qtProgram = true;
  return program;
}

}  // namespace

int main(int argc, char** argv) {
  const command_line::Program commandLine = TesvaneCommandLine();
  const command_line::Outcome parsed = command_line::Parse(commandLine, argc, argv);
  if (!parsed.arguments) return parsed.exitCode;
  const std::optional<std::string> scenario = parsed.arguments->ValueOf("simulate");

  std::optional<tester::SimulatedBench> bench;
  if (scenario) {
    bench = tester::MakeSimulatedBench(*scenario);
    if (!bench) return command_line::Refuse(commandLine, "unknown scenario '" + *scenario + "'");
  }

  QApplication application(argc, argv);

  std::unique_ptr<hid::Bus> systemBus;
  std::unique_ptr<gamepad::Slots> systemSlots;
  hid::Bus* bus = nullptr;
  gamepad::Slots* playerSlots = nullptr;
  if (bench) {
    bus = bench->bus.get();
    playerSlots = bench->playerSlots.get();
  } else {
    systemBus = makeSystemHidBus();
    systemSlots = makeSystemGamepadSlots();
    bus = systemBus.get();
    playerSlots = systemSlots.get();
  }

  tester::QtSecondaryWindows windows(*bus, *playerSlots);
  tester::CTesvaneApp app(*bus, *playerSlots, windows);
  app.InitInstance();
  return 0;
}
