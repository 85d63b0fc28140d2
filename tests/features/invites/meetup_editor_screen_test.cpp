// The meetup editor and the place picker as a user meets them in the program's window, and two
// friends meeting through a meetup from its publication to its deletion, over the embedded
// backend with the program's rules and triggers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/services/rate_limits.h"
#include "core/widgets/interaction.h"
#include "features/invites/domain/invite.h"
#include "features/invites/presentation/meetup_cards.h"
#include "features/invites/presentation/meetup_detail_screen.h"
#include "features/invites/presentation/meetup_editor_screen.h"
#include "features/invites/presentation/meetups_screen.h"
#include "features/profile/presentation/profile_contacts.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/server_store.h"
#include "platform/device/image_picker.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/storage/storage.h"
#include "platform/ui/controls.h"
#include "platform/ui/note_host.h"
#include "tests/platform/async/capture.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::invites {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::Write;
using test::ProgramWindow;

// Seeds documents through backend writes, opens a route in a program window, presses widgets by
// object name, and then compares what the window shows, what the screen's model holds and what the
// store has saved. The fixture holds the clock at nine in the morning and passes the triggers'
// file removals to the file service, so meetups ahead and deleted photos can both be checked.
// Signing in comes first because the returned id goes into the seeded documents, and the window
// opens after the seeds are in place. Pictures are written along the way for viewing and are not
// compared.
const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *l;
}

// Looks through every top-level widget, so text in a separate dialog counts as well as text in the
// page. The match is on the whole text and hidden labels are skipped. The fullText property is
// compared too, so a label whose drawn text differs from its full one can still be found.
bool shows(const QString& text) {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->isVisible() && (label->text() == text || label->property("fullText").toString() == text)) return true;
  return false;
}

class MeetupEditorScreenTest : public test::ScreenTest {
 protected:
  // Nine o'clock is built as local time and then converted to UTC, so code that goes back through
  // toLocalTime() gets today's date. The removal callback captures this and uses files_ when a
  // trigger runs, not while the fixture is being built.
  MeetupEditorScreenTest() {
    // A morning of today: a meetup today at the time picker's 17:00 is still ahead, whatever the
    // hour the test runs at.
    fake_.setNow(QDateTime(QDate::currentDate(), QTime(9, 0)).toUTC());
    // The backend's triggers remove files from the file service, as the server program wires them.
    store_->setFileRemoval(
        [this](const QStringList& paths, const QStringList& folders) { files_->removeAsBackend(paths, folders); });
  }

  // Writes with a merge, so a user document that exists keeps the fields not named here. The extra
  // map carries the contacts a test needs, such as phoneNumber or instagram.
  void user(const QString& uid, const QString& name, Map extra = {}) {
    Map data{{"uid", uid}, {"displayName", name}};
    for (auto it = extra.begin(); it != extra.end(); ++it) data.insert(it.key(), it.value());
    serverWrite({Write::setMerge("users/" + uid, data)});
  }
  // One direction of following, stored under "from_to". Friendship takes two of these, which is
  // why the friends test calls it once each way.
  void follows(const QString& from, const QString& to) {
    serverWrite({Write::set("follows/" + from + "_" + to,
                            {{"followerId", from}, {"followedId", to}, {"createdAt", Value(Timestamp{1})}})});
  }
  // The location is separate from the name because the picker may join them: "Boulder Bar" with
  // "Bratislava" becomes "Boulder Bar · Bratislava", while "Súľov Boulders" already contains
  // "Súľov" and stays as it is.
  void wall(const QString& id, const QString& name, const QString& location) {
    serverWrite({Write::set(
        "walls/" + id,
        {{"name", name}, {"creatorId", "setter"}, {"routeCount", 3}, {"hidden", false}, {"location", location}})});
  }
  // Null when the top page is something else, so the tests also use it to tell that the editor has
  // closed.
  MeetupEditorScreen* editor(const ProgramWindow& w) { return dynamic_cast<MeetupEditorScreen*>(w.topPage()); }
  // Writes a real PNG into the fixture's temporary folder and returns its path, which is valid
  // while the fixture lives. The painter is a temporary that ends with its statement, so the white
  // block is finished before the image is saved.
  QString photo(const QString& name) {
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor(0x2A, 0x7B, 0xDE));
    QPainter(&image).fillRect(100, 100, 200, 100, Qt::white);
    const QString path = dir_.filePath(name);
    image.save(path, "PNG");
    return path;
  }
  // Counts as the backend service and not as the signed-in user, so the number does not depend on
  // what that user may read.
  int records(const char* collection) {
    return int(store_
                   ->runQuery(platform::backend::Caller::backendService(),
                              platform::docdb::Query::collection(QString::fromLatin1(collection)))
                   .documents.size());
  }
  // Counts the files lying directly in the object folder; subfolders are not entered.
  qsizetype storedFiles() { return QDir(testBackend_.filePath("files/objects")).entryList(QDir::Files).size(); }
  // Clears the tap guard first, because the tests press one control right after another and a
  // quick second tap would otherwise be dropped as a double tap.
  bool press(const ProgramWindow& w, const QString& name) {
    core::TapGuard::reset();
    return w.press(name);
  }

  // Holds the generated pictures and deletes them together with the fixture.
  QTemporaryDir dir_;
};

