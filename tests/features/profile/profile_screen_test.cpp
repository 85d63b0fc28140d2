// The own profile as a climber meets it through the program's route table: the tab it opens on,
// the created-routes tab with its cards and the order a tap publishes, the log-out question, the
// silent clean-up that deletes only on the server's word, and the settings and about tab with the
// rows that open their pages, the switches, the organizer check and the version sheet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/config/app_hosts.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_picker_screen.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/utils/web_links.h"
#include "core/widgets/interaction.h"
#include "core/widgets/qr_view.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/organizer/organizer_access_sheet.h"
#include "features/feedback/presentation/feedback_screen.h"
#include "features/onboarding/presentation/welcome_guide_screen.h"
#include "features/profile/presentation/dorv_tab.h"
#include "features/profile/presentation/my_routes_tab.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/profile/presentation/route_lists.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/device/url_launcher.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/controls.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/tab_bar.h"
#include "l10n/app_localizations.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::profile {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::docdb::Write;
using test::ProgramWindow;

// Runs the profile inside a ProgramWindow, so each test goes through real locations, clicks and
// the embedded server. Documents are written first with serverWrite(), then the window opens and
// reads them.
class ProfileScreenTest : public test::ScreenTest {
 protected:
  // Searches the window anew on each call, because a navigation may replace the screen; a pointer
  // kept from before may then name one that is gone.
  ProfileScreen* screen(const ProgramWindow& window) { return window.first<ProfileScreen>(); }
  void go(const ProgramWindow& window, const QString& location) {
    window.router()->go(location);
    settleUi();
  }
  // A route of `creator` on `wall`, `age` seconds before a fixed day.
  static Write route(const QString& wall, const QString& id, const QString& name, const QString& creator, int age,
                     Map extra = {}) {
    Map data{{"name", name},
             {"grade", "6A"},
             {"creatorId", creator},
             {"creatorName", "Ada Creator"},
             {"wallId", wall},
             {"hidden", false},
             {"createdAt", Timestamp::fromMicros((1'767'000'000LL - age) * 1'000'000)}};
    // An extra field replaces the standard one of the same name. The path is still built from
    // `wall`, so a document can lie under w1 while its own wallId field says something else.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) data.insert(it.key(), it.value());
    return Write::set(QStringLiteral("walls/%1/routes/%2").arg(wall, id), data);
  }
  // A real mouse click on the middle of the tab, so the bar's own hit test and change handling run
  // instead of a direct call to the screen.
  void tapTab(ProfileScreen* s, int index) {
    platform::ui::TabBar* bar = s->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    settleUi();
  }
};

TEST_F(ProfileScreenTest, OpensOnTheTabItIsHandedAndANewTabBuildsAFreshScreen) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/profile", 800);
  // The tab words are compared with their case: "Cesty" is unknown and falls back to the overview,
  // while "cesty" opens tab 1. A null page means that only the index and the visibility are
  // checked.
  struct Case {
    const char* location;
    int tab;
    const char* page;
  } cases[] = {{"/profile", 0, "profileOwnOverview"},
               {"/profile?tab=cesty", 1, "profileMyRoutesTab"},
               {"/profile?tab=prelezene", 2, nullptr},
               {"/profile?tab=istic", 3, "profileIsticTab"},
               {"/profile?tab=nastavenia", 4, "profileDorvTab"},
               {"/profile?tab=Cesty", 0, "profileOwnOverview"}};
  for (const Case& c : cases) {
    go(window, c.location);
    ProfileScreen* s = screen(window);
    ASSERT_NE(s, nullptr) << c.location;
    EXPECT_EQ(s->currentTab(), c.tab) << c.location;
    EXPECT_TRUE(s->tabPage(c.tab)->isVisible()) << c.location;
    if (c.page) {
      EXPECT_EQ(s->tabPage(c.tab)->objectName(), c.page) << c.location;
    }
  }
  EXPECT_TRUE(window.find("profileSupportMobileOnly") == nullptr) << "the spotter tab is not the one shown";

  go(window, "/profile?tab=prelezene");
  ProfileScreen* sends = screen(window);
  // Tapping a tab moves the screen but not the tab it was opened for. Going to the same location
  // again therefore keeps both the screen and tab 4, while another tab word builds a new screen.
  tapTab(sends, 4);
  EXPECT_EQ(sends->currentTab(), 4);
  EXPECT_NE(window.find("profileDorvTab"), nullptr);
  go(window, "/profile?tab=prelezene");
  EXPECT_EQ(screen(window), sends) << "the same tab keeps the screen";
  EXPECT_EQ(sends->currentTab(), 4) << "and the tab the user moved to";
  // A second word for the created routes: "moje-cesty" opens tab 1 just as "cesty" does.
  go(window, "/profile?tab=moje-cesty");
  ASSERT_NE(screen(window), sends);
  EXPECT_EQ(screen(window)->currentTab(), 1);
}

TEST_F(ProfileScreenTest, TheCreatedTabListsTheNewestHundredWhileTheCountGivesAll) {
  const QString me = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", me}})});
  // Three batches of 50 make 150 routes, more than the list's limit of 100. The index is also the
  // age in seconds, so r000 is the newest and r149 the oldest. Ids are padded to three digits,
  // names are not.
  for (int batch = 0; batch < 3; ++batch) {
    QList<Write> writes;
    for (int i = batch * 50; i < (batch + 1) * 50; ++i)
      writes.append(
          route("w1", QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Route %1").arg(i), me, i));
    serverWrite(writes);
  }
  ProgramWindow window(*this, "/profile?tab=cesty", 420);
  // The list stops at 100, so the total has to come from its own provider. The subscription is
  // made before settling, so the answer has arrived when the value is read below.
  auto count = window.container().listen(myRouteCountProvider, [](const auto*, const auto&) {});
  settleUi();
  auto* tab = window.first<MyRoutesTab>();
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(tab->shown(), MyRoutesTab::Shown::list);
  EXPECT_EQ(tab->list()->shownCount(), 100);
  EXPECT_EQ(tab->list()->shown().first().value("id").toString(), "r000") << "newest first";
  const auto counted = window.container().read(myRouteCountProvider);
  ASSERT_TRUE(counted.valueOrNull());
  EXPECT_EQ(*counted.valueOrNull(), 150);
  // The first card gains its wall's name.
  auto* card = window.find<routes::RouteCard>("createdRouteCard_r000");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->input().wallName.value_or("<none>"), "North");

  // A theme change and a search rebuild the list without making the query again.
  const int made = tab->streamsMade();
  auto* search = window.find<QLineEdit>("sortBarSearch");
  ASSERT_NE(search, nullptr);
  // Typed key by key, so the list is filtered again with each character. The text is part of
  // "Route 14" and of "Route 140" to "Route 149".
  QTest::keyClicks(search, "Route 14");
  settleUi();
  EXPECT_EQ(tab->streamsMade(), made);
  QStringList shownIds;
  for (const Map& m : tab->list()->shown()) shownIds << m.value("id").toString();
  EXPECT_EQ(shownIds, QStringList({"r014"})) << "only the newest 100 are listed, so r140 to r149 are not";
  // Declared before the subscription so that it outlives it: the callback appends to this list
  // through a reference.
  QList<std::optional<routes::RouteOrder>> published;
  auto orders = window.container().listen(
      routes::routeOrderProvider,
      [&published](const std::optional<routes::RouteOrder>*, const std::optional<routes::RouteOrder>& order) {
        published.append(order);
      });
  // A click on the card's thumbnail opens the route.
  auto* tapped = window.find<routes::RouteCard>("createdRouteCard_r014");
  ASSERT_NE(tapped, nullptr);
  // The guard drops a tap that follows another too quickly. It is cleared so that nothing pressed
  // earlier can swallow this click.
  core::TapGuard::reset();
  // The point lies 40 pixels in from the card's left edge at half its height. The click goes to
  // the child found there, so the point has to be converted into that child's coordinates.
  QWidget* thumb = tapped->childAt(QPoint(40, tapped->height() / 2));
  ASSERT_NE(thumb, nullptr);
  QTest::mouseClick(thumb, Qt::LeftButton, {}, thumb->mapFrom(tapped, QPoint(40, tapped->height() / 2)));
  settleUi();
  ASSERT_FALSE(published.isEmpty());
  // Only the first published order is checked. It must hold the one route the search left, not the
  // hundred that were loaded.
  ASSERT_TRUE(published.first().has_value());
  EXPECT_EQ(published.first()->routeIds, QStringList({"r014"})) << "the tap publishes the routes the search shows";
  EXPECT_EQ(window.router()->location(), "/walls/w1/route/r014");
  test::renderToPng(window.root->window(), "profile_my_routes_420");
}

TEST_F(ProfileScreenTest, CreatedCardsShowTheAuthorLineOnlyForSharedRoutesAndSkipRoutesWithoutAWall) {
  const QString me = signInAs("Ada", "ada@example.org");
  // Each route covers one rule. "solo" has one usable point: the text is no map and the other
  // point is on the second photo. "shared" has a co-author, "theirs" belongs to someone else with
  // this user as co-author, and "nowall" lies under w1 but has a blank wallId. The ages 1 to 4 fix
  // the order of the list.
  serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", me}}),
               route("w1", "solo", "Solo", me, 1,
                     {{"points", Array{"not a hold", Map{{"x", 0.5}, {"y", 0.5}, {"photoIndex", 0}},
                                       Map{{"x", 0.2}, {"y", 0.2}, {"photoIndex", 1}}}}}),
               route("w1", "shared", "Shared", me, 2, {{"coAuthorIds", Array{"ben01"}}}),
               route("w1", "theirs", "Theirs", "ben01", 3, {{"coAuthorIds", Array{me}}, {"creatorName", "ben rider"}}),
               route("w1", "nowall", "No wall", me, 4, {{"wallId", "  "}})});
  ProgramWindow window(*this, "/profile?tab=cesty", 420);
  auto* tab = window.first<MyRoutesTab>();
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(tab->shown(), MyRoutesTab::Shown::list);
  QStringList ids;
  for (const Map& m : tab->list()->shown()) ids << m.value("id").toString();
  // A route the user only co-wrote is listed among the created ones as well, in its place by age.
  EXPECT_EQ(ids, QStringList({"solo", "shared", "theirs"})) << "a blank wall id is never listed";
  // An empty author means the card shows no author line. For shared routes the name comes from the
  // route's creatorName, also when the creator is the user.
  struct Case {
    const char* id;
    const char* author;
    int points;
  } cases[] = {{"solo", "", 1}, {"shared", "Ada Creator", 0}, {"theirs", "ben rider", 0}};
  for (const Case& c : cases) {
    auto* card = window.find<routes::RouteCard>(QStringLiteral("createdRouteCard_") + c.id);
    ASSERT_NE(card, nullptr) << c.id;
    EXPECT_EQ(card->input().creatorName, c.author) << c.id;
    EXPECT_EQ(card->input().points.size(), c.points) << c.id;
  }
}

TEST_F(ProfileScreenTest, WithoutRoutesTheTabSaysSoAndWithoutAUserItOnlyLoads) {
  signInAs("Ada", "ada@example.org");
  {
    // The window lives only in this block, so it is closed before the tab below is made on its
    // own.
    ProgramWindow window(*this, "/profile?tab=cesty", 420);
    auto* tab = window.first<MyRoutesTab>();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->shown(), MyRoutesTab::Shown::empty);
    auto* empty = window.find<QLabel>("profileNoRoutesCreated");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), core::l10nOf(empty).profileNoRoutesCreated());
    EXPECT_TRUE(empty->isVisible());
  }
  // With an empty user id the tab must stay on the loader. Showing the empty state would claim
  // that there are no routes when nobody was asked about.
  MyRoutesTab loading(QString{});
  EXPECT_EQ(loading.shown(), MyRoutesTab::Shown::loader);
}

