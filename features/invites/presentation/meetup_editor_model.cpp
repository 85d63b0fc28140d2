/*
 * Holds the state of a meetup form and turns it into a save request. The form is either filled
 * from an existing invite by initFrom or starts new, where preselect may offer a first contact;
 * neither sets dirty, while each later edit does. validate writes the place, text and date errors,
 * and the edits of those fields clear them again. saveInput only copies the state and checks
 * nothing, so validate and canPublish have to be asked first.
 */
#include "features/invites/presentation/meetup_editor_model.h"

#include "core/moderation/profanity_filter.h"
#include "features/invites/presentation/wall_place_picker.h"

namespace dorv::invites {

QString contactKindName(profile::ContactKind kind) {
  using profile::ContactKind;
  switch (kind) {
    case ContactKind::instagram:
      return QStringLiteral("instagram");
    case ContactKind::telegram:
      return QStringLiteral("telegram");
    case ContactKind::facebook:
      return QStringLiteral("facebook");
    case ContactKind::phone:
      return QStringLiteral("phone");
    case ContactKind::whatsapp:
      return QStringLiteral("whatsapp");
    case ContactKind::website:
      return QStringLiteral("website");
    case ContactKind::other:
      return QStringLiteral("other");
    case ContactKind::climbSite:
      return QStringLiteral("climbSite");
  }
  // Reached only by a value outside the enumerators; with no default label the compiler can warn
  // when a new kind lacks a case.
  return QStringLiteral("other");
}

// Offers the first phone number a second time as a WhatsApp contact right behind it: instagram,
// phone, website becomes instagram, phone, whatsapp, website.
QList<profile::ProfileContact> inviteContactsOf(const auth::AppUser& user) {
  QList<profile::ProfileContact> contacts = profile::ProfileContact::of(user, false);
  for (qsizetype i = 0; i < contacts.size(); ++i)
    if (contacts[i].kind == profile::ContactKind::phone) {
      contacts.insert(i + 1, profile::ProfileContact{profile::ContactKind::whatsapp, contacts[i].value, 0});
      // Stops at the first phone, so further phone entries get no WhatsApp twin.
      break;
    }
  return contacts;
}

QDateTime MeetupEditorModel::todayOf(const QDateTime& now) { return QDateTime(now.toLocalTime().date(), QTime(0, 0)); }

// Works once: after the first call loaded is set, so a repeated call can't overwrite what the user
// has edited since.
void MeetupEditorModel::initFrom(const Invite& invite, const QDateTime& now) {
  if (loaded) return;
  editing = invite;
  category = invite.category;
  place = invite.place;
  wallId = invite.wallId;
  text = invite.text;
  time = invite.time;
  visibility = invite.visibility;
  const QDateTime today = todayOf(now);
  // A day already gone moves up to today: an invite for 3 May opened on 5 May starts at 5 May,
  // 00:00 local time.
  day =
      invite.day.toLocalTime().date() < today.date() ? today : QDateTime(invite.day.toLocalTime().date(), QTime(0, 0));
  contactKinds.clear();
  for (const InviteContact& contact : invite.contacts) contactKinds.append(contact.kind);
  messageContact = invite.messageContact;
  // Counts the stored contacts as a choice, so preselect leaves an invite saved without contacts
  // as it is.
  contactsTouched = true;
  loaded = true;
}

void MeetupEditorModel::preselect(const QList<profile::ProfileContact>& offered) {
  if (contactsTouched || !contactKinds.isEmpty() || messageContact || offered.isEmpty()) return;
  contactKinds.append(contactKindName(offered.first().kind));
}

void MeetupEditorModel::chooseCategory(InviteCategory value) {
  category = value;
  dirty = true;
}

// Typed text no longer stands for a picked wall, so the wall id goes; calling this after pickWall
// undoes the link.
void MeetupEditorModel::editPlace(const QString& value) {
  place = value;
  placeError = EditorError::none;
  wallId.reset();
  dirty = true;
}

void MeetupEditorModel::pickWall(const walls::WallEntity& wall) {
  placeError = EditorError::none;
  place = wallPlaceText(wall);
  wallId = wall.id;
  dirty = true;
}

void MeetupEditorModel::pickDay(const QDateTime& value) {
  day = value;
  dateError = EditorError::none;
  dirty = true;
}

void MeetupEditorModel::pickTime(int minutes) {
  time = minutes;
  dateError = EditorError::none;
  dirty = true;
}

void MeetupEditorModel::clearTime() {
  time.reset();
  dirty = true;
}

void MeetupEditorModel::chooseVisibility(InviteVisibility value) {
  visibility = value;
  dirty = true;
}

void MeetupEditorModel::toggleContact(const QString& kind) {
  contactsTouched = true;
  if (!contactKinds.removeOne(kind)) contactKinds.append(kind);
  dirty = true;
}

void MeetupEditorModel::setMessageContact(bool on) {
  contactsTouched = true;
  messageContact = on;
  dirty = true;
}

void MeetupEditorModel::chooseNoContact() {
  contactsTouched = true;
  contactKinds.clear();
  messageContact = false;
  dirty = true;
}

void MeetupEditorModel::editText(const QString& value) {
  text = value;
  textError = EditorError::none;
  dirty = true;
}

void MeetupEditorModel::pickPhoto(const QString& file) {
  photo = file;
  removePhoto = false;
  dirty = true;
}

void MeetupEditorModel::dropPhoto() {
  photo.reset();
  removePhoto = true;
  dirty = true;
}

// Still returns the stored photo after pickPhoto, so a caller has to look at photo first.
std::optional<QString> MeetupEditorModel::existingPhotoUrl() const {
  if (removePhoto || !editing || !editing->hasPhoto()) return std::nullopt;
  return editing->photoUrl;
}

// Publishing to friends waits until the friend set is known, because saveInput passes the friend
// ids along.
bool MeetupEditorModel::canPublish(bool friendSetKnown) const {
  if (saving) return false;
  return visibility != InviteVisibility::friends || friendSetKnown;
}

QDate MeetupEditorModel::initialPickerDay(const QDateTime& now) const {
  const QDate today = todayOf(now).date();
  const QDate shown = day.toLocalTime().date();
  return shown < today ? today : shown;
}

bool MeetupEditorModel::validate(const QDateTime& now) {
  const QString trimmed = place.trimmed();
  placeError = EditorError::none;
  if (trimmed.size() < 2)
    placeError = EditorError::place;
  else if (core::ProfanityFilter::hasProfanity(trimmed))
    placeError = EditorError::profanity;
  textError = core::ProfanityFilter::hasProfanity(text) ? EditorError::profanity : EditorError::none;
  // With a time, the start may equal now but not precede it; without one, the day counts as past
  // once its end is no longer after now.
  const bool past = time ? Invite::startOf(day, time) < now : !(Invite::endOf(day) > now);
  dateError = past ? EditorError::past : EditorError::none;
  return placeError == EditorError::none && textError == EditorError::none && dateError == EditorError::none;
}

// Saving changes to a still active invite is exempt; a new invite or an inactive one being edited
// is not.
bool MeetupEditorModel::needsRateLimit(const QDateTime& now) const { return !editing || !editing->isActive(now); }

InviteSave MeetupEditorModel::saveInput(const QList<profile::ProfileContact>& offered,
                                        const std::optional<auth::AppUser>& profile, const auth::AppUser& account,
                                        const QStringList& friendIds) const {
  InviteSave save;
  save.draft.category = category;
  save.draft.place = place;
  save.draft.text = text;
  save.draft.day = day;
  save.draft.time = time;
  save.draft.visibility = visibility;
  // Values come from the offered contacts, not from the edited invite, and keep their order. A
  // chosen kind that is no longer offered is dropped.
  for (const profile::ProfileContact& contact : offered) {
    const QString kind = contactKindName(contact.kind);
    if (contactKinds.contains(kind)) save.draft.contacts.append(InviteContact{kind, contact.value.trimmed()});
  }
  save.draft.messageContact = messageContact;
  save.draft.wallId = wallId;
  save.editing = editing;
  save.friendIds = friendIds;
  save.photoFile = photo;
  save.ownerId = account.uid;
  // A missing or blank profile name falls back to the account's.
  const QString profileName = profile ? profile->displayName.trimmed() : QString();
  save.ownerName = profileName.isEmpty() ? account.displayName : profileName;
  save.ownerPhotoUrl =
      profile && profile->photoUrl && !profile->photoUrl->isEmpty() ? profile->photoUrl : account.photoUrl;
  save.removePhoto = removePhoto;
  return save;
}

}  // namespace dorv::invites
