#pragma once

// Whole-file reads and writes for the package tools. Nothing here throws: a
// directory, a missing or unreadable file, or a failed write comes back as a
// message that names the file and the reason.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace upgrader {

struct FileRead {
  std::optional<std::vector<std::uint8_t>> bytes;
  std::string error;  // "cannot read X: it is a directory", when bytes is empty
};

// The whole content of a regular file.
FileRead ReadWholeFile(const std::string& path);

// One file to write: its path and its whole new content.
struct FileToWrite {
  std::string path;
  std::span<const std::uint8_t> bytes;
};

// Writes every file to a temporary file beside it first and renames them into
// place only when all of them were written, so a failure leaves the old
// files as they were. Returns the message of the first failure, or nullopt.
std::optional<std::string> WriteFilesReplacing(std::span<const FileToWrite> files);

// True when the two paths name the same file (or would, once written).
bool SameFilePath(const std::string& first, const std::string& second);

}  // namespace upgrader
