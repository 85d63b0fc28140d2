#include "features/generator/presentation/generator_providers.h"

#include <stdexcept>

#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/state/ref.h"

namespace dorv::generator {

namespace {

// The one place that says where the generator's database and storage come from.
std::shared_ptr<WallTemplateRepository> makeWallTemplateRepository(platform::state::Ref& ref) {
  auth::AccountsBackend* backend = ref.watch(auth::accountsBackendProvider);
  if (!backend || !backend->db) throw std::logic_error("the document database is not available");
  return std::make_shared<WallTemplateRepository>(*backend->db, backend->storage);
}

}  // namespace

const platform::state::Provider<std::shared_ptr<WallTemplateRepository>> wallTemplateRepositoryProvider(
    &makeWallTemplateRepository);

}  // namespace dorv::generator
