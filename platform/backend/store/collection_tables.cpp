/*
 * Keeps each collection id in a numbered table, c1, c2 and so on, and turns document reads, writes
 * and queries into SQL over it. Lookups use in-memory maps of tables and key columns, which
 * reload() fills from the catalogue and, on a shared database, renews when the schema version in
 * meta differs. A write stores the encoded fields, the keys of fields that queries have used, and
 * array elements in a side table such as c1_a. A query first gets its key columns, then its index,
 * then SQL text cached by shape. Table numbers passed in must come from these maps.
 */
#include "platform/backend/store/collection_tables.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>

#include "platform/docdb/error.h"

namespace dorv::platform::backend {

using namespace docdb;
using Binding = SqlValue;

namespace {

// Enough shapes for any app; a runaway number of them starts the table afresh.
constexpr qsizetype kMaxCompiledQueries = 2000;

// The key of each key column for an encoded document (nothing where the field is absent).
QList<std::optional<QByteArray>> columnKeys(const QByteArray& blob, const QList<KeyColumn>& columns) {
  // Entry i of the result belongs to columns[i]. An absent field still takes its place in the
  // list, since callers bind by position and a skipped entry would shift later keys into the wrong
  // columns.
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

// An absent field binds the empty alternative rather than an empty byte string, which would count
// as a key.
Binding keyBinding(const std::optional<QByteArray>& key) { return key ? Binding(*key) : Binding(std::monostate{}); }

// Rows whose key columns are filled from the client side per statement (PostgreSQL has no dv_key).
constexpr int kFillChunk = 256;

Map storedFields(const SqlRows& s, int column, FieldNameCache* names) {
  return decodeFields(s.blobData(column), s.bytes(column), names);
}

}  // namespace

// "rooms/r1/messages/m1" gives "rooms/r1/messages". Without a slash, lastIndexOf gives -1 and
// left(-1) returns the whole string.
QString parentOf(const QString& documentPath) { return documentPath.left(documentPath.lastIndexOf(QLatin1Char('/'))); }

// "rooms/r1/messages/m1" gives "messages". For "rooms/r1" the parent "rooms" has no slash, so
// mid(-1 + 1) keeps all of it. Collections with the same id under different documents therefore
// share one table, and the parent column tells them apart.
QString collectionIdOf(const QString& documentPath) {
  const QString parent = parentOf(documentPath);
  return parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1);
}

// The statements of one collection table, formatted once.
struct CollectionTables::TableSql {
  // SQL cannot bind a table name, so the number is formatted into the text. Array rows are
  // inserted with "or ignore" because (field, elem, doc) is the primary key, and a repeated
  // element must not fail the write.
  TableSql(int t, const SqlDialect& dialect)
      : load(QStringLiteral("SELECT id, data, create_time, update_time FROM c%1 WHERE path_key = ?").arg(t)),
        update(QStringLiteral("UPDATE c%1 SET data = ?, update_time = ? WHERE id = ?").arg(t)),
        remove(QStringLiteral("DELETE FROM c%1 WHERE id = ?").arg(t)),
        removeArrays(QStringLiteral("DELETE FROM c%1_a WHERE doc = ?").arg(t)),
        insertArray(dialect.insertOrIgnore(QStringLiteral("c%1_a").arg(t),
                                           {QStringLiteral("field"), QStringLiteral("elem"), QStringLiteral("doc")})) {}
  QString load, update, remove, removeArrays, insertArray;
};

void CollectionTables::createSchema(SqlEngine& db) {
  const SqlDialect& d = db.dialect();
  db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS collections(collection_id %1 PRIMARY KEY, "
                         "table_no %2 NOT NULL UNIQUE)")
              .arg(d.textType(), d.integerType()));
  // The primary key keeps a field from getting two key columns in one table, even when two
  // processes ask for it.
  db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS key_columns(table_no %1 NOT NULL, field %2 NOT NULL, "
                         "column_name %2 NOT NULL, PRIMARY KEY(table_no, field))")
              .arg(d.integerType(), d.textType()));
}

CollectionTables::CollectionTables(SqlEngine& db) : db_(db) { reload(); }

