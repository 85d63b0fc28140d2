// What the co-author picker needs of the friends of the signed-in user: whom they follow, who
// follows them (the follows' own live lists), and the sheet with their own friend QR code, which
// the friends feature registers by name.
#pragma once

#include "features/follows/presentation/follow_providers.h"

class QWidget;

namespace dorv::routes::editor {

// The user ids the user follows, in the order they were followed.
inline const auto& followingIdsProvider = follows::followingIdsProvider;
// The user ids that follow the user.
inline const auto& followerIdsProvider = follows::followerIdsProvider;

// The signed-in user's friend QR sheet over the root navigator of `context`.
void showFriendQrSheet(QWidget* context);

}  // namespace dorv::routes::editor
