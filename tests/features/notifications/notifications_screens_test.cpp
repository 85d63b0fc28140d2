// The notifications and their switches as a climber meets them in the program's window: the bell
// on home, the list with a row per type, what opening it marks read, the empty state, the
// switches following the stored document; and two climbers, one following the other, through a
// meetup the backend tells the follower about.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "core/backend/auth_token_source.h"
#include "core/services/rate_limits.h"
#include "core/theme/app_colors.h"
#include "core/providers/theme_provider.h"
#include "core/widgets/buttons.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/state/provider_scope.h"
#include "core/widgets/interaction.h"
#include "features/home/presentation/home_screen.h"
#include "features/invites/data/invites_repository_impl.h"
#include "features/invites/domain/invite.h"
#include "features/notifications/presentation/notification_settings_screen.h"
#include "features/notifications/presentation/notifications_screen.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/auth/auth_client.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/ui/controls.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::notifications {
namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using test::ProgramWindow;

// Serves to find the button of the empty state by its English text.
const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *l;
}

// The titles from top to bottom. Without the list the result is empty instead of a crash, so the
// size check in the test is what fails.
QStringList rowTitles(const ProgramWindow& window) {
  QStringList titles;
  QWidget* list = window.find("notificationsList");
  if (!list) return titles;
  for (QLabel* label : list->findChildren<QLabel*>("notificationTitle")) titles.append(label->text());
  return titles;
}

