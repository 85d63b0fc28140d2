// The generator feature's start-up registration: its backend part and its screens.
#pragma once

namespace dorv::generator {

void registerGenerator();

}  // namespace dorv::generator
