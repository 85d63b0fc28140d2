#include "platform/docdb/client/local_cache.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "platform/docdb/client/write_codec.h"
#include "platform/docdb/error.h"
#include "platform/docdb/query_sql.h"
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
using Binding = sqlite::Value;

constexpr const char* kDocumentColumns = "path, exists_flag, data, create_time, update_time, version";
// The layout the code below expects; older files are brought to it when opened.
constexpr qint64 kSchemaVersion = 3;
// Enough shapes for any app; a runaway number of them starts the table afresh.
constexpr qsizetype kMaxCompiledQueries = 2000;
// The most result rows made room for before reading: a limited query's own bound, unless it is
// larger than this (a generous limit over few matching documents would reserve for nothing).
constexpr qint64 kMaxReservedRows = 1000;

struct KeyColumn {
  QString field;
  QString column;
  QByteArray fieldUtf8;
};

// The SQL of one query shape, made once: translating builds many strings.
struct CompiledQuery {
  QString select;  // ends in "LIMIT ?" when `limitInSql`
  bool limitInSql = false;
  bool cursorsInSql = true;
};

// A query that listened before: its row in `targets`, the cache's sequence number when its members
// were last stored, and (once a query of it ran) the members themselves.
struct Target {
  qint64 row = 0;
  qint64 seq = 0;
  std::optional<QSet<QString>> members;
};

// Member sets kept in memory at most, summed over the targets; past it the others are let go and
// read again when their query next runs.
constexpr qsizetype kMaxCachedMembers = 200'000;
// Missing target ids remembered at most; past it they are looked up again.
constexpr qsizetype kMaxAbsentTargets = 10'000;

}  // namespace

struct LocalCache::Impl {
  explicit Impl(const QString& filePath) : db(filePath, cacheOptions()) { registerKeyFunction(db); }

