#include "platform/backend/server_store.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <cstring>
#include <deque>
#include <map>

#include "platform/docdb/error.h"
#include "platform/docdb/path.h"
#include "platform/docdb/value_codec.h"

namespace dorv::platform::backend {

using namespace docdb;

namespace {

[[noreturn]] void storeFailure(sqlite3* db, const char* what) {
  throwError(ErrorCode::Unavailable, QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

// dv_key(data, field): the order-preserving key of one field of an encoded document, or NULL.
void dvKeyFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  try {
    const char* blob = static_cast<const char*>(sqlite3_value_blob(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const char* field = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int fieldSize = sqlite3_value_bytes(argv[1]);
    QByteArray key;
    if (!blob || !field || !fieldIndexKey(blob, size, field, fieldSize, key)) {
      sqlite3_result_null(context);
      return;
    }
    sqlite3_result_blob(context, key.constData(), int(key.size()), SQLITE_TRANSIENT);
  } catch (const std::exception& e) {
    sqlite3_result_error(context, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(context, "dv_key failed", -1);
  }
}

// A SQL string literal. Field names become literals because SQLite matches an expression index only
// against the same expression text; doubling quotes is SQLite's complete quoting of a literal.
QString sqlLiteral(const QString& text) {
  if (text.contains(QChar(0))) throwError(ErrorCode::InvalidArgument, QStringLiteral("Field names cannot contain NUL"));
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

using Binding = std::variant<QByteArray, QString, qint64, std::monostate>;  // monostate: NULL

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // `stable`: the value outlives this statement's use (the statement is reset when it goes), so
  // SQLite may read a blob in place instead of copying it.
  void bind(int index, const Binding& value, bool stable = false) {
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
    if (rc != SQLITE_OK) storeFailure(db_, "bind");
  }
  // The values must stay alive while this Statement is used.
  void bindAll(const QList<Binding>& values) {
    for (qsizetype i = 0; i < values.size(); ++i) bind(int(i + 1), values[i], true);
  }
  // True while there is a row.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    storeFailure(db_, "step");
  }
  qint64 int64(int column) const { return sqlite3_column_int64(stmt_, column); }
  // A counter of the statement's work since the last call (full-scan steps, sorts).
  qint64 takeStatus(int counter) { return sqlite3_stmt_status(stmt_, counter, 1); }
  QString text(int column) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                             sqlite3_column_bytes(stmt_, column));
  }
  Map fields(int column, FieldNameCache* names) const {
    return decodeFields(static_cast<const char*>(sqlite3_column_blob(stmt_, column)), sqlite3_column_bytes(stmt_, column),
                        names);
  }
  QByteArray blob(int column) const {
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)), sqlite3_column_bytes(stmt_, column));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

QString parentOf(const QString& documentPath) { return documentPath.left(documentPath.lastIndexOf(QLatin1Char('/'))); }
QString collectionIdOf(const QString& documentPath) {
  const QString parent = parentOf(documentPath);
  return parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1);
}

void collectArrays(const Map& map, const FieldPath& prefix, QList<std::pair<QString, QByteArray>>& out) {
  for (auto it = map.begin(); it != map.end(); ++it) {
    // Most fields are scalars: they need no path built.
    const ValueType type = it.value().type();
    if (type != ValueType::Array && type != ValueType::Map) continue;
    const FieldPath path = prefix.isEmpty() ? FieldPath(QStringList{it.key()}) : prefix.child(it.key());
    if (it.value().type() == ValueType::Array) {
      const QString field = path.canonical();
      for (const Value& e : it.value().toArray()) out.append({field, indexKey(e)});
    } else if (it.value().type() == ValueType::Map) {
      collectArrays(it.value().toMap(), path, out);
    }
  }
}

// The statements of one collection table, formatted once.
struct TableSql {
  explicit TableSql(int t)
      : load(QStringLiteral("SELECT id, data, create_time, update_time FROM c%1 WHERE path_key = ?").arg(t)),
        update(QStringLiteral("UPDATE c%1 SET data = ?, update_time = ? WHERE id = ?").arg(t)),
        insert(QStringLiteral("INSERT INTO c%1(path_key, parent, path, data, create_time, update_time) "
                              "VALUES(?, ?, ?, ?, ?, ?)")
                   .arg(t)),
        remove(QStringLiteral("DELETE FROM c%1 WHERE id = ?").arg(t)),
        removeArrays(QStringLiteral("DELETE FROM c%1_a WHERE doc = ?").arg(t)),
        insertArray(QStringLiteral("INSERT OR IGNORE INTO c%1_a(field, elem, doc) VALUES(?, ?, ?)").arg(t)) {}
  QString load, update, insert, remove, removeArrays, insertArray;
};

// A field with a key column: its canonical path (also as UTF-8, as the stored bytes are searched) and
// the column's name.
struct KeyColumn {
  QString field;
  QString column;
  QByteArray fieldUtf8;
};

// The SQL of one query shape, made once: translating builds many strings and checks the schema.
struct CompiledQuery {
  QString select;  // rows in order; selectLimited adds "LIMIT ?" for when SQLite applies the limit
  QString selectLimited;
  QString count;
  bool cursorsInSql = true;
};

// Enough shapes for any app; a runaway number of them starts the table afresh.
constexpr qsizetype kMaxCompiledQueries = 2000;

struct StoredDocument {
  qint64 rowId = 0;
  Document document;
  QByteArray blob;  // the encoded fields as stored
};

// The key of each key column for an encoded document (nothing where the field is absent).
QList<std::optional<QByteArray>> columnKeys(const QByteArray& blob, const QList<KeyColumn>& columns) {
  QList<std::optional<QByteArray>> keys;
  keys.reserve(columns.size());
  QByteArray key;
  for (const KeyColumn& c : columns) {
    if (fieldIndexKey(blob.constData(), blob.size(), c.fieldUtf8.constData(), c.fieldUtf8.size(), key))
      keys.append(key);
    else
      keys.append(std::nullopt);
  }
  return keys;
}

Binding keyBinding(const std::optional<QByteArray>& key) { return key ? Binding(*key) : Binding(std::monostate{}); }

}  // namespace

