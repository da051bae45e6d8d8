/*
 * Checks how LogConfig.ini is read, following the header's rules. ReadProfileString and
 * IsProfileTrue are first run on INI text held in memory, then ReadLogSettings is run on real
 * files in the temporary directory, including a directory that stands where the file should be.
 * Each path carries the process id, so runs of the test executable at the same time do not share a
 * file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "upgrader/log/log.h"

namespace upgrader {
namespace {

TEST(LogSettingsTest, ProfileValuesAreReadLikeTheProfileReader) {
  struct Case {
    const char* ini;
    bool on;
  };
  // Each case pairs INI text with whether IsLogPrint must read as on. The last case shows that the
  // first of two equal keys wins, because "false" comes first and the result is off. The [Other]
  // case shows that a key counts only inside its own section.
  const Case cases[] = {
      {"[Settings]\nIsLogPrint=true\n", true},
      {"[Settings]\r\nIsLogPrint=TRUE\r\n", true},
      {"[settings]\n  islogprint = True  \n", true},
      {"\xEF\xBB\xBF[Settings]\nIsLogPrint=\"true\"\n", true},
      {"[Settings]\nIsLogPrint=yes\n", false},
      {"[Settings]\nIsLogPrint=\n", false},
      {"[Settings]\nIsLogPrint=true1\n", false},
      {"[Settings]\n;IsLogPrint=true\n", false},
      {"[Other]\nIsLogPrint=true\n[Settings]\nIsShowSubVer=true\n", false},
      {"IsLogPrint=true\n", false},
      {"", false},
      {"[Settings]\nIsLogPrint=false\nIsLogPrint=true\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsProfileTrue(ReadProfileString(c.ini, "Settings", "IsLogPrint")), c.on) << c.ini;
  }
  // Values are kept to 39 bytes.
  auto value = ReadProfileString("[Settings]\nK=" + std::string(50, 'v'), "Settings", "K");
  // The 50-byte value is cut to 39 bytes, not refused, so a value must be present.
  ASSERT_TRUE(value);
  EXPECT_EQ(value->size(), 39u);
  // Another key in the right section does not count as K, so the result is nullopt.
  EXPECT_FALSE(ReadProfileString("[Settings]\nA=1\n", "Settings", "K"));
}

TEST(LogSettingsTest, ReadsBothSwitchesFromTheFile) {
  const auto path =
      std::filesystem::temp_directory_path() / ("LogConfig_" + std::to_string(::getpid()) + ".ini");
  // The file has not been written yet, so this exercises the missing-file rule.
  EXPECT_FALSE(ReadLogSettings(path.string()).isLogPrint);
  {
    std::ofstream file(path);
    file << "[Settings]\nIsLogPrint=TRUE\nIsShowSubVer=true\n";
  }
  LogSettings settings = ReadLogSettings(path.string());
  EXPECT_TRUE(settings.isLogPrint);
  EXPECT_TRUE(settings.isShowSubVer);
  {
    std::ofstream file(path);
    // "on" is not "true", so IsShowSubVer reads as off even though a value is present, and the
    // IsLogPrint key, now absent, also reads as off.
    file << "[Settings]\nIsShowSubVer=on\n";
  }
  settings = ReadLogSettings(path.string());
  EXPECT_FALSE(settings.isLogPrint);
  EXPECT_FALSE(settings.isShowSubVer);
  std::filesystem::remove(path);
}

// A directory named LogConfig.ini beside the program counts as no settings
// file; reading it must not end the program.
TEST(LogSettingsTest, DirectoryInPlaceOfTheFileCountsAsAbsent) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("LogConfig_dir_" + std::to_string(::getpid()) + ".ini");
  // ReadLogSettings is given the directory's path as if it were the settings file.
  std::filesystem::create_directories(path);
  const LogSettings settings = ReadLogSettings(path.string());
  EXPECT_FALSE(settings.isLogPrint);
  EXPECT_FALSE(settings.isShowSubVer);
  std::filesystem::remove_all(path);
}

}  // namespace
}  // namespace upgrader
