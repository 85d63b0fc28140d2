// A query prepared for running many times over local documents: its full order is worked out once,
// so matching and sorting thousands of documents on the UI thread stays cheap. Same semantics as
// Query::run.
#pragma once

#include <vector>

#include "platform/docdb/query.h"

namespace dorv::platform::docdb {

class LocalQuery {
 public:
  explicit LocalQuery(const Query& query);

  const Query& query() const { return query_; }
  // Collection, filters, presence of the ordering fields and the cursors.
  bool matches(const Document& document) const;
  int compare(const Document& left, const Document& right) const;
  // Matching, ordering, cursors and limit.
  std::vector<Document> run(std::vector<Document> candidates) const;

 private:
  Query query_;
  QList<OrderBy> order_;
  bool hasBounds_;
};

}  // namespace dorv::platform::docdb
