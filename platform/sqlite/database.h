// A small wrapper over one SQLite file: opening it with its pragmas, prepared statements (bind,
// step, read columns), transactions that roll back when their scope is left by an exception, and
// every SQLite failure turned into an exception. Values are always bound as parameters, never
// spliced into the SQL text.
//
// A Database and its statements belong to one thread at a time unless it was opened Serialized
// and only one-off statements (prepareOnce, query, run) are used: the kept statements of prepare()
// live in a table that is not locked.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace dorv::platform::sqlite {

// What a parameter can hold: NULL, an integer, text or a blob.
using Value = std::variant<std::monostate, qint64, QString, QByteArray>;

class Error : public std::runtime_error {
 public:
  Error(const QString& message, int code);
  QString message() const { return message_; }
  // SQLite's result code (SQLITE_BUSY, SQLITE_FULL, ...).
  int code() const { return code_; }

 private:
  QString message_;
  int code_;
};

struct OpenOptions {
  enum class Threading {
    SingleThread,  // the connection is used by one thread at a time (no mutex)
    Serialized,    // SQLite serialises calls from several threads
  };
  Threading threading = Threading::SingleThread;
  // Run in order right after opening ("journal_mode=WAL", "synchronous=FULL").
  QStringList pragmas;
  int busyTimeoutMs = 5000;
  // Turns a failure into the owner's own exception; when empty (or when it returns) Error is thrown.
  std::function<void(const Error&)> raise;
};

class Database;

// One prepared statement with its bindings. A statement kept by the database (prepare) is reset
// and its bindings cleared when this goes; a one-off statement is finalised.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // `stable`: the value outlives this statement's use, so SQLite may read a blob in place instead
  // of copying it.
  Statement& bind(int index, const Value& value, bool stable = false);
  // Binds from index 1; with `stable` the values must stay alive while this statement is used.
  Statement& bindAll(const QList<Value>& values, bool stable = false);
  Statement& bindAll(std::initializer_list<Value> values);

  // True while there is a row.
  bool step();
  // Steps to the end; returns the number of rows changed.
  int run();

  bool isNull(int column) const;
  qint64 int64(int column) const;
  QString text(int column) const;
  std::optional<QString> optionalText(int column) const;
  QByteArray blob(int column) const;
  // The column's bytes in place, valid until the next step or the end of this statement.
  const char* blobData(int column) const;
  int bytes(int column) const;

  // A counter of the statement's work since the last call (SQLITE_STMTSTATUS_*), then reset.
  qint64 takeStatus(int counter);

 private:
  friend class Database;
  Statement(const Database* db, sqlite3_stmt* stmt, bool owned) : db_(db), stmt_(stmt), owned_(owned) {}

  const Database* db_;
  sqlite3_stmt* stmt_;
  bool owned_;
};

class Database {
 public:
  // Opens (creating) the file and runs the pragmas. The file and its journals are for their
  // owner only (0600) on POSIX systems.
  explicit Database(const QString& path, OpenOptions options = {});
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs SQL without results (schema, pragmas); several statements may be given.
  void exec(const QString& sql) const;
  // A statement kept prepared for the life of the database: for SQL that runs again and again.
  Statement prepare(const QString& sql);
  // A statement made for one use.
  Statement prepareOnce(const QString& sql) const;
  // A one-off statement with its parameters bound, ready to step.
  Statement query(const QString& sql, std::initializer_list<Value> params) const;
  // Runs one statement with parameters to its end; returns the number of changed rows.
  int run(const QString& sql, std::initializer_list<Value> params) const;

  qint64 lastInsertRowId() const;
  int changes() const;
  // For what the wrapper does not cover (custom SQL functions).
  sqlite3* handle() const { return db_; }

  // Throws the owner's exception (or Error) for the last failure of the connection.
  [[noreturn]] void fail(const QString& what) const;
  [[noreturn]] void fail(const QString& what, int code, const QString& message) const;

 private:
  sqlite3* db_ = nullptr;
  std::function<void(const Error&)> raise_;
  QHash<QString, sqlite3_stmt*> statements_;
};

// BEGIN IMMEDIATE (or a savepoint) ... COMMIT, rolled back when it goes without commit().
class Transaction {
 public:
  explicit Transaction(const Database& db);
  // A savepoint of this name: nests inside an open transaction, or starts one.
  Transaction(const Database& db, const QString& savepoint);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();
  // Undoes what the transaction did; never throws (used while another failure is on its way).
  void rollback() noexcept;

 private:
  const Database& db_;
  QString savepoint_;
  bool done_ = false;
};

}  // namespace dorv::platform::sqlite
