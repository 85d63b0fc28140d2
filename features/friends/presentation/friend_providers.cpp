/*
 * Builds the repository on the session's database and, through it, a stream of the latest new
 * friend. The stream watches the signed-in uid, so another user gets a new stream, while the
 * repository is merely read.
 */
#include "features/friends/presentation/friend_providers.h"

#include "core/data/database_provider.h"
#include "features/follows/presentation/follow_providers.h"

namespace dorv::friends {

using platform::async::Stream;
using platform::state::Provider;
using platform::state::Ref;
using platform::state::StreamProvider;

const Provider<std::shared_ptr<FriendQrRepository>> friendQrRepositoryProvider([](Ref& ref) {
  return std::make_shared<FriendQrRepository>(core::requireDatabase(ref));
});

const StreamProvider<std::optional<FriendNotice>> friendNoticeProvider =
    StreamProvider<std::optional<FriendNotice>>::autoDispose([](Ref& ref) -> Stream<std::optional<FriendNotice>> {
      const std::optional<QString> me = ref.watch(follows::followsUidProvider);
      // Without a uid there is nobody to watch for.
      if (!me) return Stream<std::optional<FriendNotice>>::empty();
      return ref.read(friendQrRepositoryProvider)->watchLastFriend(*me);
    });

}  // namespace dorv::friends
