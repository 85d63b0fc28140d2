#include "platform/docdb/client/local_cache.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include "platform/docdb/client/write_codec.h"
#include "platform/docdb/error.h"
#include "platform/docdb/value_codec.h"
#include "platform/sqlite/database.h"

namespace dorv::platform::docdb {

namespace {

QString parentOf(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/'))); }
QString collectionIdOf(const QString& path) {
  const QString parent = parentOf(path);
  return parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1);
}

using sqlite::Statement;

constexpr const char* kDocumentColumns = "path, exists_flag, data, create_time, update_time, version";

}  // namespace

struct LocalCache::Impl {
  explicit Impl(const QString& filePath) : db(filePath, cacheOptions()) {}

  static sqlite::OpenOptions cacheOptions() {
    sqlite::OpenOptions options;
    // NORMAL in WAL mode survives a crash of the process, which is what the write queue must survive.
    options.pragmas = {QStringLiteral("journal_mode=WAL"), QStringLiteral("synchronous=NORMAL")};
    options.raise = [](const sqlite::Error& e) {
      throwError(ErrorCode::Unavailable, QStringLiteral("Local cache %1").arg(e.message()));
    };
    return options;
  }

  Statement prepare(const QString& sql) { return db.prepare(sql); }
  void exec(const char* sql) { db.exec(QString::fromUtf8(sql)); }

  // Runs fn inside one transaction: one disk sync for many rows, and all or nothing.
  template <typename F>
  void transaction(F fn) {
    sqlite::Transaction t(db);
    fn();
    t.commit();
  }

  sqlite::Database db;
  qint64 rowsRead = 0;

  qint64 nextSeq() {
    Statement s = prepare(QStringLiteral("UPDATE meta SET value = value + 1 WHERE key = 'seq' RETURNING value"));
    if (!s.step()) db.fail(QStringLiteral("sequence"));
    return s.int64(0);
  }
  qint64 currentSeq() {
    Statement s = prepare(QStringLiteral("SELECT value FROM meta WHERE key = 'seq'"));
    return s.step() ? s.int64(0) : 0;
  }

