/*
 * Routes the app shell's user look-up to the users feature. registerUserLookup hands the session
 * overrides a factory; the override it makes follows detail::userById and turns each document into
 * an AvatarUser, passing a missing user on as nullopt.
 */
#include "features/users/presentation/user_lookup_binding.h"

#include "core/session/session_overrides.h"

#include <algorithm>
#include <climits>
#include "features/users/presentation/user_providers.h"

namespace dorv::users {

core::AvatarUser avatarUserOf(const auth::AppUser& user) {
  core::AvatarUser avatar;
  avatar.uid = user.uid;
  avatar.displayName = user.displayName;
  avatar.photoUrl = user.photoUrl.value_or(QString());
  // Clamped as a 64-bit value before the cast: no amount or a negative one becomes 0, and one
  // above INT_MAX stops there instead of wrapping.
  avatar.supportCents = static_cast<int>(std::clamp<qint64>(user.supportTierCents.value_or(0), 0, INT_MAX));
  avatar.supportTierId = user.supportTierId.value_or(QString());
  avatar.badgeIds = user.supportBadgeIds;
  return avatar;
}

void registerUserLookup() {
  core::SessionOverrides::add(QStringLiteral("users.userLookup"), [] {
    return std::vector<platform::state::Override>{core::userByIdProvider.overrideWith(
        [](platform::state::Ref& ref, const QString& uid) -> platform::async::Stream<std::optional<core::AvatarUser>> {
          // The same live document the users feature's own screens follow (userByIdProvider).
          return detail::userById(ref, uid).map(
              [](const std::optional<AppUser>& user) -> std::optional<core::AvatarUser> {
                if (!user) return std::nullopt;
                return avatarUserOf(*user);
              });
        })};
  });
}

}  // namespace dorv::users
