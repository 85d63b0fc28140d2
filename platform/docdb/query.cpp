/*
 * Builds queries step by step and evaluates them over documents in memory. Each building method
 * checks its argument and returns a changed copy, so a query can be shared and extended freely.
 * Cursors are stored as given and resolved against the full ordering only when needed, since that
 * ordering depends on the filters and orderings together. run() validates, keeps the documents
 * that match and lie within the cursors, sorts them and applies the limit last. Sorting, cursors
 * and the canonical id all use normalizedOrder() and so agree on one order.
 */
#include "platform/docdb/query.h"

#include <QStringList>

#include "platform/docdb/error.h"

namespace dorv::platform::docdb {

namespace {

// Being [[noreturn]], it can end a function that must return a value, as in filterOpFromString().
[[noreturn]] void invalid(const QString& message) { throwError(ErrorCode::InvalidArgument, message); }

bool arrayHas(const Array& array, const Value& value) {
  return std::any_of(array.begin(), array.end(), [&](const Value& e) { return e == value; });
}

// Looks into arrays and maps at any depth, so a transform nested in a filter or cursor value is
// found too.
bool containsTransform(const Value& value) {
  if (value.isTransform()) return true;
  if (value.type() == ValueType::Array)
    return std::any_of(value.toArray().begin(), value.toArray().end(), containsTransform);
  if (value.type() == ValueType::Map) return std::any_of(value.toMap().begin(), value.toMap().end(), containsTransform);
  return false;
}

// These texts serve three uses: parsing in filterOpFromString(), error messages and canonicalId().
// Changing one changes all three.
QString opText(FilterOp op) {
  switch (op) {
    case FilterOp::Equal:
      return QStringLiteral("==");
    case FilterOp::NotEqual:
      return QStringLiteral("!=");
    case FilterOp::Less:
      return QStringLiteral("<");
    case FilterOp::LessOrEqual:
      return QStringLiteral("<=");
    case FilterOp::Greater:
      return QStringLiteral(">");
    case FilterOp::GreaterOrEqual:
      return QStringLiteral(">=");
    case FilterOp::ArrayContains:
      return QStringLiteral("array-contains");
    case FilterOp::ArrayContainsAny:
      return QStringLiteral("array-contains-any");
    case FilterOp::In:
      return QStringLiteral("in");
    case FilterOp::NotIn:
      return QStringLiteral("not-in");
  }
  return {};
}

}  // namespace

// Searches through opText(), so parsing and printing cannot drift apart. An operator left out of
// this list is refused as unknown even if opText() names it.
FilterOp filterOpFromString(const QString& op) {
  static const FilterOp kAll[] = {FilterOp::Equal,         FilterOp::NotEqual,         FilterOp::Less,
                                  FilterOp::LessOrEqual,   FilterOp::Greater,          FilterOp::GreaterOrEqual,
                                  FilterOp::ArrayContains, FilterOp::ArrayContainsAny, FilterOp::In,
                                  FilterOp::NotIn};
  for (FilterOp candidate : kAll)
    if (opText(candidate) == op) return candidate;
  invalid(QStringLiteral("Unknown filter operator \"%1\"").arg(op));
}

// NotEqual and NotIn count as inequalities, so normalizedOrder() also sorts by their fields.
bool isInequality(FilterOp op) {
  switch (op) {
    case FilterOp::NotEqual:
    case FilterOp::Less:
    case FilterOp::LessOrEqual:
    case FilterOp::Greater:
    case FilterOp::GreaterOrEqual:
    case FilterOp::NotIn:
      return true;
    default:
      return false;
  }
}

Query Query::collection(const QString& collectionPath) {
  Query q;
  q.collection_ = ResourcePath::collection(collectionPath).toString();
  return q;
}

// collection_ holds a bare id here but a full path in a plain query; coversPath() and
// normalizeIdValue() branch on group_ for that reason.
Query Query::collectionGroup(const QString& collectionId) {
  if (collectionId.contains(QLatin1Char('/')))
    invalid(QStringLiteral("A collection group id cannot contain \"/\": \"%1\"").arg(collectionId));
  Query q;
  q.collection_ = ResourcePath::collection(collectionId).toString();
  q.group_ = true;
  return q;
}

QString Query::collectionId() const { return collection_.mid(collection_.lastIndexOf(QLatin1Char('/')) + 1); }

// Turns an id into the reference that Document::field() gives for the document-id path, so the two
// can be compared: in a query on "walls", "w1" becomes a reference to "walls/w1".
Value Query::normalizeIdValue(const Value& value) const {
  if (value.type() == ValueType::Reference) {
    // Called only for its checks; the parsed path is dropped.
    ResourcePath::document(value.toReference().path);
    return value;
  }
  if (value.type() != ValueType::String)
    invalid(QStringLiteral("A document id filter or cursor needs a string or a reference, not %1")
                .arg(value.debugString()));
  const QString text = value.toString();
  if (group_) {
    ResourcePath::document(text);  // a group query names documents by full path
    return Value::reference(text);
  }
  if (text.isEmpty() || text.contains(QLatin1Char('/')))
    invalid(QStringLiteral("A document id must be a plain id in a collection query: \"%1\"").arg(text));
  return Value::reference(collection_ + QLatin1Char('/') + text);
}

// All checks run before the copy is made, so a refused filter leaves no half-changed query behind.
Query Query::where(const FieldPath& field, FilterOp op, const Value& value) const {
  if (field.isEmpty()) invalid(QStringLiteral("Empty field path in a filter"));
  if (containsTransform(value)) invalid(QStringLiteral("Field transforms cannot be used in filters"));
  Value v = value;
  const bool listOp = op == FilterOp::In || op == FilterOp::NotIn || op == FilterOp::ArrayContainsAny;
  if (listOp) {
    if (v.type() != ValueType::Array || v.toArray().isEmpty())
      invalid(QStringLiteral("'%1' filters need a non-empty array").arg(opText(op)));
    const int max = op == FilterOp::NotIn ? kMaxNotIn : kMaxDisjunction;
    if (v.toArray().size() > max)
      invalid(QStringLiteral("'%1' filters support at most %2 values").arg(opText(op)).arg(max));
  }
  // The range test relies on the four comparison operators being declared together, from Less to
  // GreaterOrEqual.
  if (op >= FilterOp::Less && op <= FilterOp::GreaterOrEqual && (v.isNull() || v.isNaN()))
    invalid(QStringLiteral("Null and NaN support only equality comparisons"));
  if (field.isDocumentId()) {
    if (op == FilterOp::ArrayContains || op == FilterOp::ArrayContainsAny)
      invalid(QStringLiteral("Array filters cannot be used on the document id"));
    // Only In and NotIn get here, as ArrayContainsAny was refused just above; each element is
    // normalized on its own.
    if (listOp) {
      Array ids;
      for (const Value& e : v.toArray()) ids << normalizeIdValue(e);
      v = Value(std::move(ids));
    } else {
      v = normalizeIdValue(v);
    }
  }
  // Sees only the filters added so far. Filters may come in either order, so every forbidden pair
  // of different operators is checked from both sides: 'in' looks for 'not-in' and 'not-in' looks
  // for 'in'. A new rule needs both checks.
  auto has = [&](FilterOp o) {
    return std::any_of(filters_.begin(), filters_.end(), [o](const Filter& f) { return f.op == o; });
  };
  switch (op) {
    case FilterOp::ArrayContains:
    case FilterOp::ArrayContainsAny:
      if (has(FilterOp::ArrayContains) || has(FilterOp::ArrayContainsAny))
        invalid(QStringLiteral("A query supports one 'array-contains' or 'array-contains-any' filter"));
      if (op == FilterOp::ArrayContainsAny && has(FilterOp::NotIn))
        invalid(QStringLiteral("'array-contains-any' cannot be combined with 'not-in'"));
      break;
    case FilterOp::In:
      if (has(FilterOp::NotIn)) invalid(QStringLiteral("'in' cannot be combined with 'not-in'"));
      break;
    case FilterOp::NotIn:
      if (has(FilterOp::NotIn)) invalid(QStringLiteral("A query supports one 'not-in' filter"));
      if (has(FilterOp::NotEqual) || has(FilterOp::In) || has(FilterOp::ArrayContainsAny))
        invalid(QStringLiteral("'not-in' cannot be combined with '!=', 'in' or 'array-contains-any'"));
      break;
    case FilterOp::NotEqual:
      if (has(FilterOp::NotIn)) invalid(QStringLiteral("'!=' cannot be combined with 'not-in'"));
      break;
    default:
      break;
  }
  Query q = *this;
  q.filters_.append(Filter{field, op, v});
  return q;
}

// Goes through fromDotted(), so the text "__name__" filters by document id.
Query Query::where(const QString& dottedField, const QString& op, const Value& value) const {
  return where(FieldPath::fromDotted(dottedField), filterOpFromString(op), value);
}

Query Query::orderBy(const FieldPath& field, Direction direction) const {
  if (field.isEmpty()) invalid(QStringLiteral("Empty field path in orderBy"));
  // Cursor values are matched to orderings by position, so an ordering added afterwards could
  // change what the values already given refer to.
  if (start_ || end_) invalid(QStringLiteral("orderBy must come before cursors"));
  Query q = *this;
  q.orderBy_.append(OrderBy{field, direction});
  return q;
}

Query Query::orderBy(const QString& dottedField, Direction direction) const {
  return orderBy(FieldPath::fromDotted(dottedField), direction);
}

// The count and its type are single fields, so the last call of limit() or limitToLast() replaces
// any earlier one.
Query Query::limit(qint64 count) const {
  if (count <= 0) invalid(QStringLiteral("A query limit must be positive, not %1").arg(count));
  Query q = *this;
  q.limit_ = count;
  q.limitType_ = LimitType::First;
  return q;
}

// The need for an ordering is checked in validate() rather than here, so orderBy() may still
// follow.
Query Query::limitToLast(qint64 count) const {
  if (count <= 0) invalid(QStringLiteral("A query limit must be positive, not %1").arg(count));
  Query q = *this;
  q.limit_ = count;
  q.limitType_ = LimitType::Last;
  return q;
}

// A second cursor on the same side replaces the first, whether it was given as values or as a
// document.
Query Query::withBound(bool isStart, Bound bound) const {
  Query q = *this;
  (isStart ? q.start_ : q.end_) = std::move(bound);
  return q;
}

// The last member of the bound says whether documents equal to the cursor are kept. Values are not
// checked here; resolve() does that once the ordering is known.
Query Query::startAt(const Array& values) const { return withBound(true, Bound{values, std::nullopt, true}); }
Query Query::startAfter(const Array& values) const { return withBound(true, Bound{values, std::nullopt, false}); }
Query Query::endAt(const Array& values) const { return withBound(false, Bound{values, std::nullopt, true}); }
Query Query::endBefore(const Array& values) const { return withBound(false, Bound{values, std::nullopt, false}); }
Query Query::startAt(const Document& d) const { return withBound(true, Bound{{}, d, true}); }
Query Query::startAfter(const Document& d) const { return withBound(true, Bound{{}, d, false}); }
Query Query::endAt(const Document& d) const { return withBound(false, Bound{{}, d, true}); }
Query Query::endBefore(const Document& d) const { return withBound(false, Bound{{}, d, false}); }

// Completes the explicit orderings with the fields of inequality filters, in path order, and then
// the document id, all in the direction of the last explicit ordering. For example, filters b > 1
// and a < 5 with an ordering by c descending give c, a, b and __name__, all descending. With no
// explicit ordering the direction is ascending.
QList<OrderBy> Query::normalizedOrder() const {
  QList<OrderBy> order = orderBy_;
  const Direction last = order.isEmpty() ? Direction::Ascending : order.last().direction;
  auto ordered = [&](const FieldPath& f) {
    return std::any_of(order.begin(), order.end(), [&](const OrderBy& o) { return o.field == f; });
  };
  QList<FieldPath> inequalityFields;
  for (const Filter& f : filters_)
    if (isInequality(f.op) && !ordered(f.field) && !inequalityFields.contains(f.field)) inequalityFields << f.field;
  std::sort(inequalityFields.begin(), inequalityFields.end());
  for (const FieldPath& f : inequalityFields) order.append(OrderBy{f, last});
  // The document id breaks ties between equal field values. It is not added twice when an explicit
  // ordering or an inequality filter has already put it in the list.
  if (!ordered(FieldPath::documentId())) order.append(OrderBy{FieldPath::documentId(), last});
  return order;
}

// Reduces both kinds of cursor to a list of values in the positions of normalizedOrder(), the form
// compareToBound() expects.
std::optional<Bound> Query::resolve(const std::optional<Bound>& bound) const {
  if (!bound) return std::nullopt;
  const QList<OrderBy> order = normalizedOrder();
  Bound resolved{{}, std::nullopt, bound->inclusive};
  // A document cursor supplies a value for every ordering, the document id included, so it marks
  // the place of exactly that document even among others with equal fields.
  if (bound->document) {
    for (const OrderBy& o : order) {
      std::optional<Value> v = bound->document->field(o.field);
      if (!v)
        invalid(QStringLiteral("The cursor document \"%1\" has no field \"%2\"")
                    .arg(bound->document->path, o.field.canonical()));
      resolved.values << *v;
    }
    return resolved;
  }
  // Fewer values than orderings are allowed and fix only the leading ones. The implied orderings
  // count too: a query with one orderBy on an ordinary field and no filters takes up to two
  // values, the second a document id.
  if (bound->values.size() > order.size())
    invalid(QStringLiteral("Too many cursor values (%1) for %2 orderings").arg(bound->values.size()).arg(order.size()));
  for (qsizetype i = 0; i < bound->values.size(); ++i) {
    if (containsTransform(bound->values[i])) invalid(QStringLiteral("Field transforms cannot be cursor values"));
    resolved.values << (order[i].field.isDocumentId() ? normalizeIdValue(bound->values[i]) : bound->values[i]);
  }
  return resolved;
}

std::optional<Bound> Query::resolvedStart() const { return resolve(start_); }
std::optional<Bound> Query::resolvedEnd() const { return resolve(end_); }

// The resolved cursors are discarded; the calls are made for the errors they throw.
void Query::validate() const {
  if (limit_ && limitType_ == LimitType::Last && orderBy_.isEmpty())
    invalid(QStringLiteral("limitToLast queries need at least one orderBy"));
  resolvedStart();
  resolvedEnd();
}

// Compares the document's direct parent. "walls/w1/routes/r1" belongs to the collection
// "walls/w1/routes" and the group "routes", but not to the collection "walls".
bool Query::coversPath(const QString& documentPath) const {
  const qsizetype slash = documentPath.lastIndexOf(QLatin1Char('/'));
  if (slash <= 0) return false;
  const QStringView parent = QStringView(documentPath).left(slash);
  if (!group_) return parent == collection_;
  // For a root collection there is no second slash: the index is -1 and mid(0) takes the whole
  // parent.
  const qsizetype parentSlash = parent.lastIndexOf(QLatin1Char('/'));
  return parent.mid(parentSlash + 1) == collection_;
}

bool filterMatches(const Filter& filter, const Document& document) {
  const std::optional<Value> v = document.field(filter.field);
  // A document without the field fails every operator, including NotEqual and NotIn.
  if (!v) return false;
  switch (filter.op) {
    case FilterOp::Equal:
      return *v == filter.value;
    case FilterOp::NotEqual:
      return !(*v == filter.value);
    case FilterOp::Less:
    case FilterOp::LessOrEqual:
    case FilterOp::Greater:
    case FilterOp::GreaterOrEqual: {
      // Range operators match only values whose typeOrder() equals the operand's; without this
      // test the order between types would decide the match.
      if (typeOrder(v->type()) != typeOrder(filter.value.type())) return false;
      const int c = compareValues(*v, filter.value);
      if (filter.op == FilterOp::Less) return c < 0;
      if (filter.op == FilterOp::LessOrEqual) return c <= 0;
      if (filter.op == FilterOp::Greater) return c > 0;
      return c >= 0;
    }
    case FilterOp::ArrayContains:
      return v->type() == ValueType::Array && arrayHas(v->toArray(), filter.value);
    case FilterOp::ArrayContainsAny:
      if (v->type() != ValueType::Array) return false;
      return std::any_of(filter.value.toArray().begin(), filter.value.toArray().end(),
                         [&](const Value& e) { return arrayHas(v->toArray(), e); });
    case FilterOp::In:
      return arrayHas(filter.value.toArray(), *v);
    case FilterOp::NotIn:
      // A list that contains Value() rejects every document, whatever its field holds.
      if (arrayHas(filter.value.toArray(), Value())) return false;
      return !arrayHas(filter.value.toArray(), *v);
  }
  return false;
}

// Tests the path, the filters and the presence of the ordered fields; cursors are left to
// withinBounds() and the limit to run().
bool Query::matches(const Document& document) const {
  if (!coversPath(document.path)) return false;
  for (const Filter& f : filters_)
    if (!filterMatches(f, document)) return false;
  // Only the explicit orderings need this test. The implied ones come from inequality filters,
  // which have already rejected documents without the field, or from the document id, which is
  // never absent.
  for (const OrderBy& o : orderBy_)
    if (!document.field(o.field)) return false;
  return true;
}

// Negative when left comes first in the query's order. Descending orderings flip the sign, the
// document id's as well.
int Query::compare(const Document& left, const Document& right) const {
  for (const OrderBy& o : normalizedOrder()) {
    int c = o.field.isDocumentId()
                ? comparePaths(left.path, right.path)
                : compareValues(left.field(o.field).value_or(Value()), right.field(o.field).value_or(Value()));
    if (c != 0) return o.direction == Direction::Ascending ? c : -c;
  }
  return 0;
}

// Negative when the document comes before the cursor in query order, not in value order: with a
// descending ordering, 7 against a cursor at 5 is negative. Only as many orderings as there are
// values are compared, so all documents sharing those leading values give 0. The values must be
// resolved and the order must be normalizedOrder().
int compareToBound(const Document& document, const QList<OrderBy>& order, const Array& values) {
  for (qsizetype i = 0; i < values.size() && i < order.size(); ++i) {
    const OrderBy& o = order[i];
    int c = compareValues(document.field(o.field).value_or(Value()), values[i]);
    if (c != 0) return o.direction == Direction::Ascending ? c : -c;
  }
  return 0;
}

// Zero means the document stands at the cursor, so the inclusive flag decides: in ascending order
// startAt(5) keeps a 5 and startAfter(5) drops it. A shorter cursor does this for the whole group
// sharing its values.
bool Query::withinBounds(const Document& document) const {
  const QList<OrderBy> order = normalizedOrder();
  if (const auto s = resolvedStart()) {
    const int c = compareToBound(document, order, s->values);
    if (s->inclusive ? c < 0 : c <= 0) return false;
  }
  if (const auto e = resolvedEnd()) {
    const int c = compareToBound(document, order, e->values);
    if (e->inclusive ? c > 0 : c >= 0) return false;
  }
  return true;
}

std::vector<Document> Query::run(std::vector<Document> candidates) const {
  // Comes first so that an invalid query throws even when there are no candidates.
  validate();
  std::vector<Document> result;
  for (Document& d : candidates)
    if (matches(d) && withinBounds(d)) result.push_back(std::move(d));
  // std::sort may reorder equal elements, but the final comparison by path leaves no ties between
  // documents with different paths.
  std::sort(result.begin(), result.end(), [this](const Document& a, const Document& b) { return compare(a, b) < 0; });
  // The limit must follow the sort, or it would keep arbitrary documents. Of five results,
  // limitToLast(2) keeps the fourth and fifth, still in query order. The size test keeps the
  // iterator arithmetic in range.
  if (limit_ && qint64(result.size()) > *limit_) {
    if (limitType_ == LimitType::First)
      result.erase(result.begin() + *limit_, result.end());
    else
      result.erase(result.begin(), result.end() - *limit_);
  }
  return result;
}

// Queries on "walls" ordered by age descending with limit 10 give
// "coll:walls|o:age-|o:__name__-|lf:10". Implied orderings are written out, so naming them
// explicitly gives the same text; filters keep the order in which they were added. Invalid cursors
// throw here as they do in validate().
QString Query::canonicalId() const {
  QStringList parts;
  parts << (group_ ? QStringLiteral("group:") : QStringLiteral("coll:")) + collection_;
  // The three texts are passed in one arg() call, which substitutes them together, so a "%1"
  // inside a filter value is not taken for a placeholder.
  for (const Filter& f : filters_)
    parts << QStringLiteral("f:%1%2%3").arg(f.field.canonical(), opText(f.op), f.value.debugString());
  for (const OrderBy& o : normalizedOrder())
    parts << QStringLiteral("o:%1%2").arg(o.field.canonical(), o.direction == Direction::Ascending ? "+" : "-");
  if (limit_) parts << QStringLiteral("l%1:%2").arg(limitType_ == LimitType::First ? "f" : "l").arg(*limit_);
  // Writes "i" for an inclusive cursor and "x" for an exclusive one, which keeps startAt and
  // startAfter with the same values apart.
  auto bound = [&](const char* name, const std::optional<Bound>& b) {
    if (!b) return;
    QStringList v;
    for (const Value& e : b->values) v << e.debugString();
    parts << QStringLiteral("%1%2:%3").arg(QLatin1String(name), b->inclusive ? "i" : "x", v.join(QLatin1Char(',')));
  };
  // Resolved cursors are used, so a document cursor is written by its values, just like the same
  // cursor given as values.
  bound("s", resolvedStart());
  bound("e", resolvedEnd());
  return parts.join(QLatin1Char('|'));
}

}  // namespace dorv::platform::docdb
