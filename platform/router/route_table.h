// The route table flattened for matching: every route with its full pattern, its parent, and the
// navigator it is shown on.
#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "platform/router/path_pattern.h"
#include "platform/router/route.h"

namespace dorv::platform::router {

struct RouteNode {
  const Route* route = nullptr;
  std::optional<PathPattern> pattern;  // none for a shell
  int parent = -1;
  int shell = -1;  // the shell whose branch holds this route, -1 for none
  int branch = -1;
  bool onRoot = true;  // shown on the root navigator
  bool isShell() const { return !pattern.has_value(); }
};

struct RouteMatch {
  int leaf = -1;
  std::vector<int> chain;  // from the top route down to the leaf, shells included
  QHash<QString, QString> parameters;
};

class RouteTable {
 public:
  // Throws RouterError for a table it cannot use: a route without a path or without a builder and
  // a redirect, a shell below a route, a branch without routes, a pattern given twice.
  explicit RouteTable(std::vector<Route> routes);
  RouteTable(const RouteTable&) = delete;
  RouteTable& operator=(const RouteTable&) = delete;

  // The route that shows `path` (percent-encoded, no query): among all that match, the one with a
  // literal where the others have a parameter at the first place they differ; on a tie the one
  // declared first.
  std::optional<RouteMatch> match(const QString& path) const;

  const RouteNode& node(int index) const { return nodes_[static_cast<size_t>(index)]; }
  int nodeCount() const { return static_cast<int>(nodes_.size()); }
  // Where a shell's branch starts.
  QString branchInitialLocation(int shellNode, int branch) const;

 private:
  void add(const Route& route, const QString& parentPattern, int parent, int shell, int branch, bool parentOnRoot);

  std::vector<Route> routes_;
  std::vector<RouteNode> nodes_;
  QHash<QString, QString> shapes_;  // pattern with unnamed parameters -> pattern, to find duplicates
};

}  // namespace dorv::platform::router
