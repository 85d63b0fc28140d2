// The meetups tab, a meetup's page and another climber's upcoming meetups as a user meets them in
// the program's window, over the embedded backend with the program's rules.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_mode_provider.h"
#include "core/utils/web_links.h"
#include "core/widgets/interaction.h"
#include "features/invites/domain/invite.h"
#include "features/invites/presentation/meetup_cards.h"
#include "features/invites/presentation/meetup_detail_screen.h"
#include "features/invites/presentation/meetups_screen.h"
#include "features/profile/presentation/profile_contacts.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/device/url_launcher.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::invites {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::Write;
using test::ProgramWindow;

// Checks three plain functions on tables of cases, then the meetup screens in a program window.
// The window tests describe meetups as Seed values, which the fixture turns into stored documents
// with dates counted from a clock held at nine in the morning. They open a route, read the
// screens' own lists and states beside the visible widgets, and write to the store again while a
// page is open to see it follow. Most pictures are for viewing; the last test also compares a
// background colour.
const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *l;
}

// The visible labels of the window that read the text.
bool shows(const QString& text) {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->isVisible() && (label->text() == text || label->property("fullText").toString() == text)) return true;
  return false;
}

QString textOf(const ProgramWindow& w, const QString& name) {
  auto* label = w.find<QLabel>(name);
  if (!label) return QStringLiteral("<none>");
  const QVariant full = label->property("fullText");
  return full.isValid() ? full.toString() : label->text();
}

// Describes a meetup by what differs from an ordinary public one for tomorrow. The tests fill it
// by field name, and C++ requires those names in the order declared here.
struct Seed {
  QString id;
  QString owner;
  QString ownerName;
  // Days from today: 0 is today and the default 1 is tomorrow.
  int dayOffset = 1;
  // Left empty for an all-day meetup, which is then stored without a time field.
  std::optional<QString> time;
  QString category = "climbing";
  QString visibility = "public";
  QString place = "North wall";
  QString text;
  // Maps a contact's kind to its value; an empty map leaves the field out of the document.
  Map contacts;
  // The ids of users a friends-only meetup is meant for. Left empty, it stays hidden from a viewer
  // who is not its owner.
  QStringList audience;
  std::optional<QString> wallId;
  // Moves just the expiry to a minute ago; the date and start still follow dayOffset.
  bool expired = false;
};

class MeetupScreensTest : public test::ScreenTest {
 protected:
  // A morning of today, so that the meetups seeded for later today are ahead at any hour of the run.
  MeetupScreensTest() { fake_.setNow(QDateTime(QDate::currentDate(), QTime(9, 0)).toUTC()); }

