// The application's locations that name a document, built from typed ids: every id is
// percent-encoded as one path segment (or one query value), so an id with a "/", a "%", a space or
// a letter outside ASCII still reaches the page as the same id (the router decodes each segment).
// Pages name their locations here instead of formatting strings by hand.
//
//   router->push(core::routeLocation({route.wallId, route.id}));   // "/walls/w1/route/r1"
#pragma once

#include <QString>

#include <optional>

#include "core/data/route_key.h"

namespace dorv::core {

// One id as a path segment: percent-encoded, "/" included.
QString locationSegment(const QString& id);

// "/walls/{wallId}"; with a tag, "?tag=" and the tag, which the wall's route list then filters by.
QString wallLocation(const QString& wallId, const std::optional<QString>& tag = std::nullopt);
QString wallInfoLocation(const QString& wallId);
QString wallClimbersLocation(const QString& wallId);
QString wallEditLocation(const QString& wallId);
QString wallLeaderboardLocation(const QString& wallId);
QString wallGeneratorLocation(const QString& wallId);
// A generator template of a wall: its generator page, its editor, and the editor of a new one.
QString templateLocation(const QString& wallId, const QString& templateId);
QString templateEditLocation(const QString& wallId, const QString& templateId);
QString newTemplateLocation(const QString& wallId);
// "/walls/{wallId}/add-route", with "?sector=" when a sector is chosen.
QString addRouteLocation(const QString& wallId, const std::optional<QString>& sectorId = std::nullopt);
// "/walls/map", focused on one wall with "?wall=".
QString wallsMapLocation(const std::optional<QString>& wallId = std::nullopt);

QString routeLocation(const RouteKey& route);
QString routeEditLocation(const RouteKey& route);
QString routeSendsLocation(const RouteKey& route);

QString userLocation(const QString& uid);
// The lists of who follows the climber and whom the climber follows.
QString userFollowersLocation(const QString& uid);
QString userFollowingLocation(const QString& uid);

// A competition as a climber meets it: the entry gate, the live page of a participant, the page of
// a spectator.
QString compGateLocation(const QString& compId);
QString compLiveLocation(const QString& compId);
QString compWatchLocation(const QString& compId);
// The organizer's panel, one competition's console there, and the wizard that creates one
// (continuing a draft with "?id=").
QString compPanelLocation();
QString compConsoleLocation(const QString& compId);
QString createCompLocation(const std::optional<QString>& draftId = std::nullopt);

QString meetupsLocation();
QString meetupLocation(const QString& inviteId);
QString meetupEditLocation(const QString& inviteId);
QString newMeetupLocation();

}  // namespace dorv::core
