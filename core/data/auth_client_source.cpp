/*
 * Forwards each AuthSource call to the authentication client it was given, keeping no user, token
 * or stream of its own in between.
 */
#include "core/data/auth_client_source.h"

#include "platform/auth/auth_client.h"

namespace dorv::core {

std::optional<platform::auth::User> AuthClientSource::currentUser() const { return client_.currentUser(); }

platform::async::Stream<std::optional<platform::auth::User>> AuthClientSource::authStateChanges() const {
  return client_.authStateChanges();
}

platform::async::Task<std::optional<QString>> AuthClientSource::idToken() { return client_.getIdToken(); }

}  // namespace dorv::core
