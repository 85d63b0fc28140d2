// A meetup (an "invite" in the code and the database): one user's public or friends-only invitation
// to climb together on a given day, stored as `invites/{ownerId}_{slot}` with slots 0 to 4, so that
// an owner has at most five at a time. Decoding is tolerant: a missing or mistyped field yields a
// default and never an error. Every date here is a local date-time of the device; a day is a local
// date-time at midnight.
//
//   const std::optional<Invite> invite = Invite::tryParse(snapshot);   // none: no data or undecodable
//   if (invite && invite->isActive(now)) ...
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

#include "platform/docdb/value.h"

namespace dorv::platform::docdb {
class DocumentSnapshot;
}

namespace dorv::invites {

// The kind of outing, stored by its name; this order is the order of the category filter.
enum class InviteCategory { climbing, bouldering, gym, rock, hiking, boulderingRock, ferrata };
inline constexpr std::array<InviteCategory, 7> kInviteCategories = {
    InviteCategory::climbing, InviteCategory::bouldering,     InviteCategory::gym,    InviteCategory::rock,
    InviteCategory::hiking,   InviteCategory::boulderingRock, InviteCategory::ferrata};
QString inviteCategoryName(InviteCategory category);
// The category whose name the value is; `climbing` for anything else (missing, unknown, not a text).
InviteCategory parseInviteCategory(const platform::docdb::Value& value);

// Who may see a meetup: every signed-in user ("public"), or the friends in its audience ("friends").
enum class InviteVisibility { public_, friends };
QString inviteVisibilityName(InviteVisibility visibility);
// `public_` only for the exact text "public": a missing visibility makes a meetup friends-only.
InviteVisibility parseInviteVisibility(const platform::docdb::Value& value);

// The contact kinds in their order, which is also the order of decoded contacts.
inline const QStringList kInviteContactKinds = {
    QStringLiteral("instagram"), QStringLiteral("telegram"), QStringLiteral("facebook"), QStringLiteral("phone"),
    QStringLiteral("whatsapp"),  QStringLiteral("website"),  QStringLiteral("other")};

// One way to reach the owner: a kind of kInviteContactKinds and its trimmed, non-empty value.
struct InviteContact {
  QString kind;
  QString value;

  // A contact from a map with "kind" and "value": none unless the kind is known and the trimmed
  // value not empty.
  static std::optional<InviteContact> fromMap(const platform::docdb::Value& value);
  platform::docdb::Map toMap() const;
  bool operator==(const InviteContact&) const = default;
};
size_t qHash(const InviteContact& contact, size_t seed = 0);

struct Invite {
  QString id;
  QString ownerId;
  QString ownerName;
  std::optional<QString> ownerPhotoUrl;
  InviteCategory category = InviteCategory::climbing;
  QString place;
  QString text;
  QDateTime day;            // local midnight
  std::optional<int> time;  // minutes after midnight, 0..1439; none: all day
  QDateTime startsAt;
  QDateTime expiresAt;
  InviteVisibility visibility = InviteVisibility::friends;
  QList<InviteContact> contacts;  // in the contact kind order, at most one per kind
  bool messageContact = false;    // the way to get in touch is written in the description
  std::optional<QString> photoUrl;
  std::optional<QString> photoPath;
  std::optional<QString> wallId;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;

  // The meetup is upcoming while it has not expired.
  bool isActive(const QDateTime& now) const { return expiresAt > now; }
  bool hasPhoto() const { return photoUrl && !photoUrl->isEmpty(); }

  // Identity is the document and its last save: a document decoded again unchanged is equal to the
  // value before, and every save (a new `updatedAt`) makes a different value, whatever changed.
  // Two values both without `updatedAt` (pending saves) compare equal.
  bool operator==(const Invite& other) const { return id == other.id && updatedAt == other.updatedAt; }

  // "{ownerId}_{slot}".
  static QString idFor(const QString& ownerId, int slot);
  // The integer after the last "_", or -1 when there is none.
  static int slotOf(const QString& id);
  // yyyy-mm-dd of the day's local date.
  static QString dayKey(const QDateTime& day);
  // hh:mm of minutes after midnight.
  static QString timeKey(int minutes);
  // The local date-time of the day's date at the time (midnight without one).
  static QDateTime startOf(const QDateTime& day, std::optional<int> time);
  // Local midnight of the next calendar date.
  static QDateTime endOf(const QDateTime& day);

  static std::optional<Invite> tryParse(const platform::docdb::DocumentSnapshot& snapshot);
  static Invite fromFirestore(const QString& id, const platform::docdb::Map& data);
  // The contacts and the message flag of a document: the `contacts` map, else the older `contact`.
  static std::pair<QList<InviteContact>, bool> parseContacts(const platform::docdb::Map& data);

  // The strict readers of `date` and `time`, for the decoder and its tests.
  static std::optional<QDateTime> parseDay(const platform::docdb::Value& value);
  static std::optional<int> parseTime(const platform::docdb::Value& value);
};
size_t qHash(const Invite& invite, size_t seed = 0);

// What the editor hands to the repository; the repository trims and cuts the texts when it writes.
struct InviteDraft {
  InviteCategory category = InviteCategory::climbing;
  QString place;
  QString text;
  QDateTime day;
  std::optional<int> time;
  InviteVisibility visibility = InviteVisibility::public_;
  QList<InviteContact> contacts;  // in the order chosen
  bool messageContact = false;
  std::optional<QString> wallId;

  QDateTime startsAt() const { return Invite::startOf(day, time); }
  QDateTime expiresAt() const { return Invite::endOf(day); }
};

}  // namespace dorv::invites
