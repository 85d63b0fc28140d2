// The key of a route (its wall's id and its own) as the routes feature names it; the type itself
// lives in core, whose locations and edit loaders take it too.
#pragma once

#include "core/data/route_key.h"

namespace dorv::routes {

using RouteKey = core::RouteKey;

}  // namespace dorv::routes
