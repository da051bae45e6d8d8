// flashory: the controller firmware upgrader.
//
//   flashory                      the controllers attached to this machine
//   flashory --simulate[=NAME]    a simulated controller (scenarios below)
//   flashory --package FILE       writes the package file FILE instead of the
//                                 embedded package (checked whole first)

#include "upgrader/window/FlashoryMain.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "upgrader/package/package_file.h"
#include "upgrader/resources/embedded_resources.h"
#include "upgrader/window/FlashoryApp.h"
#include "upgrader/window/SimulatedBench.h"
#include "upgrader/window/StaffComputer.h"

#ifdef ZEM_HAVE_SYSTEM_BACKENDS
#include "platform/system_backends.h"
#endif

namespace upgrader {

namespace {

// Builds the option table that parsing and the help text share; the epilog lists every name from
// SimulatedScenarioNames, so a new scenario shows up in the help without a change here.
command_line::Program FlashoryCommandLine() {
  std::string scenarios = "Scenarios:";
  for (const std::string& name : SimulatedScenarioNames()) scenarios += " " + name;
  command_line::Program program;
  program.name = "flashory";
  program.summary = "The controller firmware upgrader, with its embedded update package.";
  program.options = {{"simulate", command_line::Value::Optional, "SCENARIO",
                      "Run on a simulated controller instead of this machine's devices."},
                     {"package", command_line::Value::Required, "FILE",
                      "Use this package file (written by flashory-pack) instead of the "
                      "embedded package."}};
  program.epilog = scenarios + "\n";
  program.qtProgram = true;
  return program;
}

}  // namespace

int FlashoryMain(int argc, char** argv) {
  const command_line::Program commandLine = FlashoryCommandLine();
  const command_line::Outcome parsed = command_line::Parse(commandLine, argc, argv);
  // Parse gives no arguments both for a help request and for a bad command line; either way its
  // exit code is returned before any QApplication exists, so no window is created.
  if (!parsed.arguments) return parsed.exitCode;
  std::optional<std::string> scenario = parsed.arguments->ValueOf("simulate");
  // A bare --simulate gives an empty value, which is taken as the "default" scenario.
  if (scenario && scenario->empty()) scenario = "default";
  // The name is checked before the QApplication is made, so an unknown scenario is refused on the
  // command line without opening anything.
  if (scenario && !SimulatedControllerOptions(*scenario)) {
    return command_line::Refuse(commandLine, "unknown scenario '" + *scenario + "'");
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Flashory"));

  FlashoryServices services;
  services.computerName = ComputerName();
  // The embedded resources are only the fallback: a bench replaces them below, and a package file
  // is applied last, so it wins over both, even together with --simulate.
  services.resources = FindResource;

  // bench, systemBus and systemSlots are declared before app, so they are destroyed after it and
  // the raw pointers held in services stay valid for the whole run.
  std::optional<SimulatedBench> bench;
#ifdef ZEM_HAVE_SYSTEM_BACKENDS
  std::unique_ptr<hid::Bus> systemBus;
  std::unique_ptr<gamepad::Slots> systemSlots;
#endif
  if (scenario) {
    bench = MakeSimulatedBench(*scenario, FindResource);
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

  // A package file is checked whole before the window opens: a bad one is
  // named in a message and no controller is touched.
  std::optional<PackageFile> packageFile;
  if (const auto path = parsed.arguments->ValueOf("package")) {
    PackageFileRead read = ReadPackageFile(*path);
    if (!read.file) {
      std::fprintf(stderr, "flashory: bad package: %s\n", read.error.c_str());
      QMessageBox box(
          QMessageBox::NoIcon, QStringLiteral("Error"),
          QStringLiteral("The package file cannot be used:\n") + QString::fromStdString(read.error),
          QMessageBox::Ok);
      box.exec();
      return 1;
    }
    // packageFile is declared before app as well, so it outlives the application that works with
    // the lookup taken from it.
    packageFile = std::move(read.file);
    services.resources = packageFile->lookup();
  }

  CFlashoryApp app(services);
  app.InitInstance();
  // The exit code is 0 whenever the application ran, whatever came of its update runs.
  return 0;
}

}  // namespace upgrader
