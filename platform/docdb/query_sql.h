// The translation of a query into SQL over a table of documents: its filters, order and cursors
// become a WHERE clause, an ORDER BY and the values to bind, compared through order-preserving keys
// (docdb::indexKey, whose memcmp order is the database's value order across types); plus the
// columns of the index that serves the query in order. No schema is touched here: the caller says
// which column holds each field's key and creates the index itself.
//
// The table has the columns `parent` (the parent collection's path), `path_key` (docdb::pathKey of
// the document's path) and a row id (`id` unless named otherwise), one key column per filtered or
// ordered field, and a side table of array elements (field, elem, doc) for `array-contains(-any)`,
// whose `doc` holds the row id. The server store and the client's cache both keep this layout, so
// that the same query reads the same rows from either.
//
// Pure functions: any thread; registerKeyFunction on the connection's thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/docdb/query.h"
#include "platform/sqlite/database.h"

namespace dorv::platform::docdb {

// What the two SQL engines of the stores spell differently, in one place: the store's and the
// cache's SQL is otherwise the same text. Statements are written with `?` for every bound value;
// parameters() turns them into the engine's markers.
class SqlDialect {
 public:
  enum class Engine { Sqlite, Postgres };
  constexpr explicit SqlDialect(Engine engine = Engine::Sqlite) : engine_(engine) {}
  static const SqlDialect& sqlite();
  static const SqlDialect& postgres();

  bool isPostgres() const { return engine_ == Engine::Postgres; }
  // `?` outside quoted text becomes `$1`, `$2`, ... on PostgreSQL; SQLite takes `?` as written.
  QString parameters(const QString& sql) const;
  // A condition that always holds or never does.
  QString always(bool holds) const;
  // The smallest key: every order-preserving key sorts at or after it (a test of presence).
  QString smallestKey() const;
  // Column types of stored bytes, integers and compared text (text that is only compared for
  // equality or byte order, never by language).
  QString bytesType() const;
  QString integerType() const;
  QString textType() const;
  // The row id column `id` of a table, numbered by the database; `neverReused`: a deleted row's
  // number is not given again.
  QString rowIdColumn(bool neverReused = false) const;
  // What ends the definition of a table that needs no row id of its own.
  QString keyedTableSuffix() const;
  // An INSERT that leaves an existing row of the same key alone.
  QString insertOrIgnore(const QString& table, const QStringList& columns) const;
  // An INSERT that replaces the other columns of an existing row of the same key.
  QString upsert(const QString& table, const QString& keyColumn, const QStringList& otherColumns) const;
  // An index, created when it is missing.
  QString createIndex(const QString& name, const QString& table, const QStringList& columns) const;

 private:
  Engine engine_;
};

struct SqlTable {
  QString arrays;  // the side table of array elements
  // The column holding the key of a field (never called for the document id).
  std::function<QString(const FieldPath&)> keyColumn;
  QString rowId = QStringLiteral("id");  // the column the side table's `doc` refers to
  const SqlDialect* dialect = &SqlDialect::sqlite();
};

struct SqlQuery {
  QString where;                  // "1" when nothing is filtered
  QString orderBy;                // the normalised order (reversed for a limit-to-last read from the end)
  QList<sqlite::Value> bindings;  // in the order of the `?` in `where`
  QStringList indexColumns;       // of an index that serves the filters' equalities and the order
  bool cursorsInSql = true;       // false when the cursors are left to the row-by-row check
};

// `reversed`: rows are read from the end of the order (a limit-to-last query).
SqlQuery translateQuery(const Query& query, const SqlTable& table, bool reversed);
// The bindings alone, in the same order as translateQuery's, for a shape translated before.
QList<sqlite::Value> queryBindings(const Query& query);
// What makes two queries translate to the same SQL: everything but the values compared against
// (which become bindings), apart from the number of values a list filter or cursor has.
QString queryShape(const Query& query, bool reversed);

// The rows of the side table for a document's fields: every element of every array, at any depth of
// maps, as (canonical field path, element key).
void collectArrayElements(const Map& fields, QList<std::pair<QString, QByteArray>>& out);
// A SQL string literal (field names become literals: SQLite matches an expression only against the
// same text); "invalid-argument" for text with NUL.
QString sqlLiteral(const QString& text);
// Makes dv_key(data, field) known to a connection: the key of one field of an encoded document, or
// NULL when absent. Key columns added to a filled table are filled with it in one statement.
void registerKeyFunction(sqlite::Database& db);

}  // namespace dorv::platform::docdb