// `serverWrite` and `serverDocument` work on the backend's side, and `ProgramWindow` shows what
// reaches the climber's side. A test that changes one and looks at the other needs `settleUi` in
// between unless a window is only then opened.
class NotificationsScreensTest : public test::ScreenTest {
 protected:
  // Does nothing for the light theme. `setMode` is asynchronous and not waited for, so the 400 ms
  // let the change reach the widgets before a picture is taken.
  void darken(ProgramWindow& window, bool dark) {
    if (!dark) return;
    platform::async::detach(window.container().notifier(core::themeModeProvider).setMode(core::ThemeMode::dark));
    advanceUi(std::chrono::milliseconds(400));
  }
  void user(const QString& uid, const QString& name) {
    serverWrite({Write::set("users/" + uid, {{"uid", uid}, {"displayName", name}})});
  }
  // A notification as the backend writes it, `minutesAgo` before the fixture's clock.
  Write notification(const QString& uid, const QString& id, Map fields, int minutesAgo, bool read = false) {
    fields.insert("read", read);
    // Milliseconds times 1000 give microseconds, and a minute is 60'000'000 of them. The cast
    // comes before the product because 36 minutes would already overflow a 32-bit int, and the
    // tests go back up to 180.
    const qint64 at = fake_.now().toMSecsSinceEpoch() * 1000 - qint64(minutesAgo) * 60'000'000;
    fields.insert("createdAt", Value(Timestamp::fromMicros(at)));
    return Write::set("users/" + uid + "/notifications/" + id, fields);
  }
  // "-" stands for a missing bell, which keeps it apart from the empty text of a bell with nothing
  // unread.
  QString bellBadge(const ProgramWindow& window) {
    auto* bell = window.find<home::HomeBellButton>("homeBell");
    return bell ? bell->badgeText() : QStringLiteral("-");
  }
  // False when the row is not there. The tap guard keeps state from one tap to the next, so it is
  // reset before the click. The UI settles before returning, so the caller can check the location
  // at once.
  bool clickRow(const ProgramWindow& window, const QString& id) {
    QWidget* row = window.find("notificationRow_" + id);
    if (!row) return false;
    core::TapGuard::reset();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    settleUi();
    return true;
  }
  QString location(const ProgramWindow& window) { return window.router()->location(); }
  // The switches' texts show whole in the picture: each label is as tall as its wrapped lines
  // need and lies inside its row, each divider between rows is an unbroken line of its colour
  // (no text runs across it), and the reset button's text is one line reaching its full width.
  void expectWholeTexts(const ProgramWindow& window, const QString& tag, bool dark) {
    // Everything is measured in the coordinates of the top window, and these serve directly as
    // pixel positions in the picture. That holds while the device pixel ratio is 1.
    QWidget* top = window.root->window();
    const QImage shot = top->grab().toImage();
    QWidget* body = window.find("notificationSettingsBody");
    ASSERT_NE(body, nullptr);
    int rows = 0;
    for (QWidget* row : body->findChildren<QWidget*>()) {
      // Other children of the body have other names. The rows are counted so that the check after
      // the loop fails if none was found and nothing was measured.
      if (!row->objectName().startsWith("notifySwitchRow_")) continue;
      ++rows;
      const QRect rowRect(row->mapTo(top, QPoint(0, 0)), row->size());
      for (QLabel* label : row->findChildren<QLabel*>()) {
        const QRect at(label->mapTo(top, QPoint(0, 0)), label->size());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << tag.toStdString() << " " << label->text().toStdString() << " is cut";
        EXPECT_TRUE(rowRect.contains(at))
            << tag.toStdString() << " " << label->text().toStdString() << " runs out of its row";
      }
    }
    EXPECT_EQ(rows, int(allNotifyKeys().size()));
    const QColor line = dark ? core::AppColors::dark().divider : core::AppColors::light().divider;
    int dividers = 0;
    for (QWidget* divider : body->findChildren<QWidget*>("notifyDivider")) {
      const QRect at(divider->mapTo(top, QPoint(0, 0)), divider->size());
      // A divider outside the picture has no pixels to read. Skipping them all would prove
      // nothing, hence the check for at least one after the loop.
      if (!shot.rect().contains(at)) continue;
      ++dividers;
      int broken = 0;
      // `QRect::right()` is the last column inside the rectangle, so the loop includes it. The
      // colours may differ slightly, by the tolerance of 12.
      for (int x = at.left(); x <= at.right(); ++x)
        if (!test::coloursNear(shot.pixelColor(x, at.top()), line, 12)) ++broken;
      EXPECT_EQ(broken, 0) << tag.toStdString() << ": a text crosses the divider at y " << at.top();
    }
    EXPECT_GT(dividers, 0) << tag.toStdString();
    auto* reset = window.find<core::DorvSoftButton>("notificationSettingsReset");
    ASSERT_NE(reset, nullptr);
    const QRect at(reset->mapTo(top, QPoint(0, 0)), reset->size());
    // Reading pixels outside the picture would give invalid colours. A fatal failure here leaves
    // this helper only; the test that called it goes on.
    ASSERT_TRUE(shot.rect().contains(at)) << tag.toStdString();
    // The text's ink: where the accent-coloured glyphs end on the right, and how many rows they fill.
    const QColor accent = dark ? core::AppColors::dark().accent : core::AppColors::light().accent;
    // The bounds start inverted and close in on the ink. If no accent-coloured pixel is found,
    // `right` stays -1 and the width check below fails.
    int right = -1, inkTop = at.bottom(), inkBottom = at.top();
    // Starts 48 pixels in, so that the icon's own pixels are not taken for text.
    const int textLeft = at.left() + 16 + 28 + 4;  // past the icon
    for (int y = at.top(); y <= at.bottom(); ++y)
      for (int x = textLeft; x <= at.right(); ++x)
        if (test::coloursNear(shot.pixelColor(x, y), accent, 60)) {
          right = std::max(right, x);
          inkTop = std::min(inkTop, y);
          inkBottom = std::max(inkBottom, y);
        }
    // The ink has to reach within 22 pixels of the right edge: with the edge at 400, to 378 or
    // beyond. Text broken into two lines would end earlier.
    EXPECT_GE(right, at.right() - 16 - 6) << tag.toStdString() << ": the reset text wraps short of its width";
    // Ink within 4 pixels of the upper or lower edge is taken as text running out of the button.
    EXPECT_GT(inkTop, at.top() + 4) << tag.toStdString() << ": the reset text is cut at the top";
    EXPECT_LT(inkBottom, at.bottom() - 4) << tag.toStdString() << ": the reset text is cut at the bottom";
  }
  // Every type, newest first, with what its sentence needs.
  QList<Write> everyType(const QString& me) {
    // The fields every type starts from. Each round of the loop works on a copy, so what one type
    // adds or removes does not reach the next.
    const Map route = {{"fromName", "Ben"}, {"fromUid", "ben001"}, {"routeName", "Roof"}, {"wallName", "North"},
                       {"grade", "6b+"},    {"wallId", "w1"},      {"routeId", "r1"}};
    // The position decides the id and the age: the first is n01, one minute old, the last n19. The
    // tests name rows by these ids and titles by index, so a type inserted in the middle shifts
    // them. The last type is unknown to the program on purpose, to show the stored message.
    const char* types[] = {
        "my_route_sent",          "my_route_flash",       "my_route_first_send", "my_route_milestone",
        "my_route_try_milestone", "my_route_comment",     "comment_reply",       "my_route_favorite",
        "coauthor_added",         "my_send_milestone",    "friend_sent",         "followed_new_route",
        "wall_new_route",         "my_wall_new_route",    "followed_invite",     "new_follower",
        "comp_coauthor_added",    "comp_spectator_added", "from_the_team"};
    QList<Write> writes;
    int minutes = 1;
    for (const char* type : types) {
      Map fields = route;
      fields.insert("type", type);
      // Given to all types alike; each sentence takes what it needs and ignores the rest.
      fields.insert("attempts", 3);
      fields.insert("count", 10);
      fields.insert("excerpt", "Nice one");
      fields.insert("message", "A word from the team");
      // Wall and route together win over every other link, so they have to go for a competition, a
      // meetup or a follower to lead to its own page. "from_the_team" is left with no link at all.
      if (QString(type).startsWith("comp_") || QString(type) == "followed_invite" || QString(type) == "new_follower" ||
          QString(type) == "from_the_team") {
        fields.remove("wallId");
        fields.remove("routeId");
      }
      if (QString(type) == "followed_invite") {
        fields.insert("inviteId", "ben001_0");
        fields.insert("place", "Boulder bar");
      }
      // No `compName` is given, which is why the list shows "Untitled competition".
      if (QString(type).startsWith("comp_")) fields.insert("competitionId", "c1");
      // The number is padded to two digits: 7 gives "n07".
      writes.append(notification(me, QStringLiteral("n%1").arg(minutes, 2, 10, QLatin1Char('0')), fields, minutes));
      ++minutes;
    }
    return writes;
  }
};

