/*
 * Tests the diagnostic log from end to end. The pure helpers LogFileNameFor, FormatLogRecord and
 * WideToUtf8 are checked directly. The file behaviour is checked through a fixture that redirects
 * the module directory and the local time with the override setters, so StartLogFile names a file
 * the test can predict. Each file test turns g_isLogPrint on itself, calls StartLogFile before
 * writing, and reads the file back byte for byte. TearDown clears both overrides and the switch,
 * so later tests see the real module directory.
 */
#include "upgrader/log/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace upgrader {
namespace {

// Builds a std::tm from calendar values, moving the year and month onto tm's bases (years since
// 1900, months from 0); every other field stays zero.
std::tm makeTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

TEST(LogFileNameTest, SixNumbersWithoutLeadingZeros) {
  // 2025-3-3 14:05:09 yields the numbers 2025, 3, 3, 14, 5 and 9, joined without padding into
  // Log_2025331459.txt.
  EXPECT_EQ(LogFileNameFor(makeTime(2025, 3, 3, 14, 5, 9)), "Log_2025331459.txt");
  EXPECT_EQ(LogFileNameFor(makeTime(2026, 12, 31, 23, 59, 59)), "Log_20261231235959.txt");
  // Different times can run together into the same digits.
  EXPECT_EQ(LogFileNameFor(makeTime(2025, 1, 1, 0, 10, 0)),
            LogFileNameFor(makeTime(2025, 1, 10, 1, 0, 0)));
}

TEST(LogRecordTest, RecordTextTakesTheFileNamePartOfTheSource) {
  struct Case {
    const char* source;
    const char* expected;
  };
  // The last source ends in a separator, so its file-name part is empty and the record begins with
  // the space.
  const Case cases[] = {
      {"FlashoryDlg.cpp", "FlashoryDlg.cpp OnInitDialog() Line:144:x=1"},
      {"C:\\src\\upgrader\\FlashoryDlg.cpp", "FlashoryDlg.cpp OnInitDialog() Line:144:x=1"},
      {"/work/upgrader/window/FlashoryDlg.cpp", "FlashoryDlg.cpp OnInitDialog() Line:144:x=1"},
      {"dir/", " OnInitDialog() Line:144:x=1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLogRecord(c.source, "OnInitDialog", 144, "x=1"), c.expected) << c.source;
  }
}

// A temporary program directory, a fixed local time and the log switched
// off again after each test.
class LogFileTest : public ::testing::Test {
 protected:
  // The directory name adds the test name to the process id, so each test gets its own directory;
  // remove_all first clears anything left by an earlier run. The lambda reads now_ at every call,
  // so a test moves the clock just by assigning to now_.
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("upgrader_log_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    SetModuleDirOverride(directory_.string());
    SetLocalTimeOverride([this] { return now_; });
    g_isLogPrint = false;
  }
  void TearDown() override {
    g_isLogPrint = false;
    SetModuleDirOverride(std::nullopt);
    SetLocalTimeOverride({});
    std::filesystem::remove_all(directory_);
  }

  // Lists every entry of the temporary directory; tests use the count to see whether a log file
  // was created.
  std::vector<std::filesystem::path> files() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      found.push_back(entry.path());
    }
    return found;
  }
  // Binary mode returns the line feeds exactly as they were written.
  static std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path directory_;
  std::tm now_ = makeTime(2025, 3, 3, 14, 5, 9);
};

// With the switch off, starting, writing and renewing must all leave the directory empty, and
// renewal must report false.
TEST_F(LogFileTest, LogOffWritesNothing) {
  StartLogFile();
  WriteLog("FlashoryDlg.cpp", "OnTimer", 1179, "Device UpdateId:%X ", 0x306u);
  EXPECT_FALSE(RenewLogFileIfLargerThan(0));
  EXPECT_TRUE(files().empty());
}

TEST_F(LogFileTest, RecordsAreAppendedAfterALineFeed) {
  g_isLogPrint = true;
  StartLogFile();
  // The fixture's fixed time 14:05:09 on 2025-3-3 gives this name.
  const auto path = directory_ / "Log_2025331459.txt";
  EXPECT_EQ(CurrentLogFilePath(), path.string());
  ASSERT_TRUE(std::filesystem::exists(path));
  // StartLogFile must create the file empty, before any record is written.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);

  WriteLog("/src/upgrader/window/FlashoryDlg.cpp", "OnInitDialog", 144,
           "isZemrikEmpN:%d,isCfgShowSubVer:%d", 0, 0);
  // A percent sign that arrives in the text is written as it stands.
  WriteLog("DeviceManager.cpp", "SendDataToDevice", 7, "%s", "100%d %s %%");
  // A finished text holding a bare percent sign and multibyte UTF-8 must reach the file unchanged.
  WriteLogText("DeviceManager.cpp", "ReadDataFromDevice", 8, "50% 升级开始.");
  EXPECT_EQ(read(path),
            "\nFlashoryDlg.cpp OnInitDialog() Line:144:isZemrikEmpN:0,isCfgShowSubVer:0"
            "\nDeviceManager.cpp SendDataToDevice() Line:7:100%d %s %%"
            "\nDeviceManager.cpp ReadDataFromDevice() Line:8:50% 升级开始.");

  // A second start within the same second keeps appending to the same file.
  StartLogFile();
  WriteLog("FlashoryDlg.cpp", "OnTimer", 1, "again");
  // The clock has not moved, so the second StartLogFile names the same file and the directory
  // still holds only one file.
  EXPECT_EQ(files().size(), 1u);
  EXPECT_TRUE(read(path).ends_with("Line:8:50% 升级开始.\nFlashoryDlg.cpp OnTimer() Line:1:again"));
}

