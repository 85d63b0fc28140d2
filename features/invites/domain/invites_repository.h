// The only reader and writer of meetup documents: it creates a meetup in one of the owner's five
// slots or updates it, uploads its optional photo, tells whether a user may still create meetups,
// serves the live queries behind the meetup lists, deletes meetups, records which contact of a
// meetup another user opened, and carries the administrators' ban and cancel with their audit
// records. Besides `invites/{ownerId}_{slot}` it owns `inviteBans/{uid}`, `adminAudit/{auto}`,
// `contactClicks/{auto}` and the photos under "invites/{uid}/".
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

#include "features/invites/domain/invite.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::invites {

// All five slots of the owner hold active meetups.
class InviteLimitReached : public std::exception {
 public:
  const char* what() const noexcept override { return "invite limit reached"; }
};

// The owner may no longer create meetups (`inviteBans/{uid}` exists).
class InvitesBanned : public std::exception {
 public:
  const char* what() const noexcept override { return "invites banned"; }
};

inline constexpr int kInviteSlots = 5;
inline constexpr qsizetype kMaxAudience = 1000;
inline constexpr qsizetype kMaxOwnerName = 160;
inline constexpr qsizetype kMaxPlace = 120;
inline constexpr qsizetype kMaxText = 500;
inline constexpr qsizetype kMaxContactValue = 300;
inline constexpr qsizetype kMaxAuditDetails = 1000;
inline constexpr int kUpcomingLimit = 200;

// What a save writes besides the draft: whose meetup it is and what it replaces.
struct InviteSave {
  InviteDraft draft;
  std::optional<Invite> editing;  // the meetup being edited, none for a new one
  QStringList friendIds;          // the owner's friends, for a friends-only audience
  std::optional<QString> photoFile;
  QString ownerId;
  QString ownerName;
  std::optional<QString> ownerPhotoUrl;
  bool removePhoto = false;
};

class InvitesRepository {
 public:
  virtual ~InvitesRepository() = default;

  // The lowest slot no active meetup of the owner holds, or none.
  virtual platform::async::Task<std::optional<int>> freeSlot(QString ownerId) = 0;
  // Whether `inviteBans/{uid}` exists; false when it cannot be read.
  virtual platform::async::Task<bool> isBanned(QString uid) = 0;
  // Creates or updates; throws InviteLimitReached, InvitesBanned or the backend's error.
  virtual platform::async::Task<void> save(InviteSave save) = 0;

  // The meetup, or none when it is missing or does not decode.
  virtual platform::async::Stream<std::optional<Invite>> watch(QString id) = 0;
  // Every meetup of the user, expired ones included, in the database's order.
  virtual platform::async::Stream<QList<Invite>> watchOwn(QString uid) = 0;
  // Public meetups not expired when the stream was created, by expiry, at most 200.
  virtual platform::async::Stream<QList<Invite>> watchPublicUpcoming() = 0;
  // Meetups whose audience lists the user and that were not expired when the stream was created.
  virtual platform::async::Stream<QList<Invite>> watchFriendsUpcoming(QString uid) = 0;
  // The owner's meetups that the viewer may see, expired ones included.
  virtual platform::async::Stream<QList<Invite>> watchVisibleOf(QString ownerId, QString viewerId) = 0;

  virtual platform::async::Task<void> deleteInvite(QString id) = 0;
  // Records that the clicker opened a contact of the meetup; never fails.
  virtual platform::async::Task<void> logContactClick(QString clickerName, QString clickerId, Invite invite,
                                                      QString kind) = 0;
  // Administrators: bans the target from meetups and deletes all of the target's meetups.
  virtual platform::async::Task<void> setBan(QString adminId, QString displayName, QString targetId) = 0;
  // Administrators: deletes one meetup with an audit record.
  virtual platform::async::Task<void> adminCancel(QString adminId, Invite invite) = 0;
};

}  // namespace dorv::invites
