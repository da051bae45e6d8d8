#include "tester/records/tests/postgres_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>

#include <unistd.h>

namespace tester::records::testing {

namespace {

// The newest server version installed (/usr/lib/postgresql/<version>/bin).
QString serverBin() {
  QDir root("/usr/lib/postgresql");
  QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  std::sort(versions.begin(), versions.end(),
            [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
    const QString bin = root.filePath(*it + "/bin");
    if (QFile::exists(bin + "/pg_ctl")) return bin;
  }
  return {};
}

constexpr const char* kServerUser = "nobody";

}  // namespace

PostgresServer::PostgresServer()
    : folder_(QDir::tempPath() + "/tesvane-pg-XXXXXX"), bin_(serverBin()) {
  // The server's user must reach its folder; nobody else needs to.
  if (folder_.isValid() && geteuid() == 0) {
    std::string error;
    run({"chown", kServerUser, folder_.path()}, error);
  }
}

PostgresServer::~PostgresServer() {
  std::string error;
  if (running_) stop(error);
}

bool PostgresServer::run(const QStringList& command, std::string& error) {
  QStringList arguments = command;
  QString program = arguments.takeFirst();
  if (geteuid() == 0 && program != "chown") {
    arguments = QStringList{"-u", kServerUser, "--", program} + arguments;
    program = "runuser";
  }
  QProcess process;
  process.setWorkingDirectory(folder_.path());
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(10000) || !process.waitForFinished(120000) ||
      process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    error = (program + " " + arguments.join(' ')).toStdString() + ": " +
            process.readAll().toStdString();
    return false;
  }
  return true;
}

bool PostgresServer::start(std::string& error) {
  if (!folder_.isValid() || bin_.isEmpty()) {
    error = "no PostgreSQL server installed (scripts/setup.sh installs it)";
    return false;
  }
  const QString data = folder_.path() + "/data";
  if (!initialised_) {
    if (!run({bin_ + "/initdb", "-D", data, "-U", "tesvane", "--auth=trust", "--no-sync", "-E",
              "UTF8"},
             error)) {
      return false;
    }
  }
  if (!run({bin_ + "/pg_ctl", "-D", data, "-l", folder_.path() + "/server.log", "-w", "-o",
            "-k " + folder_.path() + " -c listen_addresses= -F", "start"},
           error)) {
    return false;
  }
  running_ = true;
  if (!initialised_) {
    if (!run({bin_ + "/createdb", "-h", folder_.path(), "-U", "tesvane", "records"}, error)) {
      return false;
    }
    initialised_ = true;
  }
  return true;
}

bool PostgresServer::stop(std::string& error) {
  if (!running_) return true;
  if (!run({bin_ + "/pg_ctl", "-D", folder_.path() + "/data", "-m", "fast", "-w", "stop"}, error)) {
    return false;
  }
  running_ = false;
  return true;
}

std::string PostgresServer::url() const {
  return "postgresql://tesvane@localhost/records?host=" + folder_.path().toStdString();
}

}  // namespace tester::records::testing
