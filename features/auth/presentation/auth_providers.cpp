/*
 * Builds the chain from the backend to the signed-in user: backend and database give the
 * repository, the repository gives the stream of users, and the stream's latest value gives the
 * current user. Each later step watches the one before it.
 */
#include "features/auth/presentation/auth_providers.h"

#include "core/data/database_provider.h"
#include "features/auth/data/auth_repository_impl.h"

namespace dorv::auth {

const platform::state::Provider<AccountsBackend*> accountsBackendProvider([](platform::state::Ref&) {
  return &AccountsBackend::process();
});

const platform::state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    [](platform::state::Ref& ref) -> std::shared_ptr<AuthRepository> {
      return std::make_shared<AuthRepositoryImpl>(
          ref.watch(accountsBackendProvider)->environment(ref.watch(core::databaseProvider)));
    });

const platform::state::StreamProvider<std::optional<AppUser>> authStateProvider([](platform::state::Ref& ref) {
  return ref.watch(authRepositoryProvider)->authStateChanges();
});

const platform::state::Provider<std::optional<AppUser>> currentUserProvider(
    [](platform::state::Ref& ref) -> std::optional<AppUser> {
      const auto state = ref.watch(authStateProvider);
      // There are two levels of null: no pointer means the stream has no value yet, an empty
      // optional means signed out. Both end as null.
      const std::optional<AppUser>* user = state.valueOrNull();
      return user ? *user : std::nullopt;
    });

}  // namespace dorv::auth
