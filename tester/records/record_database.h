#pragma once

// One connection to a record database through Qt SQL: a station's SQLite file
// or a line's PostgreSQL server. The schema is versioned (table
// record_schema); one row of test_records per session, keyed by its record
// id, so storing a record that is already there changes nothing. A station
// that sends to a server keeps the ids still to send in upload_queue.
//
// A connection belongs to the thread that created it (a rule of Qt SQL).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tester/records/record_target.h"
#include "tester/records/test_record.h"

namespace tester::records {

inline constexpr int kRecordSchemaVersion = 1;

struct VerdictCounts {
  int passes = 0;
  int fails = 0;
  friend bool operator==(const VerdictCounts&, const VerdictCounts&) = default;
};

// A time range over the records' end times, UTC ms; either end may be open.
struct TimeRange {
  std::optional<std::int64_t> since;  // inclusive
  std::optional<std::int64_t> until;  // exclusive
};

class RecordDatabase {
 public:
  explicit RecordDatabase(RecordTarget target);
  ~RecordDatabase();
  RecordDatabase(const RecordDatabase&) = delete;
  RecordDatabase& operator=(const RecordDatabase&) = delete;

  // Opens the connection (creating a SQLite file and its folder) and brings
  // the schema to the current version. False with `error` set when the
  // database cannot be reached or has a newer schema than this program.
  bool open(std::string& error);
  bool isOpen() const;
  void close();

  // Stores `record` unless its id is already stored. With `queueUpload` the
  // id also joins upload_queue, in the same transaction.
  bool insert(const TestRecord& record, bool queueUpload, std::string& error);

  // Records whose end time lies in `range`, oldest first.
  std::optional<std::vector<TestRecord>> records(const TimeRange& range, std::string& error);

  std::optional<VerdictCounts> counts(const TimeRange& range, std::string& error);

  // The oldest `limit` records waiting in upload_queue, and their removal.
  std::optional<std::vector<TestRecord>> queued(int limit, std::string& error);
  bool dequeue(const std::string& recordId, std::string& error);
  std::optional<int> queuedCount(std::string& error);

 private:
  bool ensureSchema(std::string& error);

  RecordTarget target_;
  std::string connectionName_;
};

// UTC milliseconds as stored: "2026-12-15T09:49:28.123Z".
std::string FormatUtc(std::int64_t ms);
std::optional<std::int64_t> ParseUtc(const std::string& text);

}  // namespace tester::records
