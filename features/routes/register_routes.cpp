#include "features/routes/register_routes.h"

#include "features/routes/backend/routes_backend.h"

namespace dorv::routes {

void registerRoutes() { registerRoutesBackend(); }

}  // namespace dorv::routes
