// tesvane-records: the test records of a station (its SQLite database) or of
// a line (a PostgreSQL server), exported or summed up.

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "tester/records/record_database.h"
#include "tester/records/record_export.h"
#include "tester/records/record_target.h"

namespace {

using namespace tester::records;

constexpr const char* kUsage =
    "usage: tesvane-records [--record-db PATH|URL] export (--csv|--json) [--since WHEN] "
    "[--until WHEN]\n"
    "       tesvane-records [--record-db PATH|URL] summary [--since WHEN] [--until WHEN]\n";

constexpr const char* kHelp =
    "Exports or sums up the tester's per-pad test records.\n"
    "\n"
    "  export --csv | --json   every record, oldest first, to standard output\n"
    "  summary                 passes, fails and yield per day; the items that fail most\n"
    "\n"
    "  --record-db PATH|URL    the station's SQLite file, or postgresql://user@host[:port]/db\n"
    "                          (default: the station database in the user's data folder)\n"
    "  --since WHEN            records that ended at or after WHEN (YYYY-MM-DD or ISO time)\n"
    "  --until WHEN            records that ended before WHEN (a date includes that day)\n"
    "  --help, --version\n";

int Refuse(const std::string& message) {
  std::fprintf(stderr, "tesvane-records: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName("tesvane-records");

  QCommandLineParser parser;
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  const QCommandLineOption help("help");
  const QCommandLineOption version("version");
  const QCommandLineOption database("record-db", "", "PATH|URL");
  const QCommandLineOption csv("csv");
  const QCommandLineOption json("json");
  const QCommandLineOption since("since", "", "WHEN");
  const QCommandLineOption until("until", "", "WHEN");
  parser.addOptions({help, version, database, csv, json, since, until});
  if (!parser.parse(QCoreApplication::arguments())) {
    return Refuse(parser.errorText().toStdString());
  }
  if (parser.isSet(help)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("tesvane-records %s\n", ZEM_VERSION);
    return 0;
  }

  const QStringList commands = parser.positionalArguments();
  if (commands.size() != 1) return Refuse("one command, export or summary, is needed");
  const QString command = commands.front();
  if (command != "export" && command != "summary") {
    return Refuse("unknown command " + command.toStdString());
  }
  if (command == "export" && parser.isSet(csv) == parser.isSet(json)) {
    return Refuse("export needs one of --csv and --json");
  }
  if (command == "summary" && (parser.isSet(csv) || parser.isSet(json))) {
    return Refuse("--csv and --json belong to export");
  }

  TimeRange range;
  for (const auto& [option, end] : {std::pair{&since, false}, std::pair{&until, true}}) {
    if (!parser.isSet(*option)) continue;
    const std::string value = parser.value(*option).toStdString();
    const std::optional<std::int64_t> when = ParseWhen(value, end);
    if (!when) return Refuse("cannot read the time " + value);
    (end ? range.until : range.since) = when;
  }

  std::string error;
  const std::string where =
      parser.isSet(database) ? parser.value(database).toStdString() : DefaultStationDatabase();
  const std::optional<RecordTarget> target = ParseRecordTarget(where, error);
  if (!target) return Refuse(error);

  RecordDatabase records(*target);
  if (!records.open(error)) {
    std::fprintf(stderr, "tesvane-records: %s\n", error.c_str());
    return 1;
  }
  const std::optional<std::vector<TestRecord>> rows = records.records(range, error);
  if (!rows) {
    std::fprintf(stderr, "tesvane-records: %s\n", error.c_str());
    return 1;
  }
  std::string out;
  if (command == "summary") {
    out = Summarise(*rows);
  } else {
    out = parser.isSet(csv) ? ExportCsv(*rows) : ExportJson(*rows);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
