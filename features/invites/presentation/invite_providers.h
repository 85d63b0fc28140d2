// The meetups as state of the session: the repository, the upcoming meetups the signed-in user may
// see, one meetup by id, another user's meetups as the signed-in user sees them, the number of the
// user's own active meetups, and the number of new meetups since the user last looked, with the
// time of that look kept per user on this device. Everything but the repository and the seen time
// is released when nothing watches it; while signed out the lists are empty and nothing is unseen.
//
//   const auto upcoming = ref.watch(invites::upcomingInvitesProvider);   // AsyncValue<InviteList>
//   container.notifier(invites::invitesSeenAtProvider).markSeen();
#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "features/invites/domain/invite.h"
#include "features/invites/domain/invites_repository.h"
#include "platform/state/async_value.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::invites {

// One delivery of a meetup list or of one meetup. It never compares equal to another delivery, so
// every snapshot reaches the watchers: a meetup's identity is its id and last save, and two offline
// edits of one meetup both read their save time as none, so comparing them would drop the second.
struct InviteList {
  QList<Invite> items;
};
struct InviteLookup {
  std::optional<Invite> invite;  // none: missing or undecodable
};

extern const platform::state::Provider<std::shared_ptr<InvitesRepository>> invitesRepositoryProvider;

// The signed-in user's uid, or none; equal uids notify nobody.
extern const platform::state::Provider<std::optional<QString>> invitesUidProvider;

// The three live lists behind the upcoming meetups (signed out: one empty list each).
extern const platform::state::StreamProvider<InviteList> publicInvitesProvider;
extern const platform::state::StreamProvider<InviteList> friendInvitesProvider;
// Every own meetup, expired ones included.
extern const platform::state::StreamProvider<InviteList> ownInvitesProvider;

// The upcoming meetups the user may see, without those of hidden users, in their order.
extern const platform::state::Provider<platform::state::AsyncValue<InviteList>> upcomingInvitesProvider;
// Key: a meetup id.
extern const platform::state::StreamProvider<InviteLookup>::family<QString> inviteByIdProvider;
// Key: a user id; that user's upcoming meetups the signed-in user may see (the content shield does
// not apply: a profile lists its owner's meetups).
extern const platform::state::StreamProvider<InviteList>::family<QString> userInvitesProvider;
// The user's own meetups active now; 0 while the own list has no value.
extern const platform::state::Provider<int> ownActiveInviteCountProvider;

// When the signed-in user last saw the meetups, kept under "invites_seen_at_<uid>" in epoch
// milliseconds. The first time for a user on a device stores now, so older meetups never count
// as new.
class InvitesSeenAt : public platform::state::Notifier<QDateTime> {
 public:
  static QString prefsKey(const QString& uid) { return QStringLiteral("invites_seen_at_") + uid; }

  QDateTime build(platform::state::Ref& ref);
  // Now: the unseen count drops to 0. The store's write is not awaited.
  void markSeen();

 private:
  std::optional<QString> uid_;
  platform::device::PreferencesStore* prefs_ = nullptr;
};
extern const platform::state::NotifierProvider<InvitesSeenAt> invitesSeenAtProvider;

// Upcoming meetups of other users created after the last look; 0 while nobody is signed in.
extern const platform::state::Provider<int> unseenInvitesCountProvider;

// The upcoming list of the three lists: the public list's error or loading wins; the friends and
// own lists add their items when they have them.
platform::state::AsyncValue<InviteList> upcomingOf(const platform::state::AsyncValue<InviteList>& publicList,
                                                   const platform::state::AsyncValue<InviteList>& friendList,
                                                   const platform::state::AsyncValue<InviteList>& ownList,
                                                   const QSet<QString>& hiddenUsers, const QDateTime& now);
// The meetups active at `now` whose owners are not hidden, one per id (a later one replaces an
// earlier one), by start, a timed one before an all-day one, then by id.
QList<Invite> upcomingSorted(const QList<Invite>& invites, const QSet<QString>& hiddenUsers, const QDateTime& now);
// The meetups created after `seenAt` by others than `uid`.
int unseenCount(const QList<Invite>& upcoming, const QString& uid, const QDateTime& seenAt);

}  // namespace dorv::invites
