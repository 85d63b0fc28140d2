// The map feature's start-up registration: the walls map screen.
#pragma once

namespace dorv::map {

void registerMap();

}  // namespace dorv::map