TEST_F(ProfileScreenTest, LogOutAsksFirstAndADeclineKeepsTheUserSignedIn) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/profile", 420);
  // The press only opens the question; nothing about the session may change until it is answered.
  ASSERT_TRUE(window.press("profileLogOut"));
  auto* body = window.find<QLabel>("confirmBody");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->text(), "Log out?");
  ASSERT_TRUE(window.press("confirmCancel"));
  // After a decline both the user and the location are as before, and the same button must be able
  // to ask again.
  EXPECT_TRUE(auth_->currentUser().has_value());
  EXPECT_EQ(window.router()->location(), "/profile");
  ASSERT_TRUE(window.press("profileLogOut"));
  ASSERT_TRUE(window.press("confirmYes"));
  EXPECT_FALSE(auth_->currentUser().has_value());
  // Only the start is compared, which leaves room for a query behind the login path.
  EXPECT_TRUE(window.router()->location().startsWith("/login")) << window.router()->location().toStdString();
}

TEST_F(ProfileScreenTest, TheCleanUpAfterTheFirstFrameDeletesOnlyOnTheServersWord) {
  const QString me = signInAs("Ada", "ada@example.org");
  // A favourite of a wall that exists, and one of a wall that is gone.
  serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", me}}),
               Write::set("favorites/" + me + "_w1", {{"userId", me}, {"wallId", "w1"}}),
               Write::set("favorites/" + me + "_gone", {{"userId", me}, {"wallId", "gone"}})});
  {
    // Offline: the walls come from the cache (nothing cached), so nothing is deleted.
    transport_->cutConnection();
    ProgramWindow window(*this, "/profile", 420);
    ASSERT_NE(screen(window), nullptr);
    // The clean-up does start without a connection. What must hold it back is that its answer came
    // from the cache, not that it never ran.
    EXPECT_EQ(screen(window)->cleanupsStarted(), 1);
    // Half a minute passes offline, then the connection returns and everything pending is
    // delivered. A deletion queued in the meantime would reach the server here and show in the
    // next two checks.
    advanceUi(30s);
    transport_->restoreConnection();
    settleUi();
    EXPECT_TRUE(serverDocument("favorites/" + me + "_w1"));
    EXPECT_TRUE(serverDocument("favorites/" + me + "_gone")) << "an answer from the cache deletes nothing";
  }
  ProgramWindow window(*this, "/profile", 420);
  // Counted per screen: this window has a new one, which starts its own single clean-up, now with
  // the server answering.
  EXPECT_EQ(screen(window)->cleanupsStarted(), 1);
  settleUi();
  // The favourite of the existing wall has to survive the same run that removes the orphan, so the
  // clean-up must tell the two apart and not just delete.
  EXPECT_TRUE(serverDocument("favorites/" + me + "_w1"));
  EXPECT_FALSE(serverDocument("favorites/" + me + "_gone")) << "the server's word deletes the orphan";
}

