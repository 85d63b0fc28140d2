// The follows as state of the session: the repository, whether the signed-in user follows
// somebody, anybody's followers and followings with their counts, and the signed-in user's friends
// (the users they follow who follow them back). Everything but the repository restarts when the
// signed-in user changes; while signed out the lists are empty, the counts 0, the friend set empty
// and the following state never arrives.
//
//   const auto following = ref.watch(follows::isFollowingProvider(uid));   // AsyncValue<bool>
//   const auto friends = ref.watch(follows::friendIdsProvider);            // AsyncValue<QSet<QString>>
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "features/follows/domain/follow_repository.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::follows {

extern const platform::state::Provider<std::shared_ptr<FollowRepository>> followRepositoryProvider;

// The signed-in user's uid, or none; equal uids notify nobody.
extern const platform::state::Provider<std::optional<QString>> followsUidProvider;

// Key: the other user's uid.
extern const platform::state::StreamProvider<bool>::family<QString> isFollowingProvider;
// Key: any user's uid.
extern const platform::state::StreamProvider<QStringList>::family<QString> followingIdsProvider;
extern const platform::state::StreamProvider<QStringList>::family<QString> followerIdsProvider;
extern const platform::state::StreamProvider<int>::family<QString> followingCountProvider;
extern const platform::state::StreamProvider<int>::family<QString> followerCountProvider;

extern const platform::state::Provider<platform::state::AsyncValue<QSet<QString>>> friendIdsProvider;
// Key: a uid; false while the friend set is not known.
extern const platform::state::Provider<bool>::family<QString> isFriendProvider;

// The friend set of two id lists as friendIdsProvider combines them: data when both have data,
// else the following list's error, else the follower list's, else loading.
platform::state::AsyncValue<QSet<QString>> friendsOf(const platform::state::AsyncValue<QStringList>& following,
                                                     const platform::state::AsyncValue<QStringList>& followers);

}  // namespace dorv::follows