TEST_F(NotificationsScreensTest, TheListWordsEveryTypeLinksItsRowsAndMarksOnlyTheUnreadOnce) {
  const QString me = signInAs("Ada", "ada@example.org");
  user("ben001", "Ben");
  user("cyd001", "Cyd");
  // Ada's 19 unread notifications, 1 to 19 minutes old.
  serverWrite(everyType(me));
  // Read ones filling the list up to 100, and one from a blocked user, which is neither listed nor marked.
  QList<Write> older;
  // 81 more, 100 to 180 minutes old and already read, so they come after the unread ones and don't
  // count in the badge.
  for (int i = 0; i < 100 - 19; ++i)
    older.append(notification(me, QStringLiteral("old%1").arg(i), {{"type", "new_follower"}, {"message", "old"}},
                              100 + i, true));
  serverWrite(older);
  // Zero minutes old, so it is the newest of the 101 and takes up one of the places in the newest
  // 100.
  serverWrite({notification(me, "blocked", {{"type", "new_follower"}, {"fromUid", "cyd001"}, {"fromName", "Cyd"}}, 0),
               Write::set("users/" + me + "/blocks/cyd001", {{"createdAt", Value::serverTimestamp()}})});
  // Taken after all the seeding. Any later write to this document would change its update time,
  // even one that set `read` to the value it already has.
  const Timestamp unchanged = serverDocument("users/" + me + "/notifications/old0")->updateTime;

  ProgramWindow window(*this, "/home", 800);
  EXPECT_EQ(bellBadge(window), "19") << "the blocked user's one is not counted";
  ASSERT_TRUE(window.press("homeBellTap"));
  auto* screen = dynamic_cast<NotificationsScreen*>(window.topPage());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->state(), "list");
  const QStringList titles = rowTitles(window);
  // Of 101 notifications the newest 100 are fetched, which drops the oldest read one. Leaving out
  // the blocked user's after that gives 99, not 100.
  ASSERT_EQ(titles.size(), 99) << "the newest 100, the blocked user's left out";
  EXPECT_EQ(titles[0], "Your route Roof has a new send: Ben, after 3 failed attempts.");
  // Index 10 belongs to n11, `friend_sent`: the index is always one less than the number in the
  // id.
  EXPECT_EQ(titles[10], "A tough one: Ben – Roof 6B+ · North, after 3 failed attempts.");
  EXPECT_EQ(titles[14], "Ben invites you to climb: Boulder bar");
  EXPECT_EQ(titles[17],
            "Ben invited you to follow the competition Untitled competition. You will find it in your list of walls.");
  EXPECT_EQ(titles[18], "A word from the team") << "an unknown type shows its message";
  // The chevron marks a row that leads somewhere. n19 has no link and shows none.
  EXPECT_EQ(window.find("notificationRow_n19")->findChild<QWidget*>("notificationChevron"), nullptr);
  EXPECT_NE(window.find("notificationRow_n01")->findChild<QWidget*>("notificationChevron"), nullptr);
  EXPECT_NE(window.find("notificationRow_n01")->findChild<QLabel*>("notificationDate"), nullptr);
  test::renderToPng(window.root->window(), "notifications_every_type_800");

  // The 19 unread are marked, the read ones and the blocked user's are not written.
  for (int i = 1; i <= 19; ++i)
    EXPECT_EQ(serverDocument(QStringLiteral("users/%1/notifications/n%2").arg(me).arg(i, 2, 10, QLatin1Char('0')))
                  ->data.value("read"),
              Value(true))
        << i;
  // The same update time as before the window opened: the row was already read and was not written
  // again.
  EXPECT_EQ(serverDocument("users/" + me + "/notifications/old0")->updateTime, unchanged);
  // Still unread on the server, although it was among the newest 100.
  EXPECT_EQ(serverDocument("users/" + me + "/notifications/blocked")->data.value("read"), Value(false));

  // A row opens its link; one without a link does nothing.
  ASSERT_TRUE(clickRow(window, "n19"));
  EXPECT_EQ(location(window), "/notifications");
  // n16 is the new follower, whose link is the profile of the sender.
  ASSERT_TRUE(clickRow(window, "n16"));
  EXPECT_EQ(location(window), "/users/ben001");
  // Back to the list first, since the next click looks for its row there.
  window.router()->pop();
  settleUi();
  ASSERT_TRUE(clickRow(window, "n01"));
  EXPECT_EQ(location(window), "/walls/w1/route/r1");
  window.router()->go("/home");
  settleUi();
  EXPECT_EQ(bellBadge(window), "") << "all read";
}

