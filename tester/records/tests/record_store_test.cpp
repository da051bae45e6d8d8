#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "tester/records/record_database.h"
#include "tester/records/record_keeper.h"
#include "tester/records/tests/postgres_server.h"

namespace tester::records {
namespace {

using testing::PostgresServer;

constexpr std::int64_t kDay = 24 * 3600 * 1000;
constexpr std::int64_t kNoon = 1'781'870'400'000;  // 2026-06-19T12:00:00Z

TestRecord MakeRecord(const std::string& id, std::int64_t endedAtMs, Verdict verdict) {
  TestRecord record;
  record.recordId = id;
  record.station = "station-7";
  record.serial = "SN-" + id;
  record.vendorId = 0x0F0D;
  record.productId = 0x005A;
  record.family = "PS4";
  record.startedAtMs = endedAtMs - 42'123;
  record.endedAtMs = endedAtMs;
  for (CheckItem item : kAllCheckItems) record.items[ItemIndex(item)] = ItemStatus::Met;
  record.items[ItemIndex(CheckItem::Headset)] = ItemStatus::Open;
  if (verdict == Verdict::Fail) record.items[ItemIndex(CheckItem::Buttons)] = ItemStatus::Missed;
  record.verdict = verdict;
  record.reportRate = 249.75;
  record.longestGapMs = 9;
  record.leftCircularity = 1.25;
  record.rightCircularity = 2.5;
  record.leftCentreOffset = 0.5;
  record.rightCentreOffset = -1;
  return record;
}

// The one server of this test program, started on first use and stopped
// when the program ends.
PostgresServer& Server() {
  static PostgresServer server;
  static const bool started = [] {
    std::string error;
    EXPECT_TRUE(server.start(error)) << error;
    return true;
  }();
  (void)started;
  return server;
}

RecordTarget Target(const std::string& value);

// A connection of the test's own, beside the one under test.
QSqlDatabase RawConnection(const RecordTarget& target) {
  static int next = 0;
  const QString name = "raw-" + QString::number(next++);
  QSqlDatabase database;
  if (target.isPostgres()) {
    database = QSqlDatabase::addDatabase("QPSQL", name);
    database.setHostName(QString::fromStdString(target.server.host));
    database.setDatabaseName(QString::fromStdString(target.server.database));
    database.setUserName(QString::fromStdString(target.server.user));
  } else {
    database = QSqlDatabase::addDatabase("QSQLITE", name);
    database.setDatabaseName(QString::fromStdString(target.sqlitePath));
  }
  EXPECT_TRUE(database.open());
  return database;
}

void Execute(const RecordTarget& target, const QString& sql) {
  QSqlQuery query(RawConnection(target));
  EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
}

RecordTarget Target(const std::string& value) {
  std::string error;
  std::optional<RecordTarget> target = ParseRecordTarget(value, error);
  EXPECT_TRUE(target) << error;
  return target.value_or(RecordTarget{});
}

int ServerRows(const std::string& id = {}) {
  RecordDatabase database(Target(Server().url()));
  std::string error;
  EXPECT_TRUE(database.open(error)) << error;
  const std::optional<std::vector<TestRecord>> rows = database.records({}, error);
  if (!rows) return -1;
  if (id.empty()) return static_cast<int>(rows->size());
  return static_cast<int>(std::count_if(rows->begin(), rows->end(),
                                        [&](const TestRecord& row) { return row.recordId == id; }));
}

// The same storage behaviour on both databases.
class RecordDatabaseTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    if (std::string(GetParam()) == "sqlite") {
      target_ = Target(folder_.filePath("station/records.sqlite").toStdString());
    } else {
      target_ = Target(Server().url());
      // Each case starts from an empty table.
      RecordDatabase database(target_);
      std::string error;
      ASSERT_TRUE(database.open(error)) << error;
      Execute(target_, "DELETE FROM test_records");
    }
  }

  QTemporaryDir folder_;
  RecordTarget target_;
};

TEST_P(RecordDatabaseTest, StoresEveryFieldOnceAndReadsByEndTime) {
  RecordDatabase database(target_);
  std::string error;
  ASSERT_TRUE(database.open(error)) << error;
  const TestRecord early = MakeRecord("a", kNoon - kDay, Verdict::Pass);
  const TestRecord today = MakeRecord("b", kNoon, Verdict::Fail);
  const TestRecord later = MakeRecord("c", kNoon + 1, Verdict::Pass);
  for (const TestRecord& record : {today, early, later, today}) {
    ASSERT_TRUE(database.insert(record, false, error)) << error;
  }
  // Storing an id again keeps the first row as it was.
  TestRecord changed = early;
  changed.serial = "other";
  ASSERT_TRUE(database.insert(changed, false, error)) << error;

  const auto all = database.records({}, error);
  ASSERT_TRUE(all) << error;
  EXPECT_EQ(*all, (std::vector<TestRecord>{early, today, later}));

  const auto range = database.records({kNoon, kNoon + 1}, error);
  ASSERT_TRUE(range) << error;
  ASSERT_EQ(range->size(), 1u);
  EXPECT_EQ(range->front().recordId, "b");
  EXPECT_EQ(database.counts({kNoon - kDay, std::nullopt}, error), (VerdictCounts{2, 1}));
}

