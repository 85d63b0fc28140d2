#include "platform/backend/store/collection_tables.h"

#include <QCryptographicHash>
#include <cstring>

#include "platform/docdb/error.h"

namespace dorv::platform::backend {

using namespace docdb;
using Binding = sqlite::Value;

namespace {

// Enough shapes for any app; a runaway number of them starts the table afresh.
constexpr qsizetype kMaxCompiledQueries = 2000;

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

Map storedFields(const sqlite::Statement& s, int column, FieldNameCache* names) {
  return decodeFields(s.blobData(column), s.bytes(column), names);
}

}  // namespace

QString parentOf(const QString& documentPath) { return documentPath.left(documentPath.lastIndexOf(QLatin1Char('/'))); }

QString collectionIdOf(const QString& documentPath) {
  const QString parent = parentOf(documentPath);
  return parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1);
}

// The statements of one collection table, formatted once.
struct CollectionTables::TableSql {
  explicit TableSql(int t)
      : load(QStringLiteral("SELECT id, data, create_time, update_time FROM c%1 WHERE path_key = ?").arg(t)),
        update(QStringLiteral("UPDATE c%1 SET data = ?, update_time = ? WHERE id = ?").arg(t)),
        remove(QStringLiteral("DELETE FROM c%1 WHERE id = ?").arg(t)),
        removeArrays(QStringLiteral("DELETE FROM c%1_a WHERE doc = ?").arg(t)),
        insertArray(QStringLiteral("INSERT OR IGNORE INTO c%1_a(field, elem, doc) VALUES(?, ?, ?)").arg(t)) {}
  QString load, update, remove, removeArrays, insertArray;
};

