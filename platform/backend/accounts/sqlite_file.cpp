#include "platform/backend/accounts/sqlite_file.h"

#include <sqlite3.h>

#include <stdexcept>

namespace dorv::platform::backend::accounts {

namespace {
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
}  // namespace

SqliteFile::SqliteFile(const QString& path) {
  if (sqlite3_open_v2(path.toUtf8().constData(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + path.toStdString() + ": " + message);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
}

SqliteFile::~SqliteFile() { sqlite3_close(db_); }

void SqliteFile::exec(const char* sql) const {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + message);
  }
}

int SqliteFile::run(const char* sql, std::initializer_list<QVariant> params) const {
  SqliteQuery query(*this, sql, params);
  while (query.next()) {
  }
  return sqlite3_changes(db_);
}

SqliteQuery::SqliteQuery(const SqliteFile& db, const char* sql, std::initializer_list<QVariant> params)
    : db_(db.handle()) {
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail(db_, "prepare");
  int index = 1;
  for (const QVariant& p : params) {
    int rc = SQLITE_OK;
    if (!p.isValid() || p.isNull()) {
      rc = sqlite3_bind_null(stmt_, index);
    } else if (p.typeId() == QMetaType::QString) {
      const QByteArray utf8 = p.toString().toUtf8();
      rc = sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    } else if (p.typeId() == QMetaType::QByteArray) {
      const QByteArray bytes = p.toByteArray();
      rc = sqlite3_bind_blob(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    } else {
      rc = sqlite3_bind_int64(stmt_, index, p.toLongLong());
    }
    if (rc != SQLITE_OK) fail(db_, "bind");
    ++index;
  }
}

SqliteQuery::~SqliteQuery() { sqlite3_finalize(stmt_); }

bool SqliteQuery::next() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

QString SqliteQuery::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return data ? QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column)) : QString();
}

std::optional<QString> SqliteQuery::optionalText(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}

qint64 SqliteQuery::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

SqliteTransaction::SqliteTransaction(const SqliteFile& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void SqliteTransaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace dorv::platform::backend::accounts
