/*
 * Connects the meetup repository to the app's state. The public, friends and own streams follow
 * the signed-in uid; upcomingInvitesProvider joins their latest values, drops hidden owners and
 * expired meetups and sorts the rest. The unseen count compares that joined list with the moment
 * kept by InvitesSeenAt, which is stored per user in the preferences. While nobody is signed in,
 * the list streams deliver an empty list and the unseen count is 0.
 */
#include "features/invites/presentation/invite_providers.h"

#include <algorithm>

#include "core/data/database_provider.h"
#include "core/data/quiet_task.h"
#include "core/providers/shared_preferences_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/invites/data/invites_repository_impl.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "platform/async/scheduler.h"
#include "platform/device/preferences_store.h"

namespace dorv::invites {

using platform::async::Stream;
using platform::async::Task;
using platform::state::AsyncValue;
using platform::state::NotifierProvider;
using platform::state::Provider;
using platform::state::Ref;
using platform::state::StreamProvider;

namespace {

// Expiry checks and seen marks both take their time from the default scheduler, so they share one
// clock.
QDateTime sessionNow() { return platform::async::defaultScheduler().now(); }

Stream<InviteList> listsOf(Stream<QList<Invite>> stream) {
  return stream.map([](const QList<Invite>& items) { return InviteList{items}; });
}

// An error counts as no value, even if an earlier value is still held. The result is a bare
// pointer, so callers keep the AsyncValue in a variable for as long as they use it.
const InviteList* valueOf(const AsyncValue<InviteList>& value) {
  return value.hasError() ? nullptr : value.valueOrNull();
}

}  // namespace

const Provider<std::shared_ptr<InvitesRepository>> invitesRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<InvitesRepository>(
      std::make_shared<InvitesRepositoryImpl>(core::requireDatabase(ref), ref.watch(core::storageProvider)));
});

// Reduces the user to the uid, so the providers below depend on who is signed in and not on the
// rest of the account's data.
const Provider<std::optional<QString>> invitesUidProvider =
    Provider<std::optional<QString>>::autoDispose([](Ref& ref) -> std::optional<QString> {
      const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
      if (!user) return std::nullopt;
      return user->uid;
    });

const StreamProvider<InviteList> publicInvitesProvider =
    StreamProvider<InviteList>::autoDispose([](Ref& ref) -> Stream<InviteList> {
      // The query takes no uid, but watching it ties the stream to the sign-in. Signed out, an
      // empty list is delivered as data; upcomingOf would otherwise stay loading, as it waits for
      // the public list.
      if (!ref.watch(invitesUidProvider)) return Stream<InviteList>::value({});
      return listsOf(ref.read(invitesRepositoryProvider)->watchPublicUpcoming());
    });

const StreamProvider<InviteList> friendInvitesProvider =
    StreamProvider<InviteList>::autoDispose([](Ref& ref) -> Stream<InviteList> {
      const std::optional<QString> me = ref.watch(invitesUidProvider);
      if (!me) return Stream<InviteList>::value({});
      return listsOf(ref.read(invitesRepositoryProvider)->watchFriendsUpcoming(*me));
    });

const StreamProvider<InviteList> ownInvitesProvider =
    StreamProvider<InviteList>::autoDispose([](Ref& ref) -> Stream<InviteList> {
      const std::optional<QString> me = ref.watch(invitesUidProvider);
      if (!me) return Stream<InviteList>::value({});
      // This list still contains expired meetups, so each user of it has to filter by time.
      return listsOf(ref.read(invitesRepositoryProvider)->watchOwn(*me));
    });

QList<Invite> upcomingSorted(const QList<Invite>& invites, const QSet<QString>& hiddenUsers, const QDateTime& now) {
  QList<Invite> kept;
  QHash<QString, qsizetype> at;
  for (const Invite& invite : invites) {
    // Filtering comes before the duplicate check, so an expired copy never replaces an active one
    // with the same id.
    if (!invite.isActive(now) || hiddenUsers.contains(invite.ownerId)) continue;
    const auto seen = at.constFind(invite.id);
    if (seen != at.cend()) {
      // The later copy wins. `at` holds positions in `kept`, which stay right because `kept` only
      // grows until the sort.
      kept[*seen] = invite;
    } else {
      at.insert(invite.id, kept.size());
      kept.append(invite);
    }
  }
  std::sort(kept.begin(), kept.end(), [](const Invite& a, const Invite& b) {
    if (a.startsAt != b.startsAt) return a.startsAt < b.startsAt;
    // At the same start a timed meetup precedes an all-day one, as when one at 00:00 meets an
    // all-day one that starts at midnight. The id, unique by now, settles the remaining ties, so
    // the order does not depend on the input.
    if (a.time.has_value() != b.time.has_value()) return a.time.has_value();
    return a.id < b.id;
  });
  return kept;
}

AsyncValue<InviteList> upcomingOf(const AsyncValue<InviteList>& publicList, const AsyncValue<InviteList>& friendList,
                                  const AsyncValue<InviteList>& ownList, const QSet<QString>& hiddenUsers,
                                  const QDateTime& now) {
  // Only the public list decides between error, loading and data. The friends and own lists are
  // extras: while they load or after they fail, the result is built without them.
  if (publicList.hasError()) return AsyncValue<InviteList>::error(publicList.error());
  const InviteList* shown = publicList.valueOrNull();
  if (!shown) return AsyncValue<InviteList>::loading();
  QList<Invite> all = shown->items;
  if (const InviteList* friends = valueOf(friendList)) all += friends->items;
  // Own meetups are appended last, so that for an id in several lists upcomingSorted keeps the
  // copy from the own list.
  if (const InviteList* own = valueOf(ownList)) all += own->items;
  return AsyncValue<InviteList>::data(InviteList{upcomingSorted(all, hiddenUsers, now)});
}

