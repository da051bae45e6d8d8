/*
 * Stores TestRecords in a SQLite file or on a PostgreSQL server through Qt SQL, with each
 * RecordDatabase owning its own named Qt connection. open adds and opens that connection, then
 * runs ensureSchema, which creates the tables in one transaction while the stored version is below
 * kRecordSchemaVersion. insert writes a record, and optionally its upload_queue entry, in one
 * transaction. queued, dequeue and queuedCount serve that queue, and records and counts filter on
 * ended_at. kColumns, createRecordsTable, the binds in insert and readRecord must all keep the
 * same column order.
 */
#include "tester/records/record_database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <atomic>

namespace tester::records {

namespace {

// Atomic, so objects created on different threads still get distinct connection names.
std::atomic<int> nextConnection{0};

// The columns after record_id, in the order of the statements below.
constexpr const char* kColumns =
    "station, serial, vendor_id, product_id, family, started_at, ended_at, verdict, "
    "report_rate, longest_gap_ms, left_circularity, right_circularity, left_centre_offset, "
    "right_centre_offset";
// Number of columns listed in kColumns, station through right_centre_offset; it must be changed
// together with that list.
constexpr int kFixedColumns = 14;

// For example, Buttons gives "item_buttons".
QString itemColumn(CheckItem item) {
  return "item_" + QString::fromUtf8(ItemKey(item).data(), ItemKey(item).size());
}

// record_id, the 14 fixed columns and the 14 item columns, 29 names in all.
QString allColumns() {
  QString columns = QString("record_id, ") + kColumns;
  for (CheckItem item : kAllCheckItems) columns += ", " + itemColumn(item);
  return columns;
}

QString createRecordsTable() {
  QString sql =
      "CREATE TABLE IF NOT EXISTS test_records ("
      "record_id TEXT PRIMARY KEY, station TEXT NOT NULL, serial TEXT NOT NULL, "
      "vendor_id INTEGER NOT NULL, product_id INTEGER NOT NULL, family TEXT NOT NULL, "
      "started_at TEXT NOT NULL, ended_at TEXT NOT NULL, verdict TEXT NOT NULL, "
      "report_rate DOUBLE PRECISION NOT NULL, longest_gap_ms INTEGER NOT NULL, "
      "left_circularity DOUBLE PRECISION NOT NULL, right_circularity DOUBLE PRECISION NOT NULL, "
      "left_centre_offset DOUBLE PRECISION NOT NULL, "
      "right_centre_offset DOUBLE PRECISION NOT NULL";
  // Each item column holds a status key such as "met".
  for (CheckItem item : kAllCheckItems) sql += ", " + itemColumn(item) + " TEXT NOT NULL";
  return sql + ")";
}

std::string failure(const char* what, const QSqlError& error) {
  return std::string(what) + ": " + error.text().toStdString();
}

bool exec(QSqlQuery& query, const QString& sql, std::string& error) {
  if (query.exec(sql)) return true;
  error = failure("query failed", query.lastError());
  return false;
}

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

// Binds in the same order as rangeClause adds its placeholders, so both must test the same fields.
void bindRange(QSqlQuery& query, const TimeRange& range) {
  if (range.since) query.addBindValue(text(FormatUtc(*range.since)));
  if (range.until) query.addBindValue(text(FormatUtc(*range.until)));
}

// since is inclusive and until exclusive; the text is appended after "WHERE 1 = 1".
QString rangeClause(const TimeRange& range) {
  QString clause;
  if (range.since) clause += " AND ended_at >= ?";
  if (range.until) clause += " AND ended_at < ?";
  return clause;
}

// Reads columns in allColumns order. An unparsable time becomes 0, any verdict text other than
// "PASS" becomes Fail, and an unknown status key becomes Open.
TestRecord readRecord(const QSqlQuery& query) {
  TestRecord record;
  int column = 0;
  record.recordId = query.value(column++).toString().toStdString();
  record.station = query.value(column++).toString().toStdString();
  record.serial = query.value(column++).toString().toStdString();
  record.vendorId = static_cast<std::uint16_t>(query.value(column++).toUInt());
  record.productId = static_cast<std::uint16_t>(query.value(column++).toUInt());
  record.family = query.value(column++).toString().toStdString();
  record.startedAtMs = ParseUtc(query.value(column++).toString().toStdString()).value_or(0);
  record.endedAtMs = ParseUtc(query.value(column++).toString().toStdString()).value_or(0);
  const QString verdict = query.value(column++).toString();
  record.verdict = verdict == "PASS" ? Verdict::Pass : Verdict::Fail;
  record.reportRate = query.value(column++).toDouble();
  record.longestGapMs = query.value(column++).toUInt();
  record.leftCircularity = query.value(column++).toDouble();
  record.rightCircularity = query.value(column++).toDouble();
  record.leftCentreOffset = query.value(column++).toDouble();
  record.rightCentreOffset = query.value(column++).toDouble();
  for (CheckItem item : kAllCheckItems) {
    record.items[ItemIndex(item)] =
        StatusFromKey(query.value(column++).toString().toStdString()).value_or(ItemStatus::Open);
  }
  return record;
}

}  // namespace

// Fixed-width UTC text for 4-digit years, so string comparison of stored times follows time order.
std::string FormatUtc(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
      .toString("yyyy-MM-ddTHH:mm:ss.zzzZ")
      .toStdString();
}

// Text that is not valid ISO date with milliseconds gives nullopt.
std::optional<std::int64_t> ParseUtc(const std::string& value) {
  QDateTime time = QDateTime::fromString(text(value), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time.toMSecsSinceEpoch();
}

// Connection names read "tesvane-records-0", "tesvane-records-1" and so on.
RecordDatabase::RecordDatabase(RecordTarget target)
    : target_(std::move(target)),
      connectionName_("tesvane-records-" + std::to_string(nextConnection++)) {}

RecordDatabase::~RecordDatabase() {
  close();
  QSqlDatabase::removeDatabase(text(connectionName_));
}

// Reuses the named connection if it exists. If it is already open, it returns true without
// checking the schema again.
bool RecordDatabase::open(std::string& error) {
  const QString name = text(connectionName_);
  QSqlDatabase database = QSqlDatabase::database(name, false);
  if (!database.isValid()) {
    database = QSqlDatabase::addDatabase(target_.isPostgres() ? "QPSQL" : "QSQLITE", name);
  }
  // addDatabase gives an invalid connection when the Qt driver cannot be loaded.
  if (!database.isValid()) {
    error = std::string("the Qt SQL driver for ") +
            (target_.isPostgres() ? "PostgreSQL" : "SQLite") + " is missing";
    return false;
  }
  if (database.isOpen()) return true;
  if (target_.isPostgres()) {
    const PostgresAddress& server = target_.server;
    database.setHostName(text(server.host));
    database.setPort(server.port);
    database.setDatabaseName(text(server.database));
    database.setUserName(text(server.user));
    database.setPassword(text(server.password));
    // A server that does not answer, or a connection that died on the way,
    // must not hold the sender (and the program's end) for long.
    database.setConnectOptions(
        "connect_timeout=5;keepalives=1;keepalives_idle=5;keepalives_interval=2;"
        "keepalives_count=2");
  } else {
    const QFileInfo file(text(target_.sqlitePath));
    // Creates missing parent folders of the SQLite file before opening it.
    if (!file.absoluteDir().exists() && !QDir().mkpath(file.absolutePath())) {
      error = "cannot create the folder of " + target_.sqlitePath;
      return false;
    }
    database.setDatabaseName(file.absoluteFilePath());
    // Another program (tesvane-records) may read while the station writes.
    database.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
  }
  if (!database.open()) {
    error = failure(("cannot open " + target_.describe()).c_str(), database.lastError());
    return false;
  }
  // On a schema failure the connection is closed, so a later open starts again from the top.
  if (!ensureSchema(error)) {
    database.close();
    return false;
  }
  return true;
}

bool RecordDatabase::isOpen() const {
  return QSqlDatabase::database(text(connectionName_), false).isOpen();
}

void RecordDatabase::close() {
  QSqlDatabase database = QSqlDatabase::database(text(connectionName_), false);
  if (database.isValid()) database.close();
}

// If record_schema cannot be read it is created, and the version counts as 0. The same holds when
// the table has no rows. A newer version is refused, an equal one needs nothing, and a lower one
// creates the other tables and records the version.
bool RecordDatabase::ensureSchema(std::string& error) {
  QSqlDatabase database = QSqlDatabase::database(text(connectionName_), false);
  QSqlQuery query(database);
  // A database without the table is new (asking first keeps the server from
  // noting an existing table on every connection).
  if (!query.exec("SELECT MAX(version) FROM record_schema") &&
      !exec(query, "CREATE TABLE IF NOT EXISTS record_schema (version INTEGER NOT NULL)", error)) {
    return false;
  }
  // After a CREATE the query is no longer a SELECT, so a fresh database reads as version 0.
  const int version =
      query.isSelect() && query.next() && !query.value(0).isNull() ? query.value(0).toInt() : 0;
  if (version > kRecordSchemaVersion) {
    error = "the record database has schema version " + std::to_string(version) +
            ", newer than this program's " + std::to_string(kRecordSchemaVersion);
    return false;
  }
  if (version == kRecordSchemaVersion) return true;
  if (!database.transaction()) {
    error = failure("cannot start a transaction", database.lastError());
    return false;
  }
  // The && chain stops at the first failing statement, leaving its message in error.
  const bool created = exec(query, createRecordsTable(), error) &&
                       exec(query,
                            "CREATE TABLE IF NOT EXISTS upload_queue (record_id TEXT PRIMARY KEY, "
                            "queued_at TEXT NOT NULL)",
                            error) &&
                       exec(query,
                            "INSERT INTO record_schema (version) VALUES (" +
                                QString::number(kRecordSchemaVersion) + ")",
                            error);
  if (!created) {
    database.rollback();
    return false;
  }
  if (!database.commit()) {
    error = failure("cannot create the schema", database.lastError());
    return false;
  }
  return true;
}

// Inserting a record_id that already exists stores nothing new but still succeeds, and so does the
// queue insert.
bool RecordDatabase::insert(const TestRecord& record, bool queueUpload, std::string& error) {
  QSqlDatabase database = QSqlDatabase::database(text(connectionName_), false);
  if (!database.isOpen()) {
    error = "the record database is not open";
    return false;
  }
  if (!database.transaction()) {
    error = failure("cannot start a transaction", database.lastError());
    return false;
  }
  QSqlQuery query(database);
  QString placeholders = "?";
  // Adds kFixedColumns + kCheckItemCount = 28 more markers after the first, 29 in all, one per
  // name in allColumns.
  for (std::size_t i = 0; i < kFixedColumns + kCheckItemCount; ++i) placeholders += ", ?";
  query.prepare("INSERT INTO test_records (" + allColumns() + ") VALUES (" + placeholders +
                ") ON CONFLICT (record_id) DO NOTHING");
  query.addBindValue(text(record.recordId));
  query.addBindValue(text(record.station));
  query.addBindValue(text(record.serial));
  query.addBindValue(static_cast<int>(record.vendorId));
  query.addBindValue(static_cast<int>(record.productId));
  query.addBindValue(text(record.family));
  query.addBindValue(text(FormatUtc(record.startedAtMs)));
  query.addBindValue(text(FormatUtc(record.endedAtMs)));
  query.addBindValue(QString::fromUtf8(VerdictText(record.verdict).data()));
  query.addBindValue(record.reportRate);
  // Bound as qlonglong for longest_gap_ms, unlike the ids, which are bound as int.
  query.addBindValue(static_cast<qlonglong>(record.longestGapMs));
  query.addBindValue(record.leftCircularity);
  query.addBindValue(record.rightCircularity);
  query.addBindValue(record.leftCentreOffset);
  query.addBindValue(record.rightCentreOffset);
  for (CheckItem item : kAllCheckItems) {
    const std::string_view status = StatusKey(record.status(item));
    query.addBindValue(QString::fromUtf8(status.data(), static_cast<qsizetype>(status.size())));
  }
  bool stored = query.exec();
  if (!stored) error = failure("cannot store the record", query.lastError());
  if (stored && queueUpload) {
    QSqlQuery queue(database);
    queue.prepare(
        "INSERT INTO upload_queue (record_id, queued_at) VALUES (?, ?) "
        "ON CONFLICT (record_id) DO NOTHING");
    queue.addBindValue(text(record.recordId));
    // An upload's queued_at is the record's end time, so the queue drains in order of when tests
    // ended.
    queue.addBindValue(text(FormatUtc(record.endedAtMs)));
    stored = queue.exec();
    if (!stored) error = failure("cannot queue the record", queue.lastError());
  }
  // Rolling back here keeps a record from being stored without its queue entry when queueUpload
  // was asked for.
  if (!stored) {
    database.rollback();
    return false;
  }
  if (!database.commit()) {
    error = failure("cannot store the record", database.lastError());
    return false;
  }
  return true;
}

std::optional<std::vector<TestRecord>> RecordDatabase::records(const TimeRange& range,
                                                               std::string& error) {
  QSqlQuery query(QSqlDatabase::database(text(connectionName_), false));
  query.setForwardOnly(true);
  // record_id breaks ties between equal end times, so the order is stable. An empty range reads
  // every record.
  query.prepare("SELECT " + allColumns() + " FROM test_records WHERE 1 = 1" + rangeClause(range) +
                " ORDER BY ended_at, record_id");
  bindRange(query, range);
  if (!query.exec()) {
    error = failure("cannot read the records", query.lastError());
    return std::nullopt;
  }
  std::vector<TestRecord> result;
  while (query.next()) result.push_back(readRecord(query));
  return result;
}

std::optional<VerdictCounts> RecordDatabase::counts(const TimeRange& range, std::string& error) {
  QSqlQuery query(QSqlDatabase::database(text(connectionName_), false));
  query.prepare("SELECT verdict, COUNT(*) FROM test_records WHERE 1 = 1" + rangeClause(range) +
                " GROUP BY verdict");
  bindRange(query, range);
  if (!query.exec()) {
    error = failure("cannot count the records", query.lastError());
    return std::nullopt;
  }
  VerdictCounts counts;
  while (query.next()) {
    const QString verdict = query.value(0).toString();
    // Verdicts other than PASS and FAIL are ignored; a verdict with no rows leaves its count as
    // VerdictCounts starts it.
    if (verdict == "PASS") counts.passes = query.value(1).toInt();
    if (verdict == "FAIL") counts.fails = query.value(1).toInt();
  }
  return counts;
}

std::optional<std::vector<TestRecord>> RecordDatabase::queued(int limit, std::string& error) {
  QSqlQuery query(QSqlDatabase::database(text(connectionName_), false));
  query.setForwardOnly(true);
  QString columns = allColumns();
  // test_records and upload_queue both have record_id, so the selected one is qualified; only the
  // leading name matches this text.
  columns.replace("record_id,", "r.record_id,");
  query.prepare("SELECT " + columns +
                " FROM upload_queue q JOIN test_records r ON r.record_id = q.record_id "
                "ORDER BY q.queued_at, q.record_id LIMIT " +
                QString::number(limit));
  if (!query.exec()) {
    error = failure("cannot read the upload queue", query.lastError());
    return std::nullopt;
  }
  std::vector<TestRecord> result;
  while (query.next()) result.push_back(readRecord(query));
  return result;
}

bool RecordDatabase::dequeue(const std::string& recordId, std::string& error) {
  QSqlQuery query(QSqlDatabase::database(text(connectionName_), false));
  // Deleting an id that is not queued still succeeds.
  query.prepare("DELETE FROM upload_queue WHERE record_id = ?");
  query.addBindValue(text(recordId));
  if (query.exec()) return true;
  error = failure("cannot update the upload queue", query.lastError());
  return false;
}

std::optional<int> RecordDatabase::queuedCount(std::string& error) {
  QSqlQuery query(QSqlDatabase::database(text(connectionName_), false));
  // A failed query, or one with no row, is reported as an error rather than as a count of 0.
  if (!query.exec("SELECT COUNT(*) FROM upload_queue") || !query.next()) {
    error = failure("cannot read the upload queue", query.lastError());
    return std::nullopt;
  }
  return query.value(0).toInt();
}

}  // namespace tester::records