// Both maps are built aside and moved in at the end, so a query that throws leaves the old ones
// whole. The move replaces the lists in keyColumns_, so a reference into them must not be held
// across this call. Cached statement texts stay, as columns are only added here.
void CollectionTables::reload() {
  QHash<int, QList<KeyColumn>> keyColumns;
  QHash<QString, int> tables;
  {
    // Columns are numbered k1, k2, ... in the order they were added.
    std::unique_ptr<SqlRows> s = db_.query(QStringLiteral("SELECT table_no, field, column_name FROM key_columns "
                                                          "ORDER BY table_no, CAST(SUBSTR(column_name, 2) AS INTEGER)"),
                                           {});
    // Sorting by the number after the "k" puts k10 after k9, where text order would put it after
    // k1. The order matters: insert() binds keys by position under a text cached by column count,
    // and addKeyColumnsNow() numbers the next column from the list's size.
    while (s->step()) {
      const QString field = s->text(1);
      keyColumns[int(s->int64(0))].append(KeyColumn{field, s->text(2), field.toUtf8()});
    }
  }
  std::unique_ptr<SqlRows> s = db_.query(QStringLiteral("SELECT collection_id, table_no FROM collections"), {});
  while (s->step()) tables.insert(s->text(0), int(s->int64(1)));
  if (db_.shared()) {
    std::unique_ptr<SqlRows> v = db_.query(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'"), {});
    schemaVersion_ = v->step() ? v->int64(0) : 0;
  }
  keyColumns_ = std::move(keyColumns);
  tables_ = std::move(tables);
}

void CollectionTables::reloadIfChanged(qint64 schemaVersion) {
  if (schemaVersion != schemaVersion_) reload();
}

// Callers run this only after finding that something has to be added, so a change already made by
// another process does not raise the version again. schemaVersion_ is left as it was, so this
// object also reloads at its next version check.
void CollectionTables::schemaChanged() {
  if (!db_.shared()) return;
  // Every commit holds this row FOR SHARE from its start: the change waits here for the commits
  // under way to end, before it touches a table they may write, and one that began before it
  // fails on the row and runs again, now with the new columns.
  db_.run(QStringLiteral("UPDATE meta SET value = value + 1 WHERE key = 'schema_version'"), {});
}

// A collection already in memory costs no query; only a miss on a shared database reads the
// version, and the maps are read again only if it differs.
std::optional<int> CollectionTables::findTable(const QString& collectionId) {
  if (std::optional<int> t = table(collectionId)) return t;
  if (!db_.shared()) return std::nullopt;
  // Another process may have made it since.
  std::unique_ptr<SqlRows> v = db_.query(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'"), {});
  if (v->step()) reloadIfChanged(v->int64(0));
  return table(collectionId);
}

// The hash holds shared pointers, so the returned reference points at an object that stays put
// when later inserts make the hash grow.
const CollectionTables::TableSql& CollectionTables::sql(int t) {
  auto it = tableSql_.constFind(t);
  if (it == tableSql_.constEnd()) it = tableSql_.insert(t, std::make_shared<const TableSql>(t, db_.dialect()));
  return **it;
}

std::optional<int> CollectionTables::table(const QString& collectionId) const {
  auto it = tables_.constFind(collectionId);
  if (it == tables_.constEnd()) return std::nullopt;
  return it.value();
}

int CollectionTables::createTable(const QString& collectionId, QList<QString>& created) {
  if (auto t = table(collectionId)) return *t;
  const bool shared = db_.shared();
  // On a shared database the first callback renews the maps, so createTableNow() can see a table
  // that another process has just made and return without making a second.
  db_.changeSchema(
      [this, shared] {
        if (shared) reload();
      },
      [this, collectionId] { createTableNow(collectionId); });
  // Looked up again rather than handed back by the callback, because the table may have come in
  // through the reload.
  const std::optional<int> t = table(collectionId);
  if (!t) throwError(ErrorCode::Unavailable, QStringLiteral("Store table of \"%1\" was not made").arg(collectionId));
  // A table of a shared database is made in a transaction of its own, which stays.
  if (!shared) created.append(collectionId);
  return *t;
}

void CollectionTables::createTableNow(const QString& collectionId) {
  if (table(collectionId)) return;
  schemaChanged();
  const SqlDialect& d = db_.dialect();
  // With c1 to c3 recorded this gives 4; with no collections COALESCE turns the NULL maximum into
  // 0, and the first table is c1.
  std::unique_ptr<SqlRows> next =
      db_.query(QStringLiteral("SELECT COALESCE(MAX(table_no), 0) + 1 FROM collections"), {});
  next->step();
  const int number = int(next->int64(0));
  // Ends the read before the CREATE statements run on the same connection.
  next.reset();
  const QString t = QStringLiteral("c%1").arg(number);
  db_.exec(QStringLiteral("CREATE TABLE %1(%2, path_key %3 NOT NULL UNIQUE, parent %4 NOT NULL, "
                          "path %4 NOT NULL, data %3 NOT NULL, create_time %5 NOT NULL, "
                          "update_time %5 NOT NULL)")
               .arg(t, d.rowIdColumn(), d.bytesType(), d.textType(), d.integerType()));
  // Serves reading one parent's documents in path order. Finding a single document uses the index
  // that UNIQUE makes on path_key.
  db_.exec(QStringLiteral("CREATE INDEX %1_parent ON %1(parent, path_key)").arg(t));
  db_.exec(QStringLiteral("CREATE TABLE %1_a(field %2 NOT NULL, elem %3 NOT NULL, doc %4 NOT NULL, "
                          "PRIMARY KEY(field, elem, doc))%5")
               .arg(t, d.textType(), d.bytesType(), d.integerType(), d.keyedTableSuffix()));
  // The primary key of the side table starts with field and elem, which suits searching by
  // element. Deleting by document needs this index, or it would scan the table.
  db_.exec(QStringLiteral("CREATE INDEX %1_a_doc ON %1_a(doc)").arg(t));
  db_.run(QStringLiteral("INSERT INTO collections(collection_id, table_no) VALUES(?, ?)"),
          {collectionId, qint64(number)});
  // Recorded last, so an exception on the way leaves the collection unknown in memory.
  tables_.insert(collectionId, number);
}

void CollectionTables::forgetTables(const QList<QString>& createdTables) {
  for (const QString& id : createdTables) tables_.remove(id);
}

// The compiled queries must go along with the index names: compile() returns a cached shape before
// it reaches ensureIndex(), so a kept entry would run without its index from then on.
void CollectionTables::forgetIndexes() {
  indexes_.clear();
  compiled_.clear();
}

std::optional<StoredDocument> CollectionTables::load(const QString& documentPath) {
  const std::optional<int> t = findTable(collectionIdOf(documentPath));
  if (!t) return std::nullopt;
  const QList<Binding> key{pathKey(documentPath)};
  std::unique_ptr<SqlRows> s = db_.query(sql(*t).load, key);
  if (!s->step()) return std::nullopt;
  StoredDocument stored;
  stored.rowId = s->int64(0);
  // The raw bytes are kept beside the decoded fields because update() compares them with the new
  // encoding to find which key columns changed.
  stored.blob = s->blob(1);
  stored.document =
      Document{documentPath, storedFields(*s, 1, &names_), Timestamp{s->int64(2)}, Timestamp{s->int64(3)}};
  return stored;
}

// A chunk of paths per statement: one statement per document costs more in starting and finishing it
// than in finding the row.
void CollectionTables::loadMany(const QList<Write>& writes, QHash<QString, std::optional<StoredDocument>>& out) {
  constexpr int kChunk = 64;
  QHash<int, QList<QString>> byTable;
  for (const Write& w : writes) {
    // Two writes to one path ask for it once, and entries the caller already has are kept. The
    // empty entry put in next is also the final answer for a document that no row matches.
    if (out.contains(w.path)) continue;
    out.insert(w.path, std::nullopt);
    if (const std::optional<int> t = findTable(collectionIdOf(w.path))) byTable[*t].append(w.path);
  }
  for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
    const int t = it.key();
    const QList<QString>& paths = it.value();
    QString& text = loadManySql_[t];
    // Built with a fixed 64 marks, so every chunk of a table runs the same statement text,
    // whatever the batch size.
    if (text.isEmpty()) {
      QStringList marks;
      for (int i = 0; i < kChunk; ++i) marks << QStringLiteral("?");
      text = QStringLiteral("SELECT path, id, data, create_time, update_time FROM c%1 WHERE path_key IN (%2)")
                 .arg(QString::number(t), marks.join(QLatin1String(", ")));
    }
    // 70 paths make two statements: one with 64 keys, then one with the other 6 and 58 repeats of
    // the last.
    for (qsizetype first = 0; first < paths.size(); first += kChunk) {
      QList<Binding> keys;
      keys.reserve(kChunk);
      for (qsizetype i = first; i < std::min<qsizetype>(first + kChunk, paths.size()); ++i) keys << pathKey(paths[i]);
      // A short last chunk repeats its last key: IN ignores the repeats.
      while (keys.size() < kChunk) keys << keys.last();
      std::unique_ptr<SqlRows> s = db_.query(text, keys);
      // IN promises no row order, so each row's own path says which entry it fills.
      while (s->step()) {
        StoredDocument stored;
        stored.rowId = s->int64(1);
        stored.blob = s->blob(2);
        stored.document =
            Document{s->text(0), storedFields(*s, 2, &names_), Timestamp{s->int64(3)}, Timestamp{s->int64(4)}};
        // Copied first, because the map takes its key by reference, and moving the document out
        // would empty the string that reference names.
        const QString path = stored.document.path;
        out.insert(path, std::move(stored));
      }
    }
  }
}

// The keys are taken from data and the array elements from document.data, so both must describe
// the same fields. Returns -1 when there are no array elements, as the row is then only queued and
// has no id yet; a caller must not use that value as a row id.
qint64 CollectionTables::insert(int t, const QString& path, const QByteArray& data, const Document& document) {
  const QList<KeyColumn> columns = keyColumns_.value(t);
  // The column count is part of the cache key, so a table that gains a key column gets a new text
  // instead of one that leaves the column out.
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
  // Six fixed values, then one key per column in list order, matching the marks: two key columns
  // make eight bindings.
  QList<Binding> bindings{
      pathKey(path), parentOf(path), path, data, document.createTime.micros, document.updateTime.micros};
  for (const std::optional<QByteArray>& key : columnKeys(data, columns)) bindings << keyBinding(key);
  // The row's id is needed only for its array elements: without any, the insert goes with the
  // commit's next statements.
  QList<std::pair<QString, QByteArray>> elements;
  collectArrayElements(document.data, elements);
  if (elements.isEmpty()) {
    db_.runDeferred(text, bindings);
    return -1;
  }
  return db_.insert(text, bindings);
}

// stored.blob must be what the row holds now. It decides which key columns are left alone, and
// older bytes could leave a column with an outdated key.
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
    // The lengths are compared first, so memcmp stays inside both values.
    if (was == FieldBytes::Found && is == FieldBytes::Found && oldLength == newLength &&
        std::memcmp(oldStart, newStart, size_t(newLength)) == 0)
      continue;
    const bool present = fieldIndexKey(data.constData(), data.size(), c.fieldUtf8.constData(), c.fieldUtf8.size(), key);
    if (was == FieldBytes::Unknown) {
      // Quoted paths: compare the keys themselves.
      QByteArray oldKey;
      const bool wasPresent = fieldIndexKey(stored.blob.constData(), stored.blob.size(), c.fieldUtf8.constData(),
                                            c.fieldUtf8.size(), oldKey);
      // Unchanged means absent both times, or present both times with equal keys. The key is
      // compared only when present, as the buffer is shared by all columns of the loop.
      if (present == wasPresent && (!present || key == oldKey)) continue;
    }
    changed += QStringLiteral(", ") + c.column + QStringLiteral(" = ?");
    // A field that the new version dropped clears its column, so the old key no longer matches
    // queries.
    bindings << (present ? Binding(key) : Binding(std::monostate{}));
  }
  // The row id goes last, for the WHERE. If only k2 changed, the statement sets data, update_time
  // and k2, and four values are bound in that order.
  bindings << stored.rowId;
  db_.runDeferred(
      changed.isEmpty()
          ? sql(t).update
          : QStringLiteral("UPDATE c%1 SET data = ?, update_time = ?%2 WHERE id = ?").arg(QString::number(t), changed),
      bindings);
}

