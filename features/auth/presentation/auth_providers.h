// The sign-in state of the session: the repository, the stream of the signed-in user and the
// latest user it delivered.
#pragma once

#include <memory>
#include <optional>

#include "features/auth/accounts_backend.h"
#include "features/auth/domain/auth_repository.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::auth {

// The process's handles; tests override it.
extern const platform::state::Provider<AccountsBackend*> accountsBackendProvider;

extern const platform::state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;

// Null while signed out.
extern const platform::state::StreamProvider<std::optional<AppUser>> authStateProvider;

// The latest user authStateProvider delivered; null before its first value and while signed out.
extern const platform::state::Provider<std::optional<AppUser>> currentUserProvider;

}  // namespace dorv::auth
