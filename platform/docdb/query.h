// A query over one collection or a collection group: filters, orderings, limits and cursors, and the
// in-memory form of its semantics (matching, ordering, cursors, limits) that every engine follows.
#pragma once

#include <QList>
#include <optional>
#include <vector>

#include "platform/docdb/document.h"
#include "platform/docdb/field_path.h"
#include "platform/docdb/path.h"
#include "platform/docdb/value.h"

namespace dorv::platform::docdb {

enum class FilterOp {
  Equal,
  NotEqual,
  Less,
  LessOrEqual,
  Greater,
  GreaterOrEqual,
  ArrayContains,
  ArrayContainsAny,
  In,
  NotIn,
};

// Parses "==", "!=", "<", "<=", ">", ">=", "array-contains", "array-contains-any", "in", "not-in".
FilterOp filterOpFromString(const QString& op);
bool isInequality(FilterOp op);

struct Filter {
  FieldPath field;
  FilterOp op;
  Value value;
};

enum class Direction { Ascending, Descending };

struct OrderBy {
  FieldPath field;
  Direction direction = Direction::Ascending;
};

// A cursor: values of the ordering fields (a prefix of them), or a document whose values are used.
struct Bound {
  Array values;
  std::optional<Document> document;
  bool inclusive = true;  // startAt / endAt; false for startAfter / endBefore
};

enum class LimitType { First, Last };

// The most values an `in` / `array-contains-any` and a `not-in` filter may list.
inline constexpr int kMaxDisjunction = 30;
inline constexpr int kMaxNotIn = 10;

class Query {
 public:
  // Refuses a path that is not a collection with "invalid-argument".
  static Query collection(const QString& collectionPath);
  // Every collection with this id, wherever it is nested.
  static Query collectionGroup(const QString& collectionId);

  // Each builder returns a new query; invalid combinations throw "invalid-argument".
  Query where(const FieldPath& field, FilterOp op, const Value& value) const;
  Query where(const QString& dottedField, const QString& op, const Value& value) const;
  Query orderBy(const FieldPath& field, Direction direction = Direction::Ascending) const;
  Query orderBy(const QString& dottedField, Direction direction = Direction::Ascending) const;
  Query limit(qint64 count) const;
  Query limitToLast(qint64 count) const;
  Query startAt(const Array& values) const;
  Query startAfter(const Array& values) const;
  Query endAt(const Array& values) const;
  Query endBefore(const Array& values) const;
  Query startAt(const Document& document) const;
  Query startAfter(const Document& document) const;
  Query endAt(const Document& document) const;
  Query endBefore(const Document& document) const;

  bool isCollectionGroup() const { return group_; }
  // The collection path, or the collection id of a group.
  const QString& collectionPath() const { return collection_; }
  QString collectionId() const;
  const QList<Filter>& filters() const { return filters_; }
  const QList<OrderBy>& explicitOrder() const { return orderBy_; }
  std::optional<qint64> limitCount() const { return limit_; }
  LimitType limitType() const { return limitType_; }
  const std::optional<Bound>& start() const { return start_; }
  const std::optional<Bound>& end() const { return end_; }

  // The full order: explicit orderings, then inequality fields not yet ordered, then the document id,
  // in the direction of the last explicit ordering.
  QList<OrderBy> normalizedOrder() const;
  // Cursors resolved to values for the normalized order (a document gives its fields and path);
  // "invalid-argument" when a cursor has more values than orderings or a document lacks a field.
  std::optional<Bound> resolvedStart() const;
  std::optional<Bound> resolvedEnd() const;
  // Refuses limitToLast without an ordering and cursors that do not fit the order.
  void validate() const;

  // Whether a document belongs to the queried collection(s).
  bool coversPath(const QString& documentPath) const;
  // Collection, filters and presence of every ordering field.
  bool matches(const Document& document) const;
  // Order of two matching documents under the normalized order.
  int compare(const Document& left, const Document& right) const;
  // Whether a matching document lies inside the resolved cursors.
  bool withinBounds(const Document& document) const;
  // The whole query over a set of candidates: matching, ordering, cursors and limit.
  std::vector<Document> run(std::vector<Document> candidates) const;

  // A stable text of the query's shape and values, for logs and cache keys.
  QString canonicalId() const;

 private:
  Query() = default;
  Value normalizeIdValue(const Value& value) const;
  std::optional<Bound> resolve(const std::optional<Bound>& bound) const;
  Query withBound(bool isStart, Bound bound) const;

  QString collection_;
  bool group_ = false;
  QList<Filter> filters_;
  QList<OrderBy> orderBy_;
  std::optional<qint64> limit_;
  LimitType limitType_ = LimitType::First;
  std::optional<Bound> start_;
  std::optional<Bound> end_;
};

// Whether a single filter holds for a document.
bool filterMatches(const Filter& filter, const Document& document);
// A document's position against cursor values under an order (prefix comparison, direction applied).
int compareToBound(const Document& document, const QList<OrderBy>& order, const Array& values);

}  // namespace dorv::platform::docdb
