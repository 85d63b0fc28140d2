/*
 * Registers the friend codes' backend part and two widget factories under the names by which the
 * router finds them. The factories run when a screen is asked for, so each opening builds a new
 * widget, and the join screen takes its token from the arguments.
 */
#include "features/friends/register_friends.h"

#include "core/router/screen_registry.h"
#include "features/friends/backend/friends_backend.h"
#include "features/friends/presentation/friend_join_screen.h"
#include "features/friends/presentation/friend_qr_sheet.h"

namespace dorv::friends {

void registerFriends() {
  registerFriendsBackend();
  core::ScreenRegistry::add(QStringLiteral("FriendJoinScreen"), [](const core::ScreenArguments& a) -> QWidget* {
    return new FriendJoinScreen(a.values.value(QStringLiteral("token")).toString());
  });
  // The content of the sheet that other features open by this name.
  core::ScreenRegistry::add(QStringLiteral("FriendQrSheet"),
                            [](const core::ScreenArguments&) -> QWidget* { return new FriendQrSheet; });
}

}  // namespace dorv::friends