  CachedDocument readRow(Statement& s) {
    ++rowsRead;
    CachedDocument c;
    c.path = s.text(0);
    c.version = Timestamp{s.int64(5)};
    if (s.int64(1)) c.document = Document{c.path, decodeFields(s.blob(2)), Timestamp{s.int64(3)}, Timestamp{s.int64(4)}};
    return c;
  }
};

LocalCache::LocalCache(const QString& filePath) : d_(std::make_unique<Impl>(filePath)) {
  d_->exec(
      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
      "INSERT OR IGNORE INTO meta(key, value) VALUES('seq', 0);"
      "CREATE TABLE IF NOT EXISTS documents(path TEXT PRIMARY KEY, parent TEXT NOT NULL, collection_id TEXT NOT NULL,"
      " exists_flag INTEGER NOT NULL, data BLOB, create_time INTEGER NOT NULL, update_time INTEGER NOT NULL,"
      " version INTEGER NOT NULL, seq INTEGER NOT NULL);"
      "CREATE INDEX IF NOT EXISTS documents_parent ON documents(parent, seq);"
      "CREATE INDEX IF NOT EXISTS documents_group ON documents(collection_id, seq);"
      "CREATE TABLE IF NOT EXISTS targets(target_id TEXT PRIMARY KEY, seq INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS target_documents(target_id TEXT NOT NULL, path TEXT NOT NULL,"
      " PRIMARY KEY(target_id, path)) WITHOUT ROWID;"
      "CREATE TABLE IF NOT EXISTS batches(id INTEGER PRIMARY KEY AUTOINCREMENT, batch_key TEXT NOT NULL UNIQUE,"
      " uid TEXT NOT NULL, local_time INTEGER NOT NULL, writes BLOB NOT NULL);");
}

LocalCache::~LocalCache() = default;

std::optional<CachedDocument> LocalCache::document(const QString& path) {
  Statement s = d_->prepare(QStringLiteral("SELECT %1 FROM documents WHERE path = ?").arg(QLatin1String(kDocumentColumns)));
  s.bind(1, path);
  if (!s.step()) return std::nullopt;
  return d_->readRow(s);
}

std::vector<CachedDocument> LocalCache::documents(const QStringList& paths) {
  std::vector<CachedDocument> out;
  for (const QString& p : paths)
    if (auto c = document(p)) out.push_back(std::move(*c));
  return out;
}

void LocalCache::putDocuments(const std::vector<CachedDocument>& documents) {
  if (documents.empty()) return;
  d_->transaction([&] {
    for (const CachedDocument& c : documents) {
      Statement s = d_->prepare(QStringLiteral(
          "INSERT INTO documents(path, parent, collection_id, exists_flag, data, create_time, update_time, version, seq)"
          " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(path) DO UPDATE SET exists_flag = excluded.exists_flag,"
          " data = excluded.data, create_time = excluded.create_time, update_time = excluded.update_time,"
          " version = excluded.version, seq = excluded.seq WHERE excluded.version >= documents.version"));
      s.bind(1, c.path);
      s.bind(2, parentOf(c.path));
      s.bind(3, collectionIdOf(c.path));
      s.bind(4, qint64(c.document ? 1 : 0));
      if (c.document) {
        s.bind(5, encodeFields(c.document->data));
        s.bind(6, c.document->createTime.micros);
        s.bind(7, c.document->updateTime.micros);
      } else {
        s.bind(5, std::monostate{});
        s.bind(6, qint64(0));
        s.bind(7, qint64(0));
      }
      s.bind(8, c.version.micros);
      s.bind(9, d_->nextSeq());
      s.step();
    }
  });
}

CachedQueryResult LocalCache::runQuery(const Query& query, const QStringList& extraPaths) {
  d_->rowsRead = 0;
  CachedQueryResult result;
  const QString targetId = query.canonicalId();
  std::optional<qint64> targetSeq;
  {
    Statement s = d_->prepare(QStringLiteral("SELECT seq FROM targets WHERE target_id = ?"));
    s.bind(1, targetId);
    if (s.step()) targetSeq = s.int64(0);
  }
  result.targetKnown = targetSeq.has_value();
  const QString scope = query.isCollectionGroup() ? QStringLiteral("collection_id") : QStringLiteral("parent");
  const QString scopeValue = query.isCollectionGroup() ? query.collectionId() : query.collectionPath();
  std::vector<Document> candidates;
  QHash<QString, Timestamp> seen;
  auto take = [&](CachedDocument c) {
    if (seen.contains(c.path)) return;
    seen.insert(c.path, c.version);
    if (c.document) candidates.push_back(std::move(*c.document));
  };
  if (targetSeq) {
    Statement members = d_->prepare(QStringLiteral("SELECT d.path, d.exists_flag, d.data, d.create_time, d.update_time, d.version"
                                                   " FROM target_documents t JOIN documents d ON d.path = t.path"
                                                   " WHERE t.target_id = ?"));
    members.bind(1, targetId);
    while (members.step()) take(d_->readRow(members));
    Statement changed = d_->prepare(
        QStringLiteral("SELECT %1 FROM documents WHERE %2 = ? AND seq > ?").arg(QLatin1String(kDocumentColumns), scope));
    changed.bind(1, scopeValue);
    changed.bind(2, *targetSeq);
    while (changed.step()) take(d_->readRow(changed));
  } else {
    Statement all = d_->prepare(
        QStringLiteral("SELECT %1 FROM documents WHERE %2 = ? AND exists_flag = 1").arg(QLatin1String(kDocumentColumns), scope));
    all.bind(1, scopeValue);
    while (all.step()) take(d_->readRow(all));
  }
  result.documents = query.run(std::move(candidates));
  for (const Document& d : result.documents) result.versions.push_back(seen.value(d.path));
  result.extra = documents(extraPaths);
  return result;
}

void LocalCache::resetTarget(const QString& targetId, const QStringList& paths) {
  d_->transaction([&] {
    Statement del = d_->prepare(QStringLiteral("DELETE FROM target_documents WHERE target_id = ?"));
    del.bind(1, targetId);
    del.step();
    for (const QString& p : paths) {
      Statement ins = d_->prepare(QStringLiteral("INSERT OR IGNORE INTO target_documents(target_id, path) VALUES(?, ?)"));
      ins.bind(1, targetId);
      ins.bind(2, p);
      ins.step();
    }
    Statement t = d_->prepare(QStringLiteral("INSERT INTO targets(target_id, seq) VALUES(?, ?) ON CONFLICT(target_id)"
                                             " DO UPDATE SET seq = excluded.seq"));
    t.bind(1, targetId);
    t.bind(2, d_->currentSeq());
    t.step();
  });
}

void LocalCache::updateTarget(const QString& targetId, const QStringList& added, const QStringList& removed) {
  d_->transaction([&] {
    for (const QString& p : removed) {
      Statement del = d_->prepare(QStringLiteral("DELETE FROM target_documents WHERE target_id = ? AND path = ?"));
      del.bind(1, targetId);
      del.bind(2, p);
      del.step();
    }
    for (const QString& p : added) {
      Statement ins = d_->prepare(QStringLiteral("INSERT OR IGNORE INTO target_documents(target_id, path) VALUES(?, ?)"));
      ins.bind(1, targetId);
      ins.bind(2, p);
      ins.step();
    }
    Statement t = d_->prepare(QStringLiteral("UPDATE targets SET seq = ? WHERE target_id = ?"));
    t.bind(1, d_->currentSeq());
    t.bind(2, targetId);
    t.step();
  });
}

qint64 LocalCache::lastQueryRowsRead() const { return d_->rowsRead; }

void LocalCache::addBatch(const PendingBatchRecord& batch) {
  Statement s = d_->prepare(QStringLiteral("INSERT INTO batches(batch_key, uid, local_time, writes) VALUES(?, ?, ?, ?)"));
  s.bind(1, batch.key);
  s.bind(2, batch.uid);
  s.bind(3, batch.localTime.micros);
  s.bind(4, encodeWrites(batch.writes));
  s.step();
}

void LocalCache::removeBatch(const QString& key) {
  Statement s = d_->prepare(QStringLiteral("DELETE FROM batches WHERE batch_key = ?"));
  s.bind(1, key);
  s.step();
}

std::vector<PendingBatchRecord> LocalCache::batches() {
  std::vector<PendingBatchRecord> out;
  Statement s = d_->prepare(QStringLiteral("SELECT batch_key, uid, local_time, writes FROM batches ORDER BY id"));
  while (s.step()) {
    PendingBatchRecord b;
    b.key = s.text(0);
    b.uid = s.text(1);
    b.localTime = Timestamp{s.int64(2)};
    try {
      b.writes = decodeWrites(s.blob(3));
    } catch (const DocdbError& e) {
      // A damaged entry can never be sent; it is dropped rather than blocking every write after it.
      qWarning() << "dropped a damaged entry of the write queue:" << e.what();
      removeBatch(b.key);
      continue;
    }
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace dorv::platform::docdb
