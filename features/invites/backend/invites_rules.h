// The access rules of the meetups and their side collections.
//
// `invites/{uid}_{slot}`, slots 0 to 4: written only by the owner named in the id and in `ownerId`,
// with the meetup's keys, types and bounds, the commit's time in `updatedAt`, and never while
// `inviteBans/{uid}` exists. A creation (a new `createdAt`: a new document, or an expired one
// replaced in its slot) carries the owner's "invite" rate-limit stamp, one creation per stamp, and
// never replaces a meetup that is still active; an update keeps `createdAt`. The owner or an
// administrator deletes one. Each document is judged for its reader: the owner and administrators
// read it; nobody the owner blocked does; a public meetup is read by every signed-in user, a
// friends-only one by the audience members the owner still follows.
//
// `inviteBans/{uid}`: read by that user, written by administrators. `adminAudit/{auto}`: written
// by administrators as themselves. `contactClicks/{auto}`: created by a signed-in user who may
// read the meetup and is not its owner, as themselves, with the "contactClick" stamp.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "platform/docdb/document.h"

namespace dorv::platform::backend {
class AccessRules;
}

namespace dorv::invites {

void addInvitesRules(platform::backend::AccessRules& rules);

// Whether `reader` may read a meetup with `data`, looking up the owner's follows and blocks.
using DocumentLookup = std::function<std::optional<platform::docdb::Document>(const QString& path)>;
bool mayReadInvite(const QString& reader, const platform::docdb::Map& data, const DocumentLookup& lookup);

}  // namespace dorv::invites
