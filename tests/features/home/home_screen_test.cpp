// The home tab and its three full pages through the program's route table, shell and backend
// rules: the locations open their screens, a tap on the home tab reads the newest routes again and
// pulling does not, a project removed comes back with undo, the update banner follows the published
// version, and one climber's send reaches another's latest sends until the route is hidden.
#include <gtest/gtest.h>

#include <QPointer>
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "core/router/screen_registry.h"
#include "core/updater/update_views.h"
#include "features/ascents/data/ascent_repository_impl.h"
#include "features/home/presentation/generator_tried.h"
#include "features/home/presentation/home_cards.h"
#include "features/home/presentation/home_feeds.h"
#include "features/home/presentation/home_layout.h"
#include "features/home/presentation/home_screen.h"
#include "features/home/presentation/home_sends.h"
#include "features/home/presentation/internal/nav_items.h"
#include "features/home/presentation/providers/shell_state_providers.h"
#include "features/home/presentation/route_feed_pager.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/write.h"
#include "platform/ui/note_host.h"
#include "platform/ui/pull_to_refresh.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::home {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// Runs the whole program in a test window against the in-process backend and drives it as a
// climber would, by pressing, clicking and going to locations. A test signs someone in, writes
// documents on the server side, opens the window and then reads what the widgets show or what the
// server stored. Signing in comes first, because the uid becomes part of document paths and of
// keys in the local store. After a step that loads or writes, the UI is settled before anything is
// checked, otherwise the old state would be read. The window, the router and the server are shared
// through the fixture, so data written in a test stays for its later windows.
class HomeScreenTest : public test::ScreenTest {
 protected:
  // A wall with `count` routes by "setter", the newest last ("r0" is the oldest).
  void seedRoutes(int count, const QString& creator = QStringLiteral("setter"), int firstIndex = 0) {
    // The wall is written again with the same id on a second call, so calling twice for the same
    // creator adds routes and leaves the wall as it was.
    QList<Write> writes{
        Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", creator}, {"hidden", false}})};
    // r0 is an hour old and each higher index is a minute younger: r3 is 57 minutes old, r9 51. A
    // later call with a higher firstIndex therefore adds newer routes. From index 60 on the time
    // would no longer lie in the past.
    for (int i = firstIndex; i < firstIndex + count; ++i)
      writes << Write::set(QStringLiteral("walls/w1/routes/r%1").arg(i),
                           Map{{"name", QStringLiteral("Route %1").arg(i)},
                               {"grade", "6B"},
                               {"wallId", "w1"},
                               {"creatorId", creator},
                               {"creatorName", "Setter"},
                               {"hidden", false},
                               {"createdAt", Timestamp::fromDateTime(fake_.now().addSecs(-3600 + i * 60))}});
    serverWrite(writes);
  }

  // At the default 420 px the tabs are found as navItem:N; the tests that open 1360 px use
  // railItem:N instead.
  std::unique_ptr<test::ProgramWindow> open(const QString& location = QStringLiteral("/home"), int width = 420) {
    auto window = std::make_unique<test::ProgramWindow>(*this, location, width);
    settleUi();
    return window;
  }

  // A missing feed gives a one-entry list, so the comparison fails with a readable text and not on
  // a null pointer.
  static QStringList feedIds(const test::ProgramWindow& window) {
    auto* feed = window.find<InfiniteRoutesFeed>(QStringLiteral("homeRoutesFeed"));
    return feed ? feed->shownRouteIds() : QStringList{"no feed"};
  }
};

TEST_F(HomeScreenTest, TheFourLocationsOpenTheirScreens) {
  signInAs("Ada Horváth", "ada@example.org");
  // Four routes are one more than the feed on home shows, so "show all" is there to be pressed.
  seedRoutes(4);
  auto window = open();
  ASSERT_NE(window->first<HomeScreen>(), nullptr) << "the home tab is the home screen";
  struct Case {
    const char* title;
    const char* screen;
  };
  // The title and "show all" lead to the same screen. Popping after each case brings home back,
  // where the next button is.
  for (const Case& c : {Case{"homeLatestRoutesTitle", "homeLatestRoutesScreen"},
                        Case{"homeMyFavoritesTitle", "homeFavoriteRoutesScreen"},
                        Case{"homeRoutesShowAll", "homeLatestRoutesScreen"}}) {
    ASSERT_TRUE(window->press(c.title)) << c.title;
    EXPECT_EQ(window->topPage()->objectName(), c.screen) << c.title;
    // A location without a screen of its own would open the placeholder, so the name alone is not
    // enough.
    EXPECT_EQ(dynamic_cast<core::PlaceholderScreen*>(window->topPage()), nullptr) << c.title;
    window->router()->pop();
    settleUi();
  }
  // The sends page is reached by its location here, which checks the route table without depending
  // on a button.
  window->router()->push("/home-sends");
  settleUi();
  EXPECT_NE(dynamic_cast<HomeLatestSendsScreen*>(window->topPage()), nullptr);
  // The full feed lists every route with when it was added.
  window->router()->pop();
  window->router()->push("/home-latest");
  settleUi();
  auto* full = window->find<InfiniteRoutesFeed>(QStringLiteral("homeRoutesFeedFull"));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->shownRouteIds(), QStringList({"r3", "r2", "r1", "r0"}));
  EXPECT_NE(window->find<QLabel>(QStringLiteral("homeAllDone")), nullptr) << "four routes: that's all";
  auto* authors = window->topPage()->findChild<QWidget*>(QStringLiteral("routeFeedAuthors"));
  ASSERT_NE(authors, nullptr);
}