void CollectionTables::createSchema(sqlite::Database& db) {
  db.exec(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS collections(collection_id TEXT PRIMARY KEY, table_no INTEGER NOT NULL UNIQUE)"));
  db.exec(
      QStringLiteral("CREATE TABLE IF NOT EXISTS key_columns(table_no INTEGER NOT NULL, field TEXT NOT NULL, "
                     "column_name TEXT NOT NULL, PRIMARY KEY(table_no, field))"));
}

CollectionTables::CollectionTables(sqlite::Database& db) : db_(db) {
  {
    sqlite::Statement s =
        db_.prepare(QStringLiteral("SELECT table_no, field, column_name FROM key_columns ORDER BY table_no, rowid"));
    while (s.step()) {
      const QString field = s.text(1);
      keyColumns_[int(s.int64(0))].append(KeyColumn{field, s.text(2), field.toUtf8()});
    }
  }
  sqlite::Statement s = db_.prepare(QStringLiteral("SELECT collection_id, table_no FROM collections"));
  while (s.step()) tables_.insert(s.text(0), int(s.int64(1)));
}

const CollectionTables::TableSql& CollectionTables::sql(int t) {
  auto it = tableSql_.constFind(t);
  if (it == tableSql_.constEnd()) it = tableSql_.insert(t, std::make_shared<const TableSql>(t));
  return **it;
}

std::optional<int> CollectionTables::table(const QString& collectionId) const {
  auto it = tables_.constFind(collectionId);
  if (it == tables_.constEnd()) return std::nullopt;
  return it.value();
}

int CollectionTables::createTable(const QString& collectionId, QList<QString>& created) {
  if (auto t = table(collectionId)) return *t;
  sqlite::Statement next = db_.prepare(QStringLiteral("SELECT COALESCE(MAX(table_no), 0) + 1 FROM collections"));
  next.step();
  const int number = int(next.int64(0));
  const QString t = QStringLiteral("c%1").arg(number);
  db_.exec(
      QStringLiteral("CREATE TABLE %1(id INTEGER PRIMARY KEY, path_key BLOB NOT NULL UNIQUE, parent TEXT NOT NULL, "
                     "path TEXT NOT NULL, data BLOB NOT NULL, create_time INTEGER NOT NULL, "
                     "update_time INTEGER NOT NULL)")
          .arg(t));
  db_.exec(QStringLiteral("CREATE INDEX %1_parent ON %1(parent, path_key)").arg(t));
  db_.exec(QStringLiteral("CREATE TABLE %1_a(field TEXT NOT NULL, elem BLOB NOT NULL, doc INTEGER NOT NULL, "
                          "PRIMARY KEY(field, elem, doc)) WITHOUT ROWID")
               .arg(t));
  db_.exec(QStringLiteral("CREATE INDEX %1_a_doc ON %1_a(doc)").arg(t));
  sqlite::Statement insert =
      db_.prepare(QStringLiteral("INSERT INTO collections(collection_id, table_no) VALUES(?, ?)"));
  insert.bind(1, collectionId);
  insert.bind(2, qint64(number));
  insert.step();
  tables_.insert(collectionId, number);
  created.append(collectionId);
  return number;
}

void CollectionTables::forgetTables(const QList<QString>& createdTables) {
  for (const QString& id : createdTables) tables_.remove(id);
}

void CollectionTables::forgetIndexes() {
  indexes_.clear();
  compiled_.clear();
}

std::optional<StoredDocument> CollectionTables::load(const QString& documentPath) {
  const std::optional<int> t = table(collectionIdOf(documentPath));
  if (!t) return std::nullopt;
  sqlite::Statement s = db_.prepare(sql(*t).load);
  s.bind(1, pathKey(documentPath));
  if (!s.step()) return std::nullopt;
  StoredDocument stored;
  stored.rowId = s.int64(0);
  stored.blob = s.blob(1);
  stored.document = Document{documentPath, storedFields(s, 1, &names_), Timestamp{s.int64(2)}, Timestamp{s.int64(3)}};
  return stored;
}

// A chunk of paths per statement: one statement per document costs more in starting and finishing it
// than in finding the row.
void CollectionTables::loadMany(const QList<Write>& writes, QHash<QString, std::optional<StoredDocument>>& out) {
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
    QString& text = loadManySql_[t];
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
      sqlite::Statement s = db_.prepare(text);
      s.bindAll(keys, true);
      while (s.step()) {
        StoredDocument stored;
        stored.rowId = s.int64(1);
        stored.blob = s.blob(2);
        stored.document =
            Document{s.text(0), storedFields(s, 2, &names_), Timestamp{s.int64(3)}, Timestamp{s.int64(4)}};
        const QString path = stored.document.path;
        out.insert(path, std::move(stored));
      }
    }
  }
}

qint64 CollectionTables::insert(int t, const QString& path, const QByteArray& data, const Document& document) {
  const QList<KeyColumn> columns = keyColumns_.value(t);
  QString& text = insertSql_[{t, columns.size()}];
  if (text.isEmpty()) {
    text = QStringLiteral("INSERT INTO c%1(path_key, parent, path, data, create_time, update_time").arg(t);
    QString marks = QStringLiteral("?, ?, ?, ?, ?, ?");
    for (const KeyColumn& c : columns) {
      text += QStringLiteral(", ") + c.column;
      marks += QStringLiteral(", ?");
    }
    text += QStringLiteral(") VALUES(") + marks + QLatin1Char(')');
  }
  QList<Binding> bindings{
      pathKey(path), parentOf(path), path, data, document.createTime.micros, document.updateTime.micros};
  for (const std::optional<QByteArray>& key : columnKeys(data, columns)) bindings << keyBinding(key);
  sqlite::Statement s = db_.prepare(text);
  s.bindAll(bindings, true);
  s.step();
  return db_.lastInsertRowId();
}