// One session whose steps depend on each other: the refused write must leave the form ready for
// the next press, and the successful publication is what makes the second meetup too early.
// Documents are named by owner and slot, so "_0" is the first meetup and "_1" would be the second.
TEST_F(MeetupEditorScreenTest, ANewMeetupStartsWithTheFirstContactTakesAPickedWallAndPublishes) {
  const QString me = signInAs("Ada", "ada@example.org");
  user(me, "Ada", {{"phoneNumber", "+421 900 111 222"}});
  wall("w1", "Súľov Boulders", "Súľov");
  wall("w2", "Hangar", "Bratislava");
  ProgramWindow window(*this, "/meetups/new", 420);
  MeetupEditorScreen* screen = editor(window);
  // On failure the message names the page and location that were reached, which tells a redirect
  // from a page that failed to open.
  ASSERT_NE(screen, nullptr) << window.topPage()->metaObject()->className() << " "
                             << window.topPage()->objectName().toStdString() << " "
                             << window.router()->location().toStdString();
  ASSERT_EQ(screen->state(), "form");
  QStringList offered;
  for (const profile::ProfileContact& c : screen->offeredContacts()) offered << contactKindName(c.kind);
  // One phone number in the profile gives two contacts to choose from, in this order.
  EXPECT_EQ(offered, (QStringList{"phone", "whatsapp"}));
  EXPECT_EQ(screen->model().contactKinds, QStringList{"phone"}) << "the first contact, chosen";
  // The contact chosen by the form itself is not a change by the user. The flag matters on
  // leaving, where a changed form asks first.
  EXPECT_FALSE(screen->model().dirty);
  auto* none = window.find<QAbstractButton>("meetupNoContact");
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->isChecked());
  test::renderToPng(window.root->window(), "meetup_editor_new_light_420");

  // Publishing an empty place shows the error under the field.
  ASSERT_TRUE(press(window, "meetupPublish"));
  EXPECT_TRUE(shows(en().meetupErrorPlace()));
  test::renderToPng(window.root->window(), "meetup_editor_errors_light_420");

  // The picker: "sulov" finds "Súľov Boulders"; a row fills the place and the wall.
  ASSERT_TRUE(press(window, "meetupPickWall"));
  auto* search = window.find<QLineEdit>("wallPlaceSearch");
  ASSERT_NE(search, nullptr);
  // Hangar is listed before anything is typed, so its absence after the search shows that the
  // filter removed it and not that the list was empty.
  EXPECT_NE(window.find("wallPlaceRow_w2"), nullptr);
  test::renderToPng(window.root->window(), "meetup_place_picker_light_420");
  QTest::keyClicks(search, "sulov");
  settleUi();
  EXPECT_EQ(window.find("wallPlaceRow_w2"), nullptr);
  ASSERT_TRUE(press(window, "wallPlaceRow_w1"));
  EXPECT_EQ(window.find("wallPlaceSheet"), nullptr) << "the sheet closed";
  EXPECT_EQ(screen->model().place, "Súľov Boulders") << "the name holds the location";
  EXPECT_EQ(screen->model().wallId, "w1");
  // The input is checked beside the model, since a pick has to reach both.
  EXPECT_EQ(window.find<QLineEdit>("meetupPlaceInput")->text(), "Súľov Boulders");

  // WhatsApp too, friends-only, the time picker opening at 17:00.
  ASSERT_TRUE(press(window, "meetupContactChoice_whatsapp"));
  ASSERT_TRUE(press(window, "meetupPill_bouldering"));
  ASSERT_TRUE(press(window, "meetupTimeTile"));
  ASSERT_NE(window.find("meetupTimeWheels"), nullptr);
  ASSERT_TRUE(press(window, "meetupTimeOk"));
  // The wheels are not turned, so accepting them gives the proposed time. The model counts minutes
  // from midnight: 17 * 60 = 1020.
  EXPECT_EQ(screen->model().time, 17 * 60);
  EXPECT_EQ(window.find<QLabel>("meetupTimeTileLabel")->text(), "17:00");
  ASSERT_TRUE(press(window, "meetupDayTile"));
  ASSERT_TRUE(press(window, "meetupDateOk"));

  // The store refuses the write: the note asks to check the fields, the form stays as it was.
  transport_->failNextCalls(1, platform::docdb::ErrorCode::PermissionDenied);
  // Exactly one call was set to fail and this press uses it up, so the next press reaches the
  // store.
  ASSERT_TRUE(press(window, "meetupPublish"));
  EXPECT_TRUE(shows(en().errorSaveCheckFields()));
  // The same error code has a general permission text, which must not appear in place of the
  // advice to check the fields.
  EXPECT_FALSE(shows(en().errorPermission()));
  EXPECT_FALSE(serverDocument("invites/" + me + "_0").has_value());
  // The same pointer means the form was kept, not closed and built again.
  EXPECT_EQ(editor(window), screen);
  EXPECT_EQ(screen->model().wallId, "w1");

  // Publishes the untouched form straight away. That it succeeds also shows that the refused
  // attempt did not start the 30 s wait.
  ASSERT_TRUE(press(window, "meetupPublish"));
  const std::optional<platform::docdb::Document> saved = serverDocument("invites/" + me + "_0");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->data.value("wallId"), Value("w1"));
  EXPECT_EQ(saved->data.value("category"), Value("bouldering"));
  EXPECT_EQ(saved->data.value("time"), Value("17:00"));
  // The meetup stores the number itself under the contact's kind, taken from phoneNumber in the
  // profile.
  EXPECT_EQ(saved->data.value("contacts").toMap().value("whatsapp"), Value("+421 900 111 222"));
  EXPECT_EQ(saved->data.value("ownerName"), Value("Ada"));
  EXPECT_NE(window.router()->location(), QString("/meetups/new")) << "the editor closed";

  // A second new meetup within 30 s is refused; the form keeps what was typed.
  window.router()->push("/meetups/new");
  settleUi();
  MeetupEditorScreen* second = editor(window);
  ASSERT_NE(second, nullptr);
  auto* place = window.find<QLineEdit>("meetupPlaceInput");
  QTest::keyClicks(place, "Hangar");
  settleUi();
  ASSERT_TRUE(press(window, "meetupPublish"));
  // The next free slot stays empty, so the refusal came before a document was written.
  EXPECT_FALSE(serverDocument("invites/" + me + "_1").has_value());
  EXPECT_EQ(second->model().place, "Hangar");

  // Leaving the changed form asks; "Keep editing" stays, the red action leaves.
  ASSERT_TRUE(press(window, "meetupEditorClose"));
  ASSERT_NE(window.find("confirmYes"), nullptr);
  EXPECT_TRUE(shows(en().meetupLeaveTitle()));
  ASSERT_TRUE(press(window, "confirmCancel"));
  EXPECT_EQ(editor(window), second);
  ASSERT_TRUE(press(window, "meetupEditorClose"));
  ASSERT_TRUE(press(window, "confirmYes"));
  advanceUi(10ms);
  EXPECT_EQ(editor(window), nullptr);
}