TEST_F(HomeScreenTest, TappingHomeReloadsTheFeedFromItsFirstPageAndPullingDoesNot) {
  signInAs("Ada Horváth", "ada@example.org");
  seedRoutes(4);
  auto window = open();
  EXPECT_EQ(feedIds(*window), QStringList({"r3", "r2", "r1"})) << "three of four, newest first";
  EXPECT_NE(window->find<QWidget>(QStringLiteral("homeRoutesShowAll")), nullptr);
  auto* home = window->first<HomeScreen>();
  ASSERT_NE(home, nullptr);
  // The tick counts the reloads of home, and the checks below compare against this starting value.
  const int tick = home->shownTick();
  // The addresses of the root and the container are kept to show later that pulling did not build
  // the session anew.
  core::SessionRoot* root = window->root.get();
  platform::state::ProviderContainer* container = &window->container();

  // A newer route arrives: pulling reads the sign-in state again, not the feed.
  seedRoutes(1, QStringLiteral("setter"), 9);
  auto* pull = window->find<platform::ui::PullToRefresh>(QStringLiteral("homeRefresh"));
  ASSERT_NE(pull, nullptr);
  pull->refresh();
  settleUi();
  EXPECT_FALSE(pull->isRefreshing()) << "the indicator completes at once";
  EXPECT_EQ(window->first<HomeScreen>(), home);
  EXPECT_EQ(home->shownTick(), tick);
  EXPECT_EQ(feedIds(*window), QStringList({"r3", "r2", "r1"})) << "pulling does not reload the feed";
  EXPECT_EQ(window->root.get(), root);
  EXPECT_EQ(&window->container(), container) << "the session stays";

  // A tap on the home tab while home is shown: a fresh feed from its first page.
  auto* item = window->find<QWidget>(QStringLiteral("navItem:0"));
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
  settleUi();
  EXPECT_EQ(home->shownTick(), tick + 1);
  // r9 takes the first place and r1 drops out, since the feed on home still shows three.
  EXPECT_EQ(feedIds(*window), QStringList({"r9", "r3", "r2"}));
  // The feed is looked up again after the tap, because a new tick brings a new feed and an earlier
  // pointer could be stale. Its homeKey carries the tick it was built for.
  auto* feed = window->find<InfiniteRoutesFeed>(QStringLiteral("homeRoutesFeed"));
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(feed->property("homeKey").toString(), QStringLiteral("home-feed-%1").arg(tick + 1));
  // The pager belongs to the fresh feed, so its count starts over; a second request would mean
  // that more than the first page was read.
  EXPECT_EQ(feed->pager()->requests(), 1) << "one page, with a limit";
}

