#pragma once

namespace dorv::follows {

// The follow lists in the screen registry and the follows' backend part.
void registerFollows();

}  // namespace dorv::follows
