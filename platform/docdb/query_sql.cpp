/*
 * Turns a query into SQL text and bound keys, so that SQLite filters and orders rows by comparing
 * encoded bytes. translateQuery and queryBindings share one walk, translate, which appends
 * bindings in the order in which it writes the matching `?`; a change to one side must keep the
 * other in step. The query's limit is not translated. queryShape describes a query without the
 * values it compares, collectArrayElements produces the pairs that the array filters look up, and
 * dv_key computes a field's key inside SQLite once registerKeyFunction has run on the connection.
 */
#include "platform/docdb/query_sql.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/docdb/error.h"
#include "platform/docdb/value_codec.h"

namespace dorv::platform::docdb {

using Binding = sqlite::Value;

namespace {

// The tightest bounds of the inequality filters on one key.
struct KeyRange {
  // The keys count only once hasLow and hasHigh are set. Each inequality in translate calls both
  // raiseLow and lowerHigh, so a stored range has two ends.
  QByteArray low;
  bool lowInclusive = true;
  QByteArray high;
  bool highInclusive = true;
  bool hasLow = false, hasHigh = false;

  // The larger key wins, and on equal keys the exclusive bound wins, being the narrower. Adding
  // `>= 3`, `> 5` and `>= 5` in turn leaves the key of 5, exclusive.
  void raiseLow(const QByteArray& key, bool inclusive) {
    if (!hasLow || key > low || (key == low && !inclusive)) {
      if (!(hasLow && key == low && !lowInclusive)) lowInclusive = inclusive;
      low = key;
      hasLow = true;
    }
  }
  // Mirrors raiseLow: the smaller key wins, and an equal key can only turn the end from inclusive
  // to exclusive.
  void lowerHigh(const QByteArray& key, bool inclusive) {
    if (!hasHigh || key < high || (key == high && !inclusive)) {
      if (!(hasHigh && key == high && !highInclusive)) highInclusive = inclusive;
      high = key;
      hasHigh = true;
    }
  }
};

// A filter on the document id is compared with path_key, so its value must be a reference, whose
// path is encoded.
QByteArray filterKey(const Filter& f, const Value& v) {
  return f.field.isDocumentId() ? pathKey(v.toReference().path) : indexKey(v);
}

// One walk over the query for both the text and the bindings: with `sqlText` false only the
// bindings are made, so they come in the same order without building text.
SqlQuery translate(const Query& query, const SqlTable* table, bool reversed, bool sqlText) {
  // The table is null in the bindings-only walk, so this has to return before using it.
  auto keyExpression = [&](const FieldPath& field) {
    if (!sqlText) return QString();
    return field.isDocumentId() ? QStringLiteral("path_key") : table->keyColumn(field);
  };
  SqlQuery sql;
  QStringList where;
  QStringList& indexColumns = sql.indexColumns;
  // A collection group gets neither the term nor the binding, so its rows are not narrowed by
  // collection here.
  if (!query.isCollectionGroup()) {
    if (sqlText) where << QStringLiteral("parent = ?");
    sql.bindings << query.collectionPath();
    indexColumns << QStringLiteral("parent");
  }
  QList<FieldPath> equalityFields;
  for (const Filter& f : query.filters())
    if ((f.op == FilterOp::Equal || f.op == FilterOp::In) && !f.field.isDocumentId() &&
        !equalityFields.contains(f.field))
      equalityFields << f.field;
  const QList<OrderBy> order = query.normalizedOrder();
  if (sqlText) {
    // Sorting makes the index independent of the order in which the filters were added: `a == 1, b
    // == 2` and `b == 2, a == 1` ask for the same columns.
    std::sort(equalityFields.begin(), equalityFields.end());
    for (const FieldPath& f : equalityFields) indexColumns << keyExpression(f);

    // Index directions are written relative to the first ordering, so that opposite orders share
    // one index, scanned forwards or backwards. For `a DESC, b ASC` with the path ascending, the
    // columns become `a, b DESC, path_key DESC`, the same as for `a ASC, b DESC` with the path
    // descending.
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
      // The smallest key is a literal and not a `?`, so this term needs no binding and cannot
      // shift the others.
      if (!o.field.isDocumentId() && !filtered) where << keyExpression(o.field) + QStringLiteral(" >= X'00'");
    }
    const bool pathDescending = (order.last().direction == Direction::Descending) != flipIndex;
    indexColumns << QStringLiteral("path_key") + (pathDescending ? QStringLiteral(" DESC") : QString());
    sql.orderBy = orderTerms.join(QLatin1String(", "));
  }

