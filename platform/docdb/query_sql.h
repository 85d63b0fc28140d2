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

struct SqlTable {
  QString arrays;  // the side table of array elements
  // The column holding the key of a field (never called for the document id).
  std::function<QString(const FieldPath&)> keyColumn;
  QString rowId = QStringLiteral("id");  // the column the side table's `doc` refers to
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
