// A small wrapper over one SQLite file, shared by the account and file tables: every value is
// bound as a parameter, never spliced into the SQL text.
#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace dorv::platform::backend::accounts {

class SqliteFile;

// One prepared statement; step() moves to the next row.
class SqliteQuery {
 public:
  SqliteQuery(const SqliteFile& db, const char* sql, std::initializer_list<QVariant> params);
  ~SqliteQuery();
  SqliteQuery(const SqliteQuery&) = delete;
  SqliteQuery& operator=(const SqliteQuery&) = delete;

  // True while a row is available; throws std::runtime_error on a database error.
  bool next();
  QString text(int column) const;
  std::optional<QString> optionalText(int column) const;
  qint64 integer(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteFile {
 public:
  // Opens (creating) the file in WAL mode; throws std::runtime_error when it cannot.
  explicit SqliteFile(const QString& path);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  // Runs SQL without results (schema, transactions).
  void exec(const char* sql) const;
  // Runs one statement with parameters to its end; returns the number of changed rows.
  int run(const char* sql, std::initializer_list<QVariant> params) const;

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when the scope is left by an exception.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(const SqliteFile& db);
  ~SqliteTransaction();
  void commit();

 private:
  const SqliteFile& db_;
  bool done_ = false;
};

}  // namespace dorv::platform::backend::accounts