  // The local date of the test's clock, not of the machine, so it agrees with what the screens
  // take as today.
  QDate today() const { return fake_.now().toLocalTime().date(); }
  void user(const QString& uid, const QString& name) {
    serverWrite({Write::set("users/" + uid, {{"uid", uid}, {"displayName", name}})});
  }
  void follows(const QString& from, const QString& to) {
    serverWrite({Write::set("follows/" + from + "_" + to,
                            {{"followerId", from}, {"followedId", to}, {"createdAt", Value(Timestamp{1})}})});
  }
  // Turns a seed into a document whose date, start and expiry agree. For dayOffset 1 and "18:30",
  // the start is tomorrow's midnight plus 1110 minutes, and the expiry is the midnight after that.
  // The write is made as the server, so meetups of users who are not signed in can be stored too.
  void meetup(const Seed& s) {
    const QDate date = today().addDays(s.dayOffset);
    int minutes = 0;
    // The parsed result is used without a check, so a seed's time has to be one that parseTime
    // accepts, such as "09:00". Without a time the start stays at midnight, which puts an all-day
    // meetup first in its day.
    if (s.time) minutes = *Invite::parseTime(Value(*s.time));
    QDateTime starts = QDateTime(date, QTime(0, 0)).addSecs(60 * minutes);
    QDateTime expires = QDateTime(date.addDays(1), QTime(0, 0));
    if (s.expired) expires = fake_.now().addSecs(-60);
    Map data{{"ownerId", s.owner},
             {"ownerName", s.ownerName},
             {"category", s.category},
             {"place", s.place},
             {"text", s.text},
             {"date", Invite::dayKey(QDateTime(date, QTime(0, 0)))},
             {"visibility", s.visibility},
             {"startsAt", Value(Timestamp::fromDateTime(starts))},
             {"expiresAt", Value(Timestamp::fromDateTime(expires))},
             {"createdAt", Value(Timestamp::fromDateTime(fake_.now().addSecs(-3600)))},
             {"updatedAt", Value(Timestamp::fromDateTime(fake_.now().addSecs(-3600)))}};
    if (s.time) data.insert("time", *s.time);
    if (!s.contacts.isEmpty()) data.insert("contacts", s.contacts);
    // Written even when empty, unlike time, contacts and wallId, which are left out when the seed
    // has none.
    Array audience;
    for (const QString& uid : s.audience) audience.append(uid);
    data.insert("audience", audience);
    if (s.wallId) data.insert("wallId", *s.wallId);
    serverWrite({Write::set("invites/" + s.id, data)});
  }
  // Null when the tab is not in the window.
  MeetupsScreen* tab(const ProgramWindow& w) { return w.find<MeetupsScreen>("meetupsScreen"); }
  // Null when the top page is another one, which the tests also use to show that no meetup page
  // opened.
  MeetupDetailScreen* detail(const ProgramWindow& w) { return dynamic_cast<MeetupDetailScreen*>(w.topPage()); }
  // Counts the stored click records as the backend service, so the signed-in user's reading rights
  // do not affect the number.
  int contactClicks() {
    return int(
        store_
            ->runQuery(platform::backend::Caller::backendService(), platform::docdb::Query::collection("contactClicks"))
            .documents.size());
  }
};

TEST(MeetupListRows, OneHeaderPerDayInTheGivenOrderAndTheFilterFirst) {
  // Sets just the three fields the list depends on; the days all fall in one month, so a day
  // number is enough to tell the headers apart.
  const auto at = [](int day, InviteCategory category, const char* id) {
    Invite i;
    i.id = QString::fromLatin1(id);
    i.day = QDateTime(QDate(2026, 3, day), QTime(0, 0));
    i.category = category;
    return i;
  };
  // Already sorted by day, as the function expects: it starts a header where the day changes and
  // keeps the given order.
  const QList<Invite> all = {at(2, InviteCategory::gym, "a"), at(2, InviteCategory::rock, "b"),
                             at(3, InviteCategory::gym, "c"), at(5, InviteCategory::rock, "d")};
  // With rock chosen, day 3 loses its single meetup and its header with it. With a category nobody
  // has, the result is empty and not a row of bare headers.
  struct Case {
    std::optional<InviteCategory> category;
    QStringList rows;  // "#d" for a header of day d
  } cases[] = {
      {std::nullopt, {"#2", "a", "b", "#3", "c", "#5", "d"}},
      {InviteCategory::rock, {"#2", "b", "#5", "d"}},
      {InviteCategory::ferrata, {}},
  };
  for (const Case& c : cases) {
    QStringList rows;
    // A row carries either a day, for a header, or an invite; the day is tested first to tell them
    // apart.
    for (const MeetupListRow& row : meetupListRows(all, c.category))
      rows << (row.day ? QStringLiteral("#%1").arg(row.day->date().day()) : row.invite->id);
    EXPECT_EQ(rows, c.rows) << (c.category ? inviteCategoryName(*c.category).toStdString() : "all");
  }
}