void CollectionTables::update(int t, const StoredDocument& stored, const QByteArray& data, Timestamp updateTime) {
  const QList<KeyColumn> columns = keyColumns_.value(t);
  // Only the key columns whose value changed are set, so untouched fields keep their indexes.
  QList<Binding> bindings{data, updateTime.micros};
  QString changed;
  QByteArray key;
  for (const KeyColumn& c : columns) {
    // Equal stored bytes make equal keys: most fields are compared without making any.
    const char* oldStart = nullptr;
    const char* newStart = nullptr;
    qsizetype oldLength = 0, newLength = 0;
    const FieldBytes was = findFieldBytes(stored.blob.constData(), stored.blob.size(), c.fieldUtf8.constData(),
                                          c.fieldUtf8.size(), &oldStart, &oldLength);
    const FieldBytes is = findFieldBytes(data.constData(), data.size(), c.fieldUtf8.constData(), c.fieldUtf8.size(),
                                         &newStart, &newLength);
    if (was == FieldBytes::Absent && is == FieldBytes::Absent) continue;
    if (was == FieldBytes::Found && is == FieldBytes::Found && oldLength == newLength &&
        std::memcmp(oldStart, newStart, size_t(newLength)) == 0)
      continue;
    const bool present = fieldIndexKey(data.constData(), data.size(), c.fieldUtf8.constData(), c.fieldUtf8.size(), key);
    if (was == FieldBytes::Unknown) {
      // Quoted paths: compare the keys themselves.
      QByteArray oldKey;
      const bool wasPresent = fieldIndexKey(stored.blob.constData(), stored.blob.size(), c.fieldUtf8.constData(),
                                            c.fieldUtf8.size(), oldKey);
      if (present == wasPresent && (!present || key == oldKey)) continue;
    }
    changed += QStringLiteral(", ") + c.column + QStringLiteral(" = ?");
    bindings << (present ? Binding(key) : Binding(std::monostate{}));
  }
  bindings << stored.rowId;
  sqlite::Statement s = db_.prepare(
      changed.isEmpty()
          ? sql(t).update
          : QStringLiteral("UPDATE c%1 SET data = ?, update_time = ?%2 WHERE id = ?").arg(QString::number(t), changed));
  s.bindAll(bindings, true);
  s.step();
}

void CollectionTables::remove(int t, qint64 rowId) {
  sqlite::Statement s = db_.prepare(sql(t).remove);
  s.bind(1, rowId);
  s.step();
  sqlite::Statement a = db_.prepare(sql(t).removeArrays);
  a.bind(1, rowId);
  a.step();
}

void CollectionTables::writeArrays(int t, qint64 rowId, const Map& fields, const Map* previous) {
  QList<std::pair<QString, QByteArray>> entries;
  collectArrayElements(fields, entries);
  if (previous) {
    QList<std::pair<QString, QByteArray>> old;
    collectArrayElements(*previous, old);
    if (old == entries) return;
    if (!old.isEmpty()) {
      sqlite::Statement del = db_.prepare(sql(t).removeArrays);
      del.bind(1, rowId);
      del.step();
    }
  }
  for (const auto& [field, key] : entries) {
    sqlite::Statement ins = db_.prepare(sql(t).insertArray);
    ins.bind(1, field);
    ins.bind(2, key);
    ins.bind(3, rowId);
    ins.step();
  }
}

void CollectionTables::ensureIndex(int t, const QStringList& columns) {
  const QString definition = QString::number(t) + QLatin1Char(':') + columns.join(QLatin1String(", "));
  if (indexes_.contains(definition)) return;
  const QString name = QStringLiteral("c%1_x%2").arg(t).arg(
      QString::fromLatin1(QCryptographicHash::hash(definition.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)));
  db_.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON c%2(%3)")
               .arg(name)
               .arg(t)
               .arg(columns.join(QLatin1String(", "))));
  indexes_.insert(definition);
}

// The column holding the order-preserving key of a field, added (and filled from the stored
// documents) the first time a query needs it. Plain columns, unlike expression indexes, let a write
// that leaves a field alone skip that field's indexes.
QString CollectionTables::keyColumn(int t, const FieldPath& field) {
  const QString canonical = field.canonical();
  for (const KeyColumn& c : std::as_const(keyColumns_[t]))
    if (c.field == canonical) return c.column;
  addKeyColumns(t, {canonical});
  return keyColumns_[t].last().column;
}