TEST_F(LogFileTest, LongTextsAreCutAt511Utf16Units) {
  g_isLogPrint = true;
  StartLogFile();
  // 510 ASCII units then a character outside the BMP (2 units): it does not
  // fit, so it is dropped whole.
  std::string text(510, 'a');
  text += "\xF0\x9F\x8E\xAE";
  WriteLogText("F.cpp", "f", 1, text);
  // 600 of these characters are one UTF-16 unit each, so 511 are kept; each takes three bytes in
  // UTF-8, which shows the limit counts units, not bytes.
  std::string chinese;
  for (int i = 0; i < 600; ++i) chinese += "升";
  WriteLogText("F.cpp", "f", 2, chinese);
  std::string expected = "\nF.cpp f() Line:1:" + std::string(510, 'a') + "\nF.cpp f() Line:2:";
  for (int i = 0; i < 511; ++i) expected += "升";
  EXPECT_EQ(read(CurrentLogFilePath()), expected);
}

TEST_F(LogFileTest, RenewalStartsANewFileOnlyAboveTheLimit) {
  g_isLogPrint = true;
  StartLogFile();
  const std::string first = CurrentLogFilePath();
  WriteLogText("F.cpp", "f", 1, "0123456789");  // 1 + 17 + 10 = 28 bytes
  ASSERT_EQ(std::filesystem::file_size(first), 28u);
  now_ = makeTime(2025, 3, 3, 14, 6, 0);
  // The limit is strict: a 28-byte file is not larger than 28, so the current file stays. At 27 it
  // is larger, and a new file named after the moved clock (14:06:00) is started.
  EXPECT_FALSE(RenewLogFileIfLargerThan(28));
  EXPECT_EQ(CurrentLogFilePath(), first);
  EXPECT_TRUE(RenewLogFileIfLargerThan(27));
  EXPECT_EQ(CurrentLogFilePath(), (directory_ / "Log_2025331460.txt").string());
  EXPECT_EQ(files().size(), 2u);
}

TEST_F(LogFileTest, UnwritableDirectoryLosesRecordsQuietly) {
  // The override names a directory that does not exist, so the log file can be neither created nor
  // appended to.
  SetModuleDirOverride((directory_ / "missing").string());
  g_isLogPrint = true;
  StartLogFile();
  WriteLogText("F.cpp", "f", 1, "lost");
  EXPECT_TRUE(files().empty());
}

TEST_F(LogFileTest, RecordsFromTwoThreadsNeverInterleave) {
  g_isLogPrint = true;
  StartLogFile();
  const std::string payload(300, 'x');
  // Each thread writes 200 records carrying 300 'x' characters. The parse below splits the file at
  // line feeds and requires every piece to be one whole record, which holds only if each append is
  // kept whole.
  auto writer = [&payload](const char* source) {
    for (int i = 0; i < 200; ++i) WriteLog(source, "Run", i, "%s", payload.c_str());
  };
  std::thread window(writer, "FlashoryDlg.cpp");
  std::thread worker(writer, "DeviceManager.cpp");
  window.join();
  worker.join();
  std::string content = read(CurrentLogFilePath());
  ASSERT_EQ(content.front(), '\n');
  std::size_t records = 0;
  // Every record begins with its own line feed, so the first record starts at offset 1 and each
  // later one starts just after the next line feed.
  std::size_t start = 1;
  while (start <= content.size()) {
    std::size_t end = content.find('\n', start);
    std::string record = content.substr(start, end == std::string::npos ? end : end - start);
    ASSERT_TRUE(record.ends_with(":" + payload)) << record.substr(0, 60);
    ASSERT_TRUE(record.starts_with("FlashoryDlg.cpp Run() Line:") ||
                record.starts_with("DeviceManager.cpp Run() Line:"));
    ++records;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Two threads times 200 records each.
  EXPECT_EQ(records, 400u);
}

TEST(LogModuleDirTest, IsTheDirectoryOfTheRunningProgram) {
  // On Linux, /proc/self/exe is a link to the running program, which serves as the reference for
  // GetModuleDir.
  const auto program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(GetModuleDir(), program.parent_path().string());
  EXPECT_EQ(LogConfigPath(), program.parent_path().string() + "/LogConfig.ini");
}

TEST(WideToUtf8Test, ConvertsUtf16) {
  EXPECT_EQ(WideToUtf8(u""), "");
  EXPECT_EQ(WideToUtf8(u"qxd51836 升级"), "qxd51836 升级");
  // A character outside the BMP arrives as a surrogate pair and must become one four-byte UTF-8
  // sequence.
  EXPECT_EQ(WideToUtf8(u"\U0001F3AE"), "\xF0\x9F\x8E\xAE");
  // 0xD800 is a high surrogate with no low surrogate after it, so it is unpaired and must become
  // '?'.
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  EXPECT_EQ(WideToUtf8(std::u16string_view(lone, 3)), "a?b");
}

}  // namespace
}  // namespace upgrader
