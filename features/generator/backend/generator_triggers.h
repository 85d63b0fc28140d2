// The backend's upkeep of wall templates: each template's count of the routes saved from it, a
// deleted template's photo (unless a route of the wall shows it), and a deleted wall's templates
// with every photo of its template folder.
#pragma once

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::generator {

void addGeneratorTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::generator
