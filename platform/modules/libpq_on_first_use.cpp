// PostgreSQL's client library (libpq, with its Kerberos, LDAP, SASL and TLS libraries) opened on
// the first call instead of with the program: only the server store's PostgreSQL engine calls it,
// and a program that never opens such a store never maps it.
//
// The functions the engine calls are defined here, hidden inside the program, under libpq's own
// names and types; each resolves its counterpart in the library once and forwards to it. When the
// library is missing, the first call raises "unavailable" with the loader's reason.
#include <QLibrary>
#include <QString>

#include <mutex>

#include "platform/docdb/error.h"

#pragma GCC visibility push(hidden)
#include <libpq-fe.h>
#pragma GCC visibility pop

namespace {

QLibrary& libpq() {
#if defined(_WIN32)
  static QLibrary library(QStringLiteral("libpq"));
#else
  static QLibrary library(QStringLiteral("pq"), 5);
#endif
  return library;
}

QFunctionPointer resolve(const char* name) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  QLibrary& library = libpq();
  if (!library.isLoaded() && !library.load()) {
    dorv::platform::docdb::throwError(
        dorv::platform::docdb::ErrorCode::Unavailable,
        QStringLiteral("PostgreSQL's client library cannot be loaded: %1").arg(library.errorString()));
  }
  QFunctionPointer fn = library.resolve(name);
  if (!fn) {
    dorv::platform::docdb::throwError(dorv::platform::docdb::ErrorCode::Unavailable,
                                      QStringLiteral("PostgreSQL's client library has no %1").arg(QLatin1String(name)));
  }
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

// Each function keeps the library's pointer after its first call.
#define DORV_LIBPQ(name, params, args)                         \
  ResultOf<decltype(&::name)>::type name params {              \
    static const auto fn = resolved<decltype(&::name)>(#name); \
    return fn args;                                            \
  }

extern "C" {

DORV_LIBPQ(PQconnectdb, (const char* conninfo), (conninfo))
DORV_LIBPQ(PQfinish, (PGconn * conn), (conn))
DORV_LIBPQ(PQstatus, (const PGconn* conn), (conn))
DORV_LIBPQ(PQerrorMessage, (const PGconn* conn), (conn))
DORV_LIBPQ(PQsocket, (const PGconn* conn), (conn))
DORV_LIBPQ(PQsetClientEncoding, (PGconn * conn, const char* encoding), (conn, encoding))
DORV_LIBPQ(PQsetnonblocking, (PGconn * conn, int arg), (conn, arg))
DORV_LIBPQ(PQsetNoticeProcessor, (PGconn * conn, PQnoticeProcessor proc, void* arg), (conn, proc, arg))
DORV_LIBPQ(PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg))
DORV_LIBPQ(PQconninfoFree, (PQconninfoOption * options), (options))
DORV_LIBPQ(PQconsumeInput, (PGconn * conn), (conn))
DORV_LIBPQ(PQnotifies, (PGconn * conn), (conn))
DORV_LIBPQ(PQfreemem, (void* ptr), (ptr))
DORV_LIBPQ(PQexec, (PGconn * conn, const char* query), (conn, query))
DORV_LIBPQ(PQexecParams,
           (PGconn * conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
            const int* paramLengths, const int* paramFormats, int resultFormat),
           (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
DORV_LIBPQ(PQprepare, (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
           (conn, stmtName, query, nParams, paramTypes))
DORV_LIBPQ(PQexecPrepared,
           (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
            const int* paramFormats, int resultFormat),
           (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
DORV_LIBPQ(PQenterPipelineMode, (PGconn * conn), (conn))
DORV_LIBPQ(PQexitPipelineMode, (PGconn * conn), (conn))
DORV_LIBPQ(PQpipelineSync, (PGconn * conn), (conn))
DORV_LIBPQ(PQsendPrepare, (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
           (conn, stmtName, query, nParams, paramTypes))
DORV_LIBPQ(PQsendQueryPrepared,
           (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
            const int* paramFormats, int resultFormat),
           (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
DORV_LIBPQ(PQgetResult, (PGconn * conn), (conn))
DORV_LIBPQ(PQresultStatus, (const PGresult* res), (res))
DORV_LIBPQ(PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
DORV_LIBPQ(PQclear, (PGresult * res), (res))
DORV_LIBPQ(PQntuples, (const PGresult* res), (res))
DORV_LIBPQ(PQftype, (const PGresult* res, int field_num), (res, field_num))
DORV_LIBPQ(PQcmdTuples, (PGresult * res), (res))
DORV_LIBPQ(PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
DORV_LIBPQ(PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
DORV_LIBPQ(PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))

}  // extern "C"
