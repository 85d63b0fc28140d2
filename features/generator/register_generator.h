// The generator feature's start-up registration: its backend part.
#pragma once

namespace dorv::generator {

void registerGenerator();

}  // namespace dorv::generator