TEST_F(NotificationsScreensTest, NoNotificationsShowTheEmptyStateWhichOpensTheSwitches) {
  const QString me = signInAs("Ada", "ada@example.org");
  // The theme, the dismissed poll and the unknown switch have nothing to do with the taps below.
  // They are here to show that writing a switch leaves them alone.
  serverWrite({Write::set("userPrefs/" + me, {{"display", Map{{"theme", "dark"}}},
                                              {"pollsDismissed", docdb::Array{Value("p1")}},
                                              {"notify", Map{{"noSuchSwitch", true}}}})});
  ProgramWindow window(*this, "/notifications", 800);
  auto* screen = dynamic_cast<NotificationsScreen*>(window.topPage());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->state(), "empty");
  EXPECT_TRUE(screen->marked()) << "marked, with nothing to mark";
  test::renderToPng(window.root->window(), "notifications_empty");
  // Looked up by its object name first, and failing that by its visible text on the page.
  auto* open = window.find<QAbstractButton>("emptyStateButton");
  if (!open) {
    for (QAbstractButton* b : window.topPage()->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->text() == en().notifSettingsOpen()) open = b;
  }
  ASSERT_NE(open, nullptr);
  open->click();
  settleUi();
  auto* settings = dynamic_cast<NotificationSettingsScreen*>(window.topPage());
  ASSERT_NE(settings, nullptr);
  // The unknown key in the stored `notify` changes none of the known switches.
  for (NotifyKey key : allNotifyKeys())
    EXPECT_EQ(settings->shownValue(key), notifyKeyDefaultOn(key)) << notifyKeyName(key).toStdString();

  // Tapping the row text of a switch that is on turns it off, writing only that key.
  QWidget* row = window.find("notifySwitchRow_myRouteSend");
  ASSERT_NE(row, nullptr);
  // The click lands on the text, not on the switch, so it shows that the whole row answers a tap.
  QLabel* title = row->findChild<QLabel*>("notifySwitchTitle");
  core::TapGuard::reset();
  QTest::mouseClick(title, Qt::LeftButton);
  settleUi();
  EXPECT_FALSE(settings->shownValue(NotifyKey::myRouteSend));
  std::optional<docdb::Document> prefs = serverDocument("userPrefs/" + me);
  ASSERT_TRUE(prefs);
  // Exactly two entries: the one tapped and the one that was there. The other defaults are not
  // written along with it, so they can still follow a later change of the default.
  EXPECT_EQ(prefs->data.value("notify").toMap(), (Map{{"noSuchSwitch", true}, {"myRouteSend", false}}));
  EXPECT_EQ(prefs->data.value("display").toMap().value("theme"), Value("dark"));
  EXPECT_EQ(prefs->data.value("pollsDismissed"), Value(docdb::Array{Value("p1")}));
  EXPECT_EQ(prefs->data.value("updatedAt").type(), docdb::ValueType::Timestamp);

  // The switch itself, and a change made elsewhere, show through the stream.
  auto* flash = window.find<QAbstractButton>("notifySwitch_friendFlash");
  ASSERT_NE(flash, nullptr);
  // This switch is off by default, so the click turns it on.
  flash->click();
  settleUi();
  EXPECT_TRUE(settings->shownValue(NotifyKey::friendFlash));
  // The same pointer as before the click: the widget has to be updated in place, because
  // rebuilding it would leave this pointer dangling.
  EXPECT_TRUE(flash->isChecked());
  // Written on the server side, as if from another device. The open screen has to follow without
  // being reopened.
  serverWrite({Write::setMerge("userPrefs/" + me, {{"notify", Map{{"wallNewRoute", true}}}})});
  settleUi();
  EXPECT_TRUE(settings->shownValue(NotifyKey::wallNewRoute));
  test::renderToPng(window.root->window(), "notification_settings_800");

  // "Restore recommended" writes the seventeen defaults and leaves the unknown key.
  ASSERT_TRUE(window.press("notificationSettingsReset"));
  settleUi();
  prefs = serverDocument("userPrefs/" + me);
  // Eighteen entries: seventeen defaults, which undo the changes made above, and the unknown key,
  // which the program neither understands nor removes.
  Map expected;
  for (NotifyKey key : allNotifyKeys()) expected.insert(notifyKeyName(key), notifyKeyDefaultOn(key));
  expected.insert("noSuchSwitch", true);
  EXPECT_EQ(prefs->data.value("notify").toMap(), expected);
  for (NotifyKey key : allNotifyKeys()) EXPECT_EQ(settings->shownValue(key), notifyKeyDefaultOn(key));
}

