#include "platform/backend/store/postgres_engine.h"

#include <libpq-fe.h>

#include <QCryptographicHash>
#include <QHash>
#include <QtEndian>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/docdb/error.h"

namespace dorv::platform::backend {

using namespace docdb;

namespace {

// Type ids of the built-in types the store binds and reads (pg_type.oid, fixed since forever).
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;

// The one lock key of schema changes (any fixed number; it only has to be the same everywhere).
constexpr qint64 kSchemaLockKey = 0x646f7276'73636801;

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A SQLSTATE after which the whole transaction may run again.
bool retryable(const char* state) {
  if (!state) return false;
  return std::strcmp(state, "40001") == 0      // serialization_failure
         || std::strcmp(state, "40P01") == 0   // deadlock_detected
         || std::strcmp(state, "23505") == 0;  // unique_violation: a concurrent commit made the same row
}

class PostgresRows final : public SqlRows {
 public:
  explicit PostgresRows(Result r) : r_(std::move(r)), rows_(PQntuples(r_.get())) {}
  int count() const { return rows_; }
  bool step() override { return ++row_ < rows_; }
  bool isNull(int column) const override { return PQgetisnull(r_.get(), row_, column); }
  qint64 int64(int column) const override {
    if (isNull(column)) return 0;
    const char* v = PQgetvalue(r_.get(), row_, column);
    switch (PQftype(r_.get(), column)) {
      case kInt2Oid:
        return qFromBigEndian<qint16>(v);
      case kInt4Oid:
        return qFromBigEndian<qint32>(v);
      case kInt8Oid:
        return qFromBigEndian<qint64>(v);
      default:
        break;
    }
    throwError(ErrorCode::Unavailable, QStringLiteral("Store column %1 is not an integer").arg(column));
  }
  QString text(int column) const override {
    return QString::fromUtf8(PQgetvalue(r_.get(), row_, column), PQgetlength(r_.get(), row_, column));
  }
  QByteArray blob(int column) const override { return QByteArray(blobData(column), bytes(column)); }
  const char* blobData(int column) const override { return PQgetvalue(r_.get(), row_, column); }
  int bytes(int column) const override { return PQgetlength(r_.get(), row_, column); }

 private:
  Result r_;
  int rows_;
  int row_ = -1;
};

// The values of one statement in libpq's binary form.
struct Parameters {
  explicit Parameters(const QList<SqlValue>& values) {
    const int n = int(values.size());
    storage.resize(size_t(n));
    pointers.resize(size_t(n));
    lengths.resize(size_t(n));
    formats.assign(size_t(n), 1);
    types.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
      const SqlValue& v = values[i];
      if (std::holds_alternative<std::monostate>(v)) {
        pointers[i] = nullptr;
        lengths[i] = 0;
        types[i] = 0;
        continue;
      }
      if (const qint64* number = std::get_if<qint64>(&v)) {
        storage[i].resize(8);
        qToBigEndian<qint64>(*number, storage[i].data());
        types[i] = kInt8Oid;
      } else if (const QString* text = std::get_if<QString>(&v)) {
        storage[i] = text->toUtf8();
        types[i] = kTextOid;
      } else {
        // Held by the caller's list for the length of the call: no copy.
        const QByteArray& bytes = std::get<QByteArray>(v);
        pointers[i] = bytes.isNull() ? "" : bytes.constData();
        lengths[i] = int(bytes.size());
        types[i] = kByteaOid;
        continue;
      }
      pointers[i] = storage[i].constData();
      lengths[i] = int(storage[i].size());
    }
  }
  std::vector<QByteArray> storage;
  std::vector<const char*> pointers;
  std::vector<int> lengths;
  std::vector<int> formats;
  std::vector<Oid> types;
};

class PostgresEngine final : public SqlEngine {
 public:
  explicit PostgresEngine(const QString& connection) : connection_(connection.toUtf8()) { connect(); }
  ~PostgresEngine() override {
    if (conn_) PQfinish(conn_);
    if (listener_) PQfinish(listener_);
  }

