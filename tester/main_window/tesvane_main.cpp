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

void PrintUsage() {
  std::fprintf(stderr,
               "usage: tesvane [--simulate[=SCENARIO]] [--record-db PATH|URL] "
               "[--station-profile PATH]\nscenarios: %s\n",
               tester::SimulatedScenarios().c_str());
}

// The station's profile: the one named, else the user's
// ~/.config/tesvane/station.ini when there is one, else the built-in default.
std::optional<tester::records::StationProfile> StationProfile(std::string path) {
  if (path.empty()) {
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         "/tesvane/station.ini";
    if (!QFileInfo::exists(user)) return tester::records::DefaultStationProfile();
    path = user.toStdString();
  }
  std::string error;
  std::optional<tester::records::StationProfile> profile =
      tester::records::LoadStationProfile(path, error);
  if (!profile) std::fprintf(stderr, "tesvane: %s\n", error.c_str());
  return profile;
}

}  // namespace

int TesvaneMain(int argc, char** argv) {
  QApplication application(argc, argv);

  bool simulate = false;
  std::string_view scenario;
  std::string recordDb;
  std::string profilePath;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--simulate") {
      simulate = true;
    } else if (argument.starts_with("--simulate=")) {
      simulate = true;
      scenario = argument.substr(std::string_view("--simulate=").size());
    } else if ((argument == "--record-db" || argument == "--station-profile") && i + 1 < argc) {
      (argument == "--record-db" ? recordDb : profilePath) = argv[++i];
    } else {
      PrintUsage();
      return 2;
    }
  }

  std::string error;
  const std::string stationDb = tester::records::DefaultStationDatabase();
  const std::optional<tester::records::RecordTarget> target =
      tester::records::ParseRecordTarget(recordDb.empty() ? stationDb : recordDb, error);
  const std::optional<tester::records::StationProfile> profile = StationProfile(profilePath);
  if (!target || !profile) {
    if (!target) std::fprintf(stderr, "tesvane: %s\n", error.c_str());
    PrintUsage();
    return 2;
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

  // The record window first, the keeper after it: the keeper reports to the
  // window until it ends, and it ends first.
  tester::records::RecordKeeper* keeper = nullptr;
  tester::CRecordDlg recordWindow(*profile, [&keeper](tester::records::TestRecord record) {
    if (keeper != nullptr) keeper->submit(std::move(record));
  });
  recordWindow.behaviour().showInitial(target->describe());
  tester::records::RecordKeeper recordKeeper(
      *target, target->isPostgres() ? stationDb : target->sqlitePath, 5000,
      [&recordWindow](const tester::records::KeeperStatus& status) {
        recordWindow.behaviour().showKeeperStatus(status);
      });
  keeper = &recordKeeper;

  tester::QtSecondaryWindows windows(*bus, *playerSlots);
  windows.setRecordWindow(&recordWindow);
  tester::CTesvaneApp app(*bus, *playerSlots, windows);
  app.InitInstance();
  return 0;
}

}  // namespace tester