TEST_F(NotificationsScreensTest, SignedOutTheSwitchesShowTheDefaultsAndChangeNothing) {
  // No sign-in and no program window: the screen stands alone in a container whose current user is
  // empty.
  std::vector<platform::state::Override> overrides = deviceOverrides();
  overrides.push_back(core::databaseProvider.overrideWithValue(db_.get()));
  overrides.push_back(auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>()));
  // The container has to exist before the screen is shown in it, since the screen takes its user
  // and database from the overrides.
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(overrides));
  auto* settings = new NotificationSettingsScreen;
  scope.setChild(settings);
  scope.resize(800, 900);
  scope.show();
  settleUi();
  for (NotifyKey key : allNotifyKeys()) EXPECT_EQ(settings->shownValue(key), notifyKeyDefaultOn(key));
  auto* flash = settings->findChild<QAbstractButton*>("notifySwitch_friendFlash");
  ASSERT_NE(flash, nullptr);
  // Disabled, so a click could not reach it. The row takes taps of its own and is tried separately
  // below.
  EXPECT_FALSE(flash->isEnabled());
  QWidget* row = settings->findChild<QWidget*>("notifySwitchRow_myRouteSend");
  core::TapGuard::reset();
  QTest::mouseClick(row, Qt::LeftButton);
  settleUi();
  // On by default, so a tap that had an effect would show here as off.
  EXPECT_TRUE(settings->shownValue(NotifyKey::myRouteSend));
  auto* reset = settings->findChild<core::DorvSoftButton*>("notificationSettingsReset");
  ASSERT_NE(reset, nullptr);
  EXPECT_FALSE(reset->hasAction()) << "the reset is disabled";
}