// Skips the user's own meetups and those without `createdAt`. The comparison is strict: a meetup
// created exactly at `seenAt` counts as seen.
int unseenCount(const QList<Invite>& upcoming, const QString& uid, const QDateTime& seenAt) {
  return int(std::count_if(upcoming.cbegin(), upcoming.cend(), [&](const Invite& invite) {
    return invite.ownerId != uid && invite.createdAt && *invite.createdAt > seenAt;
  }));
}

const Provider<AsyncValue<InviteList>> upcomingInvitesProvider =
    Provider<AsyncValue<InviteList>>::autoDispose([](Ref& ref) {
      const AsyncValue<InviteList> publicList = ref.watch(publicInvitesProvider);
      const AsyncValue<InviteList> friendList = ref.watch(friendInvitesProvider);
      const AsyncValue<InviteList> ownList = ref.watch(ownInvitesProvider);
      const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
      // The time is read once per run, so a meetup that expires afterwards drops out at the next
      // run, when a watched value changes.
      return upcomingOf(publicList, friendList, ownList, shield.hiddenUids(), sessionNow());
    });

const StreamProvider<InviteLookup>::family<QString> inviteByIdProvider =
    StreamProvider<InviteLookup>::family<QString>::autoDispose([](Ref& ref, const QString& id) {
      // The wrapper delivers a missing or undecodable meetup as data holding none, which keeps it
      // distinct from loading and from an error.
      return ref.read(invitesRepositoryProvider)->watch(id).map([](const std::optional<Invite>& invite) {
        return InviteLookup{invite};
      });
    });

const StreamProvider<InviteList>::family<QString> userInvitesProvider =
    StreamProvider<InviteList>::family<QString>::autoDispose([](Ref& ref, const QString& uid) -> Stream<InviteList> {
      const std::optional<QString> me = ref.watch(invitesUidProvider);
      if (!me) return Stream<InviteList>::value({});
      return ref.read(invitesRepositoryProvider)->watchVisibleOf(uid, *me).map([](const QList<Invite>& items) {
        // The repository includes expired meetups here, so they are removed at each delivery, with
        // the time of that delivery. The empty set means that no owner is hidden in this list.
        return InviteList{upcomingSorted(items, {}, sessionNow())};
      });
    });

const Provider<int> ownActiveInviteCountProvider = Provider<int>::autoDispose([](Ref& ref) {
  const AsyncValue<InviteList> own = ref.watch(ownInvitesProvider);
  const InviteList* list = valueOf(own);
  // Loading and failure both read as 0, so 0 does not prove that the user has no active meetup.
  if (!list) return 0;
  const QDateTime now = sessionNow();
  return int(std::count_if(list->items.cbegin(), list->items.cend(),
                           [&](const Invite& invite) { return invite.isActive(now); }));
});

QDateTime InvitesSeenAt::build(Ref& ref) {
  // Both members are set anew before any return, because markSeen writes through them: a build for
  // another user, or for none, must not leave the previous user's key or store in place.
  uid_ = ref.watch(invitesUidProvider);
  prefs_ = nullptr;
  const QDateTime now = sessionNow();
  if (!uid_) return now;
  try {
    prefs_ = ref.watch(core::sharedPreferencesProvider);
  } catch (const core::UnimplementedError&) {
    // A container without the start-up's store (a test of the shell alone): kept in memory only.
  }
  if (!prefs_) return now;
  const std::optional<qint64> stored = prefs_->getInt(prefsKey(*uid_));
  if (!stored) {
    // On a user's first run the current time is stored at once. Existing meetups then count as
    // seen, and the next start measures from this moment instead of from a new "now".
    core::runQuietly(prefs_->setInt(prefsKey(*uid_), now.toMSecsSinceEpoch()));
    return now;
  }
  return QDateTime::fromMSecsSinceEpoch(*stored);
}

void InvitesSeenAt::markSeen() {
  const QDateTime now = sessionNow();
  // The state changes before the write and regardless of its outcome, so the unseen count drops at
  // once. Without a user or a store, the mark lasts only in memory.
  setState(now);
  if (uid_ && prefs_) core::runQuietly(prefs_->setInt(prefsKey(*uid_), now.toMSecsSinceEpoch()));
}

const NotifierProvider<InvitesSeenAt> invitesSeenAtProvider;

const Provider<int> unseenInvitesCountProvider = Provider<int>::autoDispose([](Ref& ref) {
  const std::optional<QString> me = ref.watch(invitesUidProvider);
  if (!me) return 0;
  // Watched, so markSeen leads to a recount. The count runs over the joined list, so meetups of
  // hidden owners and expired ones are not counted.
  const QDateTime seenAt = ref.watch(invitesSeenAtProvider);
  const AsyncValue<InviteList> upcoming = ref.watch(upcomingInvitesProvider);
  const InviteList* list = valueOf(upcoming);
  return list ? unseenCount(list->items, *me, seenAt) : 0;
});

}  // namespace dorv::invites
