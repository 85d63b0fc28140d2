// The backend's upkeep of wall templates: each template's count of the routes saved from it.
#pragma once

namespace dorv::platform::backend {
class ServerStore;
}

namespace dorv::generator {

void addGeneratorTriggers(platform::backend::ServerStore& store);

}  // namespace dorv::generator