// The side table declares no foreign key, so its rows have to be deleted here; left behind, they
// would still name the removed row's id.
void CollectionTables::remove(int t, qint64 rowId) {
  const QList<Binding> id{rowId};
  db_.runDeferred(sql(t).remove, id);
  db_.runDeferred(sql(t).removeArrays, id);
}

// Elements are replaced as a whole, not one by one. Without elements and without a previous
// version nothing is written, so the -1 that insert() returns in that case does not reach a
// statement.
void CollectionTables::writeArrays(int t, qint64 rowId, const Map& fields, const Map* previous) {
  QList<std::pair<QString, QByteArray>> entries;
  collectArrayElements(fields, entries);
  if (previous) {
    QList<std::pair<QString, QByteArray>> old;
    collectArrayElements(*previous, old);
    if (old == entries) return;
    // Queued ahead of the inserts: run after them, it would delete the new elements too.
    if (!old.isEmpty()) db_.runDeferred(sql(t).removeArrays, {rowId});
  }
  for (const auto& [field, key] : entries) db_.runDeferred(sql(t).insertArray, {field, key, rowId});
}

void CollectionTables::ensureIndex(int t, const QStringList& columns) {
  // The index name is cut from a hash of this text, so one table and column list gives the same
  // name in every process, and its length does not grow with the number of columns.
  const QString definition = QString::number(t) + QLatin1Char(':') + columns.join(QLatin1String(", "));
  if (indexes_.contains(definition)) return;
  const QString name = QStringLiteral("c%1_x%2").arg(t).arg(
      QString::fromLatin1(QCryptographicHash::hash(definition.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)));
  const QString sql = db_.dialect().createIndex(name, QStringLiteral("c%1").arg(t), columns);
  if (db_.shared()) {
    // Behind the schema lock: two processes meeting one new shape create its index once.
    db_.changeSchema([] {}, [this, sql] { db_.exec(sql); });
  } else {
    db_.exec(sql);
  }
  // Noted only after the statement has run, so a failed creation is tried again next time.
  indexes_.insert(definition);
}

