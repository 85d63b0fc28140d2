/*
 * Chooses the store's database engine from its location and implements the SQLite one over the
 * sqlite wrapper classes. Queries hand their prepared statement to a row reader, while
 * transactions and savepoints form a stack in which commit() and rollback() act on the innermost.
 * Calls must therefore nest: each begin() is ended by one of the two before the level around it
 * is.
 */
#include "platform/backend/store/sql_engine.h"

#include <sqlite3.h>

#include <vector>

#include "platform/backend/store/postgres_engine.h"
#include "platform/docdb/error.h"

namespace dorv::platform::backend {

using namespace docdb;

namespace {

// WAL lets readers go on while a commit is written, and synchronous=FULL syncs the log at each
// commit, so that a finished commit survives a power loss. SQLite errors leave here as
// "unavailable", the code the PostgreSQL engine also uses for failed statements.
sqlite::OpenOptions sqliteStoreOptions() {
  sqlite::OpenOptions options;
  options.pragmas = {QStringLiteral("journal_mode=WAL"), QStringLiteral("synchronous=FULL")};
  options.raise = [](const sqlite::Error& e) {
    throwError(ErrorCode::Unavailable, QStringLiteral("Store %1").arg(e.message()));
  };
  return options;
}

class SqliteRows final : public SqlRows {
 public:
  // SQLite's counters add up over the runs of a statement, and statements are kept for reuse.
  // Taking them before the first step keeps earlier runs out of fullScanSteps() and sorted().
  explicit SqliteRows(sqlite::Statement s) : s_(std::move(s)) {
    s_.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
    s_.takeStatus(SQLITE_STMTSTATUS_SORT);
  }
  bool step() override { return s_.step(); }
  bool isNull(int column) const override { return s_.isNull(column); }
  qint64 int64(int column) const override { return s_.int64(column); }
  QString text(int column) const override { return s_.text(column); }
  QByteArray blob(int column) const override { return s_.blob(column); }
  const char* blobData(int column) const override { return s_.blobData(column); }
  int bytes(int column) const override { return s_.bytes(column); }
  qint64 fullScanSteps() override { return s_.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP); }
  bool sorted() override { return s_.takeStatus(SQLITE_STMTSTATUS_SORT) > 0; }

 private:
  sqlite::Statement s_;
};

// Today's store file: kept statements, BEGIN IMMEDIATE transactions and savepoints.
class SqliteEngine final : public SqlEngine {
 public:
  explicit SqliteEngine(const QString& filePath)
      : SqliteEngine(std::make_unique<sqlite::Database>(filePath, sqliteStoreOptions())) {}
  explicit SqliteEngine(std::unique_ptr<sqlite::Database> db) : owned_(std::move(db)), db_(*owned_) {
    registerKeyFunction(db_);
  }

  const SqlDialect& dialect() const override { return SqlDialect::sqlite(); }
  void exec(const QString& sql) override { db_.exec(sql); }
  std::unique_ptr<SqlRows> query(const QString& sql, const QList<SqlValue>& values) override {
    sqlite::Statement s = db_.prepare(sql);
    s.bindAll(values, true);
    return std::make_unique<SqliteRows>(std::move(s));
  }
  qint64 run(const QString& sql, const QList<SqlValue>& values) override {
    sqlite::Statement s = db_.prepare(sql);
    s.bindAll(values, true);
    return s.run();
  }
  qint64 insert(const QString& sql, const QList<SqlValue>& values) override {
    run(sql, values);
    // The id belongs to the connection's latest insert, so no other insert may come between run()
    // and this call.
    return db_.lastInsertRowId();
  }
  void begin(const QString& savepoint) override {
    // An empty name opens a plain transaction, any other a savepoint. SQLite accepts a savepoint
    // with nothing open around it and treats it as a transaction, so changeSchema() works in both
    // cases.
    open_.push_back(savepoint.isEmpty() ? std::make_unique<sqlite::Transaction>(db_)
                                        : std::make_unique<sqlite::Transaction>(db_, savepoint));
  }
  void commit() override {
    // Popped only after the commit succeeds: if it throws, the entry is still there for rollback()
    // to undo.
    open_.back()->commit();
    open_.pop_back();
  }
  void rollback() noexcept override {
    if (open_.empty()) return;
    open_.back()->rollback();
    open_.pop_back();
  }
  bool inTransaction() const override { return !open_.empty(); }
  // Works inside an open transaction instead of throwing SqlRetry as the PostgreSQL engine does.
  // The reload callback is not called, in keeping with shared() being false.
  void changeSchema(const std::function<void()>&, const std::function<void()>& work) override {
    SqlTransaction savepoint(*this, QStringLiteral("schema_change"));
    work();
    savepoint.commit();
  }
  bool shared() const override { return false; }

 private:
  // The order of these members matters: db_ is bound to what owned_ points to, and open_, declared
  // last, is destroyed first, while the database still exists.
  std::unique_ptr<sqlite::Database> owned_;
  sqlite::Database& db_;
  std::vector<std::unique_ptr<sqlite::Transaction>> open_;
};

}  // namespace

// The match is case-sensitive and needs one of the two URI prefixes; any other location is opened
// as a SQLite file path.
bool isPostgresLocation(const QString& location) {
  return location.startsWith(QLatin1String("postgresql://")) || location.startsWith(QLatin1String("postgres://"));
}

std::unique_ptr<SqlEngine> openSqlEngine(const QString& location) {
  if (isPostgresLocation(location)) return openPostgresEngine(location);
  return std::make_unique<SqliteEngine>(location);
}

// Takes over a database that is already open, which keeps the options it was opened with:
// sqliteStoreOptions() is not applied.
std::unique_ptr<SqlEngine> sqlEngineOf(std::unique_ptr<sqlite::Database> database) {
  return std::make_unique<SqliteEngine>(std::move(database));
}

}  // namespace dorv::platform::backend
