#include "features/walls/backend/walls_backend.h"

#include "platform/backend/backend_registry.h"

namespace dorv::walls {

void registerWallsBackend() {
  using namespace platform::backend;
  BackendRegistry::Part part;
  BackendRegistry::add(QStringLiteral("walls"), std::move(part));
}

}  // namespace dorv::walls
