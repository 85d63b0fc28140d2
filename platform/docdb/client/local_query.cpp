/*
 * Filters candidate documents against one query, sorts the matches and trims them to the limit.
 * The run() method passes each candidate through matches() and orders the rest with compare();
 * both only read state set up in the constructor.
 */
#include "platform/docdb/client/local_query.h"

#include <algorithm>

namespace dorv::platform::docdb {

LocalQuery::LocalQuery(const Query& query)
    : query_(query),
      order_(query.normalizedOrder()),
      hasBounds_(query.start().has_value() || query.end().has_value()) {}

bool LocalQuery::matches(const Document& document) const {
  if (!query_.matches(document)) return false;
  return !hasBounds_ || query_.withinBounds(document);
}

int LocalQuery::compare(const Document& left, const Document& right) const {
  for (const OrderBy& o : order_) {
    int c;
    if (o.field.isDocumentId()) {
      c = comparePaths(left.path, right.path);
    } else {
      const std::optional<Value> a = fieldValue(left.data, o.field);
      const std::optional<Value> b = fieldValue(right.data, o.field);
      // An absent field is compared as a default Value, so both documents need not hold it.
      c = compareValues(a.value_or(Value()), b.value_or(Value()));
    }
    // The first differing field decides; later ones only break ties.
    if (c != 0) return o.direction == Direction::Ascending ? c : -c;
  }
  return 0;
}

std::vector<Document> LocalQuery::run(std::vector<Document> candidates) const {
  std::vector<Document> result;
  result.reserve(candidates.size());
  for (Document& d : candidates)
    if (matches(d)) result.push_back(std::move(d));
  std::sort(result.begin(), result.end(), [this](const Document& a, const Document& b) { return compare(a, b) < 0; });
  // The cut must follow the sort. With five matches and a limit of 2, First keeps indexes 0 and 1;
  // otherwise 3 and 4 stay, still in query order.
  if (const auto limit = query_.limitCount(); limit && qint64(result.size()) > *limit) {
    if (query_.limitType() == LimitType::First)
      result.erase(result.begin() + *limit, result.end());
    else
      result.erase(result.begin(), result.end() - *limit);
  }
  return result;
}

}  // namespace dorv::platform::docdb
