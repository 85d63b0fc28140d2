#include "features/generator/presentation/generator_providers.h"

#include "core/data/database_provider.h"
#include "platform/state/ref.h"

namespace dorv::generator {

namespace {

// The one place that says where the generator's database and storage come from.
std::shared_ptr<WallTemplateRepository> makeWallTemplateRepository(platform::state::Ref& ref) {
  return std::make_shared<WallTemplateRepository>(core::requireDatabase(ref), ref.watch(core::storageProvider));
}

}  // namespace

const platform::state::Provider<std::shared_ptr<WallTemplateRepository>> wallTemplateRepositoryProvider(
    &makeWallTemplateRepository);

}  // namespace dorv::generator
