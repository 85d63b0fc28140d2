// One climber's record of one route (`userRouteStats/{uid}_{routeId}`), the scope of climbs the
// statistics count, and the order in which the user last saw a list of routes.
#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::routes {

struct RouteStat {
  // What records imported from the outside climbing logbook carry in "source".
  static inline const QString kLogbookImportSource = QStringLiteral("logbook-import");

  QString uid;
  QString routeId;
  QString wallId;
  qint64 attempts = 0;
  bool sent = false;
  std::optional<QString> userGrade;
  std::optional<QString> difficultyOpinion;
  std::optional<QString> routeName;
  std::optional<QString> originalGrade;
  std::optional<QString> userName;
  std::optional<QString> userPhotoUrl;
  std::optional<QDateTime> sentAt;
  std::optional<QDateTime> lastTryAt;
  bool projectHidden = false;
  // An imported send whose number of tries was not recorded.
  bool triesUnknown = false;

  static RouteStat fromMap(const platform::docdb::Map& data);
  // "{uid}_{routeId}".
  static QString docId(const QString& uid, const QString& routeId) { return uid + QLatin1Char('_') + routeId; }
};

// Which climbs the user's statistics count; stored by name.
enum class ClimbScope { all, indoor, outdoor };
QString climbScopeName(ClimbScope scope);
// "all" for anything that names no scope.
ClimbScope climbScopeFromName(const QString& name);
// Whether indoor climbs count under the scope.
inline bool climbScopeAllowsIndoor(ClimbScope scope) { return scope != ClimbScope::outdoor; }

// The routes the user is looking at, in the order shown: one wall's list (no wallIds) or a list
// across walls (wallId empty, wallIds aligned with routeIds).
struct RouteOrder {
  QString wallId;
  QStringList routeIds;
  std::optional<QStringList> wallIds;

  bool operator==(const RouteOrder& other) const {
    return wallId == other.wallId && routeIds == other.routeIds && wallIds == other.wallIds;
  }
};
size_t qHash(const RouteOrder& order, size_t seed = 0);

}  // namespace dorv::routes
