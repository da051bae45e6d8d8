// flashory-cli: the firmware upgrader without a window, for service benches.
//
//   flashory-cli list [--json]
//   flashory-cli info [--package FILE] [--json]
//   flashory-cli update [--package FILE] [--device PATH] [--force] [--log FILE]
//                       [--watch [--count N]]
//
// Each outcome of an update has its own exit code, listed in --help.

#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/timing.h"
#include "upgrader/cli/UpdateRunner.h"
#include "upgrader/device_link/VersionCheck.h"
#include "upgrader/device_link/VersionText.h"
#include "upgrader/log/log.h"
#include "upgrader/package/package_file.h"
#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"
#include "upgrader/resources/embedded_resources.h"
#include "upgrader/window/SimulatedBench.h"

#ifdef ZEM_HAVE_SYSTEM_BACKENDS
#include "platform/system_backends.h"
#endif

namespace {

// Exit codes, one per outcome.
constexpr int kExitUpdated = 0;
// Returned only by main, when list or update runs without --simulate in a build that has no
// backend for real devices.
constexpr int kExitNoBackend = 1;
constexpr int kExitRefusedNotNewer = 3;
constexpr int kExitNoController = 4;
constexpr int kExitBadPackage = 5;
constexpr int kExitVerifyFailed = 6;
constexpr int kExitBootLoaderRefused = 7;
// Only the --watch path returns it, when at least one pad's outcome was anything other than
// Updated.
constexpr int kExitWatchNotAllUpdated = 9;
// Failure code -n of the run ends the program with 10 + n (11 .. 20).
constexpr int kExitFailureBase = 10;

// Printed after the options by --help. Its exit-code table restates the constants above and the
// mapping in Describe, so a change to either must be made here too.
constexpr char kEpilog[] = R"(Commands:
  list     Every attached controller of the model, in update mode (boot loader)
           and in normal mode: path, ids, mode, firmware version.
  info     The package: model, ICs with version, release, sub-version, page size,
           page count and checksum total, and whether it validates.
  update   Writes the package to a controller as the window's Update does: the
           version check (refused unless --force), the switch into the boot
           loader, every IC with the protocol its boot loader speaks, and then
           the verify: the controller must come back in normal mode within 15 s
           with the package's version.

Without --package the package embedded in the program is used. A package file
is checked whole (header, digest, record, every IC image's layout, checksum
total and MD5) before any controller is touched.

Exit codes:
  0   updated and verified (list, info: done)
  2   bad arguments
  3   refused: the controller's firmware is not older than the package's
  4   no controller of the model is attached
  5   bad package (the message names what is wrong)
  6   verify failed: not back in normal mode within 15 s, or back with another
      version than the package's
  7   the controller could not be switched into its boot loader
  9   --watch --count N ended and not every controller was updated
  11  -1  firmware version query failed (0xE1)
  12  -2  prepare-page command failed (0xE2)
  13  -3  page data could not be written
  14  -4  erase-page command failed (0xE3)
  15  -5  write-to-flash command failed (0xE4)
  16  -6  checksum request failed (0xE5)
  17  -7  page checksum differs from the package's
  18  -8  exit command failed (0xE6)
  19  -9  update id differs from the package's
  20  -10 the controller went away and did not come back

Sub-versions are shown when LogConfig.ini beside the program says
IsShowSubVer=true in its [Settings] section, as for the window.
)";

