// The generator's providers: the template repository on the application's backend.
#pragma once

#include <memory>

#include "features/generator/data/wall_template_repository.h"
#include "platform/state/provider.h"

namespace dorv::generator {

extern const platform::state::Provider<std::shared_ptr<WallTemplateRepository>> wallTemplateRepositoryProvider;

}  // namespace dorv::generator