// At 1360 px the rail switches tabs: back on home, the latest routes' cards are laid out and
// drawn each time (the tap on home builds a fresh feed while the tab fades in).
TEST_F(HomeScreenTest, TheLatestRoutesRowShowsItsCardsAfterComingBackFromAnotherTab) {
  signInAs("Ada Horváth", "ada@example.org");
  seedRoutes(6);
  auto window = open(QStringLiteral("/home"), 1360);
  // The picture below is taken of the whole window, which must be large enough to hold the row of
  // cards.
  window->root->window()->resize(1360, 900);
  settleUi();
  // An ASSERT leaves this lambda and not the test, so after a failure the later rounds still run
  // and report under their own "when".
  const auto cardsShown = [&](const std::string& when) {
    auto* feed = window->find<InfiniteRoutesFeed>(QStringLiteral("homeRoutesFeed"));
    ASSERT_NE(feed, nullptr) << when;
    auto* grid = feed->findChild<HomeGrid*>(QStringLiteral("homeGrid"));
    ASSERT_NE(grid, nullptr) << when;
    const QList<RouteFeedCard*> cards = grid->findChildren<RouteFeedCard*>();
    ASSERT_EQ(cards.size(), 3) << when;
    QWidget* top = window->root->window();
    const QImage shot = top->grab().toImage();
    for (RouteFeedCard* card : cards) {
      ASSERT_TRUE(card->isVisible()) << when;
      EXPECT_GT(card->width(), 100) << when;
      EXPECT_GT(card->height(), 40) << when;
      // Along the card's middle line, something other than the page beside the card is drawn.
      const QPoint at = card->mapTo(top, QPoint(card->width() / 2, card->height() / 2));
      // The page's colour is taken 6 px left of the card's top left corner, in the margin or the
      // gap before it. It is sampled afresh for each card, so the check holds in whatever theme
      // the window has.
      const QColor page = shot.pixelColor(card->mapTo(top, QPoint(0, 0)) - QPoint(6, 0));
      bool drawn = false;
      // Walks the middle line in steps of 3 px and stays 2 px inside both edges, so that the
      // card's border can't pass for content. For a card 400 px wide, dx runs from -198 up to 197
      // and stops at the first differing pixel.
      for (int dx = -card->width() / 2 + 2; dx < card->width() / 2 - 2 && !drawn; dx += 3)
        drawn = shot.pixelColor(at + QPoint(dx, 0)) != page;
      EXPECT_TRUE(drawn) << when << ": the card " << card->data().routeId.toStdString() << " is blank";
    }
  };
  cardsShown("at the start");
  for (int round = 1; round <= 3; ++round) {
    // Away to the second tab and back: one round ends on home, where cardsShown looks again.
    for (const char* tab : {"railItem:1", "railItem:0"}) {
      auto* item = window->find<QWidget>(QString::fromLatin1(tab));
      ASSERT_NE(item, nullptr) << tab;
      QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
      settleUi();
      // Moves time on after the click so that the fade of the tab is over; a picture taken halfway
      // could show cards as blank or half drawn.
      advanceUi(std::chrono::milliseconds(400));
    }
    cardsShown("back on home, round " + std::to_string(round));
  }
}

TEST_F(HomeScreenTest, AProjectRemovedReturnsWithUndo) {
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  seedRoutes(5);
  QList<Write> stats;
  // The attempts rise with the index, from 2 on r0 to 5 on r3, so the expected order r3, r2, r1,
  // r0 comes from the attempts. r4 gets no record and must not appear.
  for (int i = 0; i < 4; ++i)
    stats << Write::set(QStringLiteral("userRouteStats/%1_r%2").arg(uid).arg(i),
                        Map{{"uid", uid},
                            {"routeId", QStringLiteral("r%1").arg(i)},
                            {"wallId", "w1"},
                            {"attempts", 2 + i},
                            {"sent", false},
                            {"routeName", QStringLiteral("Route %1").arg(i)},
                            {"lastTryAt", Timestamp::fromDateTime(fake_.now().addSecs(-3600))}});
  serverWrite(stats);
  auto window = open();
  auto* projects = window->find<HomeProjectsSection>(QStringLiteral("homeProjects"));
  ASSERT_NE(projects, nullptr);
  EXPECT_EQ(projects->shownRouteIds(), QStringList({"r3", "r2", "r1"})) << "three, most attempts first";
  ASSERT_TRUE(window->press("homeProjectsMore"));
  EXPECT_EQ(projects->shownRouteIds(), QStringList({"r3", "r2", "r1", "r0"}));
  EXPECT_EQ(window->find<QWidget>(QStringLiteral("homeProjectsMore")), nullptr) << "expanded for good";

  // r2 is taken from the middle of the list, so its return also shows that undo restores the place
  // and not merely the entry.
  auto* tile = window->find<QWidget>(QStringLiteral("homeProjectTile_r2"));
  ASSERT_NE(tile, nullptr);
  auto* remove = tile->findChild<QAbstractButton*>(QStringLiteral("homeProjectRemove"));
  ASSERT_NE(remove, nullptr);
  remove->click();
  settleUi();
  EXPECT_EQ(projects->shownRouteIds(), QStringList({"r3", "r1", "r0"}));
  // Removing a project keeps the record and sets a flag in it. Attempts and tries survive, which
  // is what undo relies on.
  auto stored = serverDocument(QStringLiteral("userRouteStats/%1_r2").arg(uid));
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->data.value("projectHidden").toBool());
  auto* noteText = window->find<QLabel>(QStringLiteral("noteText"));
  ASSERT_NE(noteText, nullptr);
  EXPECT_EQ(noteText->text(), "Removed from projects");
  ASSERT_TRUE(window->press("noteAction"));
  settleUi();
  EXPECT_EQ(projects->shownRouteIds(), QStringList({"r3", "r2", "r1", "r0"})) << "undo brings it back";
  // The record is fetched again, since the first result shows the state before undo.
  stored = serverDocument(QStringLiteral("userRouteStats/%1_r2").arg(uid));
  EXPECT_FALSE(stored->data.value("projectHidden").toBool());
}

