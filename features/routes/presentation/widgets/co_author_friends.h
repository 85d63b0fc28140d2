// What the co-author picker needs of the friends of the signed-in user: whom they follow, who
// follows them, and the sheet with their own friend QR code. Nothing in this build lets a user
// follow anybody yet, so both lists are live and empty and the QR sheet says that connecting by
// QR code is not available; the friends feature replaces the three behind these names.
#pragma once

#include "platform/state/stream_provider.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace dorv::routes {

// The user ids the user follows, in the order they were followed.
extern const platform::state::StreamProvider<QStringList>::family<QString> followingIdsProvider;
// The user ids that follow the user.
extern const platform::state::StreamProvider<QStringList>::family<QString> followerIdsProvider;

// The signed-in user's friend QR sheet over the root navigator of `context`.
void showFriendQrSheet(QWidget* context);

}  // namespace dorv::routes
