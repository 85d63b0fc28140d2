// The sign-in state of the session: the repository, the stream of the signed-in user and the
// latest user it delivered.
#pragma once

#include <memory>
#include <optional>

#include "features/auth/accounts_backend.h"
#include "features/auth/data/auth_repository_impl.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::auth {

// The process's handles; tests override it.
inline const auto accountsBackendProvider =
    platform::state::Provider<AccountsBackend*>([](platform::state::Ref&) { return &AccountsBackend::process(); });

inline const auto authRepositoryProvider =
    platform::state::Provider<std::shared_ptr<AuthRepository>>([](platform::state::Ref& ref) -> std::shared_ptr<AuthRepository> {
      return std::make_shared<AuthRepositoryImpl>(ref.watch(accountsBackendProvider)->environment());
    });

// Null while signed out.
inline const auto authStateProvider = platform::state::StreamProvider<std::optional<AppUser>>(
    [](platform::state::Ref& ref) { return ref.watch(authRepositoryProvider)->authStateChanges(); });

// The latest user authStateProvider delivered; null before its first value and while signed out.
inline const auto currentUserProvider =
    platform::state::Provider<std::optional<AppUser>>([](platform::state::Ref& ref) -> std::optional<AppUser> {
      const auto state = ref.watch(authStateProvider);
      const std::optional<AppUser>* user = state.valueOrNull();
      return user ? *user : std::nullopt;
    });

}  // namespace dorv::auth
