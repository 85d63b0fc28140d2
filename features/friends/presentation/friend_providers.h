// The friend codes as state of the session: the repository and the signed-in user's notices of
// new friends (none while there is none; no value at all while signed out).
#pragma once

#include <memory>
#include <optional>

#include "features/friends/data/friend_qr_repository.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::friends {

extern const platform::state::Provider<std::shared_ptr<FriendQrRepository>> friendQrRepositoryProvider;

// Rebuilt only when the signed-in uid changes.
extern const platform::state::StreamProvider<std::optional<FriendNotice>> friendNoticeProvider;

}  // namespace dorv::friends