// The contact chips carry their whole label where the row has room for it, at both widths and in
// the languages with the longest labels.
TEST_F(MeetupEditorScreenTest, TheContactChipsShowTheirWholeLabels) {
  const QString me = signInAs("Ada", "ada@example.org");
  user(me, "Ada", {{"phoneNumber", "+421 900 111 222"}});
  for (const char* language : {"uk", "ru", "fr"})
    for (const int width : {800, 1360}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(width));
      // A fresh window for each pass, so the chips are laid out from the start in that language
      // and width.
      ProgramWindow window(*this, "/meetups/new", width, QString::fromLatin1(language));
      auto* chip = window.find<QAbstractButton>("meetupInfoInMessage");
      ASSERT_NE(chip, nullptr);
      // The chip's icon and paddings take 12 + 30 before the text and 12 after it.
      EXPECT_GE(chip->width() - 54, chip->fontMetrics().horizontalAdvance(chip->text())) << chip->text().toStdString();
      // The chip's right edge is converted to the page's coordinates. Without this check a chip
      // could be wide enough and still run out of view.
      EXPECT_LE(chip->mapTo(window.topPage(), QPoint(chip->width(), 0)).x(), window.topPage()->width());
    }
}

TEST_F(MeetupEditorScreenTest, EditingAnotherUsersOrADeletedMeetupReadsNotFoundAndOwnOnesFillTheForm) {
  const QString me = signInAs("Ada", "ada@example.org");
  const QDateTime day(fake_.now().toLocalTime().date().addDays(2), QTime(0, 0));
  // The fields have to agree with each other: 19 * 3600 + 900 = 69300 seconds after midnight is
  // 19:15, the same as the time text, and the expiry is the midnight that ends the day. There is
  // no contacts field, which the form later reads as no contact chosen.
  const auto invite = [&](const QString& id, const QString& owner) {
    serverWrite(
        {Write::set("invites/" + id, {{"ownerId", owner},
                                      {"ownerName", owner},
                                      {"place", "Crux Hall"},
                                      {"date", Invite::dayKey(day)},
                                      {"time", "19:15"},
                                      {"visibility", "public"},
                                      {"category", "gym"},
                                      {"text", ""},
                                      {"audience", platform::docdb::Array{}},
                                      {"createdAt", Value(Timestamp::fromDateTime(fake_.now().addSecs(-60)))},
                                      {"startsAt", Value(Timestamp::fromDateTime(day.addSecs(19 * 3600 + 900)))},
                                      {"expiresAt", Value(Timestamp::fromDateTime(day.addDays(1)))},
                                      {"updatedAt", Value(Timestamp::fromDateTime(fake_.now()))}})});
  };
  invite("bea001_0", "bea001");
  invite(me + "_2", me);
  ProgramWindow window(*this, "/meetups/bea001_0/edit", 420);
  ASSERT_NE(editor(window), nullptr);
  EXPECT_EQ(editor(window)->state(), "missing");
  EXPECT_TRUE(shows(en().meetupNotFound()));
  // Slot 9 was not written, so the store answers as it would for a meetup that has been removed.
  window.router()->go("/meetups/" + me + "_9/edit");
  settleUi();
  EXPECT_EQ(editor(window)->state(), "missing") << "a deleted one";
  window.router()->go("/meetups/" + me + "_2/edit");
  settleUi();
  MeetupEditorScreen* screen = editor(window);
  ASSERT_EQ(screen->state(), "form");
  EXPECT_EQ(screen->model().place, "Crux Hall");
  // 19:15 is 19 * 60 + 15 = 1155 minutes from midnight.
  EXPECT_EQ(screen->model().time, 19 * 60 + 15);
  EXPECT_EQ(screen->model().category, InviteCategory::gym);
  EXPECT_TRUE(screen->model().noContactChosen());
  // Filling the form from the stored document does not count as a change.
  EXPECT_FALSE(screen->model().dirty);
  test::renderToPng(window.root->window(), "meetup_editor_editing_light_420");
  // An active meetup changes right after a creation, without the rate limit.
  core::RateLimits::markPerformed(core::RateLimitedAction::invite);
  // The typed text lands behind the existing place, giving "Crux Hall B", and makes the form
  // differ from what is stored.
  QTest::keyClicks(window.find<QLineEdit>("meetupPlaceInput"), " B");
  settleUi();
  ASSERT_TRUE(press(window, "meetupPublish"));
  platform::ui::NoteHost* notes = platform::ui::NoteHost::of(window.root.get());
  EXPECT_EQ(notes->currentText(), en().meetupSaved());
  EXPECT_EQ(serverDocument("invites/" + me + "_2")->data.value("place"), Value("Crux Hall B"));
}

