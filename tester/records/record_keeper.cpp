#include "tester/records/record_keeper.h"

#include <QDateTime>

#include "platform/timing.h"

namespace tester::records {

namespace {

constexpr int kSendBatch = 50;

}  // namespace

TimeRange LocalDay(std::int64_t utcMs) {
  const QDate day = QDateTime::fromMSecsSinceEpoch(utcMs).toLocalTime().date();
  TimeRange range;
  range.since = day.startOfDay().toMSecsSinceEpoch();
  range.until = day.addDays(1).startOfDay().toMSecsSinceEpoch();
  return range;
}

RecordKeeper::RecordKeeper(RecordTarget target, std::string localPath, std::uint32_t retryMs,
                           std::function<void(const KeeperStatus&)> onStatus)
    : target_(std::move(target)),
      localPath_(std::move(localPath)),
      retryMs_(retryMs),
      onStatus_(std::move(onStatus)) {
  thread_ = std::thread([this] { run(); });
}

RecordKeeper::~RecordKeeper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RecordKeeper::submit(TestRecord record) {
  {
    std::lock_guard lock(mutex_);
    submitted_.push_back(std::move(record));
  }
  wake_.notify_all();
}

void RecordKeeper::retryNow() {
  {
    std::lock_guard lock(mutex_);
    retryRequested_ = true;
  }
  wake_.notify_all();
}

KeeperStatus RecordKeeper::status() {
  std::lock_guard lock(mutex_);
  return status_;
}

bool RecordKeeper::waitFor(const std::function<bool(const KeeperStatus&)>& ready,
                           std::uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  return timing::clock().waitFor(statusChanged_, lock, timeoutMs, [&] { return ready(status_); });
}

void RecordKeeper::publish(const std::function<void(KeeperStatus&)>& change) {
  KeeperStatus now;
  {
    std::lock_guard lock(mutex_);
    KeeperStatus before = status_;
    change(status_);
    if (status_ == before) return;
    now = status_;
  }
  statusChanged_.notify_all();
  if (onStatus_) onStatus_(now);
}

void RecordKeeper::run() {
  RecordTarget localTarget;
  localTarget.sqlitePath = localPath_;
  RecordDatabase local(localTarget);
  std::optional<RecordDatabase> server;
  if (target_.isPostgres()) server.emplace(target_);

  std::string error;
  if (!local.open(error)) publish([&](KeeperStatus& status) { status.lastError = error; });
  refreshCounts(local);

  std::unique_lock lock(mutex_);
  while (true) {
    const bool stopping = stopping_;
    lock.unlock();
    storeSubmitted(local);
    // At the end nobody waits for the network: what is unsent stays queued.
    if (server && !stopping) sendQueued(local, *server);
    refreshCounts(local);
    lock.lock();
    // Nothing is submitted once the keeper stops; what could not be stored
    // now (a disk that went away) cannot wait for a later round.
    if (stopping) break;
    retryRequested_ = false;
    timing::clock().waitFor(wake_, lock, retryMs_,
                            [this] { return stopping_ || retryRequested_ || !submitted_.empty(); });
  }
}

void RecordKeeper::storeSubmitted(RecordDatabase& local) {
  while (true) {
    TestRecord record;
    {
      std::lock_guard lock(mutex_);
      if (submitted_.empty()) return;
      record = submitted_.front();
    }
    std::string error;
    const bool stored =
        (local.isOpen() || local.open(error)) && local.insert(record, target_.isPostgres(), error);
    if (!stored) {
      // Keep it for the next round; the disk may come back.
      publish([&](KeeperStatus& status) { status.lastError = error; });
      return;
    }
    {
      std::lock_guard lock(mutex_);
      submitted_.pop_front();
    }
    publish([](KeeperStatus& status) {
      ++status.stored;
      status.lastError.clear();
    });
  }
}

void RecordKeeper::sendQueued(RecordDatabase& local, RecordDatabase& server) {
  std::string error;
  if (!local.isOpen()) return;
  while (true) {
    std::optional<std::vector<TestRecord>> batch = local.queued(kSendBatch, error);
    if (!batch) break;
    if (batch->empty()) {
      publish([](KeeperStatus& status) {
        status.serverReachable = true;
        status.lastError.clear();
      });
      break;
    }
    if (!server.isOpen() && !server.open(error)) break;
    for (const TestRecord& record : *batch) {
      if (!server.insert(record, false, error)) {
        // The connection may have died with the server: reconnect next time.
        server.close();
        publish([&](KeeperStatus& status) {
          status.serverReachable = false;
          status.lastError = error;
        });
        return;
      }
      if (!local.dequeue(record.recordId, error)) break;
      publish([](KeeperStatus& status) { ++status.sent; });
    }
    if (!error.empty()) break;
  }
  if (!error.empty()) {
    publish([&](KeeperStatus& status) {
      status.serverReachable = false;
      status.lastError = error;
    });
  }
}

void RecordKeeper::refreshCounts(RecordDatabase& local) {
  if (!local.isOpen()) return;
  std::string error;
  const std::optional<VerdictCounts> today =
      local.counts(LocalDay(QDateTime::currentMSecsSinceEpoch()), error);
  std::optional<int> unsent = target_.isPostgres() ? local.queuedCount(error) : 0;
  publish([&](KeeperStatus& status) {
    if (today) status.today = *today;
    if (unsent) status.unsent = *unsent;
  });
}

}  // namespace tester::records
