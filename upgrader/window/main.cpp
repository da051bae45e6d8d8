// flashory: the controller firmware upgrader.
//
//   flashory                      the controllers attached to this machine
//   flashory --simulate[=NAME]    a simulated controller (scenarios below)

#include <QApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "upgrader/resources/embedded_resources.h"
#include "upgrader/window/FlashoryApp.h"
#include "upgrader/window/SimulatedBench.h"
#include "upgrader/window/StaffComputer.h"

#ifdef ZEM_HAVE_SYSTEM_BACKENDS
#include "platform/system_backends.h"
#endif

namespace {

command_line::Program FlashoryCommandLine() {
  std::string scenarios = "Scenarios:";
  for (const std::string& name : upgrader::SimulatedScenarioNames()) scenarios += " " + name;
  command_line::Program program;
  program.name = "flashory";
  program.summary = "The controller firmware upgrader, with its embedded update package.";
  program.options = {{"simulate", command_line::Value::Optional, "SCENARIO",
                      "Run on a simulated controller instead of this machine's devices."}};
  program.epilog = scenarios + "\n";
  program.qtProgram = true;
  return program;
}

}  // namespace

int main(int argc, char** argv) {
  const command_line::Program commandLine = FlashoryCommandLine();
  const command_line::Outcome parsed = command_line::Parse(commandLine, argc, argv);
  if (!parsed.arguments) return parsed.exitCode;
  std::optional<std::string> scenario = parsed.arguments->ValueOf("simulate");
  if (scenario && scenario->empty()) scenario = "default";
  if (scenario && !upgrader::SimulatedControllerOptions(*scenario)) {
    return command_line::Refuse(commandLine, "unknown scenario '" + *scenario + "'");
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Flashory"));

  upgrader::FlashoryServices services;
  services.computerName = upgrader::ComputerName();
  services.resources = upgrader::FindResource;

  std::optional<upgrader::SimulatedBench> bench;
#ifdef ZEM_HAVE_SYSTEM_BACKENDS
  std::unique_ptr<hid::Bus> systemBus;
  std::unique_ptr<gamepad::Slots> systemSlots;
#endif
  if (scenario) {
    bench = upgrader::MakeSimulatedBench(*scenario, upgrader::FindResource);
    if (!bench) return command_line::Refuse(commandLine, "unknown scenario '" + *scenario + "'");
    services.bus = bench->bus.get();
    services.playerSlots = bench->playerSlots.get();
    services.resources = bench->resources;
  } else {
#ifdef ZEM_HAVE_SYSTEM_BACKENDS
    systemBus = platform::makeSystemHidBus();
    systemSlots = platform::makeSystemGamepadSlots();
    services.bus = systemBus.get();
    services.playerSlots = systemSlots.get();
#else
    std::fprintf(stderr,
                 "flashory: this build has no backend for real devices; "
                 "start it with --simulate\n");
    return 1;
#endif
  }

  upgrader::CFlashoryApp app(services);
  app.InitInstance();
  return 0;
}
