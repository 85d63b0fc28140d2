// The sign-in repository over the authentication client: every backend error mapped to an
// AuthFailure, cancellation as null or false, and the user document and counters made sure of
// after each successful sign-in.
#pragma once

#include "features/auth/data/auth_environment.h"
#include "features/auth/domain/auth_repository.h"

namespace dorv::auth {

class AuthRepositoryImpl final : public AuthRepository {
 public:
  explicit AuthRepositoryImpl(AuthEnvironment environment);

  platform::async::Stream<std::optional<AppUser>> authStateChanges() override;
  platform::async::Task<std::optional<AppUser>> signIn(
      AuthProviderKind kind, std::optional<platform::auth::AuthCredential> pendingCredential = std::nullopt) override;
  platform::async::Task<bool> link(AuthProviderKind kind) override;
  QSet<AuthProviderKind> linkedProviders() const override;
  platform::async::Task<std::optional<QString>> reauthenticate() override;
  platform::async::Task<void> revokeAppleToken(QString authorizationCode) override;
  platform::async::Task<void> signOut() override;

  // The application's user of an authentication user (profile fields only).
  AppUser toAppUser(const platform::auth::User& user) const;
  // Creates or refreshes users/{uid}, then the counters.
  platform::async::Task<void> ensureUserDocument(platform::auth::User user);
  // Creates userCounters/{uid} when it is missing; never touches an existing one.
  platform::async::Task<void> ensureCounters(QString uid);

  const AuthEnvironment& environment() const { return env_; }

 private:
  platform::async::Task<std::optional<platform::auth::AuthCredential>> googleCredential();
  AuthEnvironment env_;
};

}  // namespace dorv::auth
