// Deleting the signed-in user's account: their personal documents page by page, their files, and
// then the authentication account itself, after a fresh re-authentication.
#pragma once

#include <QString>

#include <optional>

#include "platform/async/task.h"
#include "platform/docdb/client/references.h"

namespace dorv::platform::auth {
class AuthClient;
}
namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::core {

// What deletion needs of the sign-in repository.
class ReauthenticatingAuth {
 public:
  virtual ~ReauthenticatingAuth() = default;
  // Proves the user again (on this platform through the Google relay); an Apple authorization
  // code or none. Throws when cancelled or refused.
  virtual platform::async::Task<std::optional<QString>> reauthenticate() = 0;
  // Never fails.
  virtual platform::async::Task<void> revokeAppleToken(QString authorizationCode) = 0;
  virtual platform::async::Task<void> signOut() = 0;
};

class AccountDeletionService {
 public:
  static constexpr int kPageSize = 400;

  // `storage` may be null (no files to remove).
  AccountDeletionService(platform::auth::AuthClient& auth, platform::docdb::Database& db,
                         platform::storage::Storage* storage);

  // Throws "No authenticated user" when nobody is signed in, or the first failing step's error;
  // what was deleted before stays deleted.
  platform::async::Task<void> deleteCurrentUser(ReauthenticatingAuth& repository);

  // Deletes every document of the set in pages of kPageSize, one batch per page.
  static platform::async::Task<void> deleteCollection(const platform::docdb::Database& db,
                                                      platform::docdb::QueryReference set);

 private:
  platform::auth::AuthClient& auth_;
  platform::docdb::Database& db_;
  platform::storage::Storage* storage_;
};

}  // namespace dorv::core
