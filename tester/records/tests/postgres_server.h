#pragma once

// A private PostgreSQL server for tests, from the machine's own packages: its
// data folder and its socket live in a fresh temporary folder, it listens on
// no network address, and it runs as an unprivileged user when the tests run
// as root (the server refuses to run as root).

#include <QTemporaryDir>

#include <string>

namespace tester::records::testing {

class PostgresServer {
 public:
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Creates the cluster and the database "records" on first use, then starts
  // the server and waits until it accepts connections. False with `error`.
  bool start(std::string& error);
  // Fast shutdown; waits until the server is gone.
  bool stop(std::string& error);

  // --record-db URL of the database "records" on the private socket.
  std::string url() const;

 private:
  bool run(const QStringList& command, std::string& error);

  QTemporaryDir folder_;
  QString bin_;
  bool initialised_ = false;
  bool running_ = false;
};

}  // namespace tester::records::testing
