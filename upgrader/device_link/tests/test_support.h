/*
 * MakeIcImage lays out a header, a table of per-page byte sums, pseudo-random page data from a
 * seeded generator and a zero tail. ReadLe32 lets tests read header fields back. RecordingSink
 * implements UpgradeWindowSink by storing each callback as a Message under one mutex and waking
 * threads blocked in waitForMessages. It also answers FindUpdateSlotDevice from its devices map.
 * LogToTempDir switches logging on in a fresh per-test directory and removes that directory
 * afterwards.
 */
#pragma once

// Shared pieces of the device link tests: IC images built like the package
// builder builds them, and a window sink that records the messages.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "upgrader/device_link/UpgradeWindowSink.h"
#include "upgrader/log/log.h"

namespace upgrader::testing {

// Defaults give 112 pages of 512 bytes with update id 0x306, the id the fixtures configure.
struct ImageSpec {
  std::uint32_t updateId = 0x306;
  std::uint32_t pageCount = 112;
  std::uint32_t pageSize = 512;
  std::uint32_t finalPage = 20;
  std::uint32_t baseAddress = 0;
  std::uint8_t showSubVersion = 0;
  std::uint32_t seed = 1;
  std::vector<std::uint32_t> zeroPages;  // pages made of zero bytes (checksum 0)
};

// Writes value low byte first into bytes[at..at+3]; the vector must already hold those four bytes.
inline void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An IcImage: 64-byte header, page checksums (sum of the page's bytes), the
// image and 16 digest bytes (left zero: the upgrader does not read them).
inline std::vector<std::uint8_t> MakeIcImage(const ImageSpec& spec) {
  const std::size_t imageSize = static_cast<std::size_t>(spec.pageCount) * spec.pageSize;
  const std::size_t tableAt = 0x40;
  // With the defaults the table holds 112 entries from 0x40, so data starts at 0x40 + 448 = 0x200
  // and the vector is 0x200 + 57344 + 16 = 57872 bytes.
  const std::size_t dataAt = tableAt + 4 * static_cast<std::size_t>(spec.pageCount);
  std::vector<std::uint8_t> bytes(dataAt + imageSize + 16, 0);
  PutLe32(bytes, 0x00, spec.updateId);
  PutLe32(bytes, 0x04, 0x124);
  PutLe32(bytes, 0x08, static_cast<std::uint32_t>(imageSize));
  PutLe32(bytes, 0x0C, spec.pageSize);
  PutLe32(bytes, 0x10, spec.baseAddress);
  // Stores a byte offset, finalPage times pageSize; the defaults give 20 * 512 = 10240.
  PutLe32(bytes, 0x14, spec.finalPage * spec.pageSize);
  bytes[0x30] = spec.showSubVersion;
  std::uint32_t state = spec.seed;
  std::uint32_t total = 0;
  for (std::uint32_t page = 0; page < spec.pageCount; ++page) {
    bool zero = false;
    for (std::uint32_t z : spec.zeroPages) zero = zero || z == page;
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < spec.pageSize; ++i) {
      // The generator advances for every byte, zero pages included, so zeroing one page leaves
      // every other page's bytes as the seed alone would make them.
      state = state * 1103515245u + 12345u;
      // Bits 16 to 23 of the state become the byte.
      const std::uint8_t value = zero ? 0 : static_cast<std::uint8_t>(state >> 16);
      bytes[dataAt + static_cast<std::size_t>(page) * spec.pageSize + i] = value;
      // A page sum stays far inside 32 bits: 512 bytes of 255 make 130560.
      sum += value;
    }
    PutLe32(bytes, tableAt + 4 * static_cast<std::size_t>(page), sum);
    total += sum;
  }
  // The sum of all page sums, wrapping modulo 2^32 if it ever overflows.
  PutLe32(bytes, 0x18, total);
  return bytes;
}

inline std::uint32_t ReadLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // Inverse of PutLe32: the byte at index at is the lowest.
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// One message as the window saw it.
struct Message {
  enum Kind { Progress, Result, IcDone } kind = Progress;
  int value = 0;  // progress position, or the result's error code
  UpgradeStatus status = UpgradeStatus::Succeeded;
  UpgradeResultList results;
  // Defaulted equality compares every field, results included, so tests can match whole messages.
  bool operator==(const Message&) const = default;
};

class RecordingSink final : public UpgradeWindowSink {
 public:
  void OnUpgradeProgress(int position) override {
    add(Message{Message::Progress, position, UpgradeStatus::Succeeded, {}});
  }
  void OnUpgradeResult(UpgradeStatus status, UpgradeError error,
                       const UpgradeResultList& results) override {
    add(Message{Message::Result, static_cast<int>(error), status,
                status == UpgradeStatus::Succeeded ? results : UpgradeResultList{}});
  }
  void OnUpgradeIcDone() override {
    add(Message{Message::IcDone, 0, UpgradeStatus::Succeeded, {}});
  }
  std::shared_ptr<hid::Device> FindUpdateSlotDevice(std::uint16_t updateId) override {
    std::lock_guard guard(mutex_);
    auto found = devices.find(updateId);
    // An update id with no entry yields nullptr, which the work-thread test relies on for a job
    // that sends nothing.
    return found == devices.end() ? nullptr : found->second;
  }

  std::vector<Message> messages() {
    std::lock_guard guard(mutex_);
    // Returns a copy taken under the lock, so callers read a snapshot while the work thread keeps
    // adding.
    return messages_;
  }
  std::vector<Message> results() {
    std::vector<Message> found;
    for (const Message& message : messages()) {
      if (message.kind == Message::Result) found.push_back(message);
    }
    return found;
  }
  std::vector<int> progress() {
    std::vector<int> found;
    for (const Message& message : messages()) {
      if (message.kind == Message::Progress) found.push_back(message.value);
    }
    return found;
  }
  // Blocks until `count` messages have arrived (for jobs on the work thread).
  void waitForMessages(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is rechecked on every wake-up and add notifies after each push. The call
    // therefore returns once the count is reached, or at once if it already is.
    arrived_.wait(lock, [&] { return messages_.size() >= count; });
  }

  std::map<std::uint16_t, std::shared_ptr<hid::Device>> devices;  // the m_hUpdate slots
  std::function<void(const Message&)> onMessage;                  // runs on the sending thread

 private:
  void add(const Message& message) {
    {
      std::lock_guard guard(mutex_);
      messages_.push_back(message);
      arrived_.notify_all();
    }
    // Called after the lock is released, so a callback may call messages() or post to the work
    // thread without deadlocking on mutex_.
    if (onMessage) onMessage(message);
  }
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Message> messages_;
};

// Turns the log on into a fresh directory for one test.
struct LogToTempDir {
  std::filesystem::path directory;
  LogToTempDir() {
    directory =
        std::filesystem::temp_directory_path() /
        ("devlink_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run under the same name.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    // The override and the flag must be set first: StartLogFile builds its path from GetModuleDir
    // and does nothing while g_isLogPrint is false.
    SetModuleDirOverride(directory.string());
    g_isLogPrint = true;
    StartLogFile();
  }
  ~LogToTempDir() {
    // Turning the flag off first stops further records before the directory is removed.
    g_isLogPrint = false;
    SetModuleDirOverride(std::nullopt);
    std::filesystem::remove_all(directory);
  }
  std::string text() {
    // Reads the whole current log file as raw bytes.
    std::ifstream file(CurrentLogFilePath(), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }
};

}  // namespace upgrader::testing