TEST(MeetupMenu, ItemsByRoleWithTheAdministratorItemsOnlyInAdministratorMode) {
  // An expired meetup of one's own can be deleted but not edited. Administrator mode adds its two
  // items to other people's meetups and changes nothing on one's own.
  struct Case {
    bool own, active, admin;
    QStringList items;
  } cases[] = {
      {true, true, false, {"edit", "delete"}},    {true, false, false, {"delete"}},
      {true, true, true, {"edit", "delete"}},     {false, true, false, {"report", "block"}},
      {false, false, false, {"report", "block"}}, {false, true, true, {"report", "block", "adminCancel", "adminBan"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(meetupMenuItems(c.own, c.active, c.admin), c.items) << c.own << c.active << c.admin;
}

TEST(MeetupMapSearch, ThePlaceIsOneQueryValue) {
  // The letters outside ASCII become their UTF-8 bytes, so ú is %C3%BA. The signs & and # would
  // otherwise end the value early, and a bare + could be read as a space, so they are encoded too.
  struct Case {
    QString place;
    QByteArray query;
  } cases[] = {
      {"Súľov", "query=S%C3%BA%C4%BEov"},
      {"A&B #1 = C+D", "query=A%26B%20%231%20%3D%20C%2BD"},
      {"a/b?c", "query=a%2Fb%3Fc"},
  };
  for (const Case& c : cases) {
    const QUrl url = meetupMapSearchUrl(c.place);
    EXPECT_TRUE(url.isValid()) << c.place.toStdString();
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.path(), "/maps/search/");
    // Compares the encoded form, since a decoded text would hide whether the separators had been
    // escaped.
    EXPECT_TRUE(url.toEncoded().endsWith("?api=1&" + c.query)) << url.toEncoded().toStdString();
  }
}

// Four meetups over three days give the order, the headers, the badges and the filter something to
// differ on. The first has no time and the second has a blank owner name, which are the two edge
// cases of a card.
TEST_F(MeetupScreensTest, TheTabGroupsByDayFiltersByCategoryAndMarksOnesOwn) {
  const QString me = signInAs("Ada", "ada@example.org");
  user("bea001", "Bea");
  meetup({.id = "bea001_0",
          .owner = "bea001",
          .ownerName = "Bea",
          .dayOffset = 0,
          .category = "bouldering",
          .place = "Hangar"});
  meetup({.id = "bea001_1",
          .owner = "bea001",
          .ownerName = "   ",
          .dayOffset = 0,
          .time = "18:30",
          .category = "gym",
          .place = "Gym hall",
          .text = "Bring chalk"});
  meetup({.id = "bea001_2",
          .owner = "bea001",
          .ownerName = "Bea",
          .dayOffset = 1,
          .time = "09:00",
          .category = "rock",
          .place = "Súľov"});
  meetup({.id = me + "_0",
          .owner = me,
          .ownerName = "Ada",
          .dayOffset = 3,
          .time = "10:00",
          .visibility = "friends",
          .place = "Tatras"});
  ProgramWindow window(*this, "/meetups", 420);
  MeetupsScreen* screen = tab(window);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->state(), "list");
  EXPECT_EQ(screen->listedIds(), (QStringList{"bea001_0", "bea001_1", "bea001_2", me + "_0"})) << "by start";
  const QStringList headers = screen->dayHeaders();
  // The offsets 0, 0, 1 and 3 give three headers. The list is printed on failure because the next
  // lines index into it.
  ASSERT_EQ(headers.size(), 3) << headers.join(", ").toStdString();
  EXPECT_EQ(headers[0], en().meetupToday().toUpper());
  EXPECT_EQ(headers[1], en().meetupTomorrow().toUpper());

  // The cards: the first line, the owner chip of others, "Mine" and "Friends only" on one's own.
  auto* timed = window.find<MeetupCard>("meetupCard_bea001_1");
  ASSERT_NE(timed, nullptr);
  // The category, then the day in words, then the time; an all-day meetup ends with its own word
  // in place of the time.
  EXPECT_EQ(timed->firstLine(), en().meetupCatGym() + "  ·  " + en().meetupToday() + ", 18:30");
  EXPECT_TRUE(timed->showsOwnerChip());
  // Three spaces count as no name, so the chip falls back to a question mark.
  EXPECT_EQ(timed->findChild<MeetupOwnerChip*>()->initial(), "?") << "a blank owner name";
  auto* allDay = window.find<MeetupCard>("meetupCard_bea001_0");
  EXPECT_TRUE(allDay->firstLine().endsWith(", " + en().meetupAllDay()));
  EXPECT_TRUE(allDay->badges().isEmpty()) << "a public meetup of another";
  auto* mine = window.find<MeetupCard>("meetupCard_" + me + "_0");
  ASSERT_NE(mine, nullptr);
  EXPECT_FALSE(mine->showsOwnerChip());
  QStringList badges;
  for (MeetupBadge* b : mine->badges()) badges << b->label();
  // The order matters: ownership first, then visibility.
  EXPECT_EQ(badges, (QStringList{en().meetupMine(), en().meetupFriendsOnly()}));
  test::renderToPng(window.root->window(), "meetups_week_light_420");

  // A category: only its meetups; the same chip again shows all; one nobody has: the filtered note.
  ASSERT_TRUE(window.press("meetupFilter_rock"));
  EXPECT_EQ(screen->listedIds(), QStringList{"bea001_2"});
  // The headers follow the filter, so today's and the later day's disappear together with their
  // meetups.
  EXPECT_EQ(screen->dayHeaders(), QStringList{en().meetupTomorrow().toUpper()});
  test::renderToPng(window.root->window(), "meetups_filtered_light_420");
  ASSERT_TRUE(window.press("meetupFilter_rock"));
  // Pressing the chosen chip again clears the choice, the same as pressing the chip for all.
  EXPECT_EQ(screen->selectedCategory(), std::nullopt);
  EXPECT_EQ(screen->listedIds().size(), 4);
  ASSERT_TRUE(window.press("meetupFilter_ferrata"));
  EXPECT_TRUE(screen->listedIds().isEmpty());
  EXPECT_NE(window.find("meetupsEmptyFiltered"), nullptr);
  EXPECT_NE(window.find("meetupsAddCard"), nullptr) << "the add card stays";
  ASSERT_TRUE(window.press("meetupFilter_all"));
  EXPECT_EQ(screen->listedIds().size(), 4);

  // A card opens the meetup's page.
  ASSERT_TRUE(window.press("meetupCardBody"));
  ASSERT_NE(detail(window), nullptr);
  // The cards share this object name, and the press reaches the first card in the list.
  EXPECT_EQ(window.router()->location(), QString("/meetups/bea001_0"));
}

// The category chips that do not fit say so: a sign at the end with more chips beyond it, which
// moves the row when clicked; with every chip in view there is no sign.
TEST_F(MeetupScreensTest, FilterChipsBeyondTheEdgeShowASignThatMovesThem) {
  signInAs("Ada", "ada@example.org");
  for (const int width : {800, 1360}) {
    SCOPED_TRACE(width);
    ProgramWindow window(*this, "/meetups", width, "uk");
    QWidget* filter = window.find("meetupCategoryFilter");
    QWidget* last = window.find("meetupFilter_ferrata");
    ASSERT_TRUE(filter && last);
    // Measured and not assumed, because the width of the labels depends on the fonts at hand: the
    // row overflows when the last chip's right edge lies beyond the filter's width.
    const bool overflows = last->mapTo(filter, QPoint(last->width(), 0)).x() > filter->width();
    QWidget* after = filter->findChild<QWidget*>("meetupFilterMoreAfter");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->isVisible(), overflows);
    // With all chips in view there is nothing to click, so the rest applies to an overflowing row.
    if (!overflows) continue;
    const QRect sign(after->mapTo(filter, QPoint(0, 0)), after->size());
    // QRect::right() is left + width - 1, so a sign flush with the end of a row 400 wide has
    // right() 399.
    EXPECT_GE(sign.right(), filter->width() - 1) << "at the row's right end";
    QTest::mouseClick(after, Qt::LeftButton, {}, after->rect().center());
    // Gives the row time to finish moving before positions are read.
    advanceUi(std::chrono::milliseconds(400));
    EXPECT_TRUE(filter->findChild<QWidget*>("meetupFilterMoreBefore")->isVisible()) << "the row moved";
    // One pixel of tolerance for rounding at the end of the movement.
    EXPECT_LE(last->mapTo(filter, QPoint(last->width(), 0)).x(), filter->width() + 1) << "the last chip came in";
  }
}

