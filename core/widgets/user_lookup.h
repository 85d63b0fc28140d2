// The few facts of a user that the avatar and author chip show, and the live look-up of a user by
// id. The users feature binds the look-up to the user documents in every session
// (users::registerUserLookup); without that binding it reads the directory below, which only tests
// fill.
#pragma once

#include "platform/async/stream.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace dorv::core {

struct AvatarUser {
  QString uid;
  QString displayName;
  QString photoUrl;
  int supportCents = 0;
  QString supportTierId;
  QStringList badgeIds;
  bool operator==(const AvatarUser&) const = default;
};

// Users by id, live; tests and the stand-in fill it.
class UserDirectory {
 public:
  platform::async::Stream<std::optional<AvatarUser>> watch(const QString& uid);
  void put(const AvatarUser& user);
  void remove(const QString& uid);

 private:
  QHash<QString, AvatarUser> users_;
  QHash<QString, platform::async::StreamController<std::optional<AvatarUser>>> changes_;
};

extern const platform::state::Provider<std::shared_ptr<UserDirectory>> userDirectoryProvider;

// The user of an id, or none when there is no such user.
extern const platform::state::StreamProvider<std::optional<AvatarUser>>::family<QString> userByIdProvider;

}  // namespace dorv::core
