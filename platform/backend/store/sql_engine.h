// The database engine under the server store: the few things the store asks of SQL (run a
// statement with bound values, read its rows, transactions and savepoints), with two
// implementations, SQLite (one file, the default) and PostgreSQL (store/postgres_engine, several
// server processes on one database). The SQL the store writes uses `?` for every bound value and
// the dialect of docdb::SqlDialect for what the two engines spell differently; values are always
// bound, never spliced into the text.
//
// An engine belongs to its store's thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

#include "platform/docdb/query_sql.h"
#include "platform/sqlite/database.h"

namespace dorv::platform::backend {

using SqlValue = sqlite::Value;

// Thrown (not a std::exception, so that no trigger's or listener's catch takes it) when the
// database gave up a transaction because a concurrent one conflicted with it: nothing of it was
// applied and the whole commit may run again from the start. `schemaWork`, when set, is what must
// be done outside any transaction before the commit runs again (a table or key column it needs).
struct SqlRetry {
  QString reason;
  std::function<void()> schemaWork;
};

// The rows of one statement; the bound values must outlive it.
class SqlRows {
 public:
  virtual ~SqlRows() = default;
  // True while there is a row.
  virtual bool step() = 0;
  virtual bool isNull(int column) const = 0;
  virtual qint64 int64(int column) const = 0;
  virtual QString text(int column) const = 0;
  virtual QByteArray blob(int column) const = 0;
  // The column's bytes in place, valid until the next step.
  virtual const char* blobData(int column) const = 0;
  virtual int bytes(int column) const = 0;
  // What the engine counts of the statement's work (SQLite's statement counters; zero elsewhere).
  virtual qint64 fullScanSteps() { return 0; }
  virtual bool sorted() { return false; }
};

class SqlEngine {
 public:
  virtual ~SqlEngine() = default;
  virtual const docdb::SqlDialect& dialect() const = 0;

  // SQL without bound values (schema); several statements may be given.
  virtual void exec(const QString& sql) = 0;
  virtual std::unique_ptr<SqlRows> query(const QString& sql, const QList<SqlValue>& values) = 0;
  // The rows of a query read `page` rows at a time as they are stepped through (SQLite steps
  // lazily anyway; PostgreSQL reads through a cursor), for a reader that may stop early.
  virtual std::unique_ptr<SqlRows> queryInPages(const QString& sql, const QList<SqlValue>& values, int page) {
    (void)page;
    return query(sql, values);
  }
  // Runs a statement to its end; returns the number of rows it changed.
  virtual qint64 run(const QString& sql, const QList<SqlValue>& values) = 0;
  // Runs a statement whose count nobody needs. Inside a transaction an engine may hold it and send
  // it with the next statements in one round trip (PostgreSQL: a pipeline); a failure of it is then
  // raised by the next statement, savepoint or commit, still inside the transaction. A rollback
  // drops what is held.
  virtual void runDeferred(const QString& sql, const QList<SqlValue>& values) { run(sql, values); }
  // Runs an INSERT into a table whose key is `id`; returns the new row's id.
  virtual qint64 insert(const QString& sql, const QList<SqlValue>& values) = 0;

  // A transaction (`savepoint` empty) or a savepoint nested in the open one.
  virtual void begin(const QString& savepoint = {}) = 0;
  virtual void commit() = 0;
  // Undoes the innermost open transaction or savepoint; never throws.
  virtual void rollback() noexcept = 0;
  virtual bool inTransaction() const = 0;

  // Runs `work` in a transaction of its own that may change the schema (tables, columns, indexes):
  // on SQLite a savepoint of the open transaction, if any; on PostgreSQL one short transaction,
  // serialised with every other process's schema changes, outside any commit (SqlRetry carries the
  // work out of a commit that meets it). `reload` runs first inside it, to read again what other
  // processes may have created since.
  virtual void changeSchema(const std::function<void()>& reload, const std::function<void()>& work) = 0;
  // Whether other processes may change the schema under this one (then a missing table is looked
  // for again before it counts as missing).
  virtual bool shared() const = 0;
  // The requests sent to the database server and waited for so far (zero for SQLite, which has none).
  virtual qint64 roundTrips() const { return 0; }

  // Commits of other processes sharing the database (PostgreSQL: NOTIFY, sent with the commit, on
  // a channel of the database's schema; LISTEN on a connection of its own). SQLite has none.
  // Sends `payload` to the listeners when the open transaction commits.
  virtual void notifyOnCommit(const QByteArray& payload) { (void)payload; }
  // Starts listening (once); the socket that becomes readable when something arrives, or -1.
  virtual int listenSocket() { return -1; }
  // The payloads that arrived, in commit order. `lost` is set when the listening connection was
  // lost (what was sent meanwhile is not known) and made again; the socket is then a new one, or
  // -1 while the database cannot be reached (ask again later).
  virtual QList<QByteArray> takeNotifications(bool* lost) {
    (void)lost;
    return {};
  }
};

// A transaction of the engine that is rolled back when its scope is left without commit().
class SqlTransaction {
 public:
  explicit SqlTransaction(SqlEngine& engine, const QString& savepoint = {}) : engine_(engine) {
    engine_.begin(savepoint);
  }
  ~SqlTransaction() { rollback(); }
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;
  void commit() {
    engine_.commit();
    done_ = true;
  }
  void rollback() noexcept {
    if (done_) return;
    done_ = true;
    engine_.rollback();
  }

 private:
  SqlEngine& engine_;
  bool done_ = false;
};

// "postgresql://..." or "postgres://..." (a libpq connection URI) opens PostgreSQL; anything else
// is the path of a SQLite file.
bool isPostgresLocation(const QString& location);
// Opens the engine of a location; "unavailable" when it cannot be opened.
std::unique_ptr<SqlEngine> openSqlEngine(const QString& location);
// The engine over a SQLite database opened with options of its own (the services' files).
std::unique_ptr<SqlEngine> sqlEngineOf(std::unique_ptr<sqlite::Database> database);

}  // namespace dorv::platform::backend