// The list of every type, its empty state and the switches in Slovak and Russian, both themes,
// at both widths: each picture shows the theme's page colour.
TEST_F(NotificationsScreensTest, PicturesOfTheListTheEmptyStateAndTheSwitches) {
  // One account for all eight rounds: two languages, two themes, two widths. What a round leaves
  // behind would be seen by the next.
  const QString me = signInAs("Ada", "ada@example.org");
  user("ben001", "Ben");
  for (const char* language : {"sk", "ru"})
    for (const bool dark : {false, true})
      for (const int width : {800, 1360}) {
        // For example "sk_dark_800". It names the picture files and tells in a failure which round
        // it was.
        const QString tag = QStringLiteral("%1_%2_%3").arg(language, dark ? "dark" : "light").arg(width);
        // The account keeps the look chosen last: each picture starts from its own.
        serverWrite({Write::setMerge("userPrefs/" + me, {{"display", Map{{"theme", dark ? "dark" : "light"}}}})});
        // The expected colour of the page. A picture whose most frequent colour is another one was
        // taken in the wrong theme or shows something else than the page.
        const QColor page = dark ? core::AppColors::dark().background : core::AppColors::light().background;
        {
          // Each window lives in its own block, so it is gone before the next one opens.
          ProgramWindow empty(*this, "/notifications", width, language, dark);
          darken(empty, dark);
          const QString path = test::renderToPng(empty.root->window(), "notifications_empty_" + tag);
          EXPECT_TRUE(test::coloursNear(test::mostFrequentColour(path), page))
              << tag.toStdString() << " " << test::mostFrequentColour(path).name().toStdString();
        }
        {
          ProgramWindow settings(*this, "/notification-settings", width, language, dark);
          darken(settings, dark);
          const QString path = test::renderToPng(settings.root->window(), "notification_settings_" + tag);
          // The cards fill the column as wide as it may be: the page shows beside them.
          const QRect side(0, 150, 12, 500);
          // The strip is 12 pixels wide at the left edge. Over the whole picture the colour of the
          // cards could be the most frequent one.
          EXPECT_TRUE(test::coloursNear(test::mostFrequentColour(path, side), page))
              << tag.toStdString() << " " << test::mostFrequentColour(path, side).name().toStdString();
          // Tall enough for every row and the reset button.
          settings.root->window()->resize(width, 1900);
          settleUi();
          test::renderToPng(settings.root->window(), "notification_settings_whole_" + tag);
          // Needs the taller window from above: the reset button has to be inside the picture for
          // its text to be measured.
          expectWholeTexts(settings, tag, dark);
        }
        // Written after the picture of the empty state, which needs an account without
        // notifications.
        serverWrite(everyType(me));
        {
          ProgramWindow list(*this, "/notifications", width, language, dark);
          darken(list, dark);
          // Taller than the usual window, to bring more of the nineteen rows into the picture.
          list.root->window()->resize(width, 1900);
          settleUi();
          const QString path = test::renderToPng(list.root->window(), "notifications_list_" + tag);
          EXPECT_TRUE(test::coloursNear(test::mostFrequentColour(path), page))
              << tag.toStdString() << " " << test::mostFrequentColour(path).name().toStdString();
        }
        // Removes the same nineteen ids, padded in the same way, so the next round finds the empty
        // state again.
        QList<Write> clear;
        for (int i = 1; i <= 19; ++i)
          clear.append(
              Write::remove(QStringLiteral("users/%1/notifications/n%2").arg(me).arg(i, 2, 10, QLatin1Char('0'))));
        serverWrite(clear);
      }
}

