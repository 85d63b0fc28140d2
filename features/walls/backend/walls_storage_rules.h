// Who writes the files below walls/{wallId}/: any signed-in user who may read the wall (and the
// route of a route's folder) adds a new object (wall photos, the wall map, route photos), also for
// a wall or route not written yet, whose creation uploads its photos first; replacing or deleting one is for its
// uploader, for whoever may delete the wall (its creator or an administrator), and in a route's folder
// walls/{wallId}/routes/{routeId}/ for the route's creator. The generator's folder
// walls/{wallId}/generator/ keeps its own rule: new objects by anybody signed in, existing ones
// replaced or deleted by their uploader. Reading follows the documents: a file below walls/{wallId}/
// is read by whoever may read the wall, one in a route's folder by whoever may read the route too.
#pragma once

namespace dorv::platform::backend::files {
class StorageRules;
}

namespace dorv::walls {

void addWallsStorageRules(platform::backend::files::StorageRules& rules);

}  // namespace dorv::walls
