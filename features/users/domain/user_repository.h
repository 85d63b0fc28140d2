// Access to user documents after sign-in: one user's document live, the profile fields the editor
// changed, and the avatar photo. The implementation over the document database and file storage is
// UserRepositoryImpl (features/users/data/user_repository_impl.h), which only the providers build.
#pragma once

#include <QString>

#include <optional>

#include "features/auth/domain/app_user.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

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

}  // namespace dorv::users
