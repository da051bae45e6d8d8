// The tesvane program's entry: the controller tester. `tesvane --simulate[=SCENARIO]` runs it on
// the simulated bench instead of this machine's devices. Every pad's test
// record goes to the station's SQLite database, or with
// `--record-db postgresql://...` to a line's server through a local queue;
// `--station-profile PATH` names the profile of required items.

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/command_line.h"
#include "platform/system_backends.h"
#include "tester/main_window/qt_secondary_windows.h"
#include "tester/main_window/simulated_bench.h"
#include "tester/main_window/tesvane_app.h"
#include "tester/main_window/tesvane_main.h"
#include "tester/record_window/record_dlg.h"
#include "tester/records/record_keeper.h"
#include "tester/records/record_target.h"
#include "tester/records/station_profile.h"

namespace tester {
namespace {

command_line::Program TesvaneCommandLine() {
  command_line::Program program;
  program.name = "tesvane";
  program.summary = "The controller tester: finds a pad among its catalogue and shows it live.";
  program.options = {
      {"simulate", command_line::Value::Optional, "SCENARIO",
       "Run on the simulated bench instead of this machine's devices."},
      {"record-db", command_line::Value::Required, "PATH|URL",
       "Where the test records go: a SQLite file (default: the station database in the "
       "user's data folder) or postgresql://user@host[:port]/database for a line."},
      {"station-profile", command_line::Value::Required, "PATH",
       "The station profile (default: ~/.config/tesvane/station.ini, else built in)."}};
  program.epilog = "Scenarios: " + SimulatedScenarios() + "\n";
  program.qtProgram = true;
  return program;
}

// The station's profile: the one named, else the user's
// ~/.config/tesvane/station.ini when there is one, else the built-in default.
std::optional<records::StationProfile> StationProfile(std::string path, std::string& error) {
  if (path.empty()) {
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         "/tesvane/station.ini";
    if (!QFileInfo::exists(user)) return records::DefaultStationProfile();
    path = user.toStdString();
  }
  return records::LoadStationProfile(path, error);
}

}  // namespace

int TesvaneMain(int argc, char** argv) {
  const command_line::Program commandLine = TesvaneCommandLine();
  const command_line::Outcome parsed = command_line::Parse(commandLine, argc, argv);
  if (!parsed.arguments) return parsed.exitCode;
  const std::optional<std::string> scenario = parsed.arguments->ValueOf("simulate");

  std::optional<SimulatedBench> bench;
  if (scenario) {
    bench = MakeSimulatedBench(*scenario);
    if (!bench) return command_line::Refuse(commandLine, "unknown scenario '" + *scenario + "'");
  }

  std::string error;
  const std::string stationDb = records::DefaultStationDatabase();
  const std::optional<records::RecordTarget> target =
      records::ParseRecordTarget(parsed.arguments->ValueOf("record-db").value_or(stationDb), error);
  if (!target) return command_line::Refuse(commandLine, error);
  const std::optional<records::StationProfile> profile =
      StationProfile(parsed.arguments->ValueOf("station-profile").value_or(""), error);
  if (!profile) return command_line::Refuse(commandLine, error);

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

  // The record window first, the keeper after it: the keeper reports to the
  // window until it ends, and it ends first.
  records::RecordKeeper* keeper = nullptr;
  CRecordDlg recordWindow(*profile, [&keeper](records::TestRecord record) {
    if (keeper != nullptr) keeper->submit(std::move(record));
  });
  recordWindow.behaviour().showInitial(target->describe());
  records::RecordKeeper recordKeeper(*target, target->isPostgres() ? stationDb : target->sqlitePath,
                                     5000, [&recordWindow](const records::KeeperStatus& status) {
                                       recordWindow.behaviour().showKeeperStatus(status);
                                     });
  keeper = &recordKeeper;

  QtSecondaryWindows windows(*bus, *playerSlots);
  windows.setRecordWindow(&recordWindow);
  CTesvaneApp app(*bus, *playerSlots, windows);
  app.InitInstance();
  return 0;
}

}  // namespace tester
