// The meetup editor's decisions without widgets, and the wall place picker's list and place text.
#include <gtest/gtest.h>

#include "features/invites/presentation/meetup_editor_model.h"
#include "features/invites/presentation/wall_place_picker.h"

namespace dorv::invites {
namespace {

using profile::ContactKind;
using profile::ProfileContact;

// A Wednesday, 10:30 local time.
const QDateTime kNow(QDate(2026, 6, 10), QTime(10, 30));

auth::AppUser profileWith(std::optional<QString> instagram, std::optional<QString> phone) {
  auth::AppUser u;
  u.uid = "ada";
  u.displayName = "Ada";
  u.instagram = instagram;
  u.phoneNumber = phone;
  return u;
}

QStringList kinds(const QList<ProfileContact>& contacts) {
  QStringList out;
  for (const ProfileContact& c : contacts) out << contactKindName(c.kind) + "=" + c.value;
  return out;
}

Invite active(int dayOffset, std::optional<int> time = std::nullopt) {
  Invite i;
  i.id = "ada_0";
  i.ownerId = "ada";
  i.day = QDateTime(kNow.date().addDays(dayOffset), QTime(0, 0));
  i.time = time;
  i.expiresAt = Invite::endOf(i.day);
  i.place = "Hangar";
  i.contacts = {InviteContact{"instagram", "ada.climbs"}, InviteContact{"signal", "+421"}};
  i.updatedAt = kNow.addDays(-1);
  return i;
}

TEST(MeetupEditorModel, OffersWhatsAppRightAfterThePhone) {
  struct Case {
    std::optional<QString> instagram, phone;
    QStringList offered;
  } cases[] = {
      {"ada.climbs", "+421 900", {"instagram=ada.climbs", "phone=+421 900", "whatsapp=+421 900"}},
      {std::nullopt, "+421 900", {"phone=+421 900", "whatsapp=+421 900"}},
      {"ada.climbs", "   ", {"instagram=ada.climbs"}},
      {std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kinds(inviteContactsOf(profileWith(c.instagram, c.phone))), c.offered)
        << c.offered.join(",").toStdString();
}

TEST(MeetupEditorModel, PreselectsTheFirstContactUntilTheContactsAreTouched) {
  const QList<ProfileContact> offered = inviteContactsOf(profileWith("ada.climbs", "+421 900"));
  MeetupEditorModel m(kNow);
  m.preselect({});
  EXPECT_TRUE(m.noContactChosen()) << "no profile yet";
  m.preselect(offered);
  EXPECT_EQ(m.contactKinds, QStringList{"instagram"});
  EXPECT_FALSE(m.dirty) << "leaving at once asks nothing";
  EXPECT_TRUE(m.mayPop());
  m.chooseNoContact();
  m.preselect(offered);
  EXPECT_TRUE(m.noContactChosen()) << "\"No contact\" stays";
  EXPECT_TRUE(m.dirty);

  // Choosing WhatsApp stores the phone's number under its own kind.
  m.toggleContact("whatsapp");
  const InviteSave save = m.saveInput(offered, profileWith("ada.climbs", "+421 900"), profileWith({}, {}), {});
  ASSERT_EQ(save.draft.contacts.size(), 1);
  EXPECT_EQ(save.draft.contacts[0], (InviteContact{"whatsapp", "+421 900"}));
}

TEST(MeetupEditorModel, ValidatesPlaceDetailsAndTime) {
  struct Case {
    const char* name;
    QString place, text;
    int dayOffset;
    std::optional<int> time;
    EditorError placeError, textError, dateError;
  } cases[] = {
      {"one letter", "a", "", 1, {}, EditorError::place, EditorError::none, EditorError::none},
      {"one letter between blanks", " a ", "", 1, {}, EditorError::place, EditorError::none, EditorError::none},
      {"two letters", "ab", "", 1, {}, EditorError::none, EditorError::none, EditorError::none},
      {"a rude place", "Shit rock", "", 1, {}, EditorError::profanity, EditorError::none, EditorError::none},
      {"rude details",
       "Hangar",
       "what a shit day",
       1,
       {},
       EditorError::none,
       EditorError::profanity,
       EditorError::none},
      {"all day today", "Hangar", "", 0, {}, EditorError::none, EditorError::none, EditorError::none},
      {"later today", "Hangar", "", 0, 18 * 60, EditorError::none, EditorError::none, EditorError::none},
      {"earlier today", "Hangar", "", 0, 9 * 60, EditorError::none, EditorError::none, EditorError::past},
      {"yesterday", "Hangar", "", -1, {}, EditorError::none, EditorError::none, EditorError::past},
  };
  for (const Case& c : cases) {
    MeetupEditorModel m(kNow);
    m.editPlace(c.place);
    m.editText(c.text);
    m.pickDay(QDateTime(kNow.date().addDays(c.dayOffset), QTime(0, 0)));
    if (c.time) m.pickTime(*c.time);
    const bool ok = m.validate(kNow);
    EXPECT_EQ(m.placeError, c.placeError) << c.name;
    EXPECT_EQ(m.textError, c.textError) << c.name;
    EXPECT_EQ(m.dateError, c.dateError) << c.name;
    EXPECT_EQ(ok,
              c.placeError == EditorError::none && c.textError == EditorError::none && c.dateError == EditorError::none)
        << c.name;
  }
  // All day today stays valid until midnight.
  MeetupEditorModel m(kNow);
  m.editPlace("Hangar");
  EXPECT_TRUE(m.validate(QDateTime(kNow.date(), QTime(23, 59, 59))));
  EXPECT_FALSE(m.validate(QDateTime(kNow.date().addDays(1), QTime(0, 0))));
}

TEST(MeetupEditorModel, APickedWallsRudeNameIsRefusedAndTypingDropsTheWall) {
  walls::WallEntity wall;
  wall.id = "w1";
  wall.name = "Shit hall";
  MeetupEditorModel m(kNow);
  m.pickWall(wall);
  EXPECT_EQ(m.wallId, "w1");
  EXPECT_FALSE(m.validate(kNow));
  EXPECT_EQ(m.placeError, EditorError::profanity);
  m.editPlace("Hangar");
  EXPECT_EQ(m.wallId, std::nullopt);
  EXPECT_EQ(m.placeError, EditorError::none);
}

TEST(MeetupEditorModel, EditingFillsTheFormOnceAndAnExpiredMeetupEditsFromToday) {
  MeetupEditorModel m(kNow);
  m.initFrom(active(-3, 600), kNow);
  EXPECT_EQ(m.day.date(), kNow.date()) << "an expired meetup edits from today";
  EXPECT_EQ(m.time, 600);
  EXPECT_TRUE(m.contactsTouched);
  EXPECT_FALSE(m.dirty);
  EXPECT_TRUE(m.needsRateLimit(kNow)) << "an expired one counts as a new one";
  m.initFrom(active(5), kNow);
  EXPECT_EQ(m.time, 600) << "once only";

  // A kind the profile no longer offers is dropped on save and keeps "No contact" unchosen.
  MeetupEditorModel e(kNow);
  Invite invite = active(2);
  invite.contacts = {InviteContact{"telegram", "ada_t"}};
  e.initFrom(invite, kNow);
  EXPECT_FALSE(e.needsRateLimit(kNow)) << "an active meetup changes without the rate limit";
  const QList<ProfileContact> offered = inviteContactsOf(profileWith("ada.climbs", {}));
  EXPECT_FALSE(e.noContactChosen());
  e.preselect(offered);
  EXPECT_EQ(e.contactKinds, QStringList{"telegram"}) << "no preselection once filled";
  EXPECT_TRUE(e.saveInput(offered, std::nullopt, profileWith({}, {}), {}).draft.contacts.isEmpty());
}

TEST(MeetupEditorModel, OwnerNameAndPhotoFallBackToTheAccount) {
  auth::AppUser account = profileWith({}, {});
  account.displayName = "Ada Account";
  account.photoUrl = "https://example.org/account.png";
  struct Case {
    std::optional<QString> profileName, profilePhoto;
    QString name, photo;
  } cases[] = {
      {"  Ada Profile ", "https://example.org/p.png", "Ada Profile", "https://example.org/p.png"},
      {"   ", "", "Ada Account", "https://example.org/account.png"},
      {std::nullopt, std::nullopt, "Ada Account", "https://example.org/account.png"},
  };
  MeetupEditorModel m(kNow);
  for (const Case& c : cases) {
    std::optional<auth::AppUser> profile;
    if (c.profileName) {
      profile = profileWith({}, {});
      profile->displayName = *c.profileName;
      profile->photoUrl = c.profilePhoto;
    }
    const InviteSave save = m.saveInput({}, profile, account, {});
    EXPECT_EQ(save.ownerName, c.name);
    EXPECT_EQ(save.ownerPhotoUrl.value_or(QString()), c.photo);
  }
}

TEST(MeetupEditorModel, PublishWaitsForTheFriendSetOfAFriendsOnlyMeetup) {
  MeetupEditorModel m(kNow);
  EXPECT_TRUE(m.canPublish(false));
  m.chooseVisibility(InviteVisibility::friends);
  EXPECT_FALSE(m.canPublish(false));
  EXPECT_TRUE(m.canPublish(true));
  m.saving = true;
  EXPECT_FALSE(m.canPublish(true));
  EXPECT_TRUE(m.mayPop()) << "a running save lets the page go";
  EXPECT_EQ(m.initialPickerTime(), 17 * 60);
  EXPECT_EQ(m.lastDay(kNow), kNow.date().addDays(365));
}

walls::WallEntity wall(const char* id, const QString& name, std::optional<QString> location = {}, bool hidden = false,
                       const char* creator = "someone") {
  walls::WallEntity w;
  w.id = QString::fromLatin1(id);
  w.name = name;
  w.location = location;
  w.hidden = hidden;
  w.creatorId = QString::fromLatin1(creator);
  return w;
}

TEST(WallPlacePicker, FindsFoldedNamesAndLocationsFavouritesFirst) {
  const QList<walls::WallEntity> all = {
      wall("w1", "Súľov rocks", "Žilina"), wall("w2", "hangar", "Bratislava"),  wall("w3", "Boulder bar", "Praha"),
      wall("w4", "Zeta", "Brno"),          wall("w5", "Mine", {}, true, "ada"), wall("w6", "Theirs", {}, true),
  };
  struct Case {
    QString query;
    QSet<QString> favourites;
    QStringList ids;
  } cases[] = {
      {"", {}, {"w3", "w2", "w5", "w1", "w4"}},
      {"", {"w4"}, {"w4", "w3", "w2", "w5", "w1"}},
      {"sulov", {}, {"w1"}},
      {"SULOV", {}, {"w1"}},
      {"zilina", {}, {"w1"}},
      {"rocks z", {}, {"w1"}},
      {" hangar", {}, {}},
      {"hangar ", {}, {"w2"}},
      {"theirs", {}, {}},
  };
  for (const Case& c : cases) {
    QStringList ids;
    for (const walls::WallEntity& w : wallPlaceChoices(all, c.query, c.favourites, false, QString("ada"))) ids << w.id;
    EXPECT_EQ(ids, c.ids) << "'" << c.query.toStdString() << "'";
  }
}

TEST(WallPlacePicker, PlaceTextJoinsNameAndLocationWithinTheLimit) {
  struct Case {
    walls::WallEntity wall;
    QString text;
  } cases[] = {
      {wall("a", "North Hall Town", "Town"), "North Hall Town"},
      {wall("b", "North Hall", "Town"), "North Hall · Town"},
      {wall("c", "  North Hall ", "  "), "North Hall"},
      {wall("d", "North Hall"), "North Hall"},
      {wall("e", QString(100, 'n'), QString(40, 'l')), QString(100, 'n') + " · " + QString(17, 'l')},
  };
  for (const Case& c : cases) EXPECT_EQ(wallPlaceText(c.wall), c.text) << c.wall.id.toStdString();
  // A character beyond 120 units is never split.
  const QString emoji = QString(119, 'x') + QString::fromUtf8("😀");
  EXPECT_EQ(wallPlaceText(wall("f", emoji)), QString(119, 'x'));
}

}  // namespace
}  // namespace dorv::invites
