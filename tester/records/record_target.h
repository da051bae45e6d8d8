#pragma once

// Where the records go: `--record-db PATH` (a station's SQLite file) or
// `--record-db postgresql://user[:password]@host[:port]/database` (a line's
// shared server; `?host=/socket/folder` reaches a server on a local socket).

#include <optional>
#include <string>
#include <string_view>

namespace tester::records {

struct PostgresAddress {
  std::string user;
  std::string password;
  std::string host;  // a name, an address, or a socket folder (starts with '/')
  int port = 5432;
  std::string database;
};

struct RecordTarget {
  enum class Kind { Sqlite, Postgres };
  Kind kind = Kind::Sqlite;
  std::string sqlitePath;  // Sqlite
  PostgresAddress server;  // Postgres

  bool isPostgres() const { return kind == Kind::Postgres; }
  // The path, or the URL without its password.
  std::string describe() const;
};

// A path or a postgresql:// (postgres://) URL. nullopt with `error` for a bad URL.
std::optional<RecordTarget> ParseRecordTarget(std::string_view value, std::string& error);

// The station's own database in the user's data folder
// ($XDG_DATA_HOME/tesvane/records.sqlite, usually ~/.local/share/...).
std::string DefaultStationDatabase();

}  // namespace tester::records
