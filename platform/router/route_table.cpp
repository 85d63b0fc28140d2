/*
 * Flattens the nested routes into nodes_, where parent, shell and branch are indexes into the same
 * list, and finds the best node for a path. The constructor checks the whole table while add()
 * descends, so a bad table fails at start and not on navigation. Nodes point into routes_, which
 * therefore must not change once the table is built.
 */
#include "platform/router/route_table.h"

#include "platform/router/router_error.h"

namespace dorv::platform::router {

RouteTable::RouteTable(std::vector<Route> routes) : routes_(std::move(routes)) {
  for (const auto& route : routes_) add(route, QString(), -1, -1, -1, true);
}

void RouteTable::add(const Route& route, const QString& parentPattern, int parent, int shell, int branch,
                     bool parentOnRoot) {
  const int index = static_cast<int>(nodes_.size());
  if (route.isShell()) {
    if (parent != -1) throw RouterError(QStringLiteral("a shell route must be at the top of the route table"));
    // Added before its branches, because their routes refer to this index as parent and shell.
    nodes_.push_back(RouteNode{&route, std::nullopt, parent, -1, -1, true});
    for (size_t b = 0; b < route.branches.size(); ++b) {
      const auto& routes = route.branches[b].routes;
      if (routes.empty()) throw RouterError(QStringLiteral("branch %1 of a shell route has no routes").arg(b));
      for (const auto& child : routes) add(child, QString(), index, index, static_cast<int>(b), false);
    }
    // Checked only after all branches are in nodes_, since match() sees just what has been added
    // so far and a branch may start at a route of a later branch.
    for (size_t b = 0; b < route.branches.size(); ++b) {
      const auto initial = branchInitialLocation(index, static_cast<int>(b));
      if (!match(Location::parse(initial).path)) {
        throw RouterError(
            QStringLiteral("the initial location \"%1\" of branch %2 matches no route").arg(initial).arg(b));
      }
    }
    return;
  }
  if (route.path.isEmpty()) throw RouterError(QStringLiteral("a route without a path below \"%1\"").arg(parentPattern));
  const auto full = PathPattern::join(parentPattern, route.path);
  if (!route.builder && !route.redirect)
    throw RouterError(QStringLiteral("the route \"%1\" has neither a page builder nor a redirect").arg(full));
  PathPattern pattern(full);
  QString shape;
  // Parameter names are left out: "/walls/:id" and "/walls/:wallId" both give "/walls/:" and count
  // as duplicates, as they match the same paths.
  for (const auto& segment : pattern.segments())
    shape += QLatin1Char('/') + (segment.parameter ? QStringLiteral(":") : segment.text);
  if (shapes_.contains(shape))
    throw RouterError(QStringLiteral("Duplicate route pattern \"%1\" (as \"%2\")").arg(full, shapes_.value(shape)));
  shapes_.insert(shape, full);

  // A route below one on the root navigator stays there: a page never sits on a navigator nested
  // below its parent's.
  const bool onRoot = shell == -1 || route.onRootNavigator || (parent != shell && parentOnRoot);
  nodes_.push_back(RouteNode{&route, std::move(pattern), parent, shell, branch, onRoot});
  for (const auto& child : route.routes) add(child, full, index, shell, branch, onRoot);
}

std::optional<RouteMatch> RouteTable::match(const QString& path) const {
  const auto segments = decodedSegments(path);
  if (!segments) return std::nullopt;
  int best = -1;
  QHash<QString, QString> bestParameters;
  for (int i = 0; i < nodeCount(); ++i) {
    const auto& candidate = nodes_[static_cast<size_t>(i)];
    if (candidate.isShell()) continue;
    auto parameters = candidate.pattern->match(*segments);
    if (!parameters) continue;
    // A later node must be strictly more specific to replace the best one, which is what lets the
    // first declared win a tie.
    if (best == -1 || candidate.pattern->moreSpecificThan(*node(best).pattern)) {
      best = i;
      bestParameters = std::move(*parameters);
    }
  }
  if (best == -1) return std::nullopt;
  RouteMatch found;
  found.leaf = best;
  found.parameters = std::move(bestParameters);
  // Climbs from the leaf through the parents and inserts at the front, so the chain ends up top
  // first.
  for (int at = best; at != -1; at = node(at).parent) found.chain.insert(found.chain.begin(), at);
  return found;
}

QString RouteTable::branchInitialLocation(int shellNode, int branch) const {
  const auto& spec = node(shellNode).route->branches.at(static_cast<size_t>(branch));
  if (!spec.initialLocation.isEmpty()) return spec.initialLocation;
  return spec.routes.front().path;
}

}  // namespace dorv::platform::router
