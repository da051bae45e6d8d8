#pragma once

// Keeps the station's records: every finished session goes first into the
// station's SQLite database, on a thread of its own, so neither the poll
// worker nor the window ever waits on a disk or a network. With a PostgreSQL
// target the same thread then sends each queued record to the server, oldest
// first, and removes it from the queue once the server has it; a server that
// cannot be reached is tried again every `retryMs`. Records carry unique ids
// and the server ignores an id it already has, so a send repeated after a
// lost answer never doubles a row.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tester/records/record_database.h"
#include "tester/records/record_target.h"
#include "tester/records/test_record.h"

namespace tester::records {

struct KeeperStatus {
  VerdictCounts today;  // this station's passes and fails since local midnight
  int unsent = 0;       // records waiting for the server
  bool serverReachable = true;
  std::string lastError;     // empty when the last write or send went well
  std::uint64_t stored = 0;  // records stored locally by this keeper
  std::uint64_t sent = 0;    // records this keeper handed to the server
  friend bool operator==(const KeeperStatus&, const KeeperStatus&) = default;
};

class RecordKeeper {
 public:
  // `target`: where the records go. `localPath`: the station's SQLite file
  // (the target itself for a SQLite target; the send queue for PostgreSQL).
  // `onStatus` is called on the keeper's thread whenever the status changes.
  RecordKeeper(RecordTarget target, std::string localPath, std::uint32_t retryMs = 5000,
               std::function<void(const KeeperStatus&)> onStatus = {});
  // Stores what was submitted (one attempt), then stops; unsent records stay
  // queued for the next start.
  ~RecordKeeper();
  RecordKeeper(const RecordKeeper&) = delete;
  RecordKeeper& operator=(const RecordKeeper&) = delete;

  // Any thread; returns at once.
  void submit(TestRecord record);

  // Asks the thread to try the server now (instead of at the next retry).
  void retryNow();

  KeeperStatus status();

  // Waits until `ready(status)` holds or `timeoutMs` pass on the clock.
  bool waitFor(const std::function<bool(const KeeperStatus&)>& ready, std::uint32_t timeoutMs);

 private:
  void run();
  void storeSubmitted(RecordDatabase& local);
  void sendQueued(RecordDatabase& local, RecordDatabase& server);
  void refreshCounts(RecordDatabase& local);
  void publish(const std::function<void(KeeperStatus&)>& change);

  const RecordTarget target_;
  const std::string localPath_;
  const std::uint32_t retryMs_;
  std::function<void(const KeeperStatus&)> onStatus_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<TestRecord> submitted_;
  bool stopping_ = false;
  bool retryRequested_ = false;
  KeeperStatus status_;
  std::condition_variable statusChanged_;
  std::thread thread_;
};

// [since, until) of the local calendar day containing `utcMs`.
TimeRange LocalDay(std::int64_t utcMs);

}  // namespace tester::records
