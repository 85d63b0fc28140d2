// The user repository over the document database, the authentication client (the account's own
// profile) and file storage (avatars); plus the field map a profile update merges.
#pragma once

#include <QString>

#include "features/users/domain/user_repository.h"
#include "platform/docdb/value.h"

namespace dorv::platform::auth {
class AuthClient;
}
namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::users {

class UserRepositoryImpl final : public UserRepository {
 public:
  static constexpr int kBioLimit = 200;

  // `auth` and `storage` may be null (no account profile to follow, no avatars).
  UserRepositoryImpl(platform::docdb::Database& db, platform::auth::AuthClient* auth,
                     platform::storage::Storage* storage);

  platform::async::Stream<std::optional<AppUser>> watchUser(const QString& uid) override;
  platform::async::Task<void> updateProfile(ProfileUpdate update) override;
  platform::async::Task<QString> uploadAvatar(QString uid, QString imageFile) override;
  platform::async::Task<void> removeAvatar(QString uid) override;

  // The field map updateProfile merges (deletes for emptied fields).
  static platform::docdb::Map profileFields(const ProfileUpdate& update);
  // Whether the download URL is of a file in the user's own avatar folder.
  static bool isOwnAvatar(const QString& uid, const QString& url);

 private:
  platform::async::Task<void> deleteOwnAvatar(QString uid, QString url);
  platform::docdb::Database& db_;
  platform::auth::AuthClient* auth_;
  platform::storage::Storage* storage_;
};

}  // namespace dorv::users