// Goes up through the number of active meetups, from none to three to five, and then adds a ban on
// top. The window opened for three stays open for the later steps, so the add card has to follow
// the store.
TEST_F(MeetupScreensTest, TheAddCardCountsActiveMeetupsAndOpensOneEditorOrExplains) {
  const QString me = signInAs("Ada", "ada@example.org");
  {
    ProgramWindow window(*this, "/meetups", 420);
    MeetupsScreen* screen = tab(window);
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(window.find("meetupsEmpty"), nullptr);
    ASSERT_NE(window.find<QAbstractButton>("meetupsAddCard"), nullptr);
    EXPECT_EQ(screen->addCardPill(), "") << "no pill without active meetups";
    test::renderToPng(window.root->window(), "meetups_empty_light_420");
  }
  // Slots 0 to 2 fall on the next three days, all ahead and therefore active.
  for (int slot = 0; slot < 3; ++slot)
    meetup({.id = QStringLiteral("%1_%2").arg(me).arg(slot), .owner = me, .ownerName = "Ada", .dayOffset = slot + 1});
  ProgramWindow window(*this, "/meetups", 420);
  MeetupsScreen* screen = tab(window);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->addCardPill(), "3/5 active");

  // Two quick taps open one editor; the card shows its spinner until the editor closes.
  core::TapGuard::reset();
  // Called twice with no settling in between, so the second call arrives while the first is still
  // opening its page.
  screen->add();
  screen->add();
  settleUi();
  EXPECT_EQ(window.router()->location(), "/meetups/new");
  EXPECT_TRUE(screen->isBusy());
  // The tab and one editor make two; a second editor would make three.
  EXPECT_EQ(window.router()->rootNavigator()->depth(), 2) << "one editor";
  window.router()->pop();
  settleUi();
  // Closing the editor ends the waiting, so the card can be used again.
  EXPECT_FALSE(screen->isBusy());
  EXPECT_EQ(window.find("meetupsAddSpinner"), nullptr);

  // Five active meetups: the dialog, and the list stays.
  meetup({.id = me + "_3", .owner = me, .ownerName = "Ada"});
  meetup({.id = me + "_4", .owner = me, .ownerName = "Ada"});
  // Lets the open tab take in the two new meetups; until then it would still count three.
  settleUi();
  ASSERT_TRUE(window.press("meetupsAddButton"));
  ASSERT_NE(window.find<QLabel>("meetupsDialogText"), nullptr);
  EXPECT_EQ(textOf(window, "meetupsDialogText"), en().meetupErrorLimit());
  EXPECT_TRUE(screen->isBusy()) << "while the dialog is open";
  ASSERT_TRUE(window.press("meetupsDialogOk"));
  EXPECT_FALSE(screen->isBusy());
  EXPECT_EQ(window.router()->location(), "/meetups");

  // A ban comes first.
  serverWrite({Write::set("inviteBans/" + me, {{"bannedAt", Value(Timestamp{1})}})});
  ASSERT_TRUE(window.press("meetupsAddCard"));
  // Five meetups are still active, so both reasons to refuse apply, and the ban is the one
  // explained.
  EXPECT_EQ(textOf(window, "meetupsDialogText"), en().meetupErrorBanned());
  ASSERT_TRUE(window.press("meetupsDialogOk"));
  EXPECT_EQ(window.router()->location(), "/meetups");
}

