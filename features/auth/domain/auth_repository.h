// The application's only gate to the authentication service: the signed-in user as an AppUser,
// sign-in with Google (through the desktop browser relay) or Apple, linking a second method,
// re-authentication before deletion, and sign-out. Failures are AuthFailure kinds; the user's own
// cancellation is a quiet null or false.
#pragma once

#include <QSet>
#include <QString>

#include <optional>

#include "core/services/account_deletion_service.h"
#include "features/auth/domain/app_user.h"
#include "features/auth/domain/auth_failure.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::auth {

inline size_t qHash(AuthProviderKind kind, size_t seed = 0) { return ::qHash(int(kind), seed); }

class AuthRepository : public core::ReauthenticatingAuth {
 public:
  ~AuthRepository() override = default;

  // Null while signed out; an equal user is not repeated (a token refresh emits nothing).
  virtual platform::async::Stream<std::optional<AppUser>> authStateChanges() = 0;
  // Null: cancelled.
  virtual platform::async::Task<std::optional<AppUser>> signIn(
      AuthProviderKind kind, std::optional<platform::auth::AuthCredential> pendingCredential = std::nullopt) = 0;
  // False: cancelled.
  virtual platform::async::Task<bool> link(AuthProviderKind kind) = 0;
  virtual QSet<AuthProviderKind> linkedProviders() const = 0;
};

}  // namespace dorv::auth