  const SqlDialect& dialect() const override { return SqlDialect::postgres(); }

  void exec(const QString& sql) override {
    ensureConnected();
    flush();
    ++roundTrips_;
    Result r(PQexec(conn_, sql.toUtf8().constData()));
    check(r.get(), PGRES_COMMAND_OK);
  }

  std::unique_ptr<SqlRows> query(const QString& sql, const QList<SqlValue>& values) override {
    return std::make_unique<PostgresRows>(execute(sql, values, PGRES_TUPLES_OK));
  }

  std::unique_ptr<SqlRows> queryInPages(const QString& sql, const QList<SqlValue>& values, int page) override;

  // A cursor's next page (FETCH): the statement is made once per page size and cursor name.
  Result fetch(const QByteArray& cursor, int page) {
    ensureConnected();
    flush();
    ++roundTrips_;
    Result r(PQexec(conn_, QByteArray("FETCH " + QByteArray::number(page) + " FROM " + cursor).constData()));
    check(r.get(), PGRES_TUPLES_OK);
    return r;
  }
  void closeCursor(const QByteArray& cursor, bool ownTransaction) noexcept {
    --cursors_;
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      if (ownTransaction) rollback();
      return;
    }
    if (ownTransaction) {
      // Read only: nothing to keep.
      rollback();
    } else {
      PQclear(PQexec(conn_, QByteArray("CLOSE " + cursor).constData()));
    }
  }

  qint64 run(const QString& sql, const QList<SqlValue>& values) override {
    Result r = execute(sql, values, PGRES_COMMAND_OK);
    const char* changed = PQcmdTuples(r.get());
    return changed && *changed ? QByteArray(changed).toLongLong() : 0;
  }

  void runDeferred(const QString& sql, const QList<SqlValue>& values) override {
    if (open_.empty()) {
      run(sql, values);
      return;
    }
    held_.push_back({sql, values});
    // A long batch goes in pieces: each piece is one round trip.
    if (held_.size() >= kMaxHeld) flush();
  }

  qint64 insert(const QString& sql, const QList<SqlValue>& values) override {
    Result r = execute(sql + QStringLiteral(" RETURNING id"), values, PGRES_TUPLES_OK);
    PostgresRows rows(std::move(r));
    if (!rows.step()) throwError(ErrorCode::Unavailable, QStringLiteral("Store insert returned no row"));
    return rows.int64(0);
  }

  // A savepoint with nothing open around it is a transaction of its own.
  void begin(const QString& savepoint) override {
    if (open_.empty()) {
      ensureConnected();
      exec(isolation_);
      open_.push_back({});
      return;
    }
    exec(QStringLiteral("SAVEPOINT ") + savepoint);
    open_.push_back(savepoint);
  }

  void commit() override {
    // What is held goes first, while the transaction is still open: its failure is the
    // transaction's (a conflict runs it again).
    flush();
    const QString name = open_.back();
    open_.pop_back();
    // A COMMIT that fails on a conflict has undone the transaction; one whose answer is lost with
    // the connection is "unavailable" (whether it was applied is not known here).
    if (!name.isEmpty()) {
      exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
      return;
    }
    committing_ = true;
    try {
      exec(QStringLiteral("COMMIT"));
    } catch (...) {
      committing_ = false;
      throw;
    }
    committing_ = false;
  }