// The column holding the order-preserving key of a field, added (and filled from the stored
// documents) the first time a query needs it. Plain columns, unlike expression indexes, let a write
// that leaves a field alone skip that field's indexes.
QString CollectionTables::keyColumn(int t, const FieldPath& field) {
  const QString canonical = field.canonical();
  for (const KeyColumn& c : std::as_const(keyColumns_[t]))
    if (c.field == canonical) return c.column;
  // This may reload the maps and replace the list just searched, so the search below starts again
  // from keyColumns_.
  addKeyColumns(t, {canonical});
  for (const KeyColumn& c : std::as_const(keyColumns_[t]))
    if (c.field == canonical) return c.column;
  throwError(ErrorCode::Unavailable, QStringLiteral("Store key column of \"%1\" was not made").arg(canonical));
}

// Adds the key columns that a query's fields lack, filled in one pass over the stored documents:
// filling rewrites every row, which is the long part of preparing a new query shape.
void CollectionTables::ensureKeyColumns(int t, const Query& query) {
  QStringList missing;
  auto need = [&](const FieldPath& f) {
    // Needs no column of its own, as each row already has path_key.
    if (f.isDocumentId()) return;
    const QString canonical = f.canonical();
    for (const KeyColumn& c : std::as_const(keyColumns_[t]))
      if (c.field == canonical) return;
    // Each field goes in once: a filter on age with an order by age and name gives age, name.
    // addKeyColumnsNow() relies on this, as it checks fields against existing columns but not
    // against each other.
    if (!missing.contains(canonical)) missing << canonical;
  };
  for (const Filter& f : query.filters()) need(f.field);
  for (const OrderBy& o : query.explicitOrder()) need(o.field);
  if (!missing.isEmpty()) addKeyColumns(t, missing);
}

