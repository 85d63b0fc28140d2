// Access rules of the walls feature's collections.
//
// `walls/{wallId}`: a visible wall is read by every signed-in user, a hidden one ("hidden" the
// boolean true) by its creator and the administrators, judged per document so that queries and
// counts leave out what the caller may not see. A signed-in user creates a wall as its creator,
// with the batch's own "wall" rate-limit stamp, within the weekly limit, with "routeCount" 0 and
// the visibility fields in their forms. Everybody signed in edits the community fields; the
// creator fields, the visibility, a stored wall map and a place link once set are the creator's
// or an administrator's; "routeCount" and the read-only keys are the backend's. Hiding is allowed
// to the creator within 72 hours of "visibleSince", deleting within 72 hours of the document's
// creation or while hidden (server time both); administrators have no window. One climber's
// edits of walls they did not create come at least kWallEditIntervalMicros apart.
// `deleteRequests/{wallId}`: written by the wall's creator or an administrator as the requester,
// read and deleted by the requester and the administrators.
// `favorites/{uid}_{wallId}` and `routeFavorites/{uid}_{routeId}`: set and deleted by their owner
// in their exact forms; route favourites are read by their owner, wall favourites by every
// signed-in user (the pin count of a wall counts everyone's).
#pragma once

#include <optional>

#include "platform/backend/access_rules.h"

namespace dorv::walls {

// How many walls one user may create in one week.
inline constexpr qint64 kWallsPerWeek = 30;
// The length of the weekly window, in microseconds of server time.
inline constexpr qint64 kWallsWeekMicros = 7LL * 24 * 3600 * 1'000'000;

// Whether the weekly window of a `userCounters/{uid}` document has run out at `at`: a window that
// started 7 days or more before, or that never started (no "wallsWeekStart" timestamp).
bool wallsWeekIsOver(const platform::docdb::Map& counters, platform::docdb::Timestamp at);
// The walls counted in the current window at `at`: 0 without a document or once the window is over.
qint64 wallsCreatedThisWeek(const std::optional<platform::docdb::Document>& counters, platform::docdb::Timestamp at);

void addWallsRules(platform::backend::AccessRules& rules);

}  // namespace dorv::walls
