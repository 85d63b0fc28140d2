/*
 * Reads a climber's stored record of a route from a document map, converts climb scopes to and
 * from their stored names, and hashes a route order.
 */
#include "features/routes/domain/route_stat.h"

#include "core/utils/fs_parse.h"

namespace dorv::routes {

using core::FsParse;
using platform::docdb::Map;

RouteStat RouteStat::fromMap(const Map& data) {
  auto v = [&data](const char* key) { return data.value(QString::fromLatin1(key)); };
  RouteStat s;
  s.uid = FsParse::string(v("uid"));
  s.routeId = FsParse::string(v("routeId"));
  s.wallId = FsParse::string(v("wallId"));
  s.attempts = FsParse::integer(v("attempts"));
  s.sent = FsParse::boolean(v("sent"));
  s.userGrade = FsParse::stringOrNull(v("userGrade"));
  s.difficultyOpinion = FsParse::stringOrNull(v("difficultyOpinion"));
  s.routeName = FsParse::stringOrNull(v("routeName"));
  s.originalGrade = FsParse::stringOrNull(v("originalGrade"));
  s.userName = FsParse::personNameOrNull(v("userName"));
  s.userPhotoUrl = FsParse::stringOrNull(v("userPhotoUrl"));
  s.sentAt = FsParse::dateOrNull(v("sentAt"));
  s.lastTryAt = FsParse::dateOrNull(v("lastTryAt"));
  s.projectHidden = FsParse::boolean(v("projectHidden"));
  // A stored flag takes precedence. Without one, it is derived from the source and the attempts
  // read above: an imported record with 3 attempts counts as unknown, one with 0 does not.
  if (data.contains(QStringLiteral("triesUnknown")))
    s.triesUnknown = FsParse::boolean(v("triesUnknown"));
  else
    s.triesUnknown = FsParse::string(v("source")) == kLogbookImportSource && s.attempts > 0;
  return s;
}

QString climbScopeName(ClimbScope scope) {
  switch (scope) {
    case ClimbScope::indoor:
      return QStringLiteral("indoor");
    case ClimbScope::outdoor:
      return QStringLiteral("outdoor");
    case ClimbScope::all:
      // Leaves the switch for the shared return, which also names any value outside the enum
      // "all".
      break;
  }
  return QStringLiteral("all");
}

ClimbScope climbScopeFromName(const QString& name) {
  // Searches through climbScopeName(), so each name is spelled in one place; an unknown name gives
  // all.
  for (const ClimbScope s : {ClimbScope::all, ClimbScope::indoor, ClimbScope::outdoor})
    if (climbScopeName(s) == name) return s;
  return ClimbScope::all;
}

size_t qHash(const RouteOrder& order, size_t seed) {
  size_t h = ::qHashMulti(seed, order.wallId);
  for (const QString& id : order.routeIds) h = ::qHashMulti(h, id);
  // The separator marks where the route ids end, so routes {a, b} without walls and route {a} with
  // wall {b} feed different sequences. Absent and empty wall ids hash alike.
  h = ::qHashMulti(h, QStringLiteral("|"));
  for (const QString& id : order.wallIds.value_or(QStringList())) h = ::qHashMulti(h, id);
  return h;
}

}  // namespace dorv::routes
