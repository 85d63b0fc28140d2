#include "platform/sqlite/database.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sqlite3.h>

#include "platform/modules/sqlite_library.h"

namespace dorv::platform::sqlite {

namespace {

bool isFilePath(const QString& path) {
  return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
}

// Whether the file holds no database yet: missing or of no bytes (SQLite reads such a file as an
// empty database).
bool holdsNothing(const QString& path) { return isFilePath(path) && QFileInfo(path).size() == 0; }

// A database file holds one user's data: only its owner may read it. The file is made here with
// that mode before SQLite opens it, since SQLite gives the journal and the WAL files the mode of
// the database file; a file made with a wider mode before is narrowed (with its journal files).
void keepForOwnerOnly(const QString& path) {
#ifndef _WIN32
  if (!isFilePath(path)) return;
  constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
  QFile file(path);
  if (!file.exists()) {
    // Fails harmlessly when another connection made it first; SQLite reports any real failure.
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
    return;
  }
  for (const QString& each :
       {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")}) {
    QFile f(each);
    if (f.exists() && (f.permissions() & ~(kOwnerOnly | QFile::ReadUser | QFile::WriteUser)))
      f.setPermissions(kOwnerOnly);
  }
#else
  Q_UNUSED(path);
#endif
}

// The value of a pragma that answers with one integer, read on an open connection.
std::optional<qint64> integerPragma(sqlite3* db, const char* name) {
  sqlite3_stmt* stmt = nullptr;
  const QByteArray sql = QByteArray("PRAGMA ") + name;
  std::optional<qint64> value;
  if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    value = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return value;
}

bool isWal(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  bool wal = false;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    wal = mode && qstricmp(mode, "wal") == 0;
  }
  sqlite3_finalize(stmt);
  return wal;
}

}  // namespace

Error::Error(const QString& message, int code)
    : std::runtime_error(message.toStdString()), message_(message), code_(code) {}

// ---- Database ----

Database::Database(const QString& path, OpenOptions options) : raise_(std::move(options.raise)) {
  // SQLite itself is loaded with the program's first database.
  if (const QString missing = modules::loadSqlite(); !missing.isEmpty())
    fail(QStringLiteral("cannot open \"%1\"").arg(path), SQLITE_CANTOPEN, missing);
  const int threading =
      options.threading == OpenOptions::Threading::Serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
  const bool empty = holdsNothing(path);
  keepForOwnerOnly(path);
  const QByteArray file = path.toUtf8();
  const int rc =
      sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | threading, nullptr);
  if (rc != SQLITE_OK) {
    const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
    sqlite3_close(db_);
    db_ = nullptr;
    fail(QStringLiteral("cannot open \"%1\"").arg(path), rc, message);
  }
  sqlite3_busy_timeout(db_, options.busyTimeoutMs);
  try {
    // Switching an empty file to WAL writes its header through a rollback journal, synced four
    // times, though there is nothing yet to keep. The switch is made unsynced and the connection's
    // syncing put back before anything is written: from its first write the file is in WAL.
    const bool walFirst = empty && options.pragmas.contains(QStringLiteral("journal_mode=WAL"), Qt::CaseInsensitive);
    if (walFirst) {
      const std::optional<qint64> synchronous = integerPragma(db_, "synchronous");
      if (!synchronous) fail(QStringLiteral("PRAGMA synchronous"));
      exec(QStringLiteral("PRAGMA synchronous=OFF"));
      exec(QStringLiteral("PRAGMA journal_mode=WAL"));
      exec(QStringLiteral("PRAGMA synchronous=") + QString::number(*synchronous));
    }
    for (const QString& pragma : std::as_const(options.pragmas)) exec(QStringLiteral("PRAGMA ") + pragma);
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Database::~Database() {
  for (sqlite3_stmt* s : std::as_const(statements_)) sqlite3_finalize(s);
  if (!db_) return;
  // A WAL synced on every commit (synchronous=FULL) already holds each commit durably: the
  // checkpoint SQLite makes when the last connection closes only moves pages into the main file,
  // with two more syncs, and the next opening reads the WAL as it is. It is left to the running
  // program's automatic checkpoints. With less syncing the close still checkpoints, which makes
  // the last commits durable.
  if (isWal(db_) && integerPragma(db_, "synchronous").value_or(0) >= 2)
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
  sqlite3_close(db_);
}

void Database::fail(const QString& what) const {
  fail(what, db_ ? sqlite3_errcode(db_) : SQLITE_MISUSE,
       db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("no database"));
}

void Database::fail(const QString& what, int code, const QString& message) const {
  const Error error(QStringLiteral("%1: %2").arg(what, message), code);
  if (raise_) raise_(error);
  throw error;
}

void Database::exec(const QString& sql) const {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
    const QString message = QString::fromUtf8(error ? error : "unknown error");
    sqlite3_free(error);
    fail(QStringLiteral("statement failed"), sqlite3_errcode(db_), message);
  }
}

Statement Database::prepare(const QString& sql) {
  auto it = statements_.constFind(sql);
  if (it != statements_.constEnd()) return Statement(this, it.value(), false);
  sqlite3_stmt* stmt = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  if (sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK)
    fail(QStringLiteral("prepare"));
  statements_.insert(sql, stmt);
  return Statement(this, stmt, false);
}

Statement Database::prepareOnce(const QString& sql) const {
  sqlite3_stmt* stmt = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    fail(QStringLiteral("prepare"));
  }
  return Statement(this, stmt, true);
}

