// What the meetup editor holds and decides, without widgets: the form's state, the contacts a
// profile offers, filling the form from a meetup, the first contact chosen until the user touches
// the contacts, the checks before a save, the save's input and whether the page may be left.
// The editor screen drives it and shows it.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/auth/domain/app_user.h"
#include "features/invites/domain/invite.h"
#include "features/invites/domain/invites_repository.h"
#include "features/profile/domain/profile_contact.h"
#include "features/walls/domain/wall_entity.h"

namespace dorv::invites {

// The name of a contact kind as a meetup stores it ("instagram", ..., "whatsapp").
QString contactKindName(profile::ContactKind kind);

// The profile's contacts without the climbing sites, with a WhatsApp contact of the same number
// right after the first phone contact.
QList<profile::ProfileContact> inviteContactsOf(const auth::AppUser& profile);

enum class EditorError { none, place, profanity, past };

class MeetupEditorModel {
 public:
  static constexpr int kDefaultTime = 17 * 60;
  static constexpr int kDaysAhead = 365;

  // The local date of `now` at midnight.
  static QDateTime todayOf(const QDateTime& now);

  QString place;
  QString text;
  std::optional<QString> wallId;
  InviteCategory category = InviteCategory::climbing;
  QDateTime day;
  std::optional<int> time;
  InviteVisibility visibility = InviteVisibility::public_;
  QStringList contactKinds;  // in the order chosen
  bool messageContact = false;
  bool contactsTouched = false;
  bool dirty = false;
  std::optional<QString> photo;
  bool removePhoto = false;
  bool saving = false;
  std::optional<Invite> editing;
  bool loaded = false;
  EditorError placeError = EditorError::none;
  EditorError textError = EditorError::none;
  EditorError dateError = EditorError::none;

  explicit MeetupEditorModel(const QDateTime& now) : day(todayOf(now)) {}

  // Fills the form from the meetup once; a day before today becomes today. Not dirty.
  void initFrom(const Invite& invite, const QDateTime& now);
  // While the contacts were never touched and nothing is chosen: the first offered one.
  void preselect(const QList<profile::ProfileContact>& offered);

  // The changes a user makes; each marks the form dirty.
  void chooseCategory(InviteCategory value);
  void editPlace(const QString& value);
  void pickWall(const walls::WallEntity& wall);
  void pickDay(const QDateTime& value);
  void pickTime(int minutes);
  void clearTime();
  void chooseVisibility(InviteVisibility value);
  void toggleContact(const QString& kind);
  void setMessageContact(bool on);
  void chooseNoContact();
  void editText(const QString& value);
  void pickPhoto(const QString& file);
  void dropPhoto();

  bool contactChosen(const QString& kind) const { return contactKinds.contains(kind); }
  bool noContactChosen() const { return contactKinds.isEmpty() && !messageContact; }
  // The photo shown: a new file, else the edited meetup's unless removed.
  std::optional<QString> existingPhotoUrl() const;
  // Publishing waits while friends-only waits for the friend set, and while saving.
  bool canPublish(bool friendSetKnown) const;
  // The page leaves on a back action while nothing changed, and while a save runs.
  bool mayPop() const { return !dirty || saving; }
  // The first date and the last date the day picker offers, and its initial date.
  QDate firstDay(const QDateTime& now) const { return todayOf(now).date(); }
  QDate lastDay(const QDateTime& now) const { return todayOf(now).date().addDays(kDaysAhead); }
  QDate initialPickerDay(const QDateTime& now) const;
  int initialPickerTime() const { return time.value_or(kDefaultTime); }

  // Sets the three errors together; true when there is none.
  bool validate(const QDateTime& now);
  // Whether a save needs the invite rate limit: a new meetup, or one whose time has run out.
  bool needsRateLimit(const QDateTime& now) const;

  // The repository's input. The owner's name is the profile's trimmed display name unless blank,
  // else the account's; the photo the profile's, else the account's.
  InviteSave saveInput(const QList<profile::ProfileContact>& offered, const std::optional<auth::AppUser>& profile,
                       const auth::AppUser& account, const QStringList& friendIds) const;
};

}  // namespace dorv::invites
