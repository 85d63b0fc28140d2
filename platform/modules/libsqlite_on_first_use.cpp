// SQLite opened when the program opens its first database instead of with the program: a start
// on the onboarding or the sign-in screen opens none and never maps the library.
//
// The functions the program calls are defined here, hidden inside the program, under SQLite's own
// names and types; each resolves its counterpart in the library once and forwards to it.
// Database (platform/sqlite) loads the library (loadSqlite) before it opens a file and reports a
// missing library as a failure to open; every other call follows an opening.
#include <QLibrary>
#include <QString>

#include <cstdarg>
#include <mutex>
#include <stdexcept>

#include "platform/modules/sqlite_library.h"

#pragma GCC visibility push(hidden)
#include <sqlite3.h>
#pragma GCC visibility pop

namespace {

QLibrary& library() {
#if defined(_WIN32)
  static QLibrary sqlite(QStringLiteral("sqlite3"));
#else
  static QLibrary sqlite(QStringLiteral("sqlite3"), 0);
#endif
  return sqlite;
}

std::mutex& mutex() {
  static std::mutex m;
  return m;
}

QFunctionPointer resolve(const char* name) {
  const std::lock_guard lock(mutex());
  QLibrary& sqlite = library();
  // Every call follows the opening of a database, which loaded the library first.
  if (!sqlite.isLoaded() && !sqlite.load())
    throw std::runtime_error("SQLite cannot be loaded: " + sqlite.errorString().toStdString());
  QFunctionPointer fn = sqlite.resolve(name);
  if (!fn) throw std::runtime_error(std::string("SQLite has no ") + name);
  return fn;
}

template <typename Fn>
struct ResultOf;
template <typename R, typename... Args>
struct ResultOf<R (*)(Args...)> {
  using type = R;
};

template <typename Fn>
Fn resolved(const char* name) {
  return reinterpret_cast<Fn>(resolve(name));
}

}  // namespace

namespace dorv::platform::modules {

QString loadSqlite() {
  const std::lock_guard lock(mutex());
  QLibrary& sqlite = library();
  if (sqlite.isLoaded() || sqlite.load()) return {};
  return QStringLiteral("SQLite cannot be loaded: %1").arg(sqlite.errorString());
}

}  // namespace dorv::platform::modules

