#include "platform/backend/store/committed_batches.h"

#include <QDataStream>
#include <QIODevice>

namespace dorv::platform::backend {

using namespace docdb;

namespace {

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
  for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
    qint64 micros = 0;
    stream >> micros;
    times << Timestamp{micros};
  }
  return times;
}

}  // namespace

CommittedBatches::CommittedBatches(sqlite::Database& db) : db_(db) {
  db_.exec(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS committed_batches(id INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL,"
      " batch_key TEXT NOT NULL, commit_time INTEGER NOT NULL, update_times BLOB NOT NULL, UNIQUE(uid, batch_key));"
      "CREATE INDEX IF NOT EXISTS committed_batches_by_user ON committed_batches(uid, id);"));
}

std::optional<CommitResult> CommittedBatches::find(const QString& uid, const QString& key) {
  sqlite::Statement s = db_.prepare(
      QStringLiteral("SELECT commit_time, update_times FROM committed_batches WHERE uid = ? AND batch_key = ?"));
  s.bind(1, uid);
  s.bind(2, key);
  if (!s.step()) return std::nullopt;
  return CommitResult{Timestamp{s.int64(0)}, decodeTimes(s.blob(1))};
}

void CommittedBatches::remember(const QString& uid, const QString& key, const CommitResult& result) {
  sqlite::Statement insert = db_.prepare(
      QStringLiteral("INSERT INTO committed_batches(uid, batch_key, commit_time, update_times) VALUES(?, ?, ?, ?)"));
  insert.bind(1, uid);
  insert.bind(2, key);
  insert.bind(3, result.commitTime.micros);
  insert.bind(4, encodeTimes(result.updateTimes));
  insert.step();
  sqlite::Statement prune = db_.prepare(QStringLiteral(
      "DELETE FROM committed_batches WHERE uid = ?1 AND id <= (SELECT id FROM committed_batches WHERE uid = ?1"
      " ORDER BY id DESC LIMIT 1 OFFSET ?2)"));
  prune.bind(1, uid);
  prune.bind(2, qint64(kKeptPerUser));
  prune.step();
}

}  // namespace dorv::platform::backend
