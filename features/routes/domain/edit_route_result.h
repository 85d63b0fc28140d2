// What the edit route screen answers when it closes by itself, for the route page behind it:
// the route was saved, or it was deleted (the page then leaves for the wall).
#pragma once

namespace dorv::routes {

enum class EditRouteResult { saved, deleted };

}  // namespace dorv::routes
