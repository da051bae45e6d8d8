#pragma once

// The upgrader's diagnostic log: one record per event, appended to a dated
// file beside the program, off unless LogConfig.ini turns it on. A record is
// a line feed followed by
//   <source file name> " " <function> "()" " Line:" <line> ":" <text>
// in UTF-8. Every record is written with one open/append/close, so it is in
// the file when the call returns; one process-wide lock keeps records whole.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace upgrader {

// The log is on. False at start; set once at start-up from LogConfig.ini.
extern std::atomic<bool> g_isLogPrint;

// Longest caller text of a record, in UTF-16 code units; longer texts are cut
// (never inside a character).
inline constexpr std::size_t kMaxLogTextUnits = 511;

// Writes one record when the log is on. `sourceFile` is the caller's source
// path (__FILE__): only the part after the last '/' or '\' is written.
// `format` is a printf format filled with the arguments; the resulting text is
// written unchanged, so a percent sign that arrives through an argument ("%s")
// is never interpreted. Does nothing while the log is off.
void WriteLog(std::string_view sourceFile, std::string_view function, int line, const char* format,
              ...) __attribute__((format(printf, 4, 5)));

// The same with a finished text, written unchanged.
void WriteLogText(std::string_view sourceFile, std::string_view function, int line,
                  std::string_view text);

// The record text without the leading line feed (pure; used by WriteLog).
std::string FormatLogRecord(std::string_view sourceFile, std::string_view function, int line,
                            std::string_view text);

// When the log is on: names a new current log file after the local time
// (GetModuleDir() + "/Log_" + year month day hour minute second, each without
// leading zeros, + ".txt") and creates it empty if it does not exist.
void StartLogFile();

// Turns the log on and makes `path` the current log file, created empty if
// it does not exist (for flashory-cli --log FILE). False when the file cannot
// be created.
bool StartLogFileAt(const std::string& path);

// "Log_" + the six numbers + ".txt" for `localTime` (pure).
std::string LogFileNameFor(const std::tm& localTime);

// Appends one record (a line feed, then `text`) to the current log file; an
// empty text only creates the file. A file that cannot be opened loses the
// record silently.
void AppendLogText(std::string_view text);

// Full path of the current log file; empty until StartLogFile has named one.
std::string CurrentLogFilePath();

// Starts a new log file when the current one is larger than `limitBytes`
// (an update run uses 0xA00000). Nothing happens when the log is off or the
// current file does not exist. Returns true when a new file was started.
bool RenewLogFileIfLargerThan(std::uintmax_t limitBytes);

// Directory of the running program file, without a trailing '/'; empty when
// it cannot be had. Tests point it elsewhere with SetModuleDirOverride.
std::string GetModuleDir();

// UTF-8 form of a UTF-16 text; empty for an empty input. An unpaired
// surrogate becomes '?'.
std::string WideToUtf8(std::u16string_view text);

// The two switches of LogConfig.ini, section [Settings].
struct LogSettings {
  bool isLogPrint = false;    // IsLogPrint
  bool isShowSubVer = false;  // IsShowSubVer
};

// Path of the settings file: GetModuleDir() + "/LogConfig.ini".
std::string LogConfigPath();

// Reads the settings file; a missing file, section or key counts as false,
// and so does a directory or anything else that is not a readable file.
LogSettings ReadLogSettings(const std::string& iniPath);

// Value of `key` in `section` of INI text, as the profile-string reader gives
// it: names match without regard to case, the value is trimmed, one pair of
// enclosing quotes is removed, and at most 39 bytes are kept. Nullopt
// when the section or key is missing (pure).
std::optional<std::string> ReadProfileString(std::string_view iniText, std::string_view section,
                                             std::string_view key);

// A settings value counts as on when, lower-cased, it is exactly "true".
bool IsProfileTrue(const std::optional<std::string>& value);

// For tests: the module directory and the local time used by StartLogFile.
// An empty optional / empty function restores the real ones.
void SetModuleDirOverride(std::optional<std::string> directory);
void SetLocalTimeOverride(std::function<std::tm()> localTime);

}  // namespace upgrader
