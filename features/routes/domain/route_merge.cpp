/*
 * Merges two edits of one route against the base both started from. A Merger compares each side
 * with the base, chooses a value and gathers the names of collided fields; single values go
 * through field() with an equality fitting their type, image URLs and tags through list().
 * Creator, sector and co-authors follow their own rules afterwards. The chosen values are then
 * applied to the server's route. A collision over a single value or the creator is settled by
 * localWinsTie, so the same side wins all of them within one merge.
 */
#include "features/routes/domain/route_merge.h"

#include <QSet>

#include <cmath>
#include <functional>

namespace dorv::routes {

namespace {

constexpr double kEpsilon = 1e-6;

bool near(double a, double b) { return std::abs(a - b) <= kEpsilon; }

// Two absent values are equal, while absent against present is a difference, so clearing a
// coordinate counts as a change.
bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return !a && !b;
  return near(*a, *b);
}

// Compares instants rather than their notation: 12:00 UTC equals 14:00 at UTC+2.
bool sameMoment(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  if (!a || !b) return !a && !b;
  return a->toMSecsSinceEpoch() == b->toMSecsSinceEpoch();
}

// The union of two changed lists: the server's entries first, each trimmed, empty ones dropped,
// each text once.
QStringList unionOf(const QStringList& server, const QStringList& local) {
  // For the server's {"a", " b "} and the local {"b", "c"} the result is {"a", "b", "c"}: the
  // entry is trimmed before the lookup, so the second "b" is recognised.
  QStringList out;
  QSet<QString> seen;
  for (const QStringList* side : {&server, &local})
    for (const QString& entry : *side) {
      const QString t = entry.trimmed();
      if (t.isEmpty() || seen.contains(t)) continue;
      seen.insert(t);
      out.append(t);
    }
  return out;
}

// Holds the writers by reference, so it must not outlive them. The conflicts gather across calls
// in the order the fields are merged.
struct Merger {
  const MergeWriter& localWriter;
  const MergeWriter& serverWriter;
  QStringList conflicts;

  void conflict(const char* field) {
    const QString name = QString::fromLatin1(field);
    if (!conflicts.contains(name)) conflicts.append(name);
  }

  template <typename T>
  T field(const char* name, const T& base, const T& local, const T& server,
          const std::function<bool(const T&, const T&)>& equal) {
    // Both sides are measured against the base, not against each other. With base "6A" and local
    // "6B", a server still at "6A" yields "6B" without a conflict, and a server at "6C" yields a
    // conflict that the writers decide.
    const bool localChanged = !equal(local, base);
    const bool serverChanged = !equal(server, base);
    if (!localChanged) return server;
    if (!serverChanged) return local;
    // Both sides made the same change, which is no conflict; this has to be asked before the name
    // is recorded.
    if (equal(local, server)) return local;
    conflict(name);
    return localWinsTie(localWriter, serverWriter) ? local : server;
  }

  // Unlike field(), a collision here keeps both sides' entries whatever the writers' times. It
  // follows that an entry removed on one side stays when the other side still has it. The
  // comparison heeds order, so a mere reordering is a change too.
  QStringList list(const char* name, const QStringList& base, const QStringList& local, const QStringList& server) {
    const bool localChanged = local != base;
    const bool serverChanged = server != base;
    if (localChanged && serverChanged && local != server) {
      conflict(name);
      return unionOf(server, local);
    }
    // Reached when at most one side changed, or when both hold the same list.
    return localChanged ? local : server;
  }
};

template <typename T>
bool plainEqual(const T& a, const T& b) {
  return a == b;
}

}  // namespace

bool localWinsTie(const MergeWriter& local, const MergeWriter& server) {
  if (local.clientMs != server.clientMs) return local.clientMs > server.clientMs;
  // Reached only with equal times. The "or equal" lets the local side win when time and editor are
  // both the same, so there is always a winner.
  return local.editor >= server.editor;  // code units
}

// Compares position by position, so the same holds in another order are unequal. In the merge, a
// side that changed only outlines counts as unchanged.
bool pointsEqual(const QList<RoutePoint>& a, const QList<RoutePoint>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const RoutePoint& p = a.at(i);
    const RoutePoint& q = b.at(i);
    if (!near(p.x, q.x) || !near(p.y, q.y) || p.type != q.type || p.size != q.size || p.photoIndex != q.photoIndex)
      return false;
  }
  return true;
}

