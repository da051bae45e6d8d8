// flashory: the controller firmware upgrader.
//
//   flashory                      the controllers attached to this machine
//   flashory --simulate[=NAME]    a simulated controller (scenarios below)

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "upgrader/resources/embedded_resources.h"
#include "upgrader/window/FlashoryApp.h"
#include "upgrader/window/SimulatedBench.h"
#include "upgrader/window/StaffComputer.h"

#ifdef ZEM_HAVE_SYSTEM_BACKENDS
#include "platform/system_backends.h"
#endif

namespace {

struct Options {
  bool simulate = false;
  std::string scenario = "default";
  bool valid = true;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--simulate") {
      options.simulate = true;
    } else if (argument.rfind("--simulate=", 0) == 0) {
      options.simulate = true;
      options.scenario = argument.substr(std::strlen("--simulate="));
    } else if (argument.rfind("-", 0) == 0) {
      // Leave Qt's own options (-platform, -style, ...) to QApplication.
      continue;
    } else {
      options.valid = false;
    }
  }
  return options;
}

void printUsage() {
  std::fprintf(stderr, "usage: flashory [--simulate[=SCENARIO]]\nscenarios:");
  for (const std::string& name : upgrader::SimulatedScenarioNames()) {
    std::fprintf(stderr, " %s", name.c_str());
  }
  std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Flashory"));
  const Options options = parseOptions(argc, argv);
  if (!options.valid) {
    printUsage();
    return 2;
  }

  upgrader::FlashoryServices services;
  services.computerName = upgrader::ComputerName();
  services.resources = upgrader::FindResource;

  std::optional<upgrader::SimulatedBench> bench;
#ifdef ZEM_HAVE_SYSTEM_BACKENDS
  std::unique_ptr<hid::Bus> systemBus;
  std::unique_ptr<gamepad::Slots> systemSlots;
#endif
  if (options.simulate) {
    bench = upgrader::MakeSimulatedBench(options.scenario, upgrader::FindResource);
    if (!bench) {
      std::fprintf(stderr, "flashory: unknown scenario \"%s\"\n", options.scenario.c_str());
      printUsage();
      return 2;
    }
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