// Each function keeps the library's pointer after its first call.
#define DORV_SQLITE(name, params, args)                        \
  ResultOf<decltype(&::name)>::type name params {              \
    static const auto fn = resolved<decltype(&::name)>(#name); \
    return fn args;                                            \
  }

extern "C" {

DORV_SQLITE(sqlite3_open_v2, (const char* filename, sqlite3** db, int flags, const char* vfs),
            (filename, db, flags, vfs))
DORV_SQLITE(sqlite3_close, (sqlite3 * db), (db))
DORV_SQLITE(sqlite3_busy_timeout, (sqlite3 * db, int ms), (db, ms))
DORV_SQLITE(sqlite3_errmsg, (sqlite3 * db), (db))
DORV_SQLITE(sqlite3_errcode, (sqlite3 * db), (db))
DORV_SQLITE(sqlite3_changes, (sqlite3 * db), (db))
DORV_SQLITE(sqlite3_last_insert_rowid, (sqlite3 * db), (db))
DORV_SQLITE(sqlite3_free, (void* p), (p))
DORV_SQLITE(sqlite3_exec,
            (sqlite3 * db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg, char** errmsg),
            (db, sql, callback, arg, errmsg))
DORV_SQLITE(sqlite3_prepare_v2, (sqlite3 * db, const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail),
            (db, sql, bytes, stmt, tail))
DORV_SQLITE(sqlite3_prepare_v3,
            (sqlite3 * db, const char* sql, int bytes, unsigned int flags, sqlite3_stmt** stmt, const char** tail),
            (db, sql, bytes, flags, stmt, tail))
DORV_SQLITE(sqlite3_step, (sqlite3_stmt * stmt), (stmt))
DORV_SQLITE(sqlite3_reset, (sqlite3_stmt * stmt), (stmt))
DORV_SQLITE(sqlite3_finalize, (sqlite3_stmt * stmt), (stmt))
DORV_SQLITE(sqlite3_clear_bindings, (sqlite3_stmt * stmt), (stmt))
DORV_SQLITE(sqlite3_stmt_status, (sqlite3_stmt * stmt, int op, int reset), (stmt, op, reset))
DORV_SQLITE(sqlite3_bind_null, (sqlite3_stmt * stmt, int i), (stmt, i))
DORV_SQLITE(sqlite3_bind_int64, (sqlite3_stmt * stmt, int i, sqlite3_int64 value), (stmt, i, value))
DORV_SQLITE(sqlite3_bind_text, (sqlite3_stmt * stmt, int i, const char* text, int bytes, void (*destructor)(void*)),
            (stmt, i, text, bytes, destructor))
DORV_SQLITE(sqlite3_bind_blob, (sqlite3_stmt * stmt, int i, const void* blob, int bytes, void (*destructor)(void*)),
            (stmt, i, blob, bytes, destructor))
DORV_SQLITE(sqlite3_column_type, (sqlite3_stmt * stmt, int column), (stmt, column))
DORV_SQLITE(sqlite3_column_int64, (sqlite3_stmt * stmt, int column), (stmt, column))
DORV_SQLITE(sqlite3_column_text, (sqlite3_stmt * stmt, int column), (stmt, column))
DORV_SQLITE(sqlite3_column_blob, (sqlite3_stmt * stmt, int column), (stmt, column))
DORV_SQLITE(sqlite3_column_bytes, (sqlite3_stmt * stmt, int column), (stmt, column))
DORV_SQLITE(sqlite3_create_function_v2,
            (sqlite3 * db, const char* name, int args, int textRep, void* app,
             void (*xFunc)(sqlite3_context*, int, sqlite3_value**),
             void (*xStep)(sqlite3_context*, int, sqlite3_value**), void (*xFinal)(sqlite3_context*),
             void (*xDestroy)(void*)),
            (db, name, args, textRep, app, xFunc, xStep, xFinal, xDestroy))
DORV_SQLITE(sqlite3_value_bytes, (sqlite3_value * value), (value))
DORV_SQLITE(sqlite3_value_text, (sqlite3_value * value), (value))
DORV_SQLITE(sqlite3_value_blob, (sqlite3_value * value), (value))
DORV_SQLITE(sqlite3_result_null, (sqlite3_context * context), (context))
DORV_SQLITE(sqlite3_result_error, (sqlite3_context * context, const char* message, int bytes),
            (context, message, bytes))
DORV_SQLITE(sqlite3_result_blob, (sqlite3_context * context, const void* blob, int bytes, void (*destructor)(void*)),
            (context, blob, bytes, destructor))

// Its options take their arguments by the option: a name, a buffer with two sizes, or (every other
// one) a value and where to put the setting in force.
int sqlite3_db_config(sqlite3* db, int op, ...) {
  static const auto fn = resolved<decltype(&::sqlite3_db_config)>("sqlite3_db_config");
  va_list args;
  va_start(args, op);
  int rc = SQLITE_MISUSE;
  if (op == SQLITE_DBCONFIG_MAINDBNAME) {
    const char* name = va_arg(args, const char*);
    rc = fn(db, op, name);
  } else if (op == SQLITE_DBCONFIG_LOOKASIDE) {
    void* buffer = va_arg(args, void*);
    const int size = va_arg(args, int);
    const int count = va_arg(args, int);
    rc = fn(db, op, buffer, size, count);
  } else {
    const int value = va_arg(args, int);
    int* inForce = va_arg(args, int*);
    rc = fn(db, op, value, inForce);
  }
  va_end(args);
  return rc;
}

}  // extern "C"
