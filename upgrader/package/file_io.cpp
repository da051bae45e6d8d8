/*
 * Reads and writes whole files through Qt, turning every failure into a "cannot read/write <path>:
 * <reason>" message instead of an exception. ReadWholeFile checks that the path exists and what
 * kind it is before opening it, so a directory gets its own message. WriteFilesReplacing stages
 * every file in a QSaveFile and commits them only after all the writes have succeeded.
 * SameFilePath compares canonical paths when both files exist.
 */
#include "upgrader/package/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace upgrader {

namespace {

QString toQt(const std::string& path) {
  return QString::fromStdString(path);
}

std::string reason(const QFileDevice& file) {
  return file.errorString().toStdString();
}

}  // namespace

FileRead ReadWholeFile(const std::string& path) {
  const QFileInfo info(toQt(path));
  // The checks run in this order, so a directory is reported as a directory rather than as a
  // failed open.
  if (!info.exists()) return {std::nullopt, "cannot read " + path + ": no such file"};
  if (info.isDir()) return {std::nullopt, "cannot read " + path + ": it is a directory"};
  if (!info.isFile()) return {std::nullopt, "cannot read " + path + ": not a regular file"};
  QFile file(toQt(path));
  if (!file.open(QIODevice::ReadOnly)) {
    return {std::nullopt, "cannot read " + path + ": " + reason(file)};
  }
  const QByteArray content = file.readAll();
  // readAll has no failure return value, so the device's error state is checked after the read.
  if (file.error() != QFileDevice::NoError) {
    return {std::nullopt, "cannot read " + path + ": " + reason(file)};
  }
  return {std::vector<std::uint8_t>(content.begin(), content.end()), {}};
}

// An early return destroys pending, and its QSaveFiles, not yet committed, then drop their
// temporary files, so no target changes while a file is still being staged.
std::optional<std::string> WriteFilesReplacing(std::span<const FileToWrite> files) {
  std::vector<std::unique_ptr<QSaveFile>> pending;
  for (const FileToWrite& file : files) {
    auto saved = std::make_unique<QSaveFile>(toQt(file.path));
    if (!saved->open(QIODevice::WriteOnly)) {
      return "cannot write " + file.path + ": " + reason(*saved);
    }
    const auto size = static_cast<qint64>(file.bytes.size());
    if (saved->write(reinterpret_cast<const char*>(file.bytes.data()), size) != size) {
      return "cannot write " + file.path + ": " + reason(*saved);
    }
    pending.push_back(std::move(saved));
  }
  // Every temporary file is complete: now rename them into place. A QSaveFile
  // not committed removes its temporary file when it goes away.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    // A failing commit returns at once; the later pending files are then dropped without being
    // committed.
    if (!pending[i]->commit()) {
      return "cannot write " + files[i].path + ": " + reason(*pending[i]);
    }
  }
  return std::nullopt;
}

bool SameFilePath(const std::string& first, const std::string& second) {
  const QFileInfo a(toQt(first));
  const QFileInfo b(toQt(second));
  // canonicalFilePath resolves links and needs the file to exist, so it is used only when both
  // paths exist; otherwise the absolute paths are compared as written, without resolving links.
  if (a.exists() && b.exists()) return a.canonicalFilePath() == b.canonicalFilePath();
  return a.absoluteFilePath() == b.absoluteFilePath();
}

}  // namespace upgrader