RouteMerge mergeRouteWithConflictResolution(const ClimbingRoute& base, const ClimbingRoute& local,
                                            const ClimbingRoute& server, const MergeWriter& localWriter,
                                            const MergeWriter& serverWriter) {
  Merger m{localWriter, serverWriter, {}};
  using Text = QString;
  using OptText = std::optional<QString>;
  // The equalities are wrapped as std::function objects up front because field() deduces T from
  // that parameter as well; a bare function pointer would not match it.
  const auto texts = std::function<bool(const Text&, const Text&)>(&plainEqual<Text>);
  const auto optTexts = std::function<bool(const OptText&, const OptText&)>(&plainEqual<OptText>);
  const auto flags = std::function<bool(const bool&, const bool&)>(&plainEqual<bool>);
  const auto holds = std::function<bool(const QList<RoutePoint>&, const QList<RoutePoint>&)>(&pointsEqual);
  const auto moments =
      std::function<bool(const std::optional<QDateTime>&, const std::optional<QDateTime>&)>(&sameMoment);
  const auto coordinates = std::function<bool(const std::optional<double>&, const std::optional<double>&)>(&sameNumber);

  // The order of these calls is the order of the names in the conflicts list.
  const QString name = m.field("name", base.name, local.name, server.name, texts);
  const QString grade = m.field("grade", base.grade, local.grade, server.grade, texts);
  const OptText description = m.field("description", base.description, local.description, server.description, optTexts);
  const QList<RoutePoint> points = m.field("points", base.points, local.points, server.points, holds);
  const QStringList imageUrls = m.list("imageUrls", base.imageUrls, local.imageUrls, server.imageUrls);
  const QStringList tags = m.list("tags", base.tags, local.tags, server.tags);
  const bool noMatching = m.field("noMatching", base.noMatching, local.noMatching, server.noMatching, flags);
  const bool allFeet = m.field("allFeet", base.allFeet, local.allFeet, server.allFeet, flags);
  const bool campus = m.field("campus", base.campus, local.campus, server.campus, flags);
  const std::optional<QDateTime> routeDate =
      m.field("routeDate", base.routeDate, local.routeDate, server.routeDate, moments);
  const std::optional<double> mapX = m.field("mapX", base.mapX, local.mapX, server.mapX, coordinates);
  const std::optional<double> mapY = m.field("mapY", base.mapY, local.mapY, server.mapY, coordinates);

  // The creator's id and name go together.
  const auto pairOf = [](const ClimbingRoute& r) { return qMakePair(r.creatorId, r.creatorName); };
  const bool localCreator = pairOf(local) != pairOf(base);
  const bool serverCreator = pairOf(server) != pairOf(base);
  // The server's pair stands unless this device changed the creator. Comparing and taking id and
  // name as one pair keeps a name from ending up beside the other side's id.
  QPair<QString, QString> creator = pairOf(server);
  if (localCreator && !serverCreator) {
    creator = pairOf(local);
  } else if (localCreator && serverCreator) {
    if (pairOf(local) == pairOf(server)) {
      creator = pairOf(local);
    } else {
      m.conflict("creator");
      creator = localWinsTie(localWriter, serverWriter) ? pairOf(local) : pairOf(server);
    }
  }

  // Sector and co-authors: this device's change wins, without a conflict.
  const bool localSector = local.sectorId != base.sectorId;
  const bool localCoAuthors = local.coAuthorIds != base.coAuthorIds;

  ClimbingRoute::Changes changes;
  changes.name = name;
  changes.grade = grade;
  changes.description = description;
  changes.points = points;
  changes.imageUrls = imageUrls;
  changes.tags = tags;
  changes.noMatching = noMatching;
  changes.allFeet = allFeet;
  // The two switches are merged separately, so both can come out on: from a base with neither,
  // this device turns on all feet and the server campus, with no conflict. All feet then wins, as
  // the two exclude each other.
  changes.campus = campus && !allFeet;
  changes.routeDate = routeDate;
  // A merged date of none is also passed as an explicit clear.
  changes.clearRouteDate = !routeDate;
  changes.mapX = mapX;
  changes.mapY = mapY;
  changes.creatorId = creator.first;
  changes.creatorName = creator.second;
  changes.sectorId = localSector ? local.sectorId : server.sectorId;
  changes.sectorName = localSector ? local.sectorName : server.sectorName;
  changes.coAuthorIds = localCoAuthors ? local.coAuthorIds : server.coAuthorIds;
  changes.coAuthorNames = localCoAuthors ? local.coAuthorNames : server.coAuthorNames;
  return RouteMerge{server.copyWith(changes), m.conflicts};
}

}  // namespace dorv::routes