TEST_F(MeetupEditorScreenTest, TwoFriendsMeetThroughAFriendsOnlyMeetupUntilItIsDeleted) {
  // Bea signs in first just to obtain her id for the seeds. Ada signs in last and is therefore the
  // one who publishes.
  const QString bea = signInAs("Bea", "bea@example.org");
  const QString ada = signInAs("Ada", "ada@example.org");
  user(ada, "Ada", {{"instagram", "ada.climbs"}});
  user(bea, "Bea");
  follows(ada, bea);
  follows(bea, ada);
  wall("w1", "Boulder Bar", "Bratislava");
  // The picker hands out this path when the gallery is chosen, so it has to be queued before that
  // press.
  devices_.picker->selections.append(QStringList{photo("meetup.png")});

  // Ada publishes a friends-only meetup at a picked wall, with a photo.
  {
    // This window lives in its own block and is gone before Bea signs in, so her checks do not see
    // Ada's labels.
    ProgramWindow window(*this, "/meetups/new", 420);
    MeetupEditorScreen* screen = editor(window);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(press(window, "meetupPickWall"));
    ASSERT_TRUE(press(window, "wallPlaceRow_w1"));
    EXPECT_EQ(screen->model().place, "Boulder Bar · Bratislava");
    platform::ui::SegmentedButtons* who = window.find<platform::ui::SegmentedButtons>("meetupVisibility");
    ASSERT_NE(who, nullptr);
    // The segments are reached by their rectangles within one widget, so the click goes to the
    // centre of index 1, the friends choice.
    QTest::mouseClick(who, Qt::LeftButton, {}, who->segmentRect(1).center());
    settleUi();
    EXPECT_EQ(screen->model().visibility, InviteVisibility::friends);
    // The count is 1 because Ada and Bea follow each other.
    EXPECT_TRUE(shows(en().meetupFriendsCount(1) + " · " + en().meetupFriendsHint()));
    ASSERT_TRUE(press(window, "meetupAddPhoto"));
    ASSERT_TRUE(press(window, "chooseFromGallery"));
    ASSERT_NE(window.find("meetupPhotoPreview"), nullptr);
    ASSERT_TRUE(press(window, "meetupPublish"));
    EXPECT_EQ(editor(window), nullptr) << "published";
  }
  const std::optional<platform::docdb::Document> doc = serverDocument("invites/" + ada + "_0");
  ASSERT_TRUE(doc.has_value());
  const QString photoPath = doc->data.value("photoPath").toString();
  ASSERT_FALSE(photoPath.isEmpty());
  ASSERT_EQ(storedFiles(), 1) << "the photo is stored";

  // Bea sees it under its day, friends-only, with Ada's chip; she opens it and a contact.
  signInAs("Bea", "bea@example.org");
  ProgramWindow window(*this, "/meetups", 420);
  auto* tab = window.find<MeetupsScreen>("meetupsScreen");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->listedIds(), QStringList{ada + "_0"});
  auto* card = window.find<MeetupCard>("meetupCard_" + ada + "_0");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->showsOwnerChip());
  QStringList badges;
  for (MeetupBadge* b : card->badges()) badges << b->label();
  // The friends-only badge stands alone; one's own meetup would carry the "Mine" badge before it.
  EXPECT_EQ(badges, QStringList{en().meetupFriendsOnly()});
  test::renderToPng(window.root->window(), "meetups_friend_light_420");
  ASSERT_TRUE(press(window, "meetupCardBody"));
  auto* page = dynamic_cast<MeetupDetailScreen*>(window.topPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->state(), "detail");
  EXPECT_NE(window.find("meetupWallRow"), nullptr);
  QStringList marks;
  for (MeetupBadge* b : window.find("meetupOwnerCard")->findChildren<MeetupBadge*>()) marks << b->label();
  EXPECT_EQ(marks, QStringList{en().meetupFriend()}) << "the friend mark";
  test::renderToPng(window.root->window(), "meetup_detail_photo_light_420");
  auto* tile = window.find<profile::ProfileContactTile>("meetupContact_instagram");
  ASSERT_NE(tile, nullptr);
  tile->open();
  settleUi();
  // Bea is not the owner, so opening the contact leaves one record.
  EXPECT_EQ(records("contactClicks"), 1);

  // Ada deletes it: Bea's open page reads that it no longer exists, and the photo is gone.
  serverWrite({Write::remove("invites/" + ada + "_0")});
  // Gives the open page time to receive the deletion before its state is read.
  settleUi();
  // Read through the pointer taken earlier: the page changes in place and is not replaced by
  // another.
  EXPECT_EQ(page->state(), "missing");
  EXPECT_TRUE(shows(en().meetupNotFound()));
  EXPECT_EQ(storedFiles(), 0) << "the trigger removed the photo " << photoPath.toStdString();
}

}  // namespace
}  // namespace dorv::invites