Statement Database::query(const QString& sql, std::initializer_list<Value> params) const {
  Statement s = prepareOnce(sql);
  s.bindAll(params);
  return s;
}

int Database::run(const QString& sql, std::initializer_list<Value> params) const { return query(sql, params).run(); }

qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_), owned_(other.owned_) {
  other.stmt_ = nullptr;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
  } else {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

Statement& Statement::bind(int index, const Value& value, bool stable) {
  int rc;
  if (const QByteArray* b = std::get_if<QByteArray>(&value)) {
    rc = sqlite3_bind_blob(stmt_, index, b->constData(), int(b->size()), stable ? SQLITE_STATIC : SQLITE_TRANSIENT);
  } else if (const QString* s = std::get_if<QString>(&value)) {
    const QByteArray utf8 = s->toUtf8();
    rc = sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
  } else if (const qint64* i = std::get_if<qint64>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else {
    rc = sqlite3_bind_null(stmt_, index);
  }
  if (rc != SQLITE_OK) db_->fail(QStringLiteral("bind"));
  return *this;
}

Statement& Statement::bindAll(const QList<Value>& values, bool stable) {
  for (qsizetype i = 0; i < values.size(); ++i) bind(int(i + 1), values[i], stable);
  return *this;
}

Statement& Statement::bindAll(std::initializer_list<Value> values) {
  int index = 1;
  for (const Value& v : values) bind(index++, v);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_->fail(QStringLiteral("step"));
}

int Statement::run() {
  while (step()) {
  }
  return db_->changes();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

qint64 Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

QString Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return data ? QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column)) : QString();
}

std::optional<QString> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

QByteArray Statement::blob(int column) const { return QByteArray(blobData(column), bytes(column)); }

const char* Statement::blobData(int column) const {
  return static_cast<const char*>(sqlite3_column_blob(stmt_, column));
}

int Statement::bytes(int column) const { return sqlite3_column_bytes(stmt_, column); }

qint64 Statement::takeStatus(int counter) { return sqlite3_stmt_status(stmt_, counter, 1); }

// ---- Transaction ----

Transaction::Transaction(const Database& db) : db_(db) { db_.exec(QStringLiteral("BEGIN IMMEDIATE")); }

Transaction::Transaction(const Database& db, const QString& savepoint) : db_(db), savepoint_(savepoint) {
  db_.exec(QStringLiteral("SAVEPOINT ") + savepoint_);
}

Transaction::~Transaction() { rollback(); }

void Transaction::commit() {
  db_.exec(savepoint_.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint_);
  done_ = true;
}

void Transaction::rollback() noexcept {
  if (done_) return;
  done_ = true;
  const QByteArray sql = savepoint_.isEmpty() ? QByteArrayLiteral("ROLLBACK")
                                              : (QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(savepoint_)).toUtf8();
  sqlite3_exec(db_.handle(), sql.constData(), nullptr, nullptr, nullptr);
}

}  // namespace dorv::platform::sqlite