// Adds nothing to the helpers; it gives the tests of the settings tab a suite name of their own.
class SettingsTabTest : public ProfileScreenTest {};

TEST_F(SettingsTabTest, TheCardsListTheirRowsInOrderAndEachRowOpensWhatItNames) {
  signInAs("Ada", "ada@example.org");
  // Records the addresses it is asked to open instead of opening them. The program reaches it
  // through an app-wide pointer, so it must stay alive while that pointer is set.
  platform::device::FakeUrlLauncher launcher;
  core::setAppUrlLauncher(&launcher);
  ProgramWindow window(*this, "/profile?tab=dorv", 800);
  auto* tab = window.first<DorvTab>();
  ASSERT_NE(tab, nullptr);
  // The argument is the position of the card: 0 is the competition panel, 1 the settings, 2 the
  // about card.
  EXPECT_EQ(tab->rowsOf(0), QStringList({"settingsCompPanel"}));
  const QStringList settings = tab->rowsOf(1);
  EXPECT_EQ(settings.last(), "settingsBlockedUsers") << "no import row in this build";
  EXPECT_FALSE(settings.contains("settingsImport"));
  const QStringList about = tab->rowsOf(2);
  const qsizetype at = about.indexOf("settingsDeleteAccount");
  // indexOf() gives -1 for a missing row, and at + 1 would then read the first row, so the test
  // stops here in that case.
  ASSERT_GE(at, 0);
  EXPECT_EQ(about.value(at + 1), "settingsVersion") << "no newer version: Version follows Delete account";
  EXPECT_EQ(about.last(), "settingsFeedback");
  test::renderToPng(window.root->window(), "profile_settings_800");

  struct Pushed {
    const char* row;
    const char* location;
  } pushed[] = {{"settingsHoldModule", "/hold-module"},
                {"settingsGlossary", "/glossary"},
                {"settingsNotifications", "/notification-settings"},
                {"settingsBlockedUsers", "/blocked-users"},
                {"settingsFeedback", "/feedback"}};
  // Each of these rows changes the router's location. Popping must bring back the location with
  // its query, otherwise the profile would return on its first tab and the next row could not be
  // pressed.
  for (const Pushed& p : pushed) {
    ASSERT_TRUE(window.press(p.row)) << p.row;
    EXPECT_EQ(window.router()->location(), p.location) << p.row;
    window.router()->pop();
    settleUi();
    EXPECT_EQ(window.router()->location(), "/profile?tab=dorv") << "back returns to the tab";
  }
  ASSERT_TRUE(window.press("settingsFeedback"));
  EXPECT_NE(dynamic_cast<feedback::FeedbackScreen*>(window.topPage()), nullptr) << "the feedback page, not a stand-in";
  window.router()->pop();
  settleUi();

  ASSERT_TRUE(window.press("settingsLanguage"));
  // The language picker and the welcome guide are recognised by the type of the top page and not
  // by a location, and they are closed through the root navigator.
  EXPECT_NE(dynamic_cast<core::LanguagePickerScreen*>(window.topPage()), nullptr);
  window.router()->rootNavigator()->forcePop();
  settleUi();
  ASSERT_TRUE(window.press("settingsWelcome"));
  auto* guide = dynamic_cast<onboarding::WelcomeGuideScreen*>(window.topPage());
  ASSERT_NE(guide, nullptr);
  // The guide has to know that it was opened from the settings and not as part of a first start.
  EXPECT_TRUE(guide->fromSettings());
  window.router()->rootNavigator()->forcePop();
  settleUi();

  struct Opened {
    const char* row;
    QString url;
  } opened[] = {{"settingsRateApp", core::AppConfig::storeUrl().toString()},
                {"settingsPrivacy", "https://" + core::AppConfig::webHost() + "/web/privacy-policy.html"},
                {"settingsTerms", "https://" + core::AppConfig::webHost() + "/web/terms.html"},
                {"settingsDsa", "https://" + core::AppConfig::webHost() + "/web/terms.html#dsa"},
                {"settingsWebsite", "https://" + core::AppConfig::webHost() + "/web/"}};
  for (const Opened& o : opened) {
    // Emptied for each row, so a size of 1 proves that this press opened exactly one address and
    // not that an earlier one is still listed.
    launcher.launched.clear();
    ASSERT_TRUE(window.press(o.row)) << o.row;
    ASSERT_EQ(launcher.launched.size(), 1) << o.row;
    EXPECT_EQ(launcher.launched.first().toString(), o.url) << o.row;
  }
  // The fake is a local of this test, so the app-wide pointer to it is taken back once the last
  // link has been checked.
  core::setAppUrlLauncher(nullptr);

  // The version opens the store's QR code; its only button closes it.
  ASSERT_TRUE(window.press("settingsVersion"));
  auto* code = window.find<core::QrView>("versionQrCode");
  ASSERT_NE(code, nullptr);
  // The code must carry the same store address that the rating row opened above.
  EXPECT_EQ(code->data(), core::AppConfig::storeUrl().toString());
  test::renderToPng(window.root->window(), "profile_version_sheet_800");
  ASSERT_TRUE(window.press("versionQrClose"));
  // Gives the sheet time to finish closing; only then may the search for it come back empty.
  advanceUi(1s);
  EXPECT_EQ(window.find("versionQrSheet"), nullptr);
}