  void rollback() noexcept override {
    // Every savepoint begins with nothing held: what is held is the undone part's, never sent.
    held_.clear();
    if (open_.empty()) return;
    const QString name = open_.back();
    open_.pop_back();
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      open_.clear();
      return;
    }
    const QByteArray sql = name.isEmpty()
                               ? QByteArrayLiteral("ROLLBACK")
                               : QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1").arg(name).toUtf8();
    ++roundTrips_;
    PQclear(PQexec(conn_, sql.constData()));
  }

  bool inTransaction() const override { return !open_.empty(); }

  void changeSchema(const std::function<void()>& reload, const std::function<void()>& work) override {
    if (inTransaction())
      throw SqlRetry{QStringLiteral("schema change needed"), [this, reload, work] { changeSchema(reload, work); }};
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
      try {
        ensureConnected();
        exec(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
        open_.push_back({});
        run(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLockKey});
        reload();
        work();
        commit();
        return;
      } catch (const SqlRetry&) {
        rollback();
        if (attempt >= kAttempts)
          throwError(ErrorCode::Aborted, QStringLiteral("Store schema change kept meeting concurrent changes"));
      } catch (...) {
        rollback();
        throw;
      }
    }
  }

  bool shared() const override { return true; }
  qint64 roundTrips() const override { return roundTrips_; }

  void notifyOnCommit(const QByteArray& payload) override {
    runDeferred(QStringLiteral("SELECT pg_notify(?, ?)"), {QString::fromLatin1(channel_), QString::fromUtf8(payload)});
  }

  int listenSocket() override {
    // After a loss the connection is made again by takeNotifications(), which tells of the gap.
    if (!listener_ && !gapPending_) listenAgain();
    return listener_ ? PQsocket(listener_) : -1;
  }

  QList<QByteArray> takeNotifications(bool* lost) override {
    QList<QByteArray> out;
    if (listener_) {
      const bool read = PQconsumeInput(listener_) == 1;
      while (PGnotify* n = PQnotifies(listener_)) {
        out << QByteArray(n->extra);
        PQfreemem(n);
      }
      if (read && PQstatus(listener_) == CONNECTION_OK) return out;
      // Lost: whatever was sent meanwhile is not known.
      PQfinish(listener_);
      listener_ = nullptr;
      gapPending_ = true;
    }
    listenAgain();
    if (listener_ && gapPending_) {
      gapPending_ = false;
      if (lost) *lost = true;
    }
    return out;
  }

 private:
  void connect() {
    if (conn_) PQfinish(conn_);
    prepared_.clear();
    held_.clear();
    conn_ = PQconnectdb(connection_.constData());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // libpq's message names the host and the reason, never the password.
      const QString reason = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : QStringLiteral("no memory");
      if (conn_) PQfinish(conn_);
      conn_ = nullptr;
      throwError(ErrorCode::Unavailable, QStringLiteral("Store database cannot be reached: %1").arg(reason));
    }
    PQsetClientEncoding(conn_, "UTF8");
    // Warnings of IF NOT EXISTS and the like are not for the server's log.
    Result r(PQexec(conn_, "SET client_min_messages = warning"));
    check(r.get(), PGRES_COMMAND_OK);
    if (channel_.isEmpty()) {
      // One channel per schema, named by a hash: a plain identifier whatever the schema is called.
      Result schema(PQexecParams(conn_, "SELECT current_schema()", 0, nullptr, nullptr, nullptr, nullptr, 0));
      check(schema.get(), PGRES_TUPLES_OK);
      const QByteArray name(PQgetvalue(schema.get(), 0, 0));
      channel_ = "dorv_" + QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(24);
    }
  }

  void listenAgain() {
    if (listener_) PQfinish(listener_);
    listener_ = PQconnectdb(connection_.constData());
    if (PQstatus(listener_) == CONNECTION_OK) {
      // Its end (a server shutting down) is seen as a lost connection, not printed.
      PQsetNoticeProcessor(
          listener_, [](void*, const char*) {}, nullptr);
      PGresult* r = PQexec(listener_, ("LISTEN " + channel_).constData());
      const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      if (ok && PQsetnonblocking(listener_, 1) == 0) return;
    }
    PQfinish(listener_);
    listener_ = nullptr;
  }

  void ensureConnected() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
    if (!open_.empty())
      throwError(ErrorCode::Unavailable, QStringLiteral("Store lost its database connection in a transaction"));
    connect();
  }

  // Sends the held statements in one pipeline and reads their answers; the first failure is raised
  // as check() raises it (the transaction is then aborted, as by any failed statement).
  void flush() {
    if (held_.empty()) return;
    const std::vector<Held> held = std::exchange(held_, {});
    ensureConnected();
    if (PQenterPipelineMode(conn_) != 1)
      throwError(ErrorCode::Unavailable, QStringLiteral("Store cannot send statements together"));
    std::vector<Parameters> parameters;
    parameters.reserve(held.size());
    std::vector<bool> preparing;
    preparing.reserve(held.size());
    bool sent = true;
    for (const Held& h : held) {
      parameters.emplace_back(h.values);
      const Parameters& p = parameters.back();
      auto it = prepared_.constFind(h.sql);
      const bool prepare = it == prepared_.constEnd();
      preparing.push_back(prepare);
      if (prepare) {
        const QByteArray name = "s" + QByteArray::number(++statements_);
        const QByteArray text = dialect().parameters(h.sql).toUtf8();
        sent =
            sent && PQsendPrepare(conn_, name.constData(), text.constData(), int(h.values.size()), p.types.data()) == 1;
        it = prepared_.insert(h.sql, name);
      }
      sent = sent && PQsendQueryPrepared(conn_, it.value().constData(), int(h.values.size()), p.pointers.data(),
                                         p.lengths.data(), p.formats.data(), 1) == 1;
    }
    sent = sent && PQpipelineSync(conn_) == 1;
    ++roundTrips_;
    // Every answer is read (one result and its end per prepare and per statement, then the sync),
    // the first failure kept.
    Result failure;
    bool synced = false;
    while (!synced) {
      PGresult* r = PQgetResult(conn_);
      if (!r) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK || !sent) break;
        continue;
      }
      const ExecStatusType status = PQresultStatus(r);
      if (status == PGRES_PIPELINE_SYNC) {
        PQclear(r);
        synced = true;
      } else if (!failure && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failure.reset(r);
      } else {
        PQclear(r);
      }
    }
    PQexitPipelineMode(conn_);
    if (failure || !synced) {
      // Statements prepared in a failed pipeline may not exist: they are prepared again.
      for (size_t i = 0; i < held.size(); ++i)
        if (preparing[i]) prepared_.remove(held[i].sql);
      check(failure.get(), PGRES_COMMAND_OK);
    }
  }

  Result execute(const QString& sql, const QList<SqlValue>& values, ExecStatusType expected) {
    ensureConnected();
    flush();
    auto it = prepared_.constFind(sql);
    Parameters p(values);
    if (it == prepared_.constEnd()) {
      const QByteArray name = "s" + QByteArray::number(++statements_);
      const QByteArray text = dialect().parameters(sql).toUtf8();
      ++roundTrips_;
      Result r(PQprepare(conn_, name.constData(), text.constData(), int(values.size()), p.types.data()));
      check(r.get(), PGRES_COMMAND_OK);
      it = prepared_.insert(sql, name);
    }
    ++roundTrips_;
    Result r(PQexecPrepared(conn_, it.value().constData(), int(values.size()), p.pointers.data(), p.lengths.data(),
                            p.formats.data(), 1));
    check(r.get(), expected);
    return r;
  }

  void check(PGresult* r, ExecStatusType expected) {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == expected || (expected == PGRES_COMMAND_OK && status == PGRES_TUPLES_OK)) return;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    // The primary message only: the detail lines can quote the values of a row.
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString message = QString::fromUtf8(primary ? primary : PQerrorMessage(conn_)).trimmed();
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      throwError(ErrorCode::Unavailable, QStringLiteral("Store lost its database connection: %1").arg(message));
    }
    if (retryable(state) && (inTransaction() || committing_)) throw SqlRetry{message, {}};
    throwError(ErrorCode::Unavailable, QStringLiteral("Store %1").arg(message));
  }

  QByteArray connection_;
  PGconn* conn_ = nullptr;
  PGconn* listener_ = nullptr;
  bool gapPending_ = false;
  QByteArray channel_;
  QHash<QString, QByteArray> prepared_;
  qint64 statements_ = 0;
  qint64 roundTrips_ = 0;  // names are never used twice on one connection
  // Statements runDeferred() holds until the next statement goes.
  struct Held {
    QString sql;
    QList<SqlValue> values;
  };
  static constexpr size_t kMaxHeld = 256;
  std::vector<Held> held_;
  std::vector<QString> open_;
  bool committing_ = false;
  int cursors_ = 0;
  const QString isolation_ = QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE");
};

