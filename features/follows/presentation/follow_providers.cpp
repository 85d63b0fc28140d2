/*
 * Turns the follow repository's streams into providers keyed by user id. The providers that depend
 * on the session watch followsUidProvider, so a new uid rebuilds them, while the repository itself
 * is only read. The signed-in user's two id lists meet in friendsOf, whose result
 * friendIdsProvider publishes and isFriendProvider searches.
 */
#include "features/follows/presentation/follow_providers.h"

#include "core/data/database_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/follows/data/follow_repository_impl.h"

namespace dorv::follows {

using platform::async::Stream;
using platform::state::AsyncValue;
using platform::state::Provider;
using platform::state::Ref;
using platform::state::StreamProvider;

const Provider<std::shared_ptr<FollowRepository>> followRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<FollowRepository>(std::make_shared<FollowRepositoryImpl>(core::requireDatabase(ref)));
});

// A change to another field of the account gives an equal uid here, so it does not reopen the
// streams built on it.
const Provider<std::optional<QString>> followsUidProvider =
    Provider<std::optional<QString>>::autoDispose([](Ref& ref) -> std::optional<QString> {
      const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
      if (!user) return std::nullopt;
      return user->uid;
    });

const StreamProvider<bool>::family<QString> isFollowingProvider =
    StreamProvider<bool>::family<QString>::autoDispose([](Ref& ref, const QString& other) -> Stream<bool> {
      const std::optional<QString> me = ref.watch(followsUidProvider);
      // An empty stream carries no value, so being signed out is not mistaken for not following.
      if (!me) return Stream<bool>::empty();
      return ref.read(followRepositoryProvider)->watchIsFollowing(*me, other);
    });

namespace {

// A repository method that takes a uid and returns a stream, so listOf can serve lists and counts
// alike.
template <typename T>
using Watch = Stream<T> (FollowRepository::*)(QString);

template <typename T>
typename StreamProvider<T>::template family<QString> listOf(Watch<T> watch, T signedOut) {
  return StreamProvider<T>::template family<QString>::autoDispose(
      [watch, signedOut](Ref& ref, const QString& uid) -> Stream<T> {
        // Only the presence of a uid counts here, as the key says whose data is read; watching it
        // still restarts the stream when the account changes.
        if (!ref.watch(followsUidProvider)) return Stream<T>::value(signedOut);
        // The raw pointer is needed because shared_ptr has no ->* operator.
        return (ref.read(followRepositoryProvider).get()->*watch)(uid);
      });
}

}  // namespace

const StreamProvider<QStringList>::family<QString> followingIdsProvider =
    listOf<QStringList>(&FollowRepository::watchFollowingIds, {});
const StreamProvider<QStringList>::family<QString> followerIdsProvider =
    listOf<QStringList>(&FollowRepository::watchFollowerIds, {});
const StreamProvider<int>::family<QString> followingCountProvider =
    listOf<int>(&FollowRepository::watchFollowingCount, 0);
const StreamProvider<int>::family<QString> followerCountProvider =
    listOf<int>(&FollowRepository::watchFollowerCount, 0);

AsyncValue<QSet<QString>> friendsOf(const AsyncValue<QStringList>& following,
                                    const AsyncValue<QStringList>& followers) {
  // The errors are tested beside the values, so a value that comes together with an error is not
  // used.
  if (following.hasValue() && followers.hasValue() && !following.hasError() && !followers.hasError()) {
    const QStringList& out = *following.valueOrNull();
    const QStringList& in = *followers.valueOrNull();
    QSet<QString> friends(out.begin(), out.end());
    // Following a, b, c with followers b, c, d leaves b and c.
    friends.intersect(QSet<QString>(in.begin(), in.end()));
    return AsyncValue<QSet<QString>>::data(std::move(friends));
  }
  if (following.hasError()) return AsyncValue<QSet<QString>>::error(following.error());
  if (followers.hasError()) return AsyncValue<QSet<QString>>::error(followers.error());
  return AsyncValue<QSet<QString>>::loading();
}

const Provider<AsyncValue<QSet<QString>>> friendIdsProvider =
    Provider<AsyncValue<QSet<QString>>>::autoDispose([](Ref& ref) {
      const std::optional<QString> me = ref.watch(followsUidProvider);
      if (!me) return AsyncValue<QSet<QString>>::data({});
      return friendsOf(ref.watch(followingIdsProvider(*me)), ref.watch(followerIdsProvider(*me)));
    });

const Provider<bool>::family<QString> isFriendProvider =
    Provider<bool>::family<QString>::autoDispose([](Ref& ref, const QString& uid) {
      const AsyncValue<QSet<QString>> friends = ref.watch(friendIdsProvider);
      // A failed friend set is treated like a loading one: no set, hence false.
      const QSet<QString>* set = friends.hasError() ? nullptr : friends.valueOrNull();
      return set && set->contains(uid);
    });

}  // namespace dorv::follows