  // Call this once per list filter: it appends the bindings as a side effect, even when it returns
  // no marks.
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
      // An absent field has a NULL key, and NULL compared with `!=` is not true, so documents
      // lacking the field drop out without a further term.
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
        // A list holding null matches no document. The constant replaces the whole list, so no
        // element may be bound; queryShape marks this case with `n`.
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
        // An inequality stays within the type of its value: `x > 3` ends, exclusively, at the
        // upper bound of that type, so greater keys of other types do not match. The document id
        // uses fixed one-byte ends instead.
        const QByteArray typeLow = f.field.isDocumentId() ? QByteArray(1, 0x70) : typeLowerBound(f.value);
        const QByteArray typeHigh = f.field.isDocumentId() ? QByteArray(1, char(0x80)) : typeUpperBound(f.value);
        auto it = std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) { return r.first == f.field; });
        if (it == ranges.end()) it = ranges.insert(ranges.end(), {f.field, KeyRange{}});
        KeyRange& r = it->second;
        // For `x > 3` and `x <= 7`, the first filter sets low to the key of 3, exclusive, and high
        // to the type's upper bound. The second leaves low alone and brings high down to the key
        // of 7, inclusive, which gives `> ?` and `<= ?`.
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
        if (sqlText)
          where << QStringLiteral("%1 IN (SELECT doc FROM %2 WHERE field = ? AND elem = ?)")
                       .arg(table->rowId, table->arrays);
        sql.bindings << f.field.canonical() << indexKey(f.value);
        break;
      case FilterOp::ArrayContainsAny: {
        if (sqlText) {
          QStringList marks;
          for (qsizetype i = 0; i < f.value.toArray().size(); ++i) marks << QStringLiteral("?");
          where << QStringLiteral("%1 IN (SELECT doc FROM %2 WHERE field = ? AND elem IN (%3))")
                       .arg(table->rowId, table->arrays, marks.join(QLatin1String(", ")));
        }
        sql.bindings << f.field.canonical();
        for (const Value& v : f.value.toArray()) sql.bindings << indexKey(v);
        break;
      }
    }
  }
  // Ranges follow the terms of all other filters, wherever the inequalities stood in the query,
  // since a range is complete only after the last filter has been seen.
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
  const bool oneDirection =
      std::all_of(order.begin(), order.end(), [&](const OrderBy& o) { return o.direction == order.first().direction; });
  // Taking the first ordering relies on normalizedOrder adding the document id, which keeps the
  // list from being empty.
  const bool descending = order.first().direction == Direction::Descending;
  // A cursor may hold fewer values than there are orderings. Only that prefix is compared, so an
  // exclusive start skips every row tied on it and an inclusive one keeps them.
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
    // In a descending order the start is the largest key, so startAfter becomes `<` and endAt
    // becomes `>=`. The `reversed` flag plays no part: it changes the reading direction, not which
    // rows lie between the cursors.
    const bool greater = isStart != descending;
    const QString op = greater ? (bound->inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                               : (bound->inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
    where << QStringLiteral("(%1) %2 (%3)").arg(keys.join(QLatin1String(", ")), op, marks.join(QLatin1String(", ")));
  };
  if (oneDirection) {
    cursor(query.resolvedStart(), true);
    cursor(query.resolvedEnd(), false);
  } else {
    // One row comparison cannot express a cursor over mixed directions, so the caller has to check
    // it row by row. Without cursors nothing is left to check and the flag stays true.
    sql.cursorsInSql = !query.start() && !query.end();
  }
  if (sqlText) sql.where = where.isEmpty() ? QStringLiteral("1") : where.join(QLatin1String(" AND "));
  return sql;
}

}  // namespace

// A forward collection query with an equality on `a`, ordered by `b` ascending and starting at one
// value, gives `cfw1:a0o1:b+si1`.
QString queryShape(const Query& query, bool reversed) {
  QString shape;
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
  // The explicit orderings are enough: the rest of the normalized order follows from them and from
  // the filters already written.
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

SqlQuery translateQuery(const Query& query, const SqlTable& table, bool reversed) {
  return translate(query, &table, reversed, true);
}

// Direction affects only the ORDER BY text, so passing false for `reversed` gives the right
// bindings for both directions.
QList<sqlite::Value> queryBindings(const Query& query) { return translate(query, nullptr, false, false).bindings; }

namespace {

// Descends through maps but not into array elements: an element that is itself a map or array is
// keyed whole. Repeated elements give repeated pairs, so `{a: {b: [1, 1]}}` yields the same pair
// twice.
void collectArrays(const Map& map, const FieldPath& prefix, QList<std::pair<QString, QByteArray>>& out) {
  for (auto it = map.begin(); it != map.end(); ++it) {
    // Most fields are scalars: they need no path built.
    const ValueType type = it.value().type();
    if (type != ValueType::Array && type != ValueType::Map) continue;
    const FieldPath path = prefix.isEmpty() ? FieldPath(QStringList{it.key()}) : prefix.child(it.key());
    if (type == ValueType::Array) {
      const QString field = path.canonical();
      for (const Value& e : it.value().toArray()) out.append({field, indexKey(e)});
    } else {
      collectArrays(it.value().toMap(), path, out);
    }
  }
}

// SQLite calls this from C, so no exception may leave it; each becomes an SQL error. Each pointer
// is fetched before its size, because fetching can convert the value.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `key` is destroyed on
    // return.
    sqlite3_result_blob(context, key.constData(), int(key.size()), SQLITE_TRANSIENT);
  } catch (const std::exception& e) {
    sqlite3_result_error(context, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(context, "dv_key failed", -1);
  }
}

}  // namespace

void collectArrayElements(const Map& fields, QList<std::pair<QString, QByteArray>>& out) {
  collectArrays(fields, FieldPath(), out);
}

// Quotes are doubled, so `o'k` becomes `'o''k'`.
QString sqlLiteral(const QString& text) {
  if (text.contains(QChar(0))) throwError(ErrorCode::InvalidArgument, QStringLiteral("Field names cannot contain NUL"));
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The argument count of 2 is what lets dvKeyFunction read argv[0] and argv[1] unchecked.
// SQLITE_DETERMINISTIC permits dv_key in index expressions, so equal arguments must keep giving
// equal keys.
void registerKeyFunction(sqlite::Database& db) {
  if (sqlite3_create_function_v2(db.handle(), "dv_key", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                 nullptr, dvKeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
    db.fail(QStringLiteral("create dv_key"));
}

}  // namespace dorv::platform::docdb