TEST_F(HomeScreenTest, TheGettingStartedCardCountsTheGeneratorAndClosesForThatClimberOnly) {
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  auto window = open();
  auto* card = window->find<GettingStartedCard>(QStringLiteral("gettingStartedCard"));
  ASSERT_NE(card, nullptr);
  // Ada has no pinned wall, no record and no route, and has not opened the generator, so no step
  // is done.
  EXPECT_EQ(card->progressText(), "0 of 3");
  // Goes through the window's container, the same one the card listens to; that is why the open
  // card changes without being built again.
  markGeneratorTried(&window->container());
  settleUi();
  EXPECT_EQ(card->progressText(), "1 of 3") << "opening the generator ticks the third step";
  EXPECT_EQ(window->store.getBool("generator_tried_" + uid), true);
  ASSERT_TRUE(window->press("startClose"));
  EXPECT_FALSE(card->isShowing()) << "closed at once";
  // Both marks are kept locally under a key that holds the uid, so another climber on the same
  // device starts with the card open.
  EXPECT_EQ(window->store.getBool(GettingStartedCard::prefKey(uid)), true);
  // Checks that no value exists at all, which is stricter than reading false.
  EXPECT_FALSE(window->store.getBool(GettingStartedCard::prefKey("someone else")).has_value());
}

TEST_F(HomeScreenTest, ANewerPublishedVersionShowsTheUpdateBanner) {
  signInAs("Ada Horváth", "ada@example.org");
  // The version is published before the window opens, so the banner has to be there at the first
  // look. The number must lie above that of the program under test.
  serverWrite({Write::set("config/app_version", Map{{"latestVersion", "99.0.0"}, {"minimumVersion", ""}})});
  auto window = open();
  auto* banner = window->first<HomeScreen>()->findChild<core::UpdateAvailableBanner*>();
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->isShowing());
}

