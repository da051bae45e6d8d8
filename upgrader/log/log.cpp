/*
 * Writes diagnostic records to a per-run text file and reads log settings from an INI file. Every
 * record goes through AppendLogText, which under one process-wide mutex opens the current file in
 * append mode, writes one newline-prefixed record and closes the file again. StartLogFile builds
 * the path from the program directory and the local time, and tests can replace both through the
 * override setters. WriteLog and WriteLogText format and cut the text, but do nothing while
 * g_isLogPrint is false. ReadProfileString parses INI text by hand for ReadLogSettings.
 */
#include "upgrader/log/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace upgrader {

// Read with relaxed ordering before any formatting; StartLogFileAt sets it and tests switch it
// directly.
std::atomic<bool> g_isLogPrint{false};

namespace {

// Longest settings value the profile reader keeps.
constexpr std::size_t kMaxProfileValueBytes = 39;

// The one process-wide lock: it serialises appends and the change of the
// current file's path.
std::mutex& logMutex() {
  // A function-local static is built on first use, with initialisation the language makes
  // thread-safe.
  static std::mutex mutex;
  return mutex;
}

// Guarded by logMutex().
std::string& logFilePath() {
  // Empty until a start call, and appends do nothing while it stays empty.
  static std::string path;
  return path;
}

// Guards both overrides, separately from logMutex. StartLogFile reads them before taking logMutex,
// so the two locks are never held together.
std::mutex& overrideMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<std::string>& moduleDirOverride() {
  static std::optional<std::string> directory;
  return directory;
}
std::function<std::tm()>& localTimeOverride() {
  static std::function<std::tm()> localTime;
  return localTime;
}

std::tm currentLocalTime() {
  {
    std::lock_guard lock(overrideMutex());
    // The override runs with overrideMutex held, so it must not call SetLocalTimeOverride or
    // SetModuleDirOverride.
    if (localTimeOverride()) return localTimeOverride()();
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct instead of a shared static one.
  localtime_r(&now, &local);
  return local;
}

// Closes the descriptor when the record is done.
class FileDescriptor {
 public:
  // Takes ownership; a negative value, as a failed open returns, means there is nothing to close.
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

void writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the loop drops what was written and writes the
    // rest.
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      // A call interrupted by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      return;  // a record that cannot be written is lost
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Caller holds logMutex().
void appendLocked(std::string_view text) {
  const std::string& path = logFilePath();
  if (path.empty()) return;
  // Opening per record with O_APPEND puts each write at the current end of the file, even if
  // another writer appended in the meantime. O_CREAT makes the file with mode 0644 if it is
  // missing.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file.get() < 0) return;
  // Checked after the open, so an empty append still creates the file; both start functions rely
  // on this.
  if (text.empty()) return;
  std::string record;
  record.reserve(text.size() + 1);
  // Every record starts with a newline, so the file begins with an empty line and its last record
  // has no line end.
  record.push_back('\n');
  record.append(text);
  // One write per record, so concurrent appenders never split a record.
  writeAll(file.get(), record);
}

// Cuts UTF-8 `text` after `maxUnits` UTF-16 code units, at a character edge.
void cutToUtf16Units(std::string& text, std::size_t maxUnits) {
  // A lead byte from 0xF0 takes four bytes and two UTF-16 units; from 0xE0 it takes three bytes,
  // from 0xC0 two, and anything else one, each of those one unit. For "a", "é" and then a
  // four-byte character with maxUnits 2, a and é use both units and the last character needs two
  // more, so the text is cut after three bytes.
  std::size_t units = 0;
  std::size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 1;
    std::size_t needed = 1;
    if (lead >= 0xF0) {
      length = 4;
      needed = 2;  // a surrogate pair
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    // A character that would pass the limit is dropped whole, never leaving half a surrogate pair.
    if (units + needed > maxUnits) break;
    units += needed;
    // min keeps index in range when the text ends inside a multi-byte sequence.
    index = std::min(text.size(), index + length);
  }
  text.resize(index);
}

std::string_view fileNamePart(std::string_view path) {
  // Both separators count, so backslash paths also reduce to the file name.
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string trim(std::string_view text) {
  const char* blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  // All-blank text trims to empty.
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Only ASCII A to Z are folded; strings of different lengths compare unequal because std::equal
  // is given both ends.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::string FormatLogRecord(std::string_view sourceFile, std::string_view function, int line,
                            std::string_view text) {
  std::string record(fileNamePart(sourceFile));
  record += ' ';
  record += function;
  record += "() Line:";
  record += std::to_string(line);
  record += ':';
  record += text;
  return record;
}

void WriteLogText(std::string_view sourceFile, std::string_view function, int line,
                  std::string_view text) {
  if (!g_isLogPrint.load(std::memory_order_relaxed)) return;
  std::string body(text);
  // Only the caller's text is cut to kMaxLogTextUnits; the prefix that FormatLogRecord adds comes
  // on top.
  cutToUtf16Units(body, kMaxLogTextUnits);
  AppendLogText(FormatLogRecord(sourceFile, function, line, body));
}

void WriteLog(std::string_view sourceFile, std::string_view function, int line, const char* format,
              ...) {
  if (!g_isLogPrint.load(std::memory_order_relaxed)) return;
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list measure;
  // Measuring consumes a va_list, so the length is taken from a copy and arguments stays fresh for
  // the real formatting.
  va_copy(measure, arguments);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text;
  // A formatting error (negative length) or empty output leaves text empty, and the record still
  // goes out with its prefix.
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    // The buffer has room for the terminator vsnprintf writes; only length bytes are kept.
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    text.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  va_end(arguments);
  WriteLogText(sourceFile, function, line, text);
}

std::string LogFileNameFor(const std::tm& localTime) {
  // Fields are joined without padding or separators, the year as tm_year + 1900 and the month as
  // tm_mon + 1, so single-digit values take one character.
  return "Log_" + std::to_string(localTime.tm_year + 1900) + std::to_string(localTime.tm_mon + 1) +
         std::to_string(localTime.tm_mday) + std::to_string(localTime.tm_hour) +
         std::to_string(localTime.tm_min) + std::to_string(localTime.tm_sec) + ".txt";
}

void StartLogFile() {
  // Does nothing while logging is off, so the flag must be set before this call.
  if (!g_isLogPrint.load(std::memory_order_relaxed)) return;
  std::string path = GetModuleDir() + "/" + LogFileNameFor(currentLocalTime());
  std::lock_guard lock(logMutex());
  logFilePath() = std::move(path);
  // The empty append creates the file at once.
  appendLocked({});
}

bool StartLogFileAt(const std::string& path) {
  // Unlike StartLogFile, this turns logging on itself.
  g_isLogPrint = true;
  std::lock_guard lock(logMutex());
  logFilePath() = path;
  appendLocked({});
  std::error_code error;
  // False when the file could not be created, for example because path names a directory.
  return std::filesystem::is_regular_file(path, error);
}

void AppendLogText(std::string_view text) {
  std::lock_guard lock(logMutex());
  appendLocked(text);
}

std::string CurrentLogFilePath() {
  std::lock_guard lock(logMutex());
  return logFilePath();
}

bool RenewLogFileIfLargerThan(std::uintmax_t limitBytes) {
  if (!g_isLogPrint.load(std::memory_order_relaxed)) return false;
  std::string path = CurrentLogFilePath();
  if (path.empty()) return false;
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  // A missing file makes file_size fail, and that counts as not too large.
  if (error || size <= limitBytes) return false;
  // Starts a new file named from the current time; the old file stays where it is.
  StartLogFile();
  return true;
}

std::string GetModuleDir() {
  {
    std::lock_guard lock(overrideMutex());
    // An override, even an empty string, replaces the lookup.
    if (moduleDirOverride()) return *moduleDirOverride();
  }
  std::error_code error;
  // On Linux /proc/self/exe links to the running program; a failed read gives an empty directory.
  std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) return {};
  std::size_t cut = program.find_last_of('/');
  // Keeps the directory without its trailing slash.
  return cut == std::string::npos ? program : program.substr(0, cut);
}

std::string WideToUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  // QString takes the UTF-16 input, and toStdString returns it as UTF-8.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

std::string LogConfigPath() {
  return GetModuleDir() + "/LogConfig.ini";
}

// Each setting is true only when its key reads "true" in any letter case; a missing file, section
// or key gives false.
LogSettings ReadLogSettings(const std::string& iniPath) {
  // Only a regular file is read: reading a directory of that name would fail
  // inside the stream (and throw). Anything else counts as no settings file.
  std::error_code error;
  if (!std::filesystem::is_regular_file(iniPath, error)) return {};
  std::ifstream file(iniPath, std::ios::binary);
  if (!file) return {};
  std::string text;
  char chunk[4096];
  // The last read falls short and fails, but gcount still holds its bytes, so they are appended
  // before the loop ends.
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(file.gcount()));
  }
  LogSettings settings;
  settings.isLogPrint = IsProfileTrue(ReadProfileString(text, "Settings", "IsLogPrint"));
  settings.isShowSubVer = IsProfileTrue(ReadProfileString(text, "Settings", "IsShowSubVer"));
  return settings;
}

std::optional<std::string> ReadProfileString(std::string_view iniText, std::string_view section,
                                             std::string_view key) {
  // A leading UTF-8 byte order mark is skipped.
  if (iniText.substr(0, 3) == "\xEF\xBB\xBF") iniText.remove_prefix(3);
  bool inSection = false;
  bool sectionSeen = false;
  while (!iniText.empty()) {
    std::size_t end = iniText.find('\n');
    // Trimming also removes a trailing \r, so files with CRLF line ends parse the same.
    std::string line = trim(iniText.substr(0, end));
    iniText.remove_prefix(end == std::string_view::npos ? iniText.size() : end + 1);
    // Lines that start with ';' are comments.
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      // A '[' line without ']' is skipped and leaves the current section unchanged.
      if (close == std::string::npos) continue;
      // The first section of that name is the one that counts.
      if (inSection) return std::nullopt;
      // sectionSeen stops a later section of the same name from being entered again. With
      // "[Settings]", "[Other]" and "[settings]" in that order and the key only in the third, the
      // search returns nullopt when "[Other]" ends the first section.
      inSection = !sectionSeen &&
                  equalsIgnoringCase(trim(std::string_view(line).substr(1, close - 1)), section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Keys match after trimming and ignoring ASCII case, and the first matching key wins.
    if (!equalsIgnoringCase(trim(std::string_view(line).substr(0, equals)), key)) continue;
    std::string value = trim(std::string_view(line).substr(equals + 1));
    // Quotes are stripped only when the same mark opens and closes the value, so a value opened by
    // ' and closed by " keeps both.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    // Longer values are cut to 39 bytes.
    if (value.size() > kMaxProfileValueBytes) value.resize(kMaxProfileValueBytes);
    return value;
  }
  return std::nullopt;
}

bool IsProfileTrue(const std::optional<std::string>& value) {
  // "true", "TRUE" and "True" pass; "1", "yes" and a missing value do not.
  return value && equalsIgnoringCase(*value, "true");
}

// nullopt restores the lookup through /proc/self/exe.
void SetModuleDirOverride(std::optional<std::string> directory) {
  std::lock_guard lock(overrideMutex());
  moduleDirOverride() = std::move(directory);
}

// An empty function restores the system clock.
void SetLocalTimeOverride(std::function<std::tm()> localTime) {
  std::lock_guard lock(overrideMutex());
  localTimeOverride() = std::move(localTime);
}

}  // namespace upgrader