TEST_P(RecordDatabaseTest, ReopensItsDataAndRefusesANewerSchema) {
  {
    RecordDatabase database(target_);
    std::string error;
    ASSERT_TRUE(database.open(error)) << error;
    ASSERT_TRUE(database.insert(MakeRecord("kept", kNoon, Verdict::Pass), false, error));
  }
  RecordDatabase database(target_);
  std::string error;
  ASSERT_TRUE(database.open(error)) << error;
  EXPECT_EQ(database.records({}, error)->size(), 1u);

  Execute(target_, "INSERT INTO record_schema (version) VALUES (99)");
  database.close();
  EXPECT_FALSE(database.open(error));
  EXPECT_NE(error.find("schema version 99"), std::string::npos) << error;
  Execute(target_, "DELETE FROM record_schema WHERE version = 99");
}

INSTANTIATE_TEST_SUITE_P(Databases, RecordDatabaseTest, ::testing::Values("sqlite", "postgresql"));

TEST(RecordTarget, PathsAndUrls) {
  std::string error;
  EXPECT_EQ(ParseRecordTarget("/var/lib/x.sqlite", error)->sqlitePath, "/var/lib/x.sqlite");
  const auto line = ParseRecordTarget("postgresql://line:secret@db.local:6543/yield", error);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->isPostgres());
  EXPECT_EQ(line->server.user, "line");
  EXPECT_EQ(line->server.password, "secret");
  EXPECT_EQ(line->server.host, "db.local");
  EXPECT_EQ(line->server.port, 6543);
  EXPECT_EQ(line->server.database, "yield");
  EXPECT_EQ(line->describe(), "postgresql://line@db.local:6543/yield");
  EXPECT_EQ(ParseRecordTarget("postgres://u@h/d?host=/run/pg", error)->server.host, "/run/pg");
  EXPECT_FALSE(ParseRecordTarget("postgresql://u@h/", error));
  EXPECT_FALSE(ParseRecordTarget("", error));
}

TEST(RecordKeeper, StoresOnTheStationAndCountsToday) {
  QTemporaryDir folder;
  const std::string path = folder.filePath("records.sqlite").toStdString();
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  {
    RecordKeeper keeper(Target(path), path, 50);
    keeper.submit(MakeRecord("p1", now, Verdict::Pass));
    keeper.submit(MakeRecord("f1", now, Verdict::Fail));
    keeper.submit(MakeRecord("p0", now - 3 * kDay, Verdict::Pass));
    ASSERT_TRUE(
        keeper.waitFor([](const KeeperStatus& status) { return status.stored == 3; }, 10000));
    EXPECT_TRUE(keeper.waitFor(
        [](const KeeperStatus& status) {
          return status.today == VerdictCounts{1, 1};
        },
        10000));
    EXPECT_EQ(keeper.status().unsent, 0);
    // Records submitted just before the end are still stored.
    keeper.submit(MakeRecord("p2", now, Verdict::Pass));
  }
  RecordDatabase database(Target(path));
  std::string error;
  ASSERT_TRUE(database.open(error)) << error;
  EXPECT_EQ(database.records({}, error)->size(), 4u);
}

// Sessions end while the line server is away: the station queues them and
// sends each once when the server is back, including one whose first send
// reached the server but was never acknowledged.
TEST(RecordKeeper, LineServerGoesAwayAndComesBack) {
  QTemporaryDir folder;
  const std::string queuePath = folder.filePath("queue.sqlite").toStdString();
  PostgresServer& server = Server();
  std::string error;
  {
    RecordDatabase database(Target(server.url()));
    ASSERT_TRUE(database.open(error)) << error;
    Execute(Target(server.url()), "DELETE FROM test_records");
  }
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();

  RecordKeeper keeper(Target(server.url()), queuePath, 100);
  keeper.submit(MakeRecord("before", now, Verdict::Pass));
  ASSERT_TRUE(keeper.waitFor(
      [](const KeeperStatus& status) { return status.sent == 1 && status.unsent == 0; }, 20000));
  EXPECT_EQ(ServerRows("before"), 1);

  ASSERT_TRUE(server.stop(error)) << error;
  keeper.submit(MakeRecord("during-1", now + 1, Verdict::Fail));
  keeper.submit(MakeRecord("during-2", now + 2, Verdict::Pass));
  ASSERT_TRUE(keeper.waitFor(
      [](const KeeperStatus& status) {
        return status.stored == 3 && status.unsent == 2 && !status.serverReachable;
      },
      20000));
  EXPECT_EQ(keeper.status().today, (VerdictCounts{2, 1}));

  // A record the server already holds, still queued on the station.
  const TestRecord unacknowledged = MakeRecord("unacknowledged", now + 3, Verdict::Pass);
  ASSERT_TRUE(server.start(error)) << error;
  {
    RecordDatabase database(Target(server.url()));
    ASSERT_TRUE(database.open(error)) << error;
    ASSERT_TRUE(database.insert(unacknowledged, false, error)) << error;
  }
  keeper.submit(unacknowledged);
  keeper.retryNow();
  ASSERT_TRUE(keeper.waitFor(
      [](const KeeperStatus& status) {
        return status.stored == 4 && status.sent == 4 && status.unsent == 0 &&
               status.serverReachable;
      },
      30000))
      << keeper.status().lastError;
  EXPECT_EQ(ServerRows(), 4);
  for (const char* id : {"before", "during-1", "during-2", "unacknowledged"}) {
    EXPECT_EQ(ServerRows(id), 1) << id;
  }
}

}  // namespace
}  // namespace tester::records