// Ada follows Ben and switches "Invites to climb" on; Ben publishes a meetup on his own device;
// Ada's bell shows 1, the row names the meetup and opens it, and opening the list marks it read.
// Switched off, Ben's next meetup writes nothing for her.
TEST_F(NotificationsScreensTest, AFollowerHearsOfAMeetupWhileTheSwitchIsOn) {
  // The limits kept on the device outlive a single test, so they start afresh here.
  core::RateLimits::resetForTest();
  // Ben's device: his own sign-in and database client.
  platform::auth::AuthClient benAuth(*accounts_, testBackend_.filePath("ben-session.json"));
  // Each of Ben's objects refers to one declared before it: the token source to the sign-in, the
  // client to the tokens, the repository to the database. They are destroyed in reverse, so none
  // outlives what it uses.
  core::AuthTokenSource benTokens(benAuth);
  auto signingIn =
      platform::async::test::capture(benAuth.signInWithCredential(googleCredentialFor("Ben Novák", "ben@example.org")));
  settle();
  // Fatal, because the next line dereferences Ben's current user.
  ASSERT_TRUE(signingIn->done && !signingIn->error);
  const QString ben = benAuth.currentUser()->uid;
  // Ben gets a database file of his own, apart from Ada's `db_`, so whatever reaches her has
  // passed through the backend.
  auto benClient = testBackend_.makeClient(benTokens, "ben.db");
  invites::InvitesRepositoryImpl benInvites(*benClient->db, nullptr);
  // Saves a meetup for tomorrow by the fixture's clock, at midnight, and lets the UI settle so
  // that the backend's notification has arrived on return. The device's rate limits are reset
  // afterwards so the next call is not held back by this one. False when the save failed or did
  // not finish.
  const auto publish = [&](const QString& place) {
    invites::InviteSave s;
    s.draft.place = place;
    s.draft.day = QDateTime(fake_.now().toLocalTime().date().addDays(1), QTime(0, 0));
    s.draft.visibility = invites::InviteVisibility::public_;
    s.ownerId = ben;
    s.ownerName = "Ben Novák";
    auto saved = platform::async::test::capture(benInvites.save(s));
    settleUi();
    core::RateLimits::resetForTest();
    EXPECT_FALSE(saved->error) << platform::async::describeError(saved->error).toStdString();
    return saved->done && !saved->error;
  };

  const QString ada = signInAs("Ada", "ada@example.org");
  // Ada's window is opened on the switches before she follows Ben, and the same window serves to
  // the end of the test.
  ProgramWindow window(*this, "/notification-settings", 800);
  // Ada follows Ben from her client, and switches the meetups on.
  auto following = platform::async::test::capture(
      db_->doc("follows/" + ada + "_" + ben)
          .set({{"followerId", ada}, {"followedId", ben}, {"createdAt", Value::serverTimestamp()}}));
  settleUi();
  ASSERT_TRUE(following->done && !following->error);
  // Off by default, so the first press turns it on.
  ASSERT_TRUE(window.press("notifySwitch_followedInvite"));
  settleUi();
  // Confirmed on the server, because the backend goes by the stored switch at the moment Ben
  // publishes.
  ASSERT_TRUE(serverDocument("userPrefs/" + ada)->data.value("notify").toMap().value("followedInvite").toBool());

  ASSERT_TRUE(publish("Boulder bar"));
  window.router()->go("/home");
  settleUi();
  // Just the meetup: Ada is the one who followed, so the follow itself tells her nothing.
  EXPECT_EQ(bellBadge(window), "1");
  ASSERT_TRUE(window.press("homeBellTap"));
  const QStringList titles = rowTitles(window);
  ASSERT_EQ(titles.size(), 1);
  EXPECT_EQ(titles[0], "Ben Novák invites you to climb: Boulder bar");
  // Ben's first meetup has the number 0 in its id, so the link is known without reading the
  // document.
  const QString id = invites::Invite::idFor(ben, 0);
  // Read straight from the store, as the test does not know the notification's own id, which names
  // the row to click.
  std::vector<docdb::Document> stored = store_
                                            ->runQuery(platform::backend::Caller::backendService(),
                                                       docdb::Query::collection("users/" + ada + "/notifications"))
                                            .documents;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().data.value("read"), Value(true)) << "the list marked it";
  ASSERT_TRUE(clickRow(window, stored.front().id()));
  // The row leads to the meetup, not to Ben's profile.
  EXPECT_EQ(location(window), "/meetups/" + id);
  window.router()->go("/home");
  settleUi();
  EXPECT_EQ(bellBadge(window), "");

  // Switched off, the next meetup tells her nothing.
  window.router()->go("/notification-settings");
  settleUi();
  // The second press on the same switch turns it off again.
  ASSERT_TRUE(window.press("notifySwitch_followedInvite"));
  settleUi();
  // Checked before Ben publishes, for the same reason as when switching on.
  EXPECT_FALSE(serverDocument("userPrefs/" + ada)->data.value("notify").toMap().value("followedInvite").toBool());
  // Meetups are spaced by a rate limit on the server's clock: the stamp goes, as if time had passed.
  serverWrite({Write::remove("rateLimits/" + ben)});
  // The save itself has to succeed, otherwise the unchanged count below would prove nothing.
  ASSERT_TRUE(publish("Crag"));
  // Still the one from the first meetup; switching off does not remove what was already written.
  EXPECT_EQ(store_
                ->runQuery(platform::backend::Caller::backendService(),
                           docdb::Query::collection("users/" + ada + "/notifications"))
                .documents.size(),
            1u);
}

}  // namespace
}  // namespace dorv::notifications
