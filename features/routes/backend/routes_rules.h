// Access rules of the routes feature's collections.
//
// `walls/{wallId}/routes/{routeId}`:
// - read by every signed-in user while the route is visible; a hidden route only by its authors
//   (creator, co-authors) and by whoever may delete its wall (the wall's creator, an
//   administrator). Judged per document, so a list (also the collection group "routes") leaves
//   out what the caller may not see and a get of it is refused;
// - created by its creator alone, on an existing wall, with the route rate-limit stamp and within
//   the daily limit, as revision 1, visible since the commit or hidden without a visible-since;
// - changed in full by its authors or an administrator (the creator changed only by the creator
//   or an administrator), never in its visibility or competition origin that way;
// - changed by any signed-in climber only narrowly: the map position while it is unset, the grade
//   while it is "?" or within 72 hours of its last setting;
// - published by its authors (a co-author once they have a statistics record of it), hidden and
//   shown again by its creator;
// - deleted by its creator, the wall's creator or an administrator.
// Its `comments` follow the route's visibility; one is created by its author alone (their uid, a
// trimmed text of 1 to 200 UTF-16 units, the commit's time, with the comment rate-limit stamp of
// the same batch), never changed, and deleted by its author, the route's creator, the wall's
// creator or an administrator. `userRouteStats/{uid}_{routeId}` are their climber's own and read by the
// signed-in; `coAuthorBlocks/{blockerId}_{blockedId}` are the blocker's, read also by the blocked.
#pragma once

#include "platform/backend/access_rules.h"

namespace dorv::routes {

// How many routes one user may create in a day (24 hours from the start of the day's window).
inline constexpr qint64 kDailyRouteLimit = 30;

void addRoutesRules(platform::backend::AccessRules& rules);

}  // namespace dorv::routes
