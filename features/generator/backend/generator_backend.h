// The generator's part of the backend: the rules of wall templates and their upkeep.
#pragma once

namespace dorv::generator {

void registerGeneratorBackend();

}  // namespace dorv::generator