struct ServerStore::Impl {
  sqlite3* db = nullptr;
  QHash<QString, sqlite3_stmt*> statements;
  QHash<QString, int> tables;  // collection id -> table number
  QHash<int, std::shared_ptr<const TableSql>> tableSql;
  QHash<int, QString> loadManySql;
  QSet<QString> indexes;  // definitions known to exist
  QHash<QString, CompiledQuery> compiled;  // by query shape
  // Per table, the fields that have a key column (canonical field path, column name), in column order.
  QHash<int, QList<KeyColumn>> keyColumns;
  // INSERT statements per table and number of key columns.
  QHash<std::pair<int, qsizetype>, QString> insertSql;
  FieldNameCache names;
  AccessRules rules;
  Clock clock;
  Timestamp lastCommit;
  QueryStats stats;
  quint64 nextSubscription = 1;
  std::map<quint64, std::shared_ptr<ChangeListener>> listeners;
  QList<std::pair<PathPattern, Trigger>> triggers;
  std::deque<std::pair<Trigger, TriggerEvent>> triggerQueue;
  bool drainingTriggers = false;

  ~Impl() {
    for (sqlite3_stmt* s : std::as_const(statements)) sqlite3_finalize(s);
    if (db) sqlite3_close(db);
  }

  void exec(const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
      const QString message = QString::fromUtf8(error ? error : "");
      sqlite3_free(error);
      throwError(ErrorCode::Unavailable, QStringLiteral("Store statement failed: %1").arg(message));
    }
  }

  Statement prepare(const QString& sql) {
    auto it = statements.constFind(sql);
    if (it != statements.constEnd()) return Statement(db, it.value());
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      storeFailure(db, "prepare");
    statements.insert(sql, stmt);
    return Statement(db, stmt);
  }

  Timestamp serverNow() const {
    const Timestamp t = clock ? clock() : Timestamp::now();
    return std::max(t, lastCommit);
  }

  const TableSql& sql(int t) {
    auto it = tableSql.constFind(t);
    if (it == tableSql.constEnd()) it = tableSql.insert(t, std::make_shared<const TableSql>(t));
    return **it;
  }

  std::optional<int> table(const QString& collectionId) const {
    auto it = tables.constFind(collectionId);
    if (it == tables.constEnd()) return std::nullopt;
    return it.value();
  }

  int createTable(const QString& collectionId, QList<QString>& created) {
    if (auto t = table(collectionId)) return *t;
    Statement next = prepare(QStringLiteral("SELECT COALESCE(MAX(table_no), 0) + 1 FROM collections"));
    next.step();
    const int number = int(next.int64(0));
    const QString t = QStringLiteral("c%1").arg(number);
    exec(QStringLiteral("CREATE TABLE %1(id INTEGER PRIMARY KEY, path_key BLOB NOT NULL UNIQUE, parent TEXT NOT NULL, "
                        "path TEXT NOT NULL, data BLOB NOT NULL, create_time INTEGER NOT NULL, "
                        "update_time INTEGER NOT NULL)")
             .arg(t));
    exec(QStringLiteral("CREATE INDEX %1_parent ON %1(parent, path_key)").arg(t));
    exec(QStringLiteral("CREATE TABLE %1_a(field TEXT NOT NULL, elem BLOB NOT NULL, doc INTEGER NOT NULL, "
                        "PRIMARY KEY(field, elem, doc)) WITHOUT ROWID")
             .arg(t));
    exec(QStringLiteral("CREATE INDEX %1_a_doc ON %1_a(doc)").arg(t));
    Statement insert = prepare(QStringLiteral("INSERT INTO collections(collection_id, table_no) VALUES(?, ?)"));
    insert.bind(1, collectionId);
    insert.bind(2, qint64(number));
    insert.step();
    tables.insert(collectionId, number);
    created.append(collectionId);
    return number;
  }

  std::optional<StoredDocument> load(const QString& documentPath) {
    const std::optional<int> t = table(collectionIdOf(documentPath));
    if (!t) return std::nullopt;
    Statement s = prepare(sql(*t).load);
    s.bind(1, pathKey(documentPath));
    if (!s.step()) return std::nullopt;
    StoredDocument stored;
    stored.rowId = s.int64(0);
    stored.blob = s.blob(1);
    stored.document = Document{documentPath, s.fields(1, &names), Timestamp{s.int64(2)}, Timestamp{s.int64(3)}};
    return stored;
  }

  // The documents of a batch, a chunk of paths per statement: one statement per document costs
  // more in starting and finishing it than in finding the row. Every path gets an entry, nothing
  // for a missing document.
  void loadMany(const QList<Write>& writes, QHash<QString, std::optional<StoredDocument>>& out) {
    constexpr int kChunk = 64;
    QHash<int, QList<QString>> byTable;
    for (const Write& w : writes) {
      if (out.contains(w.path)) continue;
      out.insert(w.path, std::nullopt);
      if (const std::optional<int> t = table(collectionIdOf(w.path))) byTable[*t].append(w.path);
    }
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
      const int t = it.key();
      const QList<QString>& paths = it.value();
      QString& text = loadManySql[t];
      if (text.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < kChunk; ++i) marks << QStringLiteral("?");
        text = QStringLiteral("SELECT path, id, data, create_time, update_time FROM c%1 WHERE path_key IN (%2)")
                   .arg(QString::number(t), marks.join(QLatin1String(", ")));
      }
      for (qsizetype first = 0; first < paths.size(); first += kChunk) {
        QList<Binding> keys;
        keys.reserve(kChunk);
        for (qsizetype i = first; i < std::min<qsizetype>(first + kChunk, paths.size()); ++i) keys << pathKey(paths[i]);
        // A short last chunk repeats its last key: IN ignores the repeats.
        while (keys.size() < kChunk) keys << keys.last();
        Statement s = prepare(text);
        s.bindAll(keys);
        while (s.step()) {
          StoredDocument stored;
          stored.rowId = s.int64(1);
          stored.blob = s.blob(2);
          stored.document = Document{s.text(0), s.fields(2, &names), Timestamp{s.int64(3)}, Timestamp{s.int64(4)}};
          const QString path = stored.document.path;
          out.insert(path, std::move(stored));
        }
      }
    }
  }

  void ensureIndex(int t, const QStringList& columns) {
    const QString definition = QString::number(t) + QLatin1Char(':') + columns.join(QLatin1String(", "));
    if (indexes.contains(definition)) return;
    const QString name =
        QStringLiteral("c%1_x%2")
            .arg(t)
            .arg(QString::fromLatin1(QCryptographicHash::hash(definition.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON c%2(%3)").arg(name).arg(t).arg(columns.join(QLatin1String(", "))));
    indexes.insert(definition);
  }

  // The column holding the order-preserving key of a field, added (and filled from the stored
  // documents) the first time a query needs it. Plain columns, unlike expression indexes, let a write
  // that leaves a field alone skip that field's indexes.
  QString keyColumn(int t, const FieldPath& field) {
    const QString canonical = field.canonical();
    for (const KeyColumn& c : std::as_const(keyColumns[t]))
      if (c.field == canonical) return c.column;
    addKeyColumns(t, {canonical});
    return keyColumns[t].last().column;
  }

  // Adds the key columns that a query's fields lack, filled in one pass over the stored documents:
  // filling rewrites every row, which is the long part of preparing a new query shape.
  void ensureKeyColumns(int t, const Query& query) {
    QStringList missing;
    auto need = [&](const FieldPath& f) {
      if (f.isDocumentId()) return;
      const QString canonical = f.canonical();
      for (const KeyColumn& c : std::as_const(keyColumns[t]))
        if (c.field == canonical) return;
      if (!missing.contains(canonical)) missing << canonical;
    };
    for (const Filter& f : query.filters()) need(f.field);
    for (const OrderBy& o : query.explicitOrder()) need(o.field);
    if (!missing.isEmpty()) addKeyColumns(t, missing);
  }

  void addKeyColumns(int t, const QStringList& fields) {
    QList<KeyColumn>& list = keyColumns[t];
    QList<KeyColumn> added;
    QStringList assignments;
    for (const QString& canonical : fields) {
      const QString column = QStringLiteral("k%1").arg(list.size() + added.size() + 1);
      added.append(KeyColumn{canonical, column, canonical.toUtf8()});
      assignments << QStringLiteral("%1 = dv_key(data, %2)").arg(column, sqlLiteral(canonical));
    }
    exec(QStringLiteral("SAVEPOINT add_key_column"));
    try {
      for (const KeyColumn& c : std::as_const(added)) {
        exec(QStringLiteral("ALTER TABLE c%1 ADD COLUMN %2 BLOB").arg(t).arg(c.column));
        Statement insert = prepare(QStringLiteral("INSERT INTO key_columns(table_no, field, column_name) VALUES(?, ?, ?)"));
        insert.bind(1, qint64(t));
        insert.bind(2, c.field);
        insert.bind(3, c.column);
        insert.step();
      }
      exec(QStringLiteral("UPDATE c%1 SET %2").arg(t).arg(assignments.join(QLatin1String(", "))));
      exec(QStringLiteral("RELEASE add_key_column"));
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK TO add_key_column; RELEASE add_key_column", nullptr, nullptr, nullptr);
      throw;
    }
    list.append(added);
  }


  // Array elements of a document for array-contains; `previous` is the stored version, if any.
  void writeArrays(int t, qint64 rowId, const Map& fields, const Map* previous) {
    QList<std::pair<QString, QByteArray>> entries;
    collectArrays(fields, FieldPath(), entries);
    if (previous) {
      QList<std::pair<QString, QByteArray>> old;
      collectArrays(*previous, FieldPath(), old);
      if (old == entries) return;
      if (!old.isEmpty()) {
        Statement del = prepare(sql(t).removeArrays);
        del.bind(1, rowId);
        del.step();
      }
    }
    for (const auto& [field, key] : entries) {
      Statement ins = prepare(sql(t).insertArray);
      ins.bind(1, field);
      ins.bind(2, key);
      ins.bind(3, rowId);
      ins.step();
    }
  }

  void notify(const ChangeBatch& batch) {
    std::vector<std::shared_ptr<ChangeListener>> current;
    for (const auto& [id, listener] : listeners) current.push_back(listener);
    for (const auto& listener : current) {
      try {
        (*listener)(batch);
      } catch (const std::exception& e) {
        qWarning() << "change feed listener failed:" << e.what();
      }
    }
  }
};

ServerStore::ServerStore(const QString& filePath, AccessRules rules, Clock clock) : d_(std::make_unique<Impl>()) {
  d_->rules = std::move(rules);
  d_->clock = std::move(clock);
  const QByteArray path = filePath.toUtf8();
  if (sqlite3_open_v2(path.constData(), &d_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    const QString message = d_->db ? QString::fromUtf8(sqlite3_errmsg(d_->db)) : QStringLiteral("out of memory");
    throwError(ErrorCode::Unavailable, QStringLiteral("Cannot open the store \"%1\": %2").arg(filePath, message));
  }
  sqlite3_busy_timeout(d_->db, 5000);
  if (sqlite3_create_function_v2(d_->db, "dv_key", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                 dvKeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
    storeFailure(d_->db, "create dv_key");
  d_->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  d_->exec(QStringLiteral("PRAGMA synchronous=FULL"));
  d_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS collections(collection_id TEXT PRIMARY KEY, table_no INTEGER NOT NULL UNIQUE)"));
  d_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"));
  d_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS key_columns(table_no INTEGER NOT NULL, field TEXT NOT NULL, "
                          "column_name TEXT NOT NULL, PRIMARY KEY(table_no, field))"));
  {
    Statement s = d_->prepare(QStringLiteral("SELECT table_no, field, column_name FROM key_columns ORDER BY table_no, rowid"));
    while (s.step()) {
      const QString field = s.text(1);
      d_->keyColumns[int(s.int64(0))].append(KeyColumn{field, s.text(2), field.toUtf8()});
    }
  }
  {
    Statement s = d_->prepare(QStringLiteral("SELECT collection_id, table_no FROM collections"));
    while (s.step()) d_->tables.insert(s.text(0), int(s.int64(1)));
  }
  {
    Statement s = d_->prepare(QStringLiteral("SELECT value FROM meta WHERE key = 'last_commit'"));
    if (s.step()) d_->lastCommit = Timestamp{s.int64(0)};
  }
}

ServerStore::~ServerStore() = default;

AccessRules& ServerStore::rules() { return d_->rules; }

void ServerStore::addTrigger(const QString& documentPattern, Trigger trigger) {
  d_->triggers.append({PathPattern(documentPattern), std::move(trigger)});
}

quint64 ServerStore::subscribe(ChangeListener listener) {
  const quint64 id = d_->nextSubscription++;
  d_->listeners.emplace(id, std::make_shared<ChangeListener>(std::move(listener)));
  return id;
}

void ServerStore::unsubscribe(quint64 subscription) { d_->listeners.erase(subscription); }

Timestamp ServerStore::now() const { return d_->serverNow(); }

const QueryStats& ServerStore::lastQueryStats() const { return d_->stats; }

std::optional<Document> ServerStore::get(const Caller& caller, const QString& documentPath) {
  const QString path = ResourcePath::document(documentPath).toString();
  std::optional<StoredDocument> stored = d_->load(path);
  const Document* resource = stored ? &stored->document : nullptr;
  if (!d_->rules.canRead(caller, path, resource, d_->serverNow()))
    throwError(ErrorCode::PermissionDenied, QStringLiteral("Missing or insufficient permissions to read \"%1\"").arg(path));
  if (!stored) return std::nullopt;
  return std::move(stored->document);
}

namespace {

struct SqlQuery {
  QString where;
  QString orderBy;
  QList<Binding> bindings;
  bool cursorsInSql = true;  // false when the cursors are left to the row-by-row check
};

// The tightest bounds of the inequality filters on one key.
struct KeyRange {
  QByteArray low;
  bool lowInclusive = true;
  QByteArray high;
  bool highInclusive = true;
  bool hasLow = false, hasHigh = false;

  void raiseLow(const QByteArray& key, bool inclusive) {
    if (!hasLow || key > low || (key == low && !inclusive)) {
      if (!(hasLow && key == low && !lowInclusive)) lowInclusive = inclusive;
      low = key;
      hasLow = true;
    }
  }
  void lowerHigh(const QByteArray& key, bool inclusive) {
    if (!hasHigh || key < high || (key == high && !inclusive)) {
      if (!(hasHigh && key == high && !highInclusive)) highInclusive = inclusive;
      high = key;
      hasHigh = true;
    }
  }
};


QByteArray filterKey(const Filter& f, const Value& v) {
  return f.field.isDocumentId() ? pathKey(v.toReference().path) : indexKey(v);
}

// Translates filters and order into SQL over one collection table and makes sure an index serves it.
// With `sqlText` false only the bindings are made (for a shape translated before): the same walk
// over the query, so the bindings come in the same order, without building text or touching the
// schema.
SqlQuery translate(const Query& query, int table, const std::function<void(const QStringList&)>& ensureIndex,
                   const std::function<QString(const FieldPath&)>& keyColumn, bool reversed, bool sqlText = true) {
  auto keyExpression = [&](const FieldPath& field) {
    if (!sqlText) return QString();
    return field.isDocumentId() ? QStringLiteral("path_key") : keyColumn(field);
  };
  SqlQuery sql;
  QStringList where;
  QStringList indexColumns;
  if (!query.isCollectionGroup()) {
    if (sqlText) where << QStringLiteral("parent = ?");
    sql.bindings << query.collectionPath();
    indexColumns << QStringLiteral("parent");
  }
  QList<FieldPath> equalityFields;
  for (const Filter& f : query.filters())
    if ((f.op == FilterOp::Equal || f.op == FilterOp::In) && !f.field.isDocumentId() && !equalityFields.contains(f.field))
      equalityFields << f.field;
  const QList<OrderBy> order = query.normalizedOrder();
  if (sqlText) {
    std::sort(equalityFields.begin(), equalityFields.end());
    for (const FieldPath& f : equalityFields) indexColumns << keyExpression(f);

    const bool flipIndex = !order.isEmpty() && order.first().direction == Direction::Descending;
    QStringList orderTerms;
    for (const OrderBy& o : order) {
      const bool descending = (o.direction == Direction::Descending) != reversed;
      orderTerms << keyExpression(o.field) + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
      if (!o.field.isDocumentId() && !equalityFields.contains(o.field)) {
        const bool indexDescending = (o.direction == Direction::Descending) != flipIndex;
        indexColumns << keyExpression(o.field) + (indexDescending ? QStringLiteral(" DESC") : QString());
      }
      // Documents without an ordering field are left out. Every filter already implies the field, and
      // a range over all keys (all start above 0x00) lets SQLite check presence in the index itself.
      const bool filtered = std::any_of(query.filters().begin(), query.filters().end(),
                                        [&](const Filter& f) { return f.field == o.field; });
      if (!o.field.isDocumentId() && !filtered) where << keyExpression(o.field) + QStringLiteral(" >= X'00'");
    }
    const bool pathDescending = (order.last().direction == Direction::Descending) != flipIndex;
    indexColumns << QStringLiteral("path_key") + (pathDescending ? QStringLiteral(" DESC") : QString());
    ensureIndex(indexColumns);
    sql.orderBy = orderTerms.join(QLatin1String(", "));
  }

  auto placeholders = [&](const Filter& f) {
    QStringList marks;
    for (const Value& v : f.value.toArray()) {
      if (sqlText) marks << QStringLiteral("?");
      sql.bindings << filterKey(f, v);
    }
    return marks.join(QLatin1String(", "));
  };
  // Inequalities on one field merge into one range, kept in the order the fields first appear.
  QList<std::pair<FieldPath, KeyRange>> ranges;
  for (const Filter& f : query.filters()) {
    const QString key = keyExpression(f.field);
    switch (f.op) {
      case FilterOp::Equal:
        if (sqlText) where << key + QStringLiteral(" = ?");
        sql.bindings << filterKey(f, f.value);
        break;
      case FilterOp::NotEqual:
        if (sqlText) where << key + QStringLiteral(" != ?");
        sql.bindings << filterKey(f, f.value);
        break;
      case FilterOp::In: {
        const QString marks = placeholders(f);
        if (sqlText) where << key + QStringLiteral(" IN (") + marks + QLatin1Char(')');
        break;
      }
      case FilterOp::NotIn:
        if (f.value.toArray().contains(Value())) {
          if (sqlText) where << QStringLiteral("0");
        } else {
          const QString marks = placeholders(f);
          if (sqlText) where << key + QStringLiteral(" NOT IN (") + marks + QLatin1Char(')');
        }
        break;
      case FilterOp::Less:
      case FilterOp::LessOrEqual:
      case FilterOp::Greater:
      case FilterOp::GreaterOrEqual: {
        // SQLite seeks straight to the start of the merged range.
        const bool isLess = f.op == FilterOp::Less || f.op == FilterOp::LessOrEqual;
        const QByteArray typeLow = f.field.isDocumentId() ? QByteArray(1, 0x70) : typeLowerBound(f.value);
        const QByteArray typeHigh = f.field.isDocumentId() ? QByteArray(1, char(0x80)) : typeUpperBound(f.value);
        auto it = std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) { return r.first == f.field; });
        if (it == ranges.end()) it = ranges.insert(ranges.end(), {f.field, KeyRange{}});
        KeyRange& r = it->second;
        if (isLess) {
          r.raiseLow(typeLow, true);
          r.lowerHigh(filterKey(f, f.value), f.op == FilterOp::LessOrEqual);
        } else {
          r.raiseLow(filterKey(f, f.value), f.op == FilterOp::GreaterOrEqual);
          r.lowerHigh(typeHigh, false);
        }
        break;
      }
      case FilterOp::ArrayContains:
        if (sqlText) where << QStringLiteral("id IN (SELECT doc FROM c%1_a WHERE field = ? AND elem = ?)").arg(table);
        sql.bindings << f.field.canonical() << indexKey(f.value);
        break;
      case FilterOp::ArrayContainsAny: {
        if (sqlText) {
          QStringList marks;
          for (qsizetype i = 0; i < f.value.toArray().size(); ++i) marks << QStringLiteral("?");
          where << QStringLiteral("id IN (SELECT doc FROM c%1_a WHERE field = ? AND elem IN (%2))").arg(table).arg(marks.join(QLatin1String(", ")));
        }
        sql.bindings << f.field.canonical();
        for (const Value& v : f.value.toArray()) sql.bindings << indexKey(v);
        break;
      }
    }
  }
  for (const auto& [field, r] : std::as_const(ranges)) {
    if (sqlText) {
      const QString key = keyExpression(field);
      where << key + (r.lowInclusive ? QStringLiteral(" >= ?") : QStringLiteral(" > ?"))
            << key + (r.highInclusive ? QStringLiteral(" <= ?") : QStringLiteral(" < ?"));
    }
    sql.bindings << r.low << r.high;
  }
  // Cursors become one row-value comparison over the ordering keys when every ordering runs in one
  // direction, so that a page deep in a collection starts at its place in the index.
  const bool oneDirection = std::all_of(order.begin(), order.end(),
                                        [&](const OrderBy& o) { return o.direction == order.first().direction; });
  const bool descending = order.first().direction == Direction::Descending;
  auto cursor = [&](const std::optional<Bound>& bound, bool isStart) {
    if (!bound || bound->values.isEmpty()) return;
    QStringList keys, marks;
    for (qsizetype i = 0; i < bound->values.size(); ++i) {
      if (sqlText) {
        keys << keyExpression(order[i].field);
        marks << QStringLiteral("?");
      }
      sql.bindings << (order[i].field.isDocumentId() ? pathKey(bound->values[i].toReference().path)
                                                     : indexKey(bound->values[i]));
    }
    if (!sqlText) return;
    const bool greater = isStart != descending;
    const QString op = greater ? (bound->inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                               : (bound->inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
    where << QStringLiteral("(%1) %2 (%3)").arg(keys.join(QLatin1String(", ")), op, marks.join(QLatin1String(", ")));
  };
  if (oneDirection) {
    cursor(query.resolvedStart(), true);
    cursor(query.resolvedEnd(), false);
  } else {
    sql.cursorsInSql = !query.start() && !query.end();
  }
  if (sqlText) sql.where = where.isEmpty() ? QStringLiteral("1") : where.join(QLatin1String(" AND "));
  return sql;
}

// What makes two queries translate to the same SQL: everything but the values compared against
// (which become bindings), apart from the number of values a list filter or cursor has.
QString queryShape(const Query& query, int table, bool reversed) {
  QString shape = QString::number(table);
  shape += query.isCollectionGroup() ? QLatin1Char('g') : QLatin1Char('c');
  shape += reversed ? QLatin1Char('r') : QLatin1Char('f');
  auto field = [&](const FieldPath& f) {
    // Length first, so that no field name can pass for the text around it.
    shape += QString::number(f.canonical().size());
    shape += QLatin1Char(':');
    shape += f.canonical();
  };
  for (const Filter& f : query.filters()) {
    shape += QLatin1Char('w');
    field(f.field);
    shape += QString::number(int(f.op));
    if (f.op == FilterOp::In || f.op == FilterOp::NotIn || f.op == FilterOp::ArrayContainsAny) {
      shape += QLatin1Char(':');
      shape += QString::number(f.value.toArray().size());
      if (f.op == FilterOp::NotIn && f.value.toArray().contains(Value())) shape += QLatin1Char('n');
    }
  }
  for (const OrderBy& o : query.explicitOrder()) {
    shape += QLatin1Char('o');
    field(o.field);
    shape += o.direction == Direction::Ascending ? QLatin1Char('+') : QLatin1Char('-');
  }
  auto bound = [&](QChar name, const std::optional<Bound>& b) {
    if (!b) return;
    shape += name;
    shape += b->inclusive ? QLatin1Char('i') : QLatin1Char('x');
    // A document cursor resolves to a value per ordering; a value cursor has its own count.
    shape += b->document ? QStringLiteral("d") : QString::number(b->values.size());
  };
  bound(QLatin1Char('s'), query.start());
  bound(QLatin1Char('e'), query.end());
  return shape;
}

}  // namespace

namespace {

// Whether the caller may read documents of one parent collection, remembered per parent.
class ReadJudge {
 public:
  ReadJudge(const AccessRules& rules, const Caller& caller, Timestamp time) : rules_(rules), caller_(caller), time_(time) {}

  bool wholeCollection(const QString& collectionPath) {
    // Most queries read one collection: the last answer is kept apart from the table.
    if (hasLast_ && collectionPath == lastPath_) return lastAllowed_;
    if (hasLast_) whole_.insert(lastPath_, lastAllowed_);
    const bool allowed = lookUp(collectionPath);
    hasLast_ = true;
    lastPath_ = collectionPath;
    lastAllowed_ = allowed;
    return allowed;
  }
  bool document(const Document& d) {
    if (wholeCollection(parentOf(d.path))) return true;
    return rules_.canRead(caller_, d.path, &d, time_);
  }

 private:
  bool lookUp(const QString& collectionPath) {
    auto it = whole_.constFind(collectionPath);
    if (it != whole_.constEnd()) return it.value();
    return rules_.canReadWholeCollection(caller_, collectionPath);
  }

  const AccessRules& rules_;
  const Caller& caller_;
  Timestamp time_;
  QHash<QString, bool> whole_;
  bool hasLast_ = false;
  QString lastPath_;
  bool lastAllowed_ = false;
};

}  // namespace

namespace {

const CompiledQuery& compileQuery(QHash<QString, CompiledQuery>& cache, const Query& query, int table, bool reversed,
                                  const std::function<void()>& prepareColumns,
                                  const std::function<void(const QStringList&)>& ensureIndex,
                                  const std::function<QString(const FieldPath&)>& keyColumn, QList<Binding>& bindings) {
  const QString shape = queryShape(query, table, reversed);
  auto it = cache.find(shape);
  if (it != cache.end()) {
    bindings = translate(query, table, ensureIndex, keyColumn, reversed, false).bindings;
    return it.value();
  }
  prepareColumns();
  SqlQuery sql = translate(query, table, ensureIndex, keyColumn, reversed);
  CompiledQuery compiled;
  compiled.select = QStringLiteral("SELECT path, data, create_time, update_time FROM c%1 WHERE %2 ORDER BY %3")
                        .arg(QString::number(table), sql.where, sql.orderBy);
  compiled.selectLimited = compiled.select + QStringLiteral(" LIMIT ?");
  compiled.count = QStringLiteral("SELECT COUNT(*) FROM c%1 WHERE %2").arg(QString::number(table), sql.where);
  compiled.cursorsInSql = sql.cursorsInSql;
  bindings = std::move(sql.bindings);
  if (cache.size() >= kMaxCompiledQueries) cache.clear();
  return cache.insert(shape, std::move(compiled)).value();
}

}  // namespace

QueryResult ServerStore::runQuery(const Caller& caller, const Query& query) {
  query.validate();
  d_->stats = QueryStats{};
  QueryResult result;
  result.readTime = d_->serverNow();
  const std::optional<int> table = d_->table(query.collectionId());
  if (!table) return result;
  ReadJudge judge(d_->rules, caller, result.readTime);
  const bool whole = !query.isCollectionGroup() && judge.wholeCollection(query.collectionPath());
  if (!query.isCollectionGroup() && !whole && !d_->rules.hasDocumentReadRules(query.collectionPath())) return result;

  const bool reversed = query.limitCount() && query.limitType() == LimitType::Last;
  QList<Binding> bindings;
  const CompiledQuery& compiled = compileQuery(
      d_->compiled, query, *table, reversed, [&] { d_->ensureKeyColumns(*table, query); },
      [&](const QStringList& c) { d_->ensureIndex(*table, c); },
      [&](const FieldPath& f) { return d_->keyColumn(*table, f); }, bindings);
  const bool limitInSql = whole && compiled.cursorsInSql && query.limitCount();
  d_->stats.limitInSql = limitInSql;
  const bool checkBounds = !compiled.cursorsInSql;

  Statement s = d_->prepare(limitInSql ? compiled.selectLimited : compiled.select);
  s.bindAll(bindings);
  if (limitInSql) s.bind(int(bindings.size() + 1), *query.limitCount());
  s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
  s.takeStatus(SQLITE_STMTSTATUS_SORT);
  const qint64 limit = query.limitCount().value_or(-1);
  if (limit >= 0) result.documents.reserve(size_t(std::min<qint64>(limit, 1000)));
  while (s.step()) {
    ++d_->stats.rowsRead;
    Document d{s.text(0), s.fields(1, &d_->names), Timestamp{s.int64(2)}, Timestamp{s.int64(3)}};
    // SQL applied the filters (the conformance suite holds it to the in-memory semantics); cursors
    // that SQL could not take (mixed directions) are checked here.
    if (checkBounds && !query.withinBounds(d)) continue;
    if (!whole && !judge.document(d)) continue;
    result.documents.push_back(std::move(d));
    if (limit >= 0 && qint64(result.documents.size()) >= limit) break;
  }
  d_->stats.fullScanSteps = s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
  d_->stats.sorted = s.takeStatus(SQLITE_STMTSTATUS_SORT) > 0;
  if (reversed) std::reverse(result.documents.begin(), result.documents.end());
  return result;
}

qint64 ServerStore::count(const Caller& caller, const Query& query) {
  query.validate();
  d_->stats = QueryStats{};
  const std::optional<int> table = d_->table(query.collectionId());
  if (!table) return 0;
  const Timestamp time = d_->serverNow();
  ReadJudge judge(d_->rules, caller, time);
  const bool whole = !query.isCollectionGroup() && judge.wholeCollection(query.collectionPath());
  if (!query.isCollectionGroup() && !whole && !d_->rules.hasDocumentReadRules(query.collectionPath())) return 0;
  QList<Binding> bindings;
  const CompiledQuery& compiled = compileQuery(
      d_->compiled, query, *table, false, [&] { d_->ensureKeyColumns(*table, query); },
      [&](const QStringList& c) { d_->ensureIndex(*table, c); },
      [&](const FieldPath& f) { return d_->keyColumn(*table, f); }, bindings);
  if (whole && compiled.cursorsInSql && !query.limitCount()) {
    d_->stats.countInSql = true;
    Statement s = d_->prepare(compiled.count);
    s.bindAll(bindings);
    s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
    s.step();
    d_->stats.fullScanSteps = s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
    return s.int64(0);
  }
  // Counting what the caller may see means judging each document, as the results would be.
  QueryResult r = runQuery(caller, query);
  return qint64(r.documents.size());
}

void ServerStore::prepareIndexes(const Query& query) {
  query.validate();
  QList<QString> created;
  d_->exec(QStringLiteral("BEGIN IMMEDIATE"));
  int table;
  try {
    table = d_->createTable(query.collectionId(), created);
    d_->exec(QStringLiteral("COMMIT"));
  } catch (...) {
    sqlite3_exec(d_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    for (const QString& id : created) d_->tables.remove(id);
    throw;
  }
  d_->ensureKeyColumns(table, query);
  translate(
      query, table, [&](const QStringList& c) { d_->ensureIndex(table, c); },
      [&](const FieldPath& f) { return d_->keyColumn(table, f); }, false);
}

CommitResult ServerStore::commit(const Caller& caller, const QList<Write>& writes) {
  if (writes.size() > kMaxBatchWrites)
    throwError(ErrorCode::InvalidArgument, QStringLiteral("A batch holds at most %1 writes, not %2").arg(kMaxBatchWrites).arg(writes.size()));
  // A valid path is already in its one normal form (segments joined by single slashes).
  for (const Write& w : writes) validateWrite(w);
  const QList<Write>& normalized = writes;

  Impl& d = *d_;
  d.exec(QStringLiteral("BEGIN IMMEDIATE"));
  QList<QString> createdTables;
  CommitResult result;
  QList<DocumentChange> changes;
  try {
    const Timestamp now = d.clock ? d.clock() : Timestamp::now();
    const Timestamp commitTime = now > d.lastCommit ? now : Timestamp{d.lastCommit.micros + 1};
    result.commitTime = commitTime;

    QHash<QString, std::optional<StoredDocument>> before;  // as the batch found them
    QHash<QString, std::optional<Document>> after;
    QList<QString> touched;  // written (not only verified), in first-write order
    QSet<QString> touchedSet;
    before.reserve(normalized.size());
    after.reserve(normalized.size());
    touched.reserve(normalized.size());
    touchedSet.reserve(normalized.size());
    // A batch of a few writes reads its documents one by one as it goes.
    if (normalized.size() >= 8) d.loadMany(normalized, before);
    auto current = [&](const QString& path) -> std::optional<Document> {
      auto a = after.constFind(path);
      if (a != after.constEnd()) return a.value();
      if (!before.contains(path)) before.insert(path, d.load(path));
      const auto& b = before[path];
      return b ? std::optional<Document>(b->document) : std::nullopt;
    };

    for (const Write& w : normalized) {
      std::optional<Document> cur = current(w.path);
      const Precondition& p = w.precondition;
      if (p.exists && *p.exists && !cur)
        throwError(ErrorCode::NotFound, QStringLiteral("No document to update: \"%1\"").arg(w.path));
      if (p.exists && !*p.exists && cur)
        throwError(ErrorCode::AlreadyExists, QStringLiteral("Document already exists: \"%1\"").arg(w.path));
      if (p.updateTime && (!cur || cur->updateTime != *p.updateTime))
        throwError(ErrorCode::FailedPrecondition, QStringLiteral("Document \"%1\" changed since it was read").arg(w.path));
      result.updateTimes << commitTime;
      if (w.kind == WriteKind::Verify) continue;
      std::optional<Map> fields = applyWrite(w, cur ? std::optional<Map>(cur->data) : std::nullopt, commitTime);
      std::optional<Document> next;
      if (fields) {
        validateDocumentFields(w.path, *fields);
        next = Document{w.path, std::move(*fields), cur ? cur->createTime : commitTime, commitTime};
      }
      after.insert(w.path, std::move(next));
      if (!touchedSet.contains(w.path)) {
        touchedSet.insert(w.path);
        touched << w.path;
      }
    }

    auto beforeOf = [&](const QString& path) -> std::optional<Document> {
      if (!before.contains(path)) before.insert(path, d.load(path));
      const auto& b = before[path];
      return b ? std::optional<Document>(b->document) : std::nullopt;
    };
    auto afterOf = [&](const QString& path) -> std::optional<Document> {
      auto a = after.constFind(path);
      if (a != after.constEnd()) return a.value();
      return beforeOf(path);
    };

    for (const QString& path : touched) {
      const std::optional<Document> b = beforeOf(path);
      const std::optional<Document>& a = after[path];
      if (!b && !a) continue;
      if (!caller.backend) {
        const WriteOp op = !b ? WriteOp::Create : (a ? WriteOp::Update : WriteOp::Delete);
        const WriteRequest request{caller, path, {}, op, b, a, commitTime, beforeOf, afterOf};
        if (!d.rules.canWrite(request))
          throwError(ErrorCode::PermissionDenied, QStringLiteral("Missing or insufficient permissions to write \"%1\"").arg(path));
      }
      changes.append(DocumentChange{path, b, a});
    }

    for (const DocumentChange& change : std::as_const(changes)) {
      const std::optional<StoredDocument>& stored = before[change.path];
      const QString collectionId = collectionIdOf(change.path);
      if (change.after) {
        const int t = d.createTable(collectionId, createdTables);
        const QByteArray data = encodeFields(change.after->data);
        const QList<KeyColumn> columns = d.keyColumns.value(t);
        qint64 rowId;
        if (stored) {
          // Only the key columns whose value changed are set, so untouched fields keep their indexes.
          QList<Binding> bindings{data, change.after->updateTime.micros};
          QString changed;
          QByteArray key;
          for (const KeyColumn& c : columns) {
            // Equal stored bytes make equal keys: most fields are compared without making any.
            const char* oldStart = nullptr;
            const char* newStart = nullptr;
            qsizetype oldLength = 0, newLength = 0;
            const FieldBytes was = findFieldBytes(stored->blob.constData(), stored->blob.size(), c.fieldUtf8.constData(),
                                                  c.fieldUtf8.size(), &oldStart, &oldLength);
            const FieldBytes is = findFieldBytes(data.constData(), data.size(), c.fieldUtf8.constData(),
                                                 c.fieldUtf8.size(), &newStart, &newLength);
            if (was == FieldBytes::Absent && is == FieldBytes::Absent) continue;
            if (was == FieldBytes::Found && is == FieldBytes::Found && oldLength == newLength &&
                std::memcmp(oldStart, newStart, size_t(newLength)) == 0)
              continue;
            const bool present = fieldIndexKey(data.constData(), data.size(), c.fieldUtf8.constData(), c.fieldUtf8.size(), key);
            if (was == FieldBytes::Unknown) {
              // Quoted paths: compare the keys themselves.
              QByteArray oldKey;
              const bool wasPresent = fieldIndexKey(stored->blob.constData(), stored->blob.size(), c.fieldUtf8.constData(),
                                                    c.fieldUtf8.size(), oldKey);
              if (present == wasPresent && (!present || key == oldKey)) continue;
            }
            changed += QStringLiteral(", ") + c.column + QStringLiteral(" = ?");
            bindings << (present ? Binding(key) : Binding(std::monostate{}));
          }
          bindings << stored->rowId;
          Statement s = d.prepare(changed.isEmpty() ? d.sql(t).update
                                                    : QStringLiteral("UPDATE c%1 SET data = ?, update_time = ?%2 WHERE id = ?")
                                                          .arg(QString::number(t), changed));
          s.bindAll(bindings);
          s.step();
          rowId = stored->rowId;
        } else {
          QString& text = d.insertSql[{t, columns.size()}];
          if (text.isEmpty()) {
            text = QStringLiteral("INSERT INTO c%1(path_key, parent, path, data, create_time, update_time").arg(t);
            QString marks = QStringLiteral("?, ?, ?, ?, ?, ?");
            for (const KeyColumn& c : columns) {
              text += QStringLiteral(", ") + c.column;
              marks += QStringLiteral(", ?");
            }
            text += QStringLiteral(") VALUES(") + marks + QLatin1Char(')');
          }
          QList<Binding> bindings{pathKey(change.path), parentOf(change.path), change.path, data,
                                  change.after->createTime.micros, change.after->updateTime.micros};
          for (const std::optional<QByteArray>& key : columnKeys(data, columns)) bindings << keyBinding(key);
          Statement s = d.prepare(text);
          s.bindAll(bindings);
          s.step();
          rowId = sqlite3_last_insert_rowid(d.db);
        }
        d.writeArrays(t, rowId, change.after->data, stored ? &stored->document.data : nullptr);
      } else if (stored) {
        const int t = *d.table(collectionId);
        Statement s = d.prepare(d.sql(t).remove);
        s.bind(1, stored->rowId);
        s.step();
        Statement a = d.prepare(d.sql(t).removeArrays);
        a.bind(1, stored->rowId);
        a.step();
      }
    }
    Statement meta = d.prepare(QStringLiteral("INSERT INTO meta(key, value) VALUES('last_commit', ?) "
                                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    meta.bind(1, commitTime.micros);
    meta.step();
    d.exec(QStringLiteral("COMMIT"));
    d.lastCommit = commitTime;
  } catch (...) {
    sqlite3_exec(d.db, "ROLLBACK", nullptr, nullptr, nullptr);
    for (const QString& id : createdTables) d.tables.remove(id);
    // Indexes created inside the failed transaction are gone too.
    d.indexes.clear();
    d.compiled.clear();
    throw;
  }

  if (!changes.isEmpty()) {
    d.notify(ChangeBatch{result.commitTime, changes});
    for (const DocumentChange& change : std::as_const(changes)) {
      if (d.triggers.isEmpty()) break;
      const QStringList segments = change.path.split(QLatin1Char('/'));
      for (const auto& [pattern, trigger] : std::as_const(d.triggers)) {
        if (std::optional<PathParams> params = pattern.match(segments))
          d.triggerQueue.push_back({trigger, TriggerEvent{change.path, *params, change.before, change.after, result.commitTime}});
      }
    }
  }
  if (!d.drainingTriggers) {
    d.drainingTriggers = true;
    // Triggers that keep triggering each other would never return to the caller; a generous cap
    // turns such a loop into a logged fault.
    constexpr int kMaxTriggerRuns = 10000;
    int runs = 0;
    while (!d.triggerQueue.empty()) {
      if (++runs > kMaxTriggerRuns) {
        qWarning() << "backend triggers stopped after" << kMaxTriggerRuns << "runs from one commit;"
                   << d.triggerQueue.size() << "left undone";
        d.triggerQueue.clear();
        break;
      }
      auto [trigger, event] = std::move(d.triggerQueue.front());
      d.triggerQueue.pop_front();
      try {
        trigger(event, *this);
      } catch (const std::exception& e) {
        qWarning() << "backend trigger failed on" << event.path << ":" << e.what();
      }
    }
    d.drainingTriggers = false;
  }
  return result;
}

namespace {

class StoreTransactionIo final : public TransactionIo {
 public:
  StoreTransactionIo(ServerStore& store, const Caller& caller) : store_(store), caller_(caller) {}
  std::optional<Document> get(const QString& path) override { return store_.get(caller_, path); }
  CommitResult commit(const QList<Write>& writes) override { return store_.commit(caller_, writes); }

 private:
  ServerStore& store_;
  const Caller& caller_;
};

}  // namespace

CommitResult ServerStore::runTransaction(const Caller& caller, const std::function<void(Transaction&)>& body) {
  StoreTransactionIo io(*this, caller);
  return docdb::runTransaction(io, body);
}

}  // namespace dorv::platform::backend