// Rows read through a cursor a page at a time; the cursor (and the read-only transaction made for
// it outside a commit) is closed when the rows go.
class PagedRows final : public SqlRows {
 public:
  PagedRows(PostgresEngine& engine, QByteArray cursor, int page, bool ownTransaction)
      : engine_(engine), cursor_(std::move(cursor)), page_(page), own_(ownTransaction) {}
  ~PagedRows() override { engine_.closeCursor(cursor_, own_); }
  bool step() override {
    if (rows_ && rows_->step()) return true;
    if (done_) return false;
    PostgresRows* next = new PostgresRows(engine_.fetch(cursor_, page_));
    rows_.reset(next);
    fetched_ = PQntuplesOf(*next);
    done_ = fetched_ < page_;
    return rows_->step();
  }
  bool isNull(int column) const override { return rows_->isNull(column); }
  qint64 int64(int column) const override { return rows_->int64(column); }
  QString text(int column) const override { return rows_->text(column); }
  QByteArray blob(int column) const override { return rows_->blob(column); }
  const char* blobData(int column) const override { return rows_->blobData(column); }
  int bytes(int column) const override { return rows_->bytes(column); }

 private:
  static int PQntuplesOf(const PostgresRows& rows) { return rows.count(); }
  PostgresEngine& engine_;
  QByteArray cursor_;
  int page_;
  bool own_;
  bool done_ = false;
  int fetched_ = 0;
  std::unique_ptr<PostgresRows> rows_;
};