// Builds the parser's description of the program. The scenario line is built at run time from
// SimulatedScenarioNames, so --help lists whatever scenarios the simulated bench offers.
command_line::Program CliCommandLine() {
  using command_line::Value;
  std::string scenarios = "Simulated scenarios:";
  for (const std::string& name : upgrader::SimulatedScenarioNames()) scenarios += " " + name;
  command_line::Program program;
  program.name = "flashory-cli";
  program.summary =
      "The controller firmware upgrader for service benches: lists controllers, shows\n"
      "the package and updates controllers without a window.";
  program.positionals = "COMMAND";
  // Options are not tied to a command here; main itself refuses the update-only options for list
  // and info.
  program.options = {
      {"package", Value::Required, "FILE", "Use this package file (written by flashory-pack)."},
      {"device", Value::Required, "PATH", "update: the controller at this path (see list)."},
      {"force", Value::None, "", "update: write even when the package is not newer."},
      {"log", Value::Required, "FILE", "update: write the diagnostic log to FILE."},
      {"watch", Value::None, "",
       "update: keep running and update every controller of the model as it is plugged in, "
       "one after another."},
      {"count", Value::Required, "N", "--watch: end after N controllers."},
      {"json", Value::None, "", "list, info: print JSON for scripts."},
      {"simulate", Value::Optional, "SCENARIO",
       "Run on a simulated controller instead of this machine's devices."}};
  program.epilog = std::string(kEpilog) + "\n" + scenarios + "\n";
  return program;
}

// Formats value as "0x" and at least `digits` upper-case hex digits, zero padded: hex(0x124, 1)
// gives "0x124", hex(0x5A, 8) gives "0x0000005A". The 16 bytes hold "0x", eight digits and the
// terminator.
std::string hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The package in use, checked. An IC's release is its version word as the
// result text shows it ("Release:0x124").
struct Package {
  std::string source;  // "embedded" or the file's path
  upgrader::UpgradeConfig config;
  upgrader::IcImageBuffers images;
  // The resource lookup that belongs to the package: the file's own for --package, otherwise the
  // embedded lookup, or the simulated bench's when --simulate is given.
  upgrader::ResourceLookup lookup;
};

// Returns the checked package, or nullopt with `error` set. A file is read and checked by
// ReadPackageFile in one call. The embedded package is loaded in two steps: first its
// configuration record, then the IC images, which LoadUpdatePackage loads against that config.
std::optional<Package> LoadPackage(const std::optional<std::string>& path,
                                   const upgrader::ResourceLookup& embedded, std::string& error) {
  Package package;
  if (path) {
    upgrader::PackageFileRead read = upgrader::ReadPackageFile(*path);
    if (!read.file) {
      error = read.error;
      return std::nullopt;
    }
    package.source = *path;
    package.config = read.file->config;
    package.images = read.file->images;
    package.lookup = read.file->lookup();
    return package;
  }
  package.source = "embedded";
  package.lookup = embedded;
  // This loader gives no detail on failure, so a fixed message stands in for it.
  if (!upgrader::LoadUpgradeConfig(package.config, embedded, {})) {
    error = "embedded package: the configuration record cannot be loaded";
    return std::nullopt;
  }
  std::string problem;
  // The loader's own problem text is kept and prefixed, so the message names what is wrong.
  if (!upgrader::LoadUpdatePackage(package.config, package.images, embedded, {}, &problem)) {
    error = "embedded package: " + problem;
    return std::nullopt;
  }
  return package;
}

// Writes indented JSON to stdout; Qt's indented form ends with a newline.
void PrintJson(const QJsonDocument& document) {
  std::fputs(document.toJson(QJsonDocument::Indented).toStdString().c_str(), stdout);
}