TEST_F(SettingsTabTest, TheSwitchesStoreTheirSettingsAndTheInviteCopiesOnceForTwoQuickTaps) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/profile?tab=dorv", 420);
  auto* dark = window.find<platform::ui::Switch>("settingsDarkModeSwitch");
  ASSERT_NE(dark, nullptr);
  EXPECT_FALSE(dark->isChecked());
  auto* row = window.find("settingsDarkMode");
  // Reads the label again on each call. The icon is the first label inside the row and its text is
  // the icon's name. `row` is looked up just once, so the row widget has to live through the theme
  // changes below.
  auto icon = [row] { return row->findChild<QLabel*>()->text(); };
  EXPECT_EQ(icon(), "light_mode");
  ASSERT_TRUE(window.press("settingsDarkModeSwitch"));
  // The choice is checked in the store, in the switch and in the icon, since each could lag behind
  // the others. Switching back stores "light" rather than removing the key.
  EXPECT_EQ(window.store.getString("dorv_theme_mode").value_or(""), "dark");
  EXPECT_TRUE(window.find<platform::ui::Switch>("settingsDarkModeSwitch")->isChecked());
  EXPECT_EQ(icon(), "dark_mode");
  test::renderToPng(window.root->window(), "profile_settings_dark_420");
  ASSERT_TRUE(window.press("settingsDarkModeSwitch"));
  EXPECT_EQ(window.store.getString("dorv_theme_mode").value_or(""), "light");
  EXPECT_EQ(icon(), "light_mode");

  // The rude-word filter off, and a new session of the same store keeps it off.
  auto* filter = window.find<platform::ui::Switch>("settingsProfanitySwitch");
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(filter->isChecked());
  ASSERT_TRUE(window.press("settingsProfanitySwitch"));
  EXPECT_FALSE(filter->isChecked());
  // A second container over the same store has none of the first one's state in memory, so the
  // value it reads can only come from what was stored.
  platform::state::ProviderContainer restarted({core::sharedPreferencesProvider.overrideWithValue(
      static_cast<platform::device::PreferencesStore*>(&window.store))});
  EXPECT_FALSE(restarted.read(core::profanityFilterProvider));

  // Two quick taps on the invitation copy once and show one note.
  auto* invite = window.find("settingsInvite");
  ASSERT_NE(invite, nullptr);
  core::TapGuard::reset();
  QTest::mouseClick(invite, Qt::LeftButton);
  EXPECT_EQ(devices_.clipboard->readText().value_or(""), core::l10nOf(invite).inviteText());
  // Overwriting the clipboard makes a second copy visible: had the next click gone through, the
  // invitation text would be back. No time is advanced between the clicks, so the second one falls
  // within the guard.
  devices_.clipboard->writeText("something else");
  QTest::mouseClick(invite, Qt::LeftButton);
  settleUi();
  EXPECT_EQ(devices_.clipboard->readText().value_or(""), "something else") << "the second tap is guarded";
  // The host is found from the pressed row upwards; the one note it shows belongs to the first
  // tap.
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(invite);
  ASSERT_TRUE(host->isShowing());
  EXPECT_EQ(host->currentText(), "Copied");
}