void CollectionTables::addKeyColumns(int t, const QStringList& fields) {
  db_.changeSchema(
      [this] {
        if (db_.shared()) reload();
      },
      [this, t, fields] { addKeyColumnsNow(t, fields); });
}

void CollectionTables::addKeyColumnsNow(int t, const QStringList& fields) {
  // Taken here and not before the schema change, whose reload on a shared database would leave the
  // reference dangling.
  QList<KeyColumn>& list = keyColumns_[t];
  QList<KeyColumn> added;
  QStringList assignments;
  for (const QString& canonical : fields) {
    // Another process may have added it meanwhile.
    if (std::any_of(list.begin(), list.end(), [&](const KeyColumn& c) { return c.field == canonical; })) continue;
    // Numbers run on without gaps: with k1 and k2 in place and one column already added in this
    // call, the next is k4.
    const QString column = QStringLiteral("k%1").arg(list.size() + added.size() + 1);
    added.append(KeyColumn{canonical, column, canonical.toUtf8()});
    // The field goes into the statement text, not a binding, so sqlLiteral() has to quote it.
    // These assignments are used only where the database itself can run dv_key.
    assignments << QStringLiteral("%1 = dv_key(data, %2)").arg(column, sqlLiteral(canonical));
  }
  if (added.isEmpty()) return;
  schemaChanged();
  for (const KeyColumn& c : std::as_const(added)) {
    db_.exec(QStringLiteral("ALTER TABLE c%1 ADD COLUMN %2 %3").arg(t).arg(c.column, db_.dialect().bytesType()));
    db_.run(QStringLiteral("INSERT INTO key_columns(table_no, field, column_name) VALUES(?, ?, ?)"),
            {qint64(t), c.field, c.column});
  }
  if (db_.dialect().isPostgres()) {
    fillKeyColumns(t, added);
  } else {
    db_.exec(QStringLiteral("UPDATE c%1 SET %2").arg(t).arg(assignments.join(QLatin1String(", "))));
  }
  // Joined to the known columns only once they exist and are filled, so an exception before this
  // leaves the list as it was.
  list.append(added);
}