// Reached only after LoadPackage accepted the package, so "Validates: yes" and "valid": true are
// fixed and the result is always 0. One pass builds both the text lines and the JSON entries, and
// only one of them is printed.
int ShowInfo(const Package& package, bool json, bool subVersionDisplay) {
  const upgrader::UpgradeConfig& config = package.config;
  QJsonArray ics;
  std::string text = "Package: " + package.source + "\nModel: " + config.modelNameUtf8() +
                     "\nVersion: " + upgrader::PackageVersionText(config, subVersionDisplay) +
                     "\nICs: " + std::to_string(config.icCount) + "\n";
  for (std::uint32_t ic = 0; ic < config.icCount; ++ic) {
    // ValidateIcImage is called here only for the layout (page size, page count, checksum total);
    // each image already passed these checks while loading.
    const upgrader::IcImageLayout layout = upgrader::ValidateIcImage(package.images[ic]).layout;
    const upgrader::IcVersion& version = config.icVersion[ic];
    char line[256];
    // The version word splits into its high byte and two hex digits of its low byte: 0x0124 prints
    // as "1.24", and the same word as release prints as "0x124".
    std::snprintf(line, sizeof line,
                  "  IC %u: update id %s, version %X.%02X, release 0x%02X, sub-version %u, "
                  "page size %u, %u pages, checksum total %s\n",
                  ic, hex(config.icUpdateId[ic], 1).c_str(), version.version >> 8,
                  version.version & 0xFF, version.version, version.subVersion,
                  layout.header.pageSize, layout.pageCount,
                  hex(layout.header.checksumTotal, 8).c_str());
    text += line;
    QJsonObject entry;
    entry[QStringLiteral("updateId")] = static_cast<int>(config.icUpdateId[ic]);
    entry[QStringLiteral("version")] =
        QString::asprintf("%X.%02X", version.version >> 8, version.version & 0xFF);
    // In JSON the release is the plain integer, so 0x124 appears as 292.
    entry[QStringLiteral("release")] = version.version;
    entry[QStringLiteral("subVersion")] = version.subVersion;
    // QJsonValue has no constructor for unsigned 32-bit values; qint64 holds every value of one.
    entry[QStringLiteral("pageSize")] = static_cast<qint64>(layout.header.pageSize);
    entry[QStringLiteral("pageCount")] = static_cast<qint64>(layout.pageCount);
    entry[QStringLiteral("checksumTotal")] = static_cast<qint64>(layout.header.checksumTotal);
    ics.append(entry);
  }
  if (json) {
    QJsonObject document;
    document[QStringLiteral("source")] = QString::fromStdString(package.source);
    document[QStringLiteral("model")] = QString::fromStdString(config.modelNameUtf8());
    document[QStringLiteral("icCount")] = static_cast<qint64>(config.icCount);
    document[QStringLiteral("ics")] = ics;
    document[QStringLiteral("valid")] = true;
    PrintJson(QJsonDocument(document));
  } else {
    std::fputs((text + "Validates: yes\n").c_str(), stdout);
  }
  return 0;
}

// Lists the controllers once and prints them as JSON or as text lines; the result is always 0,
// even when nothing is attached.
int ShowList(upgrader::UpdateRunner& runner, bool json, bool subVersionDisplay) {
  const std::vector<upgrader::ControllerListing> controllers = runner.List(subVersionDisplay);
  if (json) {
    QJsonArray array;
    for (const upgrader::ControllerListing& controller : controllers) {
      QJsonObject entry;
      entry[QStringLiteral("path")] = QString::fromStdString(controller.path);
      // The 16-bit ids convert to int for QJsonValue and appear as decimal numbers in JSON, but as
      // four hex digits in the text form.
      entry[QStringLiteral("vendorId")] = controller.vendorId;
      entry[QStringLiteral("productId")] = controller.productId;
      entry[QStringLiteral("mode")] =
          controller.bootLoader ? QStringLiteral("update") : QStringLiteral("normal");
      entry[QStringLiteral("version")] = QString::fromStdString(controller.versionText);
      entry[QStringLiteral("answered")] = controller.answered;
      array.append(entry);
    }
    PrintJson(QJsonDocument(array));
    return 0;
  }
  // The same text Describe gives for NoController; the loop below then prints nothing.
  if (controllers.empty()) std::puts("No Device");
  for (const upgrader::ControllerListing& controller : controllers) {
    // A controller that could not be opened or queried shows "(no answer)" in place of its version
    // text.
    std::printf("%s  %04x:%04x  %s  %s\n", controller.path.c_str(), controller.vendorId,
                controller.productId, controller.bootLoader ? "update" : "normal",
                controller.answered ? controller.versionText.c_str() : "(no answer)");
  }
  return 0;
}

