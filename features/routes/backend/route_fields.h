// The keys of the routes feature's documents a client may write, each with its type and bounds:
// the route (its creation and its editors' changes), its comments and the climbers' statistics
// records; and the grades a route may be given.
#pragma once

#include "core/backend/field_checks.h"

namespace dorv::routes {

inline constexpr qsizetype kRouteNameMaxLength = 100;
inline constexpr qsizetype kRouteDescriptionMaxLength = 2000;
inline constexpr qsizetype kRouteMaxHolds = 500;
inline constexpr qsizetype kRouteMaxPhotos = 20;
inline constexpr qsizetype kRouteMaxTags = 20;
inline constexpr qsizetype kRouteMaxCoAuthors = 10;
inline constexpr qint64 kMaxAttempts = 9999;

// "?" (not graded yet), a Fontainebleau grade or a V grade: what the route editor and the route
// page offer. The server's own copy of the application's grade scales.
bool isRouteGrade(const QString& grade);

// `walls/{wallId}/routes/{routeId}`.
const core::FieldTable& routeFields();
// `.../comments/{commentId}`: every one of these keys, and no other.
const core::FieldTable& commentFields();
// `userRouteStats/{uid}_{routeId}`.
const core::FieldTable& statsFields();

}  // namespace dorv::routes