TEST_F(SettingsTabTest, AClimberWithoutRoleOrCompetitionGetsTheAccessSheet) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/profile?tab=dorv", 420);
  // This user has no role and no competition, so the row opens a sheet over the tab and the
  // location stays the same.
  ASSERT_TRUE(window.press("settingsCompPanel"));
  EXPECT_NE(window.first<competitions::OrganizerAccessSheet>(), nullptr);
  EXPECT_EQ(window.router()->location(), "/profile?tab=dorv");
}

TEST_F(SettingsTabTest, ACoOrganizerWhoseListTakesOverFourSecondsGetsTheAccessSheetThenTheConsole) {
  const QString me = signInAs("Ada", "ada@example.org");
  // Someone else created the competition and the user is only a co-organizer, so access depends on
  // the list of co-organized competitions, which has to be fetched.
  serverWrite({Write::set("competitions/c1", {{"name", "Cup"}, {"creatorId", "ben01"}, {"coAuthorIds", Array{me}}})});
  // Every answer of the session's first reads takes 5 s, the list of co-organized ones too.
  transport_->setLatency(5s);
  ProgramWindow window(*this, "/profile?tab=dorv", 420);
  ASSERT_TRUE(window.press("settingsCompPanel"));
  EXPECT_EQ(window.first<competitions::OrganizerAccessSheet>(), nullptr) << "still asking";
  // Just past the four seconds the press waits for the list, and short of the 5 s the answer
  // takes. The wait therefore runs out and the access sheet appears, although the user does have
  // access.
  advanceUi(4100ms);
  EXPECT_NE(window.first<competitions::OrganizerAccessSheet>(), nullptr);
  EXPECT_EQ(window.router()->location(), "/profile?tab=dorv");
  transport_->setLatency(0ms);
  // The late answers still arrive: 4.1 s + 2 s is more than their 5 s. Removing the latency lets
  // anything asked from now on come without that delay.
  advanceUi(2s);
  // The sheet is closed and given a second to leave, so that the next press reaches the row and
  // not the overlay above it.
  platform::ui::closeOverlay(window.first<competitions::OrganizerAccessSheet>());
  advanceUi(1s);
  // The same press now finds the list loaded and goes to the console without waiting; the earlier
  // timeout must not have been kept as a refusal.
  ASSERT_TRUE(window.press("settingsCompPanel"));
  EXPECT_EQ(window.router()->location(), "/comp-panel") << "once the list has come";
}

}  // namespace
}  // namespace dorv::profile