// Bea sends Bea's route; Ada's home shows the send. Bea hides the route: neither Ada's feed nor
// the send tile shows it any more.
TEST_F(HomeScreenTest, OneClimbersSendReachesAnothersHomeUntilTheRouteIsHidden) {
  // Bea comes first because her uid is needed as the creator of the wall and its routes, and the
  // send must be written while she is signed in.
  const QString bea = signInAs("Bea Nováková", "bea@example.org");
  seedRoutes(2, bea);
  // The send goes through the real repository and the backend's rules, not through serverWrite, so
  // the record has the shape the program itself gives it.
  ascents::AscentRepositoryImpl beaRecords(*db_, QStringLiteral("userRouteStats"));
  auto sending = auth::test::capture(beaRecords.confirmSend(bea, core::RouteKey{"w1", "r1"}, std::nullopt, "6B",
                                                            "Route 1", "Bea Nováková", std::nullopt));
  settle();
  ASSERT_TRUE(sending->done);
  ASSERT_FALSE(sending->error);

  // The sign-out has to be settled before Ada signs in, or the two sessions would overlap.
  auto out = auth::test::capture(repository_->signOut());
  settle();
  signInAs("Ada Horváth", "ada@example.org");
  auto window = open();
  auto* sends = window->find<HomeLatestSends>(QStringLiteral("homeLatestSends"));
  ASSERT_NE(sends, nullptr);
  EXPECT_EQ(sends->shownTiles(), 1);
  // The tile is named after the record's id, the climber's uid followed by the route.
  auto* tile = window->find<SendTile>(QStringLiteral("homeSendTile_") + bea + QStringLiteral("_r1"));
  ASSERT_NE(tile, nullptr);
  auto* sentence = tile->findChild<QLabel*>(QStringLiteral("homeSendSentence"));
  ASSERT_NE(sentence, nullptr);
  // Bea logged no try before sending, so the sentence is the one for a flash.
  EXPECT_EQ(sentence->accessibleName(), "Bea flashed Route 1!");
  EXPECT_EQ(feedIds(*window), QStringList({"r1", "r0"}));

  // The creator hides the route.
  const QPointer<SendTile> shown(tile);
  serverWrite({Write::update("walls/w1/routes/r1", Map{{"hidden", true}})});
  settleUi();
  // The send of a route Ada may not read is no longer hers to see: no tile shows it.
  EXPECT_TRUE(!shown || shown->showsNothing() || sends->shownTiles() == 0) << "a refused route shows no tile";
  EXPECT_EQ(sends->shownTiles(), 0);
  // The sends have changed by themselves above; the feed is built afresh with this tap and asks
  // for the routes again under Ada's rights.
  auto* item = window->find<QWidget>(QStringLiteral("navItem:0"));
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
  settleUi();
  EXPECT_EQ(feedIds(*window), QStringList({"r0"})) << "the feed leaves out what Ada may not read";
  // Tile widgets may remain in the tree, so their number proves nothing; what counts is that none
  // of them shows a send.
  for (SendTile* t : window->first<HomeScreen>()->findChildren<SendTile*>())
    EXPECT_TRUE(t->showsNothing()) << t->objectName().toStdString();
}

// Home for a new climber and for an active one, at a narrow and a wide window, in both themes, in
// Slovak and Russian: written to the test output folder for a person to look at. The active
// climber's home holds every section; the wide window lays the lists out in three columns.
TEST_F(HomeScreenTest, TheRailsCompetitionOrganizingOpensOverNoTab) {
  const QString uid = signInAs("Olga", "olga@example.org");
  // The role is stored under the climber's uid and written before the window opens, so that the
  // rail has the organizer's entry when it is pressed.
  serverWrite({Write::set("roles/" + uid, Map{{"role", "organizer"}})});
  // Starts on the walls tab on purpose: the console is opened from there, and that tab is the one
  // that might hold on to it.
  auto window = open(QStringLiteral("/walls"), 1360);
  ASSERT_TRUE(window->press("railItem:compPanel"));
  settleUi();
  ASSERT_EQ(window->router()->location(), "/comp-panel");
  // Goes to home first and then to walls, since coming back to the tab is what could show the
  // console again.
  ASSERT_TRUE(window->press("railItem:0"));
  settleUi();
  EXPECT_EQ(window->router()->location(), "/home");
  ASSERT_TRUE(window->press("railItem:1"));
  settleUi();
  EXPECT_EQ(window->router()->location(), "/walls") << "the walls tab does not bring the console back";
  // The location alone could be right with a page still lying on top, so the depth of the root
  // navigator is checked too.
  EXPECT_EQ(window->router()->rootNavigator()->depth(), 1) << "nothing covers the shell";
}

