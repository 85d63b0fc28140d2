// The walls feature's start-up registration: its backend part, and the screens and loaders it
// serves.
#pragma once

namespace dorv::walls {

void registerWalls();

}  // namespace dorv::walls
