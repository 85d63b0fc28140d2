// Access rules of the short-link documents `shortLinks/{slug}`: read by every signed-in user (the
// short-link resolver); written by a signed-in user only as the document of its own slug, whose
// ids are safe and give that slug and name an existing route the caller may read, never over a
// document that names another route (so a client writes without reading first); the fields
// `wallId`, `routeId`, `updatedAt` (the server's time) and the optional `routeName` (the route's
// own name) and `routeGrade` (at most 32 characters); never deleted by a client.
#pragma once

namespace dorv::platform::backend {
class AccessRules;
}

namespace dorv::core {

void addShortLinkRules(platform::backend::AccessRules& rules);

}  // namespace dorv::core
