// The pure steps of turning a finished competition's boulders into routes of a wall: the route
// document of each boulder, its co-authors, its cleaned holds, the map image the routes show and
// the route ids, which derive from the competition and the boulder so that a retried migration
// overwrites what an earlier attempt wrote instead of adding the routes twice.
//
//   const Map route = migratedRouteFields(boulderData, position, context, coAuthorsOf(boulderData, author, refused));
#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "features/competitions/domain/competition_entity.h"

namespace dorv::competitions {

struct RouteCoAuthors {
  QStringList ids;
  QStringList names;
};

// At most 3 co-authors of a boulder's route: its co-organizers in order, without the author, a
// refused one or a repeat, each with the name at the same place ("" when there is none).
RouteCoAuthors coAuthorsOf(const Map& boulder, const QString& authorId, const QSet<QString>& refused);

// The holds of a route from a boulder's raw `points`: entries with a usable x and y, with their
// type, size, photo and an outline of an even count of 6 to 240 numbers; nothing else.
platform::docdb::Array sanitizeRoutePoints(const Value& raw);

// A coordinate: a number, or a text with a decimal point or comma; none otherwise.
std::optional<double> coordinateOf(const Value& raw);

// The map image the routes carry: none where the wall's own map serves.
std::optional<QString> routesMapImage(const CompetitionEntity& comp, const std::optional<QString>& wallMapImageUrl,
                                      const QString& wallId);

// A route's name as the route format takes it: cut to its longest name (a boulder's name may be
// longer, and the route's name also carries the text around it).
QString migratedRouteName(const QString& name);

// `walls/{wallId}/routes/{id}` of a boulder.
QString migratedRouteId(const QString& compId, const QString& boulderId);

struct RouteMigrationContext {
  QString compId;
  QString wallId;
  QString authorId;
  QString authorName;  // the catalogue's organizer word already stands in for a blank one
  QDateTime routeDate;
  std::optional<QString> customMapImageUrl;
  // The catalogue's texts: a route name around a boulder name, a boulder's default name.
  std::function<QString(const QString&)> routeName;
  std::function<QString(int)> defaultBoulderName;
};

// The route document of the boulder at `position` (from 0); co-authors only when given.
Map migratedRouteFields(const Map& boulder, int position, const RouteMigrationContext& context,
                        const std::optional<RouteCoAuthors>& coAuthors);

}  // namespace dorv::competitions
