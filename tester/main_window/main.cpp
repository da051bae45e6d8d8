// tesvane: the controller tester. `tesvane --simulate[=SCENARIO]` runs it on
// the simulated bench instead of this machine's devices.

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/system_backends.h"
#include "tester/main_window/qt_secondary_windows.h"
#include "tester/main_window/simulated_bench.h"
#include "tester/main_window/tesvane_app.h"

namespace {

void PrintUsage() {
  std::fprintf(stderr, "usage: tesvane [--simulate[=SCENARIO]]\nscenarios: %s\n",
               tester::SimulatedScenarios().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);

  bool simulate = false;
  std::string_view scenario;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--simulate") {
      simulate = true;
    } else if (argument.starts_with("--simulate=")) {
      simulate = true;
      scenario = argument.substr(std::string_view("--simulate=").size());
    } else {
      PrintUsage();
      return 2;
    }
  }

  std::optional<tester::SimulatedBench> bench;
  std::unique_ptr<hid::Bus> systemBus;
  std::unique_ptr<gamepad::Slots> systemSlots;
  hid::Bus* bus = nullptr;
  gamepad::Slots* playerSlots = nullptr;
  if (simulate) {
    bench = tester::MakeSimulatedBench(scenario);
    if (!bench) {
      PrintUsage();
      return 2;
    }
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
