#include "features/generator/register_generator.h"

#include "features/generator/backend/generator_backend.h"

namespace dorv::generator {

void registerGenerator() { registerGeneratorBackend(); }

}  // namespace dorv::generator