// Visits three meetups in one window: an active one of one's own, an expired one of one's own, and
// another user's. They differ in the menu, in how many contact tiles there are and in whether
// opening a contact is recorded.
TEST_F(MeetupScreensTest, TheMenuFollowsTheRoleAndContactsStandTwoInARow) {
  const QString me = signInAs("Ada", "ada@example.org");
  user("bea001", "Bea");
  meetup({.id = me + "_0", .owner = me, .ownerName = "Ada", .contacts = Map{{"phone", "+421 900 000 000"}}});
  meetup({.id = me + "_1", .owner = me, .ownerName = "Ada", .expired = true});
  meetup({.id = "bea001_0",
          .owner = "bea001",
          .ownerName = "Bea",
          .place = "Shit rock",
          .contacts = Map{{"instagram", "bea.climbs"},
                          {"telegram", "beaclimbs"},
                          {"website", "bea.example.org"},
                          {"signal", "unknown kind"}}});
  platform::device::FakeUrlLauncher launcher;
  // The program keeps a pointer to this local launcher, so opened addresses are collected here and
  // not sent to the system.
  core::setAppUrlLauncher(&launcher);

  ProgramWindow window(*this, "/meetups/" + me + "_0", 420);
  ASSERT_NE(detail(window), nullptr);
  EXPECT_EQ(detail(window)->state(), "detail");
  EXPECT_EQ(detail(window)->menuItems(), (QStringList{"edit", "delete"}));
  auto tiles = window.find("meetupContacts")->findChildren<profile::ProfileContactTile*>();
  ASSERT_EQ(tiles.size(), 1);
  // In a window 420 wide a half-width tile would stay under 210, so more than 300 means the tile
  // has the row to itself.
  EXPECT_GT(tiles[0]->width(), 300) << "one tile takes the full width";
  tiles[0]->open();
  settleUi();
  EXPECT_EQ(contactClicks(), 0) << "the owner's own click is not recorded";
  test::renderToPng(window.root->window(), "meetup_detail_own_light_420");

  window.router()->go("/meetups/" + me + "_1");
  settleUi();
  EXPECT_EQ(detail(window)->menuItems(), QStringList{"delete"}) << "an expired one is deleted, not edited";

  window.router()->go("/meetups/bea001_0");
  settleUi();
  MeetupDetailScreen* other = detail(window);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->menuItems(), (QStringList{"report", "block"}));
  // A rude word: masked in the title, as stored in its row and in the map query.
  EXPECT_NE(textOf(window, "meetupTitle"), "Shit rock");
  // The word after the masked one survives. This also rules out a missing label, which the
  // inequality above would accept.
  EXPECT_TRUE(textOf(window, "meetupTitle").endsWith(" rock"));
  EXPECT_EQ(textOf(window, "meetupPlaceRowTitle"), "Shit rock");
  ASSERT_TRUE(window.press("meetupPlaceRow"));
  ASSERT_FALSE(launcher.launched.isEmpty());
  // The map query gets the stored words, with the space encoded as %20.
  EXPECT_TRUE(launcher.launched.last().toEncoded().endsWith("query=Shit%20rock"));
  // Three known contacts: two in the first row, one in the second, each half wide; the unknown
  // kind is left out.
  tiles = window.find("meetupContacts")->findChildren<profile::ProfileContactTile*>();
  // Four contacts are stored and "signal" is not a known kind, so three tiles remain.
  ASSERT_EQ(tiles.size(), 3);
  EXPECT_EQ(tiles[0]->y(), tiles[1]->y());
  // Positions are taken relative to the whole contacts area, since y() is relative to a tile's own
  // parent and may not be comparable between rows.
  EXPECT_GT(tiles[2]->mapTo(window.find("meetupContacts"), QPoint()).y(),
            tiles[0]->mapTo(window.find("meetupContacts"), QPoint()).y());
  // The last tile stays half wide although it is alone in its row, unlike the single tile of the
  // first meetup.
  EXPECT_EQ(tiles[2]->width(), tiles[0]->width());
  // Two taps within 2 s: one click record.
  tiles[0]->open();
  settleUi();
  // A different tile is opened the second time, so the limit covers the meetup's contacts together
  // and not one tile.
  tiles[1]->open();
  settleUi();
  EXPECT_EQ(contactClicks(), 1);
  test::renderToPng(window.root->window(), "meetup_detail_other_light_420");

  // The menu as it opens: report and block.
  ASSERT_TRUE(window.press("meetupMenu"));
  // A popup menu is a top-level widget of its own, so it is looked for among the application's
  // windows and not inside the page.
  QMenu* menu = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible()) menu = m;
  ASSERT_NE(menu, nullptr);
  QStringList labels;
  for (QAction* a : menu->actions()) labels << a->text();
  EXPECT_EQ(labels, (QStringList{en().reportAction(), en().blockUser()}));
  // Closed before the test goes on, so the popup does not outlast the checks.
  menu->close();
  settleUi();
  // Clears the program's pointer before the local launcher goes out of scope.
  core::setAppUrlLauncher(nullptr);
}