TEST_F(HomeScreenTest, HomeForANewAndAnActiveClimberInBothThemesAndWidths) {
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  seedRoutes(6);
  // One call opens 2 languages × 2 themes × 2 widths = 8 windows, one after the other. A failed
  // ASSERT ends the remaining pictures of that call.
  const auto pictures = [&](const char* who, bool active) {
    for (const char* language : {"sk", "ru"})
      for (const bool dark : {false, true})
        for (const int width : {800, 1360}) {
          // The account keeps the look chosen last; each picture starts from its own.
          serverWrite({Write::setMerge(QStringLiteral("userPrefs/") + uid,
                                       Map{{"display", Map{{"theme", dark ? "dark" : "light"}}}})});
          test::ProgramWindow window(*this, "/home", width, QString::fromLatin1(language), dark);
          window.resize(width);
          settleUi();
          auto* home = window.first<HomeScreen>();
          ASSERT_NE(home, nullptr);
          const std::string where =
              std::string(who) + " " + language + (dark ? " dark " : " light ") + std::to_string(width);
          // The active climber pinned a wall and logged tries: two steps of three are done.
          auto* start = window.find<GettingStartedCard>(QStringLiteral("gettingStartedCard"));
          ASSERT_NE(start, nullptr) << where;
          // The routes were made by "setter" and the generator was not opened, so the third step
          // stays open for the active climber as well.
          EXPECT_EQ(start->progressText(),
                    l10n::lookupAppLocalizations(l10n::Locale::fromSubtags(QString::fromLatin1(language)))
                        ->startProgress(active ? 2 : 0, 3))
              << where;
          // The card that helps to find a boulder and the projects section exclude each other
          // here: the first is for the new climber, the second needs a tried and unsent route.
          EXPECT_EQ(window.find<QWidget>(QStringLiteral("findBoulderCard")) != nullptr, !active) << where;
          EXPECT_EQ(window.find<QWidget>(QStringLiteral("homeProjects")) != nullptr, active) << where;
          auto* grid = window.find<HomeGrid>(QStringLiteral("homeGrid"));
          ASSERT_NE(grid, nullptr) << where;
          // 800 lies below the 808 from which homeColumnsFor gives two columns, and 1360 above the
          // 1204 needed for three.
          EXPECT_EQ(grid->columns(), width == 800 ? 1 : 3) << where;
          // The content is drawn by itself under its own file name, besides the window as a whole
          // below.
          if (auto* content = home->findChild<QWidget*>(QStringLiteral("homeContent")))
            test::renderToPng(content,
                              QStringLiteral("home_all_%1_%2_%3_%4")
                                  .arg(QString::fromLatin1(who), QString::fromLatin1(language), dark ? "dark" : "light")
                                  .arg(width));
          test::renderToPng(window.root.get(),
                            QStringLiteral("home_%1_%2_%3_%4")
                                .arg(QString::fromLatin1(who), QString::fromLatin1(language), dark ? "dark" : "light")
                                .arg(width));
        }
  };
  // The new climber must come first: the documents written below stay on the server, and Ada would
  // no longer count as new.
  pictures("new", false);

  const Timestamp hourAgo = Timestamp::fromDateTime(fake_.now().addSecs(-3600));
  // Only w1 was seeded as a wall. The pin on w2 has neither a document behind it nor a wallName,
  // so home must also cope with such an entry.
  QList<Write> writes{
      Write::set("favorites/" + uid + "_w1",
                 Map{{"userId", uid}, {"wallId", "w1"}, {"wallName", "Boulder Bar"}, {"createdAt", hourAgo}}),
      Write::set("favorites/" + uid + "_w2", Map{{"userId", uid}, {"wallId", "w2"}, {"createdAt", hourAgo}}),
      Write::set("routeFavorites/" + uid + "_r5",
                 Map{{"userId", uid}, {"routeId", "r5"}, {"wallId", "w1"}, {"createdAt", hourAgo}}),
      Write::set("routeFavorites/" + uid + "_r2",
                 Map{{"userId", uid}, {"routeId", "r2"}, {"wallId", "w1"}, {"createdAt", hourAgo}}),
      Write::set("users/" + uid, Map{{"uid", uid}, {"displayName", "Ada Horváth"}, {"supportTierCents", 500}}),
  };
  // The records cover the kinds of mark: r5 is a flash, r4 a send after 3 tries, r3 and r1 are
  // projects. r2 is a favorite without a record, and r0 has nothing.
  const struct {
    const char* route;
    int attempts;
    bool sent;
  } records[] = {{"r5", 0, true}, {"r4", 3, true}, {"r3", 4, false}, {"r1", 2, false}};
  for (const auto& r : records) {
    // The name is built from the id without its first letter, "r5" giving "Route 5", and so
    // matches the seeded route.
    Map record{{"uid", uid},
               {"routeId", r.route},
               {"wallId", "w1"},
               {"attempts", r.attempts},
               {"sent", r.sent},
               {"userName", "Ada Horváth"},
               {"routeName", QStringLiteral("Route %1").arg(QString::fromLatin1(r.route).mid(1))},
               {"lastTryAt", hourAgo}};
    // An unsent record gets no send time, as the latest sends go by sentAt.
    if (r.sent) record.insert("sentAt", hourAgo);
    writes << Write::set(QStringLiteral("userRouteStats/%1_%2").arg(uid, QString::fromLatin1(r.route)), record);
  }
  serverWrite(writes);
  pictures("active", true);
}

}  // namespace
}  // namespace dorv::home