// Adds the key columns that a query's fields lack, filled in one pass over the stored documents:
// filling rewrites every row, which is the long part of preparing a new query shape.
void CollectionTables::ensureKeyColumns(int t, const Query& query) {
  QStringList missing;
  auto need = [&](const FieldPath& f) {
    if (f.isDocumentId()) return;
    const QString canonical = f.canonical();
    for (const KeyColumn& c : std::as_const(keyColumns_[t]))
      if (c.field == canonical) return;
    if (!missing.contains(canonical)) missing << canonical;
  };
  for (const Filter& f : query.filters()) need(f.field);
  for (const OrderBy& o : query.explicitOrder()) need(o.field);
  if (!missing.isEmpty()) addKeyColumns(t, missing);
}

void CollectionTables::addKeyColumns(int t, const QStringList& fields) {
  QList<KeyColumn>& list = keyColumns_[t];
  QList<KeyColumn> added;
  QStringList assignments;
  for (const QString& canonical : fields) {
    const QString column = QStringLiteral("k%1").arg(list.size() + added.size() + 1);
    added.append(KeyColumn{canonical, column, canonical.toUtf8()});
    assignments << QStringLiteral("%1 = dv_key(data, %2)").arg(column, sqlLiteral(canonical));
  }
  sqlite::Transaction savepoint(db_, QStringLiteral("add_key_column"));
  for (const KeyColumn& c : std::as_const(added)) {
    db_.exec(QStringLiteral("ALTER TABLE c%1 ADD COLUMN %2 BLOB").arg(t).arg(c.column));
    sqlite::Statement insert =
        db_.prepare(QStringLiteral("INSERT INTO key_columns(table_no, field, column_name) VALUES(?, ?, ?)"));
    insert.bind(1, qint64(t));
    insert.bind(2, c.field);
    insert.bind(3, c.column);
    insert.step();
  }
  db_.exec(QStringLiteral("UPDATE c%1 SET %2").arg(t).arg(assignments.join(QLatin1String(", "))));
  savepoint.commit();
  list.append(added);
}

SqlTable CollectionTables::sqlTable(int t) {
  return SqlTable{QStringLiteral("c%1_a").arg(t), [this, t](const FieldPath& f) { return keyColumn(t, f); }};
}

const CompiledQuery& CollectionTables::compile(int t, const Query& query, bool reversed, QList<Binding>& bindings) {
  const QString shape = QString::number(t) + queryShape(query, reversed);
  auto it = compiled_.find(shape);
  if (it != compiled_.end()) {
    bindings = queryBindings(query);
    return it.value();
  }
  ensureKeyColumns(t, query);
  SqlQuery sql = translateQuery(query, sqlTable(t), reversed);
  ensureIndex(t, sql.indexColumns);
  CompiledQuery compiled;
  compiled.select = QStringLiteral("SELECT path, data, create_time, update_time FROM c%1 WHERE %2 ORDER BY %3")
                        .arg(QString::number(t), sql.where, sql.orderBy);
  compiled.selectLimited = compiled.select + QStringLiteral(" LIMIT ?");
  compiled.count = QStringLiteral("SELECT COUNT(*) FROM c%1 WHERE %2").arg(QString::number(t), sql.where);
  compiled.cursorsInSql = sql.cursorsInSql;
  bindings = std::move(sql.bindings);
  if (compiled_.size() >= kMaxCompiledQueries) compiled_.clear();
  return compiled_.insert(shape, std::move(compiled)).value();
}

void CollectionTables::prepare(int t, const Query& query) {
  ensureKeyColumns(t, query);
  ensureIndex(t, translateQuery(query, sqlTable(t), false).indexColumns);
}

}  // namespace dorv::platform::backend
