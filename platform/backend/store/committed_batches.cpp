/*
 * Keeps the results of committed batches in one SQL table, a row per user and key, holding the
 * commit time and a blob of update times. remember() writes a row and trims the user's old ones
 * through runDeferred(), so on PostgreSQL both statements may wait inside the transaction until
 * the next statement or the commit sends them. find() goes through query(), which sends held
 * statements first, and decodes the blob back into the same result.
 */
#include "platform/backend/store/committed_batches.h"

#include <QDataStream>
#include <QIODevice>

namespace dorv::platform::backend {

using namespace docdb;

namespace {

// The stored form is a 32-bit count followed by 64-bit microseconds, so two times take 4 + 2 * 8 =
// 20 bytes. Rows already in the table have this layout: decodeTimes() must keep reading it.
QByteArray encodeTimes(const QList<Timestamp>& times) {
  QByteArray out;
  QDataStream stream(&out, QIODevice::WriteOnly);
  stream << qint32(times.size());
  for (const Timestamp& t : times) stream << qint64(t.micros);
  return out;
}

QList<Timestamp> decodeTimes(const QByteArray& bytes) {
  QDataStream stream(bytes);
  qint32 count = 0;
  stream >> count;
  QList<Timestamp> times;
  // The status check ends the loop at the first failed read, so a count larger than the data
  // cannot keep it running. An empty blob leaves the count at 0 and gives an empty list.
  for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
    qint64 micros = 0;
    stream >> micros;
    times << Timestamp{micros};
  }
  return times;
}

}  // namespace

void CommittedBatches::createSchema(SqlEngine& db) {
  const SqlDialect& d = db.dialect();
  // The unique pair also guards against two commits racing under one key: on PostgreSQL the later
  // insert fails and its transaction runs again as SqlRetry.
  db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS committed_batches(%1, uid %2 NOT NULL,"
                         " batch_key %2 NOT NULL, commit_time %3 NOT NULL, update_times %4 NOT NULL,"
                         " UNIQUE(uid, batch_key))")
              .arg(d.rowIdColumn(true), d.textType(), d.integerType(), d.bytesType()));
  // Lets the trim in remember() walk one user's rows by id without sorting them.
  db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS committed_batches_by_user ON committed_batches(uid, id)"));
}

CommittedBatches::CommittedBatches(SqlEngine& db) : db_(db) {}

std::optional<CommitResult> CommittedBatches::find(const QString& uid, const QString& key) {
  const QList<SqlValue> values{uid, key};
  std::unique_ptr<SqlRows> s = db_.query(
      QStringLiteral("SELECT commit_time, update_times FROM committed_batches WHERE uid = ? AND batch_key = ?"),
      values);
  if (!s->step()) return std::nullopt;
  return CommitResult{Timestamp{s->int64(0)}, decodeTimes(s->blob(1))};
}

void CommittedBatches::remember(const QString& uid, const QString& key, const CommitResult& result) {
  db_.runDeferred(
      QStringLiteral("INSERT INTO committed_batches(uid, batch_key, commit_time, update_times) VALUES(?, ?, ?, ?)"),
      {uid, key, result.commitTime.micros, encodeTimes(result.updateTimes)});
  // Runs after the insert so that the new row counts among the kept. With 1001 rows, OFFSET 1000
  // skips the newest 1000 and picks the oldest id, and that row goes. With 1000 or fewer the
  // subquery is empty, the comparison is with NULL and nothing is deleted.
  db_.runDeferred(
      QStringLiteral("DELETE FROM committed_batches WHERE uid = ? AND id <= (SELECT id FROM committed_batches "
                     "WHERE uid = ? ORDER BY id DESC LIMIT 1 OFFSET ?)"),
      {uid, uid, qint64(kKeptPerUser)});
}

}  // namespace dorv::platform::backend
