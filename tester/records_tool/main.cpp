// tesvane-records: the test records of a station (its SQLite database) or of
// a line (a PostgreSQL server), exported or summed up.

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "platform/command_line.h"
#include "tester/records/record_database.h"
#include "tester/records/record_export.h"
#include "tester/records/record_target.h"

namespace {

using namespace tester::records;

// This description drives command_line::Parse and the usage text. Two options take a required
// value: record-db and the since/until pair. csv and json are flags that take no value.
command_line::Program RecordsCommandLine() {
  command_line::Program program;
  program.name = "tesvane-records";
  program.summary =
      "Exports or sums up the tester's per-pad test records:\n"
      "  export --csv | --json   every record, oldest first, to standard output\n"
      "  summary                 passes, fails and yield per day; the items that fail most";
  program.positionals = "export|summary";
  program.options = {
      {"record-db", command_line::Value::Required, "PATH|URL",
       "The station's SQLite file, or postgresql://user@host[:port]/database (default: the "
       "station database in the user's data folder)."},
      {"csv", command_line::Value::None, "", "Export as CSV."},
      {"json", command_line::Value::None, "", "Export as JSON."},
      {"since", command_line::Value::Required, "WHEN",
       "Records that ended at or after WHEN (YYYY-MM-DD or an ISO 8601 time)."},
      {"until", command_line::Value::Required, "WHEN",
       "Records that ended before WHEN (a date includes that whole day)."}};
  return program;
}

// Runtime failures, such as a database that cannot be opened or read, exit with 1. Usage problems
// go through command_line::Refuse instead, which the tool's tests expect to exit with 2.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tesvane-records: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const command_line::Program commandLine = RecordsCommandLine();
  const command_line::Outcome parsed = command_line::Parse(commandLine, argc, argv);
  // No arguments means Parse has already handled the run, whether it was help, version or a
  // rejected option, so its exit code is returned unchanged.
  if (!parsed.arguments) return parsed.exitCode;
  const command_line::Arguments& arguments = *parsed.arguments;

  const std::vector<std::string>& commands = arguments.Positionals();
  if (commands.size() != 1) {
    return command_line::Refuse(commandLine, "one command, export or summary, is needed");
  }
  const std::string& command = commands.front();
  if (command != "export" && command != "summary") {
    return command_line::Refuse(commandLine, "unknown command '" + command + "'");
  }
  const bool csv = arguments.IsSet("csv");
  const bool json = arguments.IsSet("json");
  // The condition csv == json catches both cases at once: neither flag given and both flags given.
  if (command == "export" && csv == json) {
    return command_line::Refuse(commandLine, "export needs one of --csv and --json");
  }
  if (command == "summary" && (csv || json)) {
    return command_line::Refuse(commandLine, "--csv and --json belong to export");
  }

  TimeRange range;
  // since is parsed as a start time and until as an end time. Per the option text, an until date
  // covers that whole day. Each value fills only its own side of the range, so either side may
  // stay open.
  for (const auto& [name, end] : {std::pair{"since", false}, std::pair{"until", true}}) {
    const std::optional<std::string> value = arguments.ValueOf(name);
    if (!value) continue;
    const std::optional<std::int64_t> when = ParseWhen(*value, end);
    if (!when) return command_line::Refuse(commandLine, "cannot read the time '" + *value + "'");
    (end ? range.until : range.since) = when;
  }

  // The Qt application object is created only after every argument check has passed, and before
  // the database is opened.
  QCoreApplication application(argc, argv);
  std::string error;
  const std::optional<RecordTarget> target =
      ParseRecordTarget(arguments.ValueOf("record-db").value_or(DefaultStationDatabase()), error);
  if (!target) return command_line::Refuse(commandLine, error);

  RecordDatabase records(*target);
  if (!records.open(error)) return Fail(error);
  const std::optional<std::vector<TestRecord>> rows = records.records(range, error);
  if (!rows) return Fail(error);
  std::string out;
  if (command == "summary") {
    out = Summarise(*rows);
  } else {
    out = csv ? ExportCsv(*rows) : ExportJson(*rows);
  }
  // The text is written to stdout byte for byte, with no newline added.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
