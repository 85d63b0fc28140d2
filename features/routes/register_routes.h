// The routes feature's start-up registration: its backend part, and the screens and loaders it
// serves.
#pragma once

namespace dorv::routes {

void registerRoutes();

}  // namespace dorv::routes