// A bar that redraws itself on a terminal; plain lines every tenth otherwise.
class ProgressPrinter {
 public:
  explicit ProgressPrinter(bool terminal) : terminal_(terminal) {}
  void Show(int position, int total) {
    // Guards the division below against a zero total.
    if (total <= 0) return;
    // Clamped to 100. For example, position 30 of 120 gives 25%, which fills 25 * 40 / 100 = 10 of
    // the 40 cells.
    const int percent = std::min(100, position * 100 / total);
    if (terminal_) {
      constexpr int kWidth = 40;
      const int filled = percent * kWidth / 100;
      // The leading '\r' returns to the start of the line, so each call draws over the last one.
      // open_ notes that this line has not yet been ended.
      std::printf("\r  [%s%s] %3d%%  %d/%d",
                  std::string(static_cast<std::size_t>(filled), '#').c_str(),
                  std::string(static_cast<std::size_t>(kWidth - filled), '-').c_str(), percent,
                  position, total);
      open_ = true;
    } else if (percent / 10 != lastTenth_) {
      lastTenth_ = percent / 10;
      std::printf("Progress %d%% (%d/%d)\n", percent, position, total);
    }
    // Flushed so the bar or line shows at once, even when stdout is buffered.
    std::fflush(stdout);
  }
  // Ends the bar's line before any other line is printed.
  void Break() {
    if (open_) std::putchar('\n');
    open_ = false;
  }
  // Between watch pads, so the next pad's first progress call prints again even if it falls in the
  // same tenth as the last one.
  void Reset() { lastTenth_ = -1; }

 private:
  bool terminal_;
  bool open_ = false;
  int lastTenth_ = -1;
};

struct Outcome {
  int exitCode = 0;
  std::string text;
};

// Maps a run's outcome to the process exit code and the text printed for it; verifyWaitMs is used
// only in the text.
Outcome Describe(const upgrader::RunResult& result, const upgrader::UpgradeConfig& config,
                 bool subVersionDisplay, std::uint32_t verifyWaitMs) {
  using upgrader::RunOutcome;
  switch (result.outcome) {
    case RunOutcome::Updated:
      return {kExitUpdated, upgrader::UpdateSucceededText(result.results, subVersionDisplay) +
                                "Verified: back in normal mode with " + result.versionAfter};
    case RunOutcome::RefusedNotNewer:
      return {kExitRefusedNotNewer, upgrader::kVersionRefusedText};
    case RunOutcome::NoController:
      return {kExitNoController, "No Device"};
    case RunOutcome::BootLoaderRefused:
      return {kExitBootLoaderRefused, "The controller could not be switched into its boot loader"};
    case RunOutcome::Failed: {
      // Failure codes are negative, so 10 minus the code gives 11 to 20: ChecksumMismatch (-7)
      // gives 10 - (-7) = 17. "Update failed" is used when UpgradeErrorText has no text for the
      // code.
      const int code = static_cast<int>(result.error);
      return {kExitFailureBase - code, upgrader::UpgradeErrorText(code).value_or("Update failed")};
    }
    case RunOutcome::VerifyNotBack:
      return {kExitVerifyFailed,
              "Verify failed: the controller did not come back in normal mode "
              "within " +
                  std::to_string(verifyWaitMs / 1000) + " s"};
    case RunOutcome::VerifyWrongVersion:
      return {kExitVerifyFailed, "Verify failed: the controller came back with " +
                                     result.versionAfter + ", the package carries " +
                                     upgrader::PackageVersionText(config, subVersionDisplay)};
  }
  // Reached only when the outcome holds none of the enumerators above, since every case returns.
  return {1, "Update failed"};
}

// Owns whichever backend is in use. bus and playerSlots point into the bench or the system
// objects, so they stay valid as long as this struct lives. embedded starts as the program's
// resources, and a simulated bench replaces it with its own.
struct Services {
  std::optional<upgrader::SimulatedBench> bench;
#ifdef ZEM_HAVE_SYSTEM_BACKENDS
  std::unique_ptr<hid::Bus> systemBus;
  std::unique_ptr<gamepad::Slots> systemSlots;
#endif
  hid::Bus* bus = nullptr;
  gamepad::Slots* playerSlots = nullptr;
  upgrader::ResourceLookup embedded = upgrader::FindResource;
};