TEST_F(MeetupScreensTest, APageTurnsIntoNotFoundWhenDeletedAndNeverOpensForABlockedOwner) {
  const QString me = signInAs("Ada", "ada@example.org");
  user("bea001", "Bea");
  user("cyd001", "Cyd");
  meetup({.id = "bea001_0", .owner = "bea001", .ownerName = "Bea"});
  meetup({.id = "cyd001_0", .owner = "cyd001", .ownerName = "Cyd"});
  // The block is stored under the user who blocks, with the blocked user's id as the document's
  // name.
  serverWrite({Write::set("users/" + me + "/blocks/cyd001", {{"blockedAt", Value(Timestamp{1})}})});
  ProgramWindow window(*this, "/meetups/bea001_0", 420);
  ASSERT_NE(detail(window), nullptr);
  EXPECT_EQ(detail(window)->state(), "detail");
  serverWrite({Write::remove("invites/bea001_0")});
  settleUi();
  // The page stays open and changes its state, without being navigated again.
  EXPECT_EQ(detail(window)->state(), "missing");
  EXPECT_TRUE(shows(en().meetupNotFound()));

  window.router()->go("/meetups/cyd001_0");
  settleUi();
  // Reads the same as a deleted meetup, and the next line checks that the owner's name is not
  // shown either.
  EXPECT_EQ(detail(window)->state(), "missing") << "a blocked user's meetup";
  EXPECT_FALSE(shows("Cyd"));

  // An id that is not one plain segment names no meetup.
  window.router()->go("/meetups/bea001_0%2Fedit");
  settleUi();
  // %2F decodes to a slash, so the id would become "bea001_0/edit". It must open neither the
  // meetup nor its editor.
  EXPECT_EQ(detail(window), nullptr);
  EXPECT_EQ(window.router()->location(), "/not-found");
}

