/*
 * Presents the auth client's user as a uid and token pair, with an empty uid for signed out, also
 * in the change stream.
 */
#include "core/backend/auth_token_source.h"

#include "platform/auth/auth_client.h"

namespace dorv::core {

AuthTokenSource::AuthTokenSource(platform::auth::AuthClient& auth) : auth_(auth) {
  // The callback writes to changes_, which is declared before subscription_ and so is destroyed
  // after it.
  subscription_ = auth_.authStateChanges().listen(
      [this](const std::optional<platform::auth::User>& user) { changes_.add(user ? user->uid : QString()); });
}

QString AuthTokenSource::currentUid() const { return auth_.currentUser() ? auth_.currentUser()->uid : QString(); }

platform::async::Task<platform::docdb::IdToken> AuthTokenSource::idToken() {
  // Kept across the wait below, to be compared with the user signed in afterwards.
  const QString uid = currentUid();
  if (uid.isEmpty()) co_return platform::docdb::IdToken{};
  platform::async::Task<std::optional<QString>> fetching = auth_.getIdToken();
  const std::optional<QString> token = co_await fetching;
  // A user who changed while the token was fetched gets nothing sent in the other's name.
  if (!token || currentUid() != uid) co_return platform::docdb::IdToken{};
  co_return platform::docdb::IdToken{uid, *token};
}

}  // namespace dorv::core