// Runs one update, or a watch over pads when --watch is given, and returns the exit code.
int Update(upgrader::UpdateRunner& runner, const Package& package, Services& services,
           const command_line::Arguments& arguments, bool subVersionDisplay) {
  upgrader::RunOptions options;
  // An empty path lets the runner take the first controller of the model.
  options.devicePath = arguments.ValueOf("device").value_or("");
  options.force = arguments.IsSet("force");
  options.subVersionDisplay = subVersionDisplay;
  // The redrawing bar is used only when stdout is a terminal; redirected output gets the plain
  // lines every tenth.
  ProgressPrinter progress(::isatty(::fileno(stdout)) == 1);
  upgrader::RunEvents events;
  // The bar line is ended first, so a step line starts on its own line instead of after the bar.
  events.step = [&](const std::string& text) {
    progress.Break();
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
  };
  events.progress = [&](int position, int total) { progress.Show(position, total); };

  if (!arguments.IsSet("watch")) {
    const upgrader::RunResult result = runner.Run(options, events);
    // A run that drew the bar last leaves its line open; this ends it before the outcome text.
    progress.Break();
    const Outcome outcome =
        Describe(result, package.config, subVersionDisplay, options.verifyWaitMs);
    std::printf("%s\n", outcome.text.c_str());
    return outcome.exitCode;
  }

  // A service bench's day: one pad after another until --count is reached.
  const int limit =
      static_cast<int>(std::strtol(arguments.ValueOf("count").value_or("0").c_str(), nullptr, 10));
  // The exit code depends only on these counters, which the result callback updates.
  int updated = 0;
  int failed = 0;
  std::printf("Watching for controllers of %s; plug them in one after another\n",
              package.config.modelNameUtf8().c_str());
  std::fflush(stdout);
  // Watch returns after `limit` pads. Without --count, limit is 0 and the loop does not end on its
  // own.
  runner.Watch(
      options, events, limit,
      [&](int number, const upgrader::RunResult& result) {
        progress.Break();
        progress.Reset();
        const Outcome outcome =
            Describe(result, package.config, subVersionDisplay, options.verifyWaitMs);
        (outcome.exitCode == kExitUpdated ? updated : failed) += 1;
        // Keeps the first line of the text; when there is no newline, find gives npos and the
        // whole text is kept.
        std::string firstLine = outcome.text.substr(0, outcome.text.find('\n'));
        // For a success, the multi-line success text is replaced by the version the pad came back
        // with.
        if (outcome.exitCode == kExitUpdated) firstLine = "Update OK, " + result.versionAfter;
        std::printf("[%d] %s: %s (exit %d); %d updated, %d failed\n", number,
                    result.devicePath.c_str(), firstLine.c_str(), outcome.exitCode, updated,
                    failed);
        std::fflush(stdout);
      },
      [&] {
        // On the simulated bench the operator swaps the pads.
        if (services.bench) services.bench->SwapInNextPad();
      });
  return failed == 0 ? kExitUpdated : kExitWatchNotAllUpdated;
}

}  // namespace

