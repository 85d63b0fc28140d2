// The routes feature's start-up registration: its backend part, and the screens it serves (the
// route page, the route's sends and the short-link resolver).
#pragma once

namespace dorv::routes {

void registerRoutes();

}  // namespace dorv::routes