// The new key columns of every stored document, computed here and written a chunk of rows per
// statement, all values bound.
void CollectionTables::fillKeyColumns(int t, const QList<KeyColumn>& added) {
  QStringList names, sets, row;
  for (const KeyColumn& c : added) {
    names << c.column;
    sets << QStringLiteral("%1 = v.%1").arg(c.column);
    row << QStringLiteral("CAST(? AS %1)").arg(db_.dialect().bytesType());
  }
  // Parameters in a VALUES list take no type from the columns they end up in, and PostgreSQL would
  // read them as text; the casts give the id and the keys their real types.
  const QString oneRow =
      QStringLiteral("(CAST(? AS %1), %2)").arg(db_.dialect().integerType(), row.join(QLatin1String(", ")));
  auto statement = [&](int rows) {
    QStringList values;
    for (int i = 0; i < rows; ++i) values << oneRow;
    return QStringLiteral("UPDATE c%1 AS t SET %2 FROM (VALUES %3) AS v(id, %4) WHERE t.id = v.id")
        .arg(QString::number(t), sets.join(QLatin1String(", ")), values.join(QLatin1String(", ")),
             names.join(QLatin1String(", ")));
  };
  const QString full = statement(kFillChunk);
  // Each pass reads on from the last id seen, so no pass reads a row twice. Starting at 0 relies
  // on ids being positive.
  qint64 after = 0;
  for (;;) {
    QList<Binding> bindings;
    int rows = 0;
    {
      // The inner block closes this result before the UPDATE below runs on the same connection.
      std::unique_ptr<SqlRows> s = db_.query(
          QStringLiteral("SELECT id, data FROM c%1 WHERE id > ? ORDER BY id LIMIT %2").arg(t).arg(kFillChunk), {after});
      while (s->step()) {
        after = s->int64(0);
        bindings << after;
        for (const std::optional<QByteArray>& key : columnKeys(s->blob(1), added)) bindings << keyBinding(key);
        ++rows;
      }
    }
    // 600 rows go as 256, 256 and 88, and the short chunk ends the loop. 512 rows fill two chunks
    // exactly, and a third read that finds nothing ends it here, before a statement with an empty
    // VALUES list could be built.
    if (rows == 0) break;
    db_.run(rows == kFillChunk ? full : statement(rows), bindings);
    if (rows < kFillChunk) break;
  }
}

// The column callback can change the schema, as keyColumn() adds what it does not find. Callers
// run ensureKeyColumns() first, so that missing columns are filled in one pass and not one by one
// during translation. It captures this, so the result must not outlive the object.
SqlTable CollectionTables::sqlTable(int t) {
  return SqlTable{QStringLiteral("c%1_a").arg(t), [this, t](const FieldPath& f) { return keyColumn(t, f); },
                  QStringLiteral("id"), &db_.dialect()};
}

// The returned reference points into compiled_ and holds only until the next compile() or
// forgetIndexes(), which may move or drop entries. What bindings held before is replaced.
const CompiledQuery& CollectionTables::compile(int t, const Query& query, bool reversed, QList<Binding>& bindings) {
  const QString shape = QString::number(t) + queryShape(query, reversed);
  auto it = compiled_.find(shape);
  if (it != compiled_.end()) {
    // The cached SQL comes from an earlier query of the same shape, so only the values are taken
    // from this one; their order must match what translateQuery() binds.
    bindings = queryBindings(query);
    return it.value();
  }
  // The order is fixed: translation asks for the names of key columns, and the index is built on
  // columns that must exist by then.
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
  // Cleared before the insert, so the entry returned is never among those dropped.
  if (compiled_.size() >= kMaxCompiledQueries) compiled_.clear();
  return compiled_.insert(shape, std::move(compiled)).value();
}

// Leaves compiled_ untouched: the first compile() of the shape still translates it, but finds its
// columns filled and, in forward order, its index made.
void CollectionTables::prepare(int t, const Query& query) {
  ensureKeyColumns(t, query);
  ensureIndex(t, translateQuery(query, sqlTable(t), false).indexColumns);
}

}  // namespace dorv::platform::backend