TEST_F(MeetupScreensTest, AnotherClimbersProfileListsTheirUpcomingMeetups) {
  signInAs("Ada", "ada@example.org");
  user("bea001", "Bea");
  user("cyd001", "Cyd");
  meetup({.id = "bea001_0", .owner = "bea001", .ownerName = "Bea", .dayOffset = 2, .place = "Hangar"});
  meetup({.id = "bea001_1", .owner = "bea001", .ownerName = "Bea", .expired = true});
  // The audience is left empty, so Ada is not among the people this one is for.
  meetup({.id = "bea001_2", .owner = "bea001", .ownerName = "Bea", .visibility = "friends"});
  ProgramWindow window(*this, "/users/bea001", 420);
  auto* section = window.find<UserMeetupsSection>("userMeetupsSection");
  ASSERT_NE(section, nullptr);
  // Of three meetups one remains: the second has expired and the third is for friends.
  EXPECT_EQ(section->shownIds(), QStringList{"bea001_0"}) << "upcoming and visible to the viewer";
  EXPECT_TRUE(shows(en().profileMeetupsTitle()));
  auto* card = window.find<MeetupCard>("meetupCard_bea001_0");
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->showsOwnerChip()) << "no owner chip on a profile";

  window.router()->go("/users/cyd001");
  // The other user has no meetups, so after the change of page the section must be absent and not
  // merely empty.
  settleUi();
  EXPECT_EQ(window.find<UserMeetupsSection>("userMeetupsSection"), nullptr) << "no meetups: no section shown";
}

