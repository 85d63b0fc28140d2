#include "features/routes/backend/routes_backend.h"

#include "platform/backend/backend_registry.h"

namespace dorv::routes {

void registerRoutesBackend() {
  using namespace platform::backend;
  BackendRegistry::Part part;
  BackendRegistry::add(QStringLiteral("routes"), std::move(part));
}

}  // namespace dorv::routes
