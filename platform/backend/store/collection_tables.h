// The server store's tables: one table per collection id (each row a document with its
// encoded fields, parent collection path, order-preserving path key and key columns), a side table
// per collection of array elements, the key columns a query's fields need (added and filled the
// first time a shape runs) and the indexes of the query shapes, with the SQL of each shape made
// once. See server_store.h for why the layout is so.
//
// Runs on the store's thread; one object belongs to one ServerStore.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/docdb/document.h"
#include "platform/docdb/query.h"
#include "platform/docdb/query_sql.h"
#include "platform/docdb/value_codec.h"
#include "platform/docdb/write.h"
#include "platform/backend/store/sql_engine.h"

namespace dorv::platform::backend {

// A field with a key column: its canonical path (also as UTF-8, as the stored bytes are searched) and
// the column's name.
struct KeyColumn {
  QString field;
  QString column;
  QByteArray fieldUtf8;
};

struct StoredDocument {
  qint64 rowId = 0;
  docdb::Document document;
  QByteArray blob;  // the encoded fields as stored
};

// The SQL of one query shape over one table, made once: translating builds many strings and checks
// the schema.
struct CompiledQuery {
  QString select;  // rows in order; selectLimited adds "LIMIT ?" for when SQLite applies the limit
  QString selectLimited;
  QString count;
  bool cursorsInSql = true;
};

QString parentOf(const QString& documentPath);
QString collectionIdOf(const QString& documentPath);

class CollectionTables {
 public:
  // Creates the catalogue tables if needed (inside the caller's transaction).
  static void createSchema(SqlEngine& db);
  // Reads which collections and key columns exist; the schema is there already.
  explicit CollectionTables(SqlEngine& db);

  // Reads again which collections and key columns exist (other processes on a shared database add
  // them), now or when the schema version read inside a commit is not the one last read.
  void reload();
  void reloadIfChanged(qint64 schemaVersion);

  // The table of a collection as this object knows it, and as the database has it (looked for
  // again on a shared database, where another process may have made it).
  std::optional<int> table(const QString& collectionId) const;
  std::optional<int> findTable(const QString& collectionId);
  // The table of a collection, created (inside the caller's transaction) when it is new; its id is
  // appended to `created` so that a rollback can forget it.
  int createTable(const QString& collectionId, QList<QString>& created);
  // After a rolled-back transaction: the tables it created are gone.
  void forgetTables(const QList<QString>& createdTables);
  // After a rolled-back commit: indexes created inside it are gone too.
  void forgetIndexes();

  std::optional<StoredDocument> load(const QString& documentPath);
  // The documents of a batch; every path gets an entry, nothing for a missing document.
  void loadMany(const QList<docdb::Write>& writes, QHash<QString, std::optional<StoredDocument>>& out);

  // Stores a new document; returns its row id.
  qint64 insert(int table, const QString& path, const QByteArray& data, const docdb::Document& document);
  // Stores a new version of a stored document, setting only the key columns whose value changed.
  void update(int table, const StoredDocument& stored, const QByteArray& data, docdb::Timestamp updateTime);
  void remove(int table, qint64 rowId);
  // Array elements of a document for array-contains; `previous` is the stored version, if any.
  void writeArrays(int table, qint64 rowId, const docdb::Map& fields, const docdb::Map* previous);

  // The SQL of a query over a table and its bindings, with the key columns and index it needs.
  const CompiledQuery& compile(int table, const docdb::Query& query, bool reversed, QList<SqlValue>& bindings);
  // Creates the key columns and index a query shape needs, without compiling it.
  void prepare(int table, const docdb::Query& query);

  docdb::FieldNameCache* names() { return &names_; }

 private:
  struct TableSql;
  const TableSql& sql(int table);
  docdb::SqlTable sqlTable(int table);
  void ensureIndex(int table, const QStringList& columns);
  QString keyColumn(int table, const docdb::FieldPath& field);
  void ensureKeyColumns(int table, const docdb::Query& query);
  void addKeyColumns(int table, const QStringList& fields);
  void addKeyColumnsNow(int table, const QStringList& fields);
  void fillKeyColumns(int table, const QList<KeyColumn>& added);
  void createTableNow(const QString& collectionId);
  // Inside a schema change of a shared database: tells the other processes' commits.
  void schemaChanged();

  SqlEngine& db_;
  qint64 schemaVersion_ = 0;
  QHash<QString, int> tables_;  // collection id -> table number
  QHash<int, std::shared_ptr<const TableSql>> tableSql_;
  QHash<int, QString> loadManySql_;
  QSet<QString> indexes_;                   // definitions known to exist
  QHash<QString, CompiledQuery> compiled_;  // by query shape
  // Per table, the fields that have a key column (canonical field path, column name), in column order.
  QHash<int, QList<KeyColumn>> keyColumns_;
  // INSERT statements per table and number of key columns.
  QHash<std::pair<int, qsizetype>, QString> insertSql_;
  docdb::FieldNameCache names_;
};

}  // namespace dorv::platform::backend