// The pages in Slovak and Russian, both themes, narrow and wide: the page keeps its theme's
// background behind the cards, and the pictures are there to be looked at.
TEST_F(MeetupScreensTest, PicturesInBothThemesAndLanguagesAtTwoWidths) {
  const QString me = signInAs("Ada", "ada@example.org");
  user("bea001", "Bea Nováková");
  meetup({.id = "bea001_0",
          .owner = "bea001",
          .ownerName = "Bea Nováková",
          .dayOffset = 0,
          .category = "bouldering",
          .place = "Hangar",
          .text = "Bouldering after work, all levels welcome.",
          .contacts = Map{{"instagram", "bea.climbs"}, {"telegram", "beaclimbs"}, {"phone", "+421 900 000 000"}}});
  // Ada is in the audience, so this friends-only meetup also appears in her list and in its
  // pictures.
  meetup({.id = "bea001_1",
          .owner = "bea001",
          .ownerName = "Bea Nováková",
          .dayOffset = 1,
          .time = "18:30",
          .category = "rock",
          .visibility = "friends",
          .place = "Súľov",
          .audience = {me}});
  meetup({.id = me + "_0",
          .owner = me,
          .ownerName = "Ada",
          .dayOffset = 4,
          .time = "09:00",
          .category = "hiking",
          .place = "Tatras"});
  // Two languages, two themes and two widths make eight windows with three pictures each. The tag
  // in the file name keeps them from overwriting one another.
  for (const char* language : {"sk", "ru"})
    for (const bool dark : {false, true})
      for (const int width : {800, 1360}) {
        const QString tag = QStringLiteral("%1_%2_%3").arg(language, dark ? "dark" : "light").arg(width);
        ProgramWindow window(*this, "/meetups", width, QString::fromLatin1(language), dark);
        // The account keeps its own look; the chosen one blends in.
        platform::async::detach(window.container()
                                    .notifier(core::themeModeProvider)
                                    .setMode(dark ? core::ThemeMode::dark : core::ThemeMode::light));
        // The theme blends in over time, so a picture taken at once could show a colour between
        // the two themes.
        advanceUi(400ms);
        const QString path = test::renderToPng(window.root->window(), "meetups_tab_" + tag);
        const QColor background =
            core::AppColors::forMode(dark ? core::ThemeMode::dark : core::ThemeMode::light).background;
        // A strip near the right edge, beside the cards: at width 800 it covers x from 760 to 789.
        // Taking the most frequent colour keeps a few stray pixels from deciding the result.
        const QColor seen = test::mostFrequentColour(path, QRect(width - 40, 600, 30, 200));
        // Allows a small difference between the drawn colour and the theme's own.
        EXPECT_TRUE(test::coloursNear(seen, background, 24))
            << tag.toStdString() << " " << seen.name().toStdString() << " " << background.name().toStdString();
        // The meetup's page and then the editor are pushed on top of the tab, so all three are
        // drawn in the same window and theme.
        window.router()->push("/meetups/bea001_0");
        settleUi();
        test::renderToPng(window.root->window(), "meetup_detail_" + tag);
        window.router()->push("/meetups/new");
        settleUi();
        test::renderToPng(window.root->window(), "meetup_editor_" + tag);
      }
}

}  // namespace
}  // namespace dorv::invites