// Everything that can be refused (arguments, scenario, log file, missing backend, package) is
// checked before any controller is listed or written.
int main(int argc, char** argv) {
  const command_line::Program commandLine = CliCommandLine();
  const command_line::Outcome parsed = command_line::Parse(commandLine, argc, argv);
  // Parse leaves no arguments when it has already printed help or refused the options; its exit
  // code is returned as it is.
  if (!parsed.arguments) return parsed.exitCode;
  const command_line::Arguments& arguments = *parsed.arguments;
  if (arguments.Positionals().size() != 1) {
    return command_line::Refuse(commandLine, "give one command: list, info or update");
  }
  const std::string command = arguments.Positionals().front();
  if (command != "list" && command != "info" && command != "update") {
    return command_line::Refuse(commandLine, "unknown command '" + command + "'");
  }
  if (command != "update") {
    // These options only affect update, so giving any of them with list or info is refused.
    for (const char* option : {"device", "force", "log", "watch", "count"}) {
      if (arguments.IsSet(option)) {
        return command_line::Refuse(commandLine, "--" + std::string(option) + " belongs to update");
      }
    }
  }
  // --count must be a whole decimal number from 1, together with --watch: "3" passes, while "3x"
  // (end stops at 'x'), "0" and "" are refused.
  if (arguments.IsSet("count")) {
    const std::string count = *arguments.ValueOf("count");
    char* end = nullptr;
    const long value = std::strtol(count.c_str(), &end, 10);
    if (!arguments.IsSet("watch") || count.empty() || *end != '\0' || value < 1) {
      return command_line::Refuse(commandLine, "--count N needs --watch and a number from 1");
    }
  }
  std::optional<std::string> scenario = arguments.ValueOf("simulate");
  // --simulate given without a value reads as the "default" scenario.
  if (scenario && scenario->empty()) scenario = "default";
  // An unknown scenario is refused before any bench or device is made.
  if (scenario && !upgrader::SimulatedControllerOptions(*scenario)) {
    return command_line::Refuse(commandLine, "unknown scenario '" + *scenario + "'");
  }

  // The Qt application object is made before the log file is opened and before any Qt service is
  // used.
  QCoreApplication application(argc, argv);
  if (const auto logFile = arguments.ValueOf("log")) {
    if (!upgrader::StartLogFileAt(*logFile)) {
      return command_line::Refuse(commandLine, "cannot write the log file " + *logFile);
    }
  }
  // Sub-versions show only when LogConfig.ini sets IsShowSubVer, as the epilog states.
  const bool subVersionDisplay = upgrader::ReadLogSettings(upgrader::LogConfigPath()).isShowSubVer;

  Services services;
  // A simulated bench supplies the bus, the player slots and the resources. Without it, info needs
  // no device, so only list and update open the system backends.
  if (scenario) {
    services.bench = upgrader::MakeSimulatedBench(*scenario, upgrader::FindResource);
    services.bus = services.bench->bus.get();
    services.playerSlots = services.bench->playerSlots.get();
    services.embedded = services.bench->resources;
  } else if (command != "info") {
#ifdef ZEM_HAVE_SYSTEM_BACKENDS
    services.systemBus = platform::makeSystemHidBus();
    services.systemSlots = platform::makeSystemGamepadSlots();
    services.bus = services.systemBus.get();
    services.playerSlots = services.systemSlots.get();
#else
    std::fprintf(stderr,
                 "flashory-cli: this build has no backend for real devices; "
                 "use --simulate\n");
    return kExitNoBackend;
#endif
  }

  // The package is checked whole before any controller is touched.
  std::string error;
  const std::optional<Package> package =
      LoadPackage(arguments.ValueOf("package"), services.embedded, error);
  if (!package) {
    std::fprintf(stderr, "flashory-cli: bad package: %s\n", error.c_str());
    // A bad package always goes to stderr. For info it is also reported on stdout, in JSON or as
    // "Validates: no", and every command ends with exit code 5.
    if (arguments.IsSet("json") && command == "info") {
      QJsonObject document;
      document[QStringLiteral("valid")] = false;
      document[QStringLiteral("error")] = QString::fromStdString(error);
      PrintJson(QJsonDocument(document));
    } else if (command == "info") {
      std::printf("Validates: no (%s)\n", error.c_str());
    }
    return kExitBadPackage;
  }
  if (command == "info") return ShowInfo(*package, arguments.IsSet("json"), subVersionDisplay);

  // The runner keeps references to the package's config and images; both live in `package`, which
  // lasts until main returns.
  upgrader::UpdateRunner runner(*services.bus, *services.playerSlots, package->config,
                                package->images);
  if (command == "list") return ShowList(runner, arguments.IsSet("json"), subVersionDisplay);
  return Update(runner, *package, services, arguments, subVersionDisplay);
}
