// Access to user documents after sign-in: one user's document live, the profile fields the editor
// changed, and the avatar photo; plus the bounded reads of the user lists and searches.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/auth/domain/app_user.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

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

using auth::AppUser;

struct ProfileUpdate {
  QString uid;
  QString displayName;
  std::optional<QString> bio, phoneNumber, telegram, instagram, facebook, website, otherContact;
  std::optional<QString> climbProfile1, climbProfile2, climbProfile3;
};

class UserRepository {
 public:
  virtual ~UserRepository() = default;
  // Null first, then the live document (null while it does not exist); an empty uid ends at once.
  virtual platform::async::Stream<std::optional<AppUser>> watchUser(const QString& uid) = 0;
  virtual platform::async::Task<void> updateProfile(ProfileUpdate update) = 0;
  // The download URL of the new avatar.
  virtual platform::async::Task<QString> uploadAvatar(QString uid, QString imageFile) = 0;
  virtual platform::async::Task<void> removeAvatar(QString uid) = 0;
};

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