  static sqlite::OpenOptions cacheOptions() {
    sqlite::OpenOptions options;
    // NORMAL in WAL mode survives a crash of the process, which is what the write queue must survive.
    options.pragmas = {QStringLiteral("journal_mode=WAL"), QStringLiteral("synchronous=NORMAL"),
                       QStringLiteral("cache_size=-32768")};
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
  qint64 fullScanSteps = 0;
  FieldNameCache names;
  QList<KeyColumn> keyColumns;             // in column order
  QSet<QString> indexes;                   // definitions known to exist
  QHash<QString, CompiledQuery> compiled;  // by query shape
  QHash<qsizetype, QString> upsertSql;     // by number of key columns
  // Targets by id, as this cache (their only writer) stored them.
  QHash<QString, Target> targets;
  // Ids found missing from the table: a query that never listened is read again and again (each
  // get of it), and only this cache adds targets.
  QSet<QString> absentTargets;
  qsizetype cachedMembers = 0;

  qint64 sequenceWrites = 0;
  void setSeq(qint64 value) {
    Statement s = prepare(QStringLiteral("UPDATE meta SET value = ? WHERE key = 'seq' RETURNING value"));
    s.bind(1, value);
    if (!s.step()) db.fail(QStringLiteral("sequence"));
    ++sequenceWrites;
  }
  qint64 currentSeq() {
    Statement s = prepare(QStringLiteral("SELECT value FROM meta WHERE key = 'seq'"));
    return s.step() ? s.int64(0) : 0;
  }

  CachedDocument readRow(Statement& s) { return readRow(s, s.text(0)); }
  CachedDocument readRow(Statement& s, QString path) {
    ++rowsRead;
    CachedDocument c;
    c.path = std::move(path);
    c.version = Timestamp{s.int64(5)};
    // Decoded from SQLite's own copy of the bytes, sharing field names between documents.
    if (s.int64(1))
      c.document = Document{c.path, decodeFields(s.blobData(2), s.bytes(2), &names), Timestamp{s.int64(3)},
                            Timestamp{s.int64(4)}};
    return c;
  }

  void createSchema();
  void upgradeFrom(qint64 version);
  void upgradePathKeys();
  void writeArrays(const QString& path, const QByteArray* data, const Map* fields);
  const QString& upsert();
  void addKeyColumns(const QStringList& fields);
  QString keyColumn(const FieldPath& field);
  void ensureKeyColumns(const Query& query);
  void ensureIndex(const QStringList& columns);
  const CompiledQuery& compile(const Query& query, bool reversed, bool known, QList<Binding>& bindings);
  Target* target(const QString& targetId);
  const QSet<QString>& membersOf(Target& target);
  void forgetMembers(Target& target);
  void noteStored(const QString& targetId, qint64 row, qint64 seq, const QStringList& added, const QStringList& removed,
                  bool replaced);
};

// Nothing for a query that never listened (such ids are not remembered: there is no end to them).
Target* LocalCache::Impl::target(const QString& targetId) {
  auto it = targets.find(targetId);
  if (it != targets.end()) return &it.value();
  if (absentTargets.contains(targetId)) return nullptr;
  Statement s = prepare(QStringLiteral("SELECT seq, rowid FROM targets WHERE target_id = ?"));
  s.bind(1, targetId);
  if (!s.step()) {
    if (absentTargets.size() >= kMaxAbsentTargets) absentTargets.clear();
    absentTargets.insert(targetId);
    return nullptr;
  }
  return &targets.insert(targetId, Target{s.int64(1), s.int64(0), std::nullopt}).value();
}

// Read once and kept: every row a known query reads is checked against them, and a hash lookup
// costs a fraction of a probe of the members' table per row.
const QSet<QString>& LocalCache::Impl::membersOf(Target& t) {
  if (t.members) return *t.members;
  QSet<QString> members;
  Statement s = prepare(QStringLiteral("SELECT path FROM target_members WHERE target = ?"));
  s.bind(1, t.row);
  while (s.step()) members.insert(s.text(0));
  if (cachedMembers + members.size() > kMaxCachedMembers) {
    for (Target& other : targets) forgetMembers(other);
  }
  cachedMembers += members.size();
  t.members = std::move(members);
  return *t.members;
}

void LocalCache::Impl::forgetMembers(Target& t) {
  if (!t.members) return;
  cachedMembers -= t.members->size();
  t.members.reset();
}

// Follows a committed change of a target's stored members in memory.
void LocalCache::Impl::noteStored(const QString& targetId, qint64 row, qint64 seq, const QStringList& added,
                                  const QStringList& removed, bool replaced) {
  absentTargets.remove(targetId);
  Target& t = targets[targetId];
  t.row = row;
  t.seq = seq;
  if (replaced) {
    // Read again when the query next runs.
    forgetMembers(t);
    return;
  }
  if (!t.members) return;
  for (const QString& p : removed) cachedMembers -= qsizetype(t.members->remove(p));
  for (const QString& p : added) {
    if (t.members->contains(p)) continue;
    t.members->insert(p);
    ++cachedMembers;
  }
}

// Every table and index in one transaction: a fresh file costs one disk sync, not one a statement.
void LocalCache::Impl::createSchema() {
  transaction([&] {
    exec(
        "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
        "INSERT OR IGNORE INTO meta(key, value) VALUES('seq', 0);");
    bool hadDocuments = false;
    {
      Statement s = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'documents'"));
      hadDocuments = s.step();
    }
    qint64 version = hadDocuments ? 1 : kSchemaVersion;
    {
      Statement s = prepare(QStringLiteral("SELECT value FROM meta WHERE key = 'schema'"));
      if (s.step()) version = s.int64(0);
    }
    // Documents keep their parent collection and order-preserving path key, and one key column per
    // field a query filtered or ordered on (listed in key_columns), as the server store's tables do.
    exec(
        "CREATE TABLE IF NOT EXISTS documents(path TEXT PRIMARY KEY, parent TEXT NOT NULL, collection_id TEXT NOT NULL,"
        " exists_flag INTEGER NOT NULL, data BLOB, create_time INTEGER NOT NULL, update_time INTEGER NOT NULL,"
        " version INTEGER NOT NULL, seq INTEGER NOT NULL, path_key BLOB);"
        "CREATE TABLE IF NOT EXISTS key_columns(field TEXT PRIMARY KEY, column_name TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS document_arrays(field TEXT NOT NULL, elem BLOB NOT NULL, doc TEXT NOT NULL,"
        " PRIMARY KEY(field, elem, doc)) WITHOUT ROWID;"
        "CREATE INDEX IF NOT EXISTS document_arrays_doc ON document_arrays(doc);"
        "CREATE TABLE IF NOT EXISTS targets(target_id TEXT PRIMARY KEY, seq INTEGER NOT NULL);"
        // A target's members are keyed by the target's row number: every row a known query reads is
        // checked against them, and a number compares faster than the long canonical query id.
        "CREATE TABLE IF NOT EXISTS target_members(target INTEGER NOT NULL, path TEXT NOT NULL,"
        " PRIMARY KEY(target, path)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS batches(id INTEGER PRIMARY KEY AUTOINCREMENT, batch_key TEXT NOT NULL UNIQUE,"
        " uid TEXT NOT NULL, local_time INTEGER NOT NULL, writes BLOB NOT NULL);");
    if (version < kSchemaVersion) upgradeFrom(version);
    exec(
        "CREATE INDEX IF NOT EXISTS documents_parent ON documents(parent, seq);"
        "CREATE INDEX IF NOT EXISTS documents_group ON documents(collection_id, seq);");
    Statement v = prepare(QStringLiteral(
        "INSERT INTO meta(key, value) VALUES('schema', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    v.bind(1, kSchemaVersion);
    v.step();
  });
  Statement s = prepare(QStringLiteral("SELECT field, column_name FROM key_columns ORDER BY rowid"));
  while (s.step()) {
    const QString field = s.text(0);
    keyColumns.append(KeyColumn{field, s.text(1), field.toUtf8()});
  }
}

// A file of the first layout has documents without path keys or array rows: both are made from the
// stored documents, which stay as they were.
void LocalCache::Impl::upgradeFrom(qint64 version) {
  if (version < 2) upgradePathKeys();
  if (version < 3) {
    // Members were kept under the query's text id.
    bool hadMembers = false;
    {
      Statement old =
          prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'target_documents'"));
      hadMembers = old.step();
    }
    if (hadMembers) {
      exec(
          "INSERT OR IGNORE INTO target_members(target, path) SELECT t.rowid, d.path FROM target_documents d"
          " JOIN targets t ON t.target_id = d.target_id;"
          "DROP TABLE target_documents;");
    }
  }
}

void LocalCache::Impl::upgradePathKeys() {
  bool hasPathKey = false;
  {
    Statement info = prepare(QStringLiteral("PRAGMA table_info(documents)"));
    while (info.step())
      if (info.text(1) == QLatin1String("path_key")) hasPathKey = true;
  }
  if (!hasPathKey) exec("ALTER TABLE documents ADD COLUMN path_key BLOB");
  std::vector<std::pair<QString, QByteArray>> rows;
  {
    Statement all = prepare(QStringLiteral("SELECT path, data FROM documents"));
    while (all.step()) rows.emplace_back(all.text(0), all.isNull(1) ? QByteArray() : all.blob(1));
  }
  for (const auto& [path, data] : rows) {
    Statement key = prepare(QStringLiteral("UPDATE documents SET path_key = ? WHERE path = ?"));
    key.bind(1, pathKey(path));
    key.bind(2, path);
    key.step();
    if (data.isEmpty()) continue;
    try {
      const Map fields = decodeFields(data);
      writeArrays(path, &data, &fields);
    } catch (const DocdbError& e) {
      qWarning() << "cached document could not be read while upgrading the cache:" << path << e.what();
    }
  }
}

// The array rows of a document, replaced by those of its new state (none when it is missing).
void LocalCache::Impl::writeArrays(const QString& path, const QByteArray* data, const Map* fields) {
  Statement del = prepare(QStringLiteral("DELETE FROM document_arrays WHERE doc = ?"));
  del.bind(1, path);
  del.step();
  if (!data || !fields) return;
  QList<std::pair<QString, QByteArray>> entries;
  collectArrayElements(*fields, entries);
  for (const auto& [field, key] : std::as_const(entries)) {
    Statement ins = prepare(QStringLiteral("INSERT OR IGNORE INTO document_arrays(field, elem, doc) VALUES(?, ?, ?)"));
    ins.bind(1, field);
    ins.bind(2, key);
    ins.bind(3, path);
    ins.step();
  }
}

const QString& LocalCache::Impl::upsert() {
  QString& text = upsertSql[keyColumns.size()];
  if (!text.isEmpty()) return text;
  QString columns, marks, updates;
  for (const KeyColumn& c : std::as_const(keyColumns)) {
    columns += QStringLiteral(", ") + c.column;
    marks += QStringLiteral(", ?");
    updates += QStringLiteral(", %1 = excluded.%1").arg(c.column);
  }
  text = QStringLiteral(
             "INSERT INTO documents(path, parent, collection_id, exists_flag, data, create_time, update_time, version, "
             "seq,"
             " path_key%1) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?%2) ON CONFLICT(path) DO UPDATE SET exists_flag = "
             "excluded.exists_flag,"
             " data = excluded.data, create_time = excluded.create_time, update_time = excluded.update_time,"
             " version = excluded.version, seq = excluded.seq%3 WHERE excluded.version >= documents.version")
             .arg(columns, marks, updates);
  return text;
}

// Adds key columns, filled from the stored documents in one pass: filling rewrites every row, which
// is the long part of answering a new query shape (on the cache's worker, never the UI thread).
void LocalCache::Impl::addKeyColumns(const QStringList& fields) {
  QList<KeyColumn> added;
  QStringList assignments;
  for (const QString& canonical : fields) {
    const QString column = QStringLiteral("k%1").arg(keyColumns.size() + added.size() + 1);
    added.append(KeyColumn{canonical, column, canonical.toUtf8()});
    assignments << QStringLiteral("%1 = dv_key(data, %2)").arg(column, sqlLiteral(canonical));
  }
  transaction([&] {
    for (const KeyColumn& c : std::as_const(added)) {
      db.exec(QStringLiteral("ALTER TABLE documents ADD COLUMN %1 BLOB").arg(c.column));
      Statement insert = prepare(QStringLiteral("INSERT INTO key_columns(field, column_name) VALUES(?, ?)"));
      insert.bind(1, c.field);
      insert.bind(2, c.column);
      insert.step();
    }
    db.exec(QStringLiteral("UPDATE documents SET %1 WHERE exists_flag = 1").arg(assignments.join(QLatin1String(", "))));
  });
  keyColumns.append(added);
}

QString LocalCache::Impl::keyColumn(const FieldPath& field) {
  const QString canonical = field.canonical();
  for (const KeyColumn& c : std::as_const(keyColumns))
    if (c.field == canonical) return c.column;
  addKeyColumns({canonical});
  return keyColumns.last().column;
}

void LocalCache::Impl::ensureKeyColumns(const Query& query) {
  QStringList missing;
  auto need = [&](const FieldPath& f) {
    if (f.isDocumentId()) return;
    const QString canonical = f.canonical();
    for (const KeyColumn& c : std::as_const(keyColumns))
      if (c.field == canonical) return;
    if (!missing.contains(canonical)) missing << canonical;
  };
  for (const Filter& f : query.filters()) need(f.field);
  for (const OrderBy& o : query.explicitOrder()) need(o.field);
  if (!missing.isEmpty()) addKeyColumns(missing);
}

void LocalCache::Impl::ensureIndex(const QStringList& columns) {
  const QString definition = columns.join(QLatin1String(", "));
  if (indexes.contains(definition)) return;
  const QString name =
      QStringLiteral("documents_x%1")
          .arg(QString::fromLatin1(
              QCryptographicHash::hash(definition.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)));
  db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON documents(%2)").arg(name, definition));
  indexes.insert(definition);
}

// The SQL of a query over the cached documents: the shared translation of its filters, order and
// cursors, scoped to existing documents (and for a group query to its collection id), and for a
// query that listened before to its remembered members and the documents changed since.
const CompiledQuery& LocalCache::Impl::compile(const Query& query, bool reversed, bool known,
                                               QList<Binding>& bindings) {
  const QString shape = (known ? QLatin1Char('k') : QLatin1Char('u')) + queryShape(query, reversed);
  QList<Binding> prefix;
  if (query.isCollectionGroup()) prefix << query.collectionId();
  auto it = compiled.find(shape);
  if (it != compiled.end()) {
    bindings = prefix + queryBindings(query);
    return it.value();
  }
  ensureKeyColumns(query);
  SqlQuery sql = translateQuery(query,
                                SqlTable{QStringLiteral("document_arrays"),
                                         [this](const FieldPath& f) { return keyColumn(f); }, QStringLiteral("path")},
                                reversed);
  QStringList indexColumns = sql.indexColumns;
  QString where = QStringLiteral("exists_flag = 1 AND ") + sql.where;
  if (query.isCollectionGroup()) {
    indexColumns.prepend(QStringLiteral("collection_id"));
    where.prepend(QStringLiteral("collection_id = ? AND "));
  }
  ensureIndex(indexColumns);
  CompiledQuery c;
  c.cursorsInSql = sql.cursorsInSql;
  // A query that listened before takes only its members and what changed since: runQuery checks
  // each row of the index's order against the member set before decoding it, and stops at the
  // limit, so SQL takes no limit of its own.
  c.limitInSql = !known && sql.cursorsInSql && query.limitCount().has_value();
  c.select = QStringLiteral("SELECT %1, seq FROM documents WHERE %2 ORDER BY %3")
                 .arg(QLatin1String(kDocumentColumns), where, sql.orderBy);
  if (c.limitInSql) c.select += QStringLiteral(" LIMIT ?");
  bindings = prefix + sql.bindings;
  if (compiled.size() >= kMaxCompiledQueries) compiled.clear();
  return compiled.insert(shape, std::move(c)).value();
}

LocalCache::LocalCache(const QString& filePath) : d_(std::make_unique<Impl>(filePath)) { d_->createSchema(); }

LocalCache::~LocalCache() = default;

std::optional<CachedDocument> LocalCache::document(const QString& path) {
  Statement s =
      d_->prepare(QStringLiteral("SELECT %1 FROM documents WHERE path = ?").arg(QLatin1String(kDocumentColumns)));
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
    QByteArray key;
    // The batch's sequence numbers come from one read and one write of the counter.
    qint64 seq = d_->currentSeq();
    for (const CachedDocument& c : documents) {
      Statement s = d_->prepare(d_->upsert());
      QByteArray data;
      s.bind(1, c.path);
      s.bind(2, parentOf(c.path));
      s.bind(3, collectionIdOf(c.path));
      s.bind(4, qint64(c.document ? 1 : 0));
      if (c.document) {
        data = encodeFields(c.document->data);
        s.bind(5, data);
        s.bind(6, c.document->createTime.micros);
        s.bind(7, c.document->updateTime.micros);
      } else {
        s.bind(5, std::monostate{});
        s.bind(6, qint64(0));
        s.bind(7, qint64(0));
      }
      s.bind(8, c.version.micros);
      s.bind(9, ++seq);
      s.bind(10, pathKey(c.path));
      int at = 11;
      for (const KeyColumn& k : std::as_const(d_->keyColumns)) {
        if (c.document &&
            fieldIndexKey(data.constData(), data.size(), k.fieldUtf8.constData(), k.fieldUtf8.size(), key))
          s.bind(at, key);
        else
          s.bind(at, std::monostate{});
        ++at;
      }
      s.step();
      // An older state than the cached one changes nothing, its array rows neither.
      if (d_->db.changes() == 0) continue;
      d_->writeArrays(c.path, c.document ? &data : nullptr, c.document ? &c.document->data : nullptr);
    }
    d_->setSeq(seq);
  });
}

CachedQueryResult LocalCache::runQuery(const Query& query, const QStringList& extraPaths, qsizetype overlays) {
  d_->rowsRead = 0;
  CachedQueryResult result;
  Target* target = d_->target(query.canonicalId());
  result.targetKnown = target != nullptr;
  const QSet<QString>* members = target ? &d_->membersOf(*target) : nullptr;
  const qint64 targetSeq = target ? target->seq : 0;
  const bool reversed = query.limitCount() && query.limitType() == LimitType::Last;
  QList<Binding> bindings;
  const CompiledQuery& compiled = d_->compile(query, reversed, target != nullptr, bindings);
  // Pending writes may take documents out of the result: as many more as there are of them are read,
  // so that the local view still fills the limit.
  const qint64 limit = query.limitCount() ? *query.limitCount() + qint64(std::max<qsizetype>(overlays, 0)) : -1;
  if (compiled.limitInSql) bindings << limit;
  // A limited query usually fills its limit: room for it up front spares the result the moves of
  // every document at each doubling of the vectors.
  if (limit >= 0) {
    const size_t rows = size_t(std::min(limit, kMaxReservedRows));
    result.documents.reserve(rows);
    result.versions.reserve(rows);
  }
  Statement s = d_->prepare(compiled.select);
  s.bindAll(bindings);
  s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
  QHash<QString, qsizetype> found;
  while (s.step()) {
    QString path = s.text(0);
    if (members && s.int64(6) <= targetSeq && !members->contains(path)) continue;
    CachedDocument c = d_->readRow(s, std::move(path));
    if (!c.document) continue;
    // Cursors SQL could not take (orderings in mixed directions) are checked here.
    if (!compiled.cursorsInSql && !query.withinBounds(*c.document)) continue;
    if (!extraPaths.isEmpty()) found.insert(c.path, qsizetype(result.documents.size()));
    result.versions.push_back(c.version);
    result.documents.push_back(std::move(*c.document));
    if (limit >= 0 && qint64(result.documents.size()) >= limit) break;
  }
  d_->fullScanSteps = s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
  if (reversed) {
    std::reverse(result.documents.begin(), result.documents.end());
    std::reverse(result.versions.begin(), result.versions.end());
  }
  // Extra paths the query read already are not read again.
  QStringList unread;
  for (const QString& p : extraPaths) {
    auto at = found.constFind(p);
    if (at == found.constEnd()) {
      unread << p;
      continue;
    }
    const size_t i = reversed ? result.documents.size() - 1 - size_t(*at) : size_t(*at);
    result.extra.push_back(CachedDocument{p, result.documents[i], result.versions[i]});
  }
  for (CachedDocument& c : documents(unread)) result.extra.push_back(std::move(c));
  return result;
}

void LocalCache::resetTarget(const QString& targetId, const QStringList& paths) {
  std::optional<std::pair<qint64, qint64>> stored;  // the target's row and sequence number, once committed
  d_->transaction([&] {
    Statement t =
        d_->prepare(QStringLiteral("INSERT INTO targets(target_id, seq) VALUES(?, ?) ON CONFLICT(target_id)"
                                   " DO UPDATE SET seq = excluded.seq RETURNING rowid"));
    const qint64 seq = d_->currentSeq();
    t.bind(1, targetId);
    t.bind(2, seq);
    if (!t.step()) return;
    const qint64 target = t.int64(0);
    while (t.step()) {
    }
    Statement del = d_->prepare(QStringLiteral("DELETE FROM target_members WHERE target = ?"));
    del.bind(1, target);
    del.step();
    for (const QString& p : paths) {
      Statement ins = d_->prepare(QStringLiteral("INSERT OR IGNORE INTO target_members(target, path) VALUES(?, ?)"));
      ins.bind(1, target);
      ins.bind(2, p);
      ins.step();
    }
    stored = {target, seq};
  });
  if (stored) d_->noteStored(targetId, stored->first, stored->second, {}, {}, true);
}

void LocalCache::updateTarget(const QString& targetId, const QStringList& added, const QStringList& removed) {
  std::optional<std::pair<qint64, qint64>> stored;  // the target's row and sequence number, once committed
  d_->transaction([&] {
    Statement t = d_->prepare(QStringLiteral("UPDATE targets SET seq = ? WHERE target_id = ? RETURNING rowid"));
    const qint64 seq = d_->currentSeq();
    t.bind(1, seq);
    t.bind(2, targetId);
    // A target that was never reset has no members to change.
    if (!t.step()) return;
    const qint64 target = t.int64(0);
    while (t.step()) {
    }
    for (const QString& p : removed) {
      Statement del = d_->prepare(QStringLiteral("DELETE FROM target_members WHERE target = ? AND path = ?"));
      del.bind(1, target);
      del.bind(2, p);
      del.step();
    }
    for (const QString& p : added) {
      Statement ins = d_->prepare(QStringLiteral("INSERT OR IGNORE INTO target_members(target, path) VALUES(?, ?)"));
      ins.bind(1, target);
      ins.bind(2, p);
      ins.step();
    }
    stored = {target, seq};
  });
  if (stored) d_->noteStored(targetId, stored->first, stored->second, added, removed, false);
}

qint64 LocalCache::lastQueryRowsRead() const { return d_->rowsRead; }
qint64 LocalCache::sequenceWrites() const { return d_->sequenceWrites; }

qint64 LocalCache::lastQueryFullScanSteps() const { return d_->fullScanSteps; }

void LocalCache::addBatch(const PendingBatchRecord& batch) {
  Statement s =
      d_->prepare(QStringLiteral("INSERT INTO batches(batch_key, uid, local_time, writes) VALUES(?, ?, ?, ?)"));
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
