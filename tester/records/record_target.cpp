#include "tester/records/record_target.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace tester::records {

std::string RecordTarget::describe() const {
  if (!isPostgres()) return sqlitePath;
  std::string text = "postgresql://" + server.user + "@" + server.host;
  if (server.port != 5432) text += ":" + std::to_string(server.port);
  return text + "/" + server.database;
}

std::optional<RecordTarget> ParseRecordTarget(std::string_view value, std::string& error) {
  const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
  RecordTarget target;
  if (!text.startsWith("postgresql://") && !text.startsWith("postgres://")) {
    if (text.isEmpty()) {
      error = "empty record database path";
      return std::nullopt;
    }
    target.sqlitePath = text.toStdString();
    return target;
  }
  const QUrl url(text, QUrl::StrictMode);
  const QString database = url.path().mid(1);
  if (!url.isValid() || database.isEmpty() || database.contains('/')) {
    error = "bad PostgreSQL URL (postgresql://user@host[:port]/database): " + std::string(value);
    return std::nullopt;
  }
  target.kind = RecordTarget::Kind::Postgres;
  target.server.user = url.userName().toStdString();
  target.server.password = url.password().toStdString();
  target.server.host = url.host().toStdString();
  target.server.port = url.port(5432);
  target.server.database = database.toStdString();
  const QUrlQuery query(url);
  if (query.hasQueryItem("host")) {
    target.server.host = query.queryItemValue("host", QUrl::FullyDecoded).toStdString();
  }
  if (target.server.host.empty()) target.server.host = "localhost";
  return target;
}

std::string DefaultStationDatabase() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + "/.local/share";
  return (folder + "/tesvane/records.sqlite").toStdString();
}

}  // namespace tester::records