std::unique_ptr<SqlRows> PostgresEngine::queryInPages(const QString& sql, const QList<SqlValue>& values, int page) {
  const bool own = !inTransaction();
  if (own) {
    ensureConnected();
    exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    open_.push_back({});
  }
  // Named by how many are open: the same names (and their prepared statements) come back.
  const QByteArray cursor = "dorv_cursor" + QByteArray::number(++cursors_);
  try {
    // DECLARE takes the query's bound values; its rows come back in binary like every other read.
    run(QStringLiteral("DECLARE %1 BINARY NO SCROLL CURSOR FOR ").arg(QString::fromLatin1(cursor)) + sql, values);
  } catch (...) {
    --cursors_;
    if (own) rollback();
    throw;
  }
  return std::make_unique<PagedRows>(*this, cursor, page, own);
}

}  // namespace

bool connectionHasPassword(const QString& connection, QString* error) {
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.toUtf8().constData(), &parseError);
  if (!options) {
    if (error)
      *error = parseError ? QString::fromUtf8(parseError).trimmed() : QStringLiteral("not a connection string");
    PQfreemem(parseError);
    return false;
  }
  bool has = false;
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) has = true;
  PQconninfoFree(options);
  return has;
}

std::unique_ptr<SqlEngine> openPostgresEngine(const QString& connection) {
  QString error;
  if (connectionHasPassword(connection, &error))
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("A store connection string carries no password: give it in PGPASSWORD or the file "
                              "PGPASSFILE names"));
  if (!error.isEmpty())
    throwError(ErrorCode::InvalidArgument, QStringLiteral("Store connection string: %1").arg(error));
  return std::make_unique<PostgresEngine>(connection);
}

}  // namespace dorv::platform::backend
