// tesvane-records as its users run it: the real program on a station's
// SQLite file and on a line's PostgreSQL server.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tester/records/record_database.h"
#include "tester/records/tests/postgres_server.h"

namespace tester::records {
namespace {

// exitCode starts at -1 and is overwritten by whatever QProcess reports after the run.
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the built tool, whose path is TESVANE_RECORDS, with TZ forced to UTC. It waits up to 60
// seconds, then returns the exit code and both captured streams.
ToolRun Tool(const QStringList& arguments) {
  QProcess process;
  // Days are local days; the expectations below are written for UTC.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TZ", "UTC");
  process.setProcessEnvironment(environment);
  process.start(TESVANE_RECORDS, arguments);
  process.waitForFinished(60000);
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

// Every item is set to Met, and a failing record then has just the one given item set to Missed.
// startedAtMs is 30000 ms before the end, so record 2, which ends at 11:00:00.000, starts at
// 10:59:30.000 as the CSV test expects.
TestRecord Record(const std::string& id, const char* endedAt, Verdict verdict, CheckItem missed) {
  TestRecord record;
  record.recordId = id;
  record.station = "st, 1";  // a comma the CSV must quote
  record.serial = "SN" + id;
  record.vendorId = 0x054C;
  record.productId = 0x05C4;
  record.family = "PS4";
  record.endedAtMs = *ParseUtc(endedAt);
  record.startedAtMs = record.endedAtMs - 30000;
  for (CheckItem item : kAllCheckItems) record.items[ItemIndex(item)] = ItemStatus::Met;
  record.verdict = verdict;
  if (verdict == Verdict::Fail) record.items[ItemIndex(missed)] = ItemStatus::Missed;
  record.reportRate = 250;
  return record;
}

// Two days; the sticks fail twice, the buttons once.
void Seed(const std::string& where) {
  std::string error;
  RecordDatabase database(*ParseRecordTarget(where, error));
  ASSERT_TRUE(database.open(error)) << error;
  // Five records over two days: records 1 and 5 pass, records 2 and 3 miss StickEnds, and record 4
  // misses Buttons.
  for (const TestRecord& record :
       {Record("1", "2026-03-02T10:00:00.000Z", Verdict::Pass, CheckItem::Buttons),
        Record("2", "2026-03-02T11:00:00.000Z", Verdict::Fail, CheckItem::StickEnds),
        Record("3", "2026-03-03T09:00:00.000Z", Verdict::Fail, CheckItem::StickEnds),
        Record("4", "2026-03-03T10:00:00.000Z", Verdict::Fail, CheckItem::Buttons),
        Record("5", "2026-03-03T11:00:00.000Z", Verdict::Pass, CheckItem::Buttons)}) {
    ASSERT_TRUE(database.insert(record, false, error)) << error;
  }
}

// The "sqlite" case uses a file in a temporary folder. Any other case starts a PostgresServer and
// uses its URL. Both kinds of database are seeded with the same records before each test.
class RecordsTool : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "sqlite") {
      where_ = folder_.filePath("records.sqlite").toStdString();
    } else {
      std::string error;
      ASSERT_TRUE(server_.start(error)) << error;
      where_ = server_.url();
    }
    Seed(where_);
  }

  // Puts --record-db and the seeded database first, so every tool run in these tests reads the
  // records that Seed wrote.
  QStringList With(QStringList arguments) const {
    return QStringList{"--record-db", QString::fromStdString(where_)} + arguments;
  }

  QTemporaryDir folder_;
  testing::PostgresServer server_;
  std::string where_;
};

// The since time falls between records 1 and 2. The until time is exactly record 4's end and,
// being exclusive, drops record 4. That leaves records 2 and 3.
TEST_P(RecordsTool, ExportsCsvWithinTheRange) {
  const ToolRun run = Tool(With(
      {"export", "--csv", "--since", "2026-03-02T10:30:00Z", "--until", "2026-03-03T10:00:00Z"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string header = run.out.substr(0, run.out.find('\n'));
  EXPECT_EQ(header.rfind("record_id,station,serial,vendor_id,product_id,family,started_at,", 0),
            0u);
  EXPECT_NE(header.find(",item_buttons,"), std::string::npos);
  EXPECT_NE(run.out.find("\n2,\"st, 1\",SN2,054c,05c4,PS4,2026-03-02T10:59:30.000Z,"
                         "2026-03-02T11:00:00.000Z,FAIL,250.00,"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n3,"), std::string::npos);
  EXPECT_EQ(run.out.find("\n1,"), std::string::npos);
  EXPECT_EQ(run.out.find("\n4,"), std::string::npos);  // --until is exclusive
}

// Since and until are the same date, and an until date covers the whole day, so exactly the second
// day's records 3, 4 and 5 come back, oldest first.
TEST_P(RecordsTool, ExportsJsonOfAWholeDay) {
  const ToolRun run =
      Tool(With({"export", "--json", "--since", "2026-03-03", "--until", "2026-03-03"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]["record_id"].toString(), "3");
  EXPECT_EQ(rows[0]["verdict"].toString(), "FAIL");
  EXPECT_EQ(rows[0]["items"]["stick_ends"].toString(), "missed");
  EXPECT_EQ(rows[2]["serial"].toString(), "SN5");
}

// Yield is passes over total. The first day has 1 of 2 (50.0%), the second 1 of 3 (33.3%), and all
// records 2 of 5 (40.0%). stick_ends, missed twice, must appear above buttons, missed once.
TEST_P(RecordsTool, SummarisesYieldPerDayAndTheWorstItems) {
  const ToolRun run = Tool(With({"summary"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("2026-03-02         2       1       1   50.0%"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("2026-03-03         3       1       2   33.3%"), std::string::npos);
  EXPECT_NE(run.out.find("all                5       2       3   40.0%"), std::string::npos);
  const std::size_t sticks = run.out.find("stick_ends                 2");
  const std::size_t buttons = run.out.find("buttons                    1");
  ASSERT_NE(sticks, std::string::npos) << run.out;
  ASSERT_NE(buttons, std::string::npos);
  EXPECT_LT(sticks, buttons);
}

INSTANTIATE_TEST_SUITE_P(Databases, RecordsTool, ::testing::Values("sqlite", "postgresql"));

// --version and --help exit with 0. Every refused command line must exit with 2, print usage on
// stderr and leave stdout empty. The refused lines include an unknown option, a missing or unknown
// command, export with no format or with both, an unreadable time and an unusable database URL.
TEST(RecordsToolCommandLine, AnswersVersionHelpAndRefusesWhatItDoesNotKnow) {
  const ToolRun version = Tool({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("tesvane-records ", 0), 0u);
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: tesvane-records"), std::string::npos);

  for (const QStringList& arguments :
       {QStringList{"--frobnicate"}, QStringList{"export"},
        QStringList{"export", "--csv", "--json"}, QStringList{"purge"},
        QStringList{"summary", "--since", "yesterday"}, QStringList{},
        QStringList{"--record-db", "postgresql://nobody@/", "summary"}}) {
    const ToolRun run = Tool(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
    EXPECT_NE(run.err.find("Usage: tesvane-records"), std::string::npos);
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
}  // namespace tester::records
