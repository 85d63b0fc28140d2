// The wall page over the embedded backend with the program's rules: finding the wall, the photo
// header (own and place photos, failures, sector pages), the routes header, and the route list's
// search, sort, chips, limits and load more as a climber uses them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/widgets/climber_loader.h"
#include "core/router/app_router.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/presentation/widgets/route_card.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/walls/presentation/widgets/route_search_controller.h"
#include "features/walls/presentation/screens/wall_detail_screen.h"
#include "features/walls/presentation/widgets/wall_route_list.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/collapsing_header.h"
#include "platform/ui/scrollable.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/note_host.h"
#include "platform/ui/page_view.h"
#include "platform/ui/scroll_view.h"
#include "tests/features/auth/screen_fixture.h"
#include "tests/features/routes/route_photo_fixture.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::walls {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using platform::state::ProviderContainer;

TEST(WallHeroPhotos, OwnPhotosFirstTopUpToFiveAndFailuresLeave) {
  const QList<GooglePlacePhoto> place = {{"https://p/1", "Ann"}, {"https://own/b", "Bo"}, {"https://p/2", "Cy"}};
  struct Case {
    const char* name;
    QStringList own;
    QSet<QString> failed;
    QStringList expected;
  };
  const Case cases[] = {
      {"own then place, a shared URL once in the own place",
       {"https://own/a", "https://own/b"},
       {},
       {"https://own/a", "https://own/b", "https://p/1", "https://p/2"}},
      {"failed photos leave",
       {"https://own/a", "https://own/b"},
       {"https://own/a", "https://p/1"},
       {"https://own/b", "https://p/2"}},
      {"duplicates and empties dropped",
       {"https://own/a", "", "https://own/a"},
       {},
       {"https://own/a", "https://p/1", "https://own/b", "https://p/2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(heroPhotos(c.own, place, c.failed).candidates, c.expected) << c.name;
  EXPECT_EQ(heroPhotos({}, place, {}).credits.value("https://p/2"), "Cy");
  struct Wanted {
    int own, wanted;
  };
  for (const Wanted& w : {Wanted{0, 5}, Wanted{2, 3}, Wanted{5, 0}, Wanted{9, 0}})
    EXPECT_EQ(placePhotosWanted(w.own), w.wanted) << w.own;
  EXPECT_EQ(heroTitleInset(false), 68);
  EXPECT_EQ(heroTitleInset(true), 116);
}

class WallDetailScreenTest : public auth::test::ScreenTest {
 protected:
  WallDetailScreenTest() : ScreenTest(std::make_shared<routes::test::FakeImageLoader>()) {}
  ~WallDetailScreenTest() override {
    keep_.clear();
    scope_.reset();
  }

  void seedWall(const QString& id, Map extra = {}) {
    Map wall{{"name", "Boulder Bar"},
             {"creatorId", "setter"},
             {"hidden", false},
             {"location", "Bratislava"},
             {"routeCount", 0}};
    for (auto it = extra.begin(); it != extra.end(); ++it) wall.insert(it.key(), it.value());
    serverWrite({Write::set("walls/" + id, wall)});
  }
  // Route i is created i minutes after the first: the newest has the highest number.
  void seedRoutes(const QString& wallId, int count, const std::function<void(int, Map&)>& shape = {}) {
    QList<Write> writes;
    for (int i = 0; i < count; ++i) {
      Map route{{"name", QStringLiteral("Route %1").arg(i, 2, 10, QChar('0'))},
                {"grade", "6A"},
                {"creatorId", "setter"},
                {"creatorName", "Setter"},
                {"hidden", false},
                {"order", i},
                {"createdAt", Timestamp::fromMicros(1'700'000'000'000'000 + qint64(i) * 60'000'000)}};
      if (shape) shape(i, route);
      writes << Write::set(QStringLiteral("walls/%1/routes/r%2").arg(wallId).arg(i, 2, 10, QChar('0')), route);
    }
    serverWrite(writes);
  }
  WallDetailScreen* open(const QString& wallId, int width = 420, std::optional<QString> tag = std::nullopt,
                         std::optional<QString> sector = std::nullopt) {
    auto* screen = new WallDetailScreen(wallId, tag, sector);
    scope_->resize(width, 1000);
    scope_->show();
    scope_->setChild(screen);
    screen->resize(scope_->size());
    settleUi();
    return screen;
  }
  static QStringList ids(std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers) out << QStringLiteral("r%1").arg(n, 2, 10, QChar('0'));
    return out;
  }
  // Scrolls through the page so that every row gets built.
  static int builtCards(WallDetailScreen* screen) { return int(screen->findChildren<routes::RouteCard*>().size()); }

  const test::ScopedLanguage english_{"en"};
  routes::test::FakeImageLoader& images_ = static_cast<routes::test::FakeImageLoader&>(*imageLoader_);
};

TEST_F(WallDetailScreenTest, AMissingWallShowsItsPageAndAFoundWallItsHeader) {
  signInAs("Ada", "ada@example.org");
  WallDetailScreen* missing = open("nowhere");
  EXPECT_EQ(missing->state(), "missing");
  auto* text = missing->findChild<QLabel*>("wallNotFound");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Wall not found");

  seedWall("w1", {{"photoUrls", Array{"https://img/one.jpg"}},
                  {"competitionId", "c1"},
                  {"mapImageUrl", "https://img/map.jpg"},
                  {"placeId", "none"}});
  WallDetailScreen* screen = open("w1");
  ASSERT_EQ(screen->state(), "wall");
  WallHeroContent* hero = screen->hero();
  // One photo of its own (the linked place is switched off): one page, no dots or chevrons, no swiping.
  EXPECT_EQ(hero->candidates(), QStringList({"https://img/one.jpg"}));
  EXPECT_FALSE(hero->pager()->isUserScrollable());
  EXPECT_FALSE(hero->findChild<QPushButton*>("wallHeroPrevious")->isVisible());
  EXPECT_FALSE(hero->findChild<QPushButton*>("wallHeroNext")->isVisible());
  EXPECT_EQ(hero->findChild<QLabel*>("wallHeroTitle")->text(), "Boulder Bar");
  EXPECT_TRUE(screen->findChild<QPushButton*>("wallTopo")->isVisible());
  EXPECT_TRUE(screen->findChild<QPushButton*>("wallPin")->isEnabled());
  auto* competition = screen->findChild<QLabel*>("wallCompetitionLabel");
  ASSERT_NE(competition, nullptr);
  EXPECT_EQ(competition->toolTip(), "Routes from the competition (Boulder Bar)");
  // No routes: "No routes yet", neither controls nor chips.
  EXPECT_EQ(screen->findChild<QLabel*>("routeListEmpty")->text(), "No routes yet");
  EXPECT_EQ(screen->findChild<QWidget*>("routeListControls"), nullptr);
  EXPECT_EQ(screen->findChild<QWidget*>("routeListChips"), nullptr);

  // The photo fails: it leaves the header, the placeholder fills it.
  images_.fail("https://img/one.jpg");
  settleUi();
  EXPECT_TRUE(hero->candidates().isEmpty());
  EXPECT_TRUE(hero->failedPhotos().contains("https://img/one.jpg"));
  EXPECT_TRUE(hero->findChild<QWidget*>("wallHeroPlaceholder")->isVisible());
}

TEST_F(WallDetailScreenTest, AWallsNameAndPlaceWithMarkupAreShownAsText) {
  signInAs("Ada", "ada@example.org");
  const QString markup = ::dorv::test::kMarkup;
  seedWall("w1", {{"name", markup}, {"location", "Hall " + markup}, {"competitionId", "c1"}});
  seedRoutes("w1", 1, [&](int, Map& route) {
    route.insert("name", "Route " + markup);
    route.insert("creatorName", markup);
  });
  WallDetailScreen* screen = open("w1");
  ASSERT_EQ(screen->state(), "wall");
  EXPECT_EQ(screen->hero()->findChild<QLabel*>("wallHeroTitle")->text(), markup);
  EXPECT_EQ(screen->hero()->findChild<QLabel*>("wallHeroTitle")->textFormat(), Qt::PlainText);
  // The title, the place line, the competition pill and the route card.
  EXPECT_GE(::dorv::test::labelsShowingMarkupAsText(screen), 3);
  ::dorv::test::renderToPng(screen, "wall_page_markup_name", 420, 1000);
}

TEST_F(WallDetailScreenTest, SeveralPhotosSwipeWithChevronsAndASectorPageNarrowsEverything) {
  signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"photoUrls", Array{"https://img/a.jpg", "https://img/b.jpg", "https://img/c.jpg"}},
                  {"placeId", "none"},
                  {"sectors", Array{Map{{"id", "s1"}, {"name", "Cave"}}, Map{{"id", "s2"}, {"name", "Slab"}}}}});
  seedRoutes("w1", 4, [](int i, Map& r) { r.insert("sectorId", i % 2 ? "s1" : "s2"); });
  WallDetailScreen* screen = open("w1");
  ASSERT_EQ(screen->state(), "wall");
  WallHeroContent* hero = screen->hero();
  ASSERT_EQ(hero->candidates().size(), 3);
  auto* previous = hero->findChild<QPushButton*>("wallHeroPrevious");
  auto* next = hero->findChild<QPushButton*>("wallHeroNext");
  EXPECT_FALSE(previous->isVisible());
  EXPECT_TRUE(next->isVisible());
  next->click();
  settleUi();
  EXPECT_EQ(hero->currentIndex(), 1);
  hero->goToPage(9);
  settleUi();
  EXPECT_EQ(hero->currentIndex(), 2);
  EXPECT_TRUE(previous->isVisible());
  EXPECT_FALSE(next->isVisible());
  EXPECT_EQ(screen->routeList()->shownRouteIds(), ids({3, 2, 1, 0}));
  images_.answer("https://img/c.jpg", QSize(1600, 1000), QColor(0x8a, 0x6d, 0x4e));
  settleUi();
  test::renderToPng(screen, "wall_page_photos", 420, 1000);

  // A sector of the wall: its title, the crumb with the wall's name, only its routes.
  WallDetailScreen* cave = open("w1", 420, std::nullopt, QStringLiteral("s1"));
  EXPECT_EQ(cave->hero()->findChild<QLabel*>("wallHeroTitle")->text(), "Cave");
  EXPECT_NE(cave->hero()->findChild<QWidget*>("wallAreaCrumb"), nullptr);
  EXPECT_EQ(cave->routeList()->shownRouteIds(), ids({3, 1}));
  // An unknown sector: the whole wall.
  WallDetailScreen* unknown = open("w1", 420, std::nullopt, QStringLiteral("nope"));
  EXPECT_EQ(unknown->hero()->findChild<QWidget*>("wallAreaCrumb"), nullptr);
  EXPECT_EQ(unknown->routeList()->shownRouteIds().size(), 4);
}

TEST_F(WallDetailScreenTest, TypingFiltersTheRoutesWhileTheFieldKeepsItsFocus) {
  signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"placeId", "none"}});
  seedRoutes("w1", 30, [](int i, Map& r) {
    if (i == 7) r.insert("name", "Crimpy Dragon");
    if (i == 12) r.insert("tags", Array{"crimp"});
  });
  WallDetailScreen* screen = open("w1");
  ASSERT_EQ(screen->state(), "wall");
  WallRouteList* list = screen->routeList();
  EXPECT_EQ(list->shownRouteIds().size(), 20);
  EXPECT_TRUE(list->hasMore());
  EXPECT_TRUE(list->showsControls());
  test::renderToPng(screen, "wall_page_narrow", 420, 1000);

  screen->findChild<QPushButton*>("wallSearchButton")->click();
  settleUi();
  auto* field = screen->findChild<QLineEdit*>("routeSearchField");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->hasFocus());
  QTest::keyClicks(field, "crimp");
  settleUi();
  // Searching asks for up to 500 routes: the older ten arrive too, and route 7 matches by name.
  EXPECT_EQ(list->queryLimit(), kRouteListMaxRoutes);
  EXPECT_TRUE(list->shownRouteIds().contains("r07"));
  EXPECT_FALSE(list->hasMore());
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(screen->findChild<QLineEdit*>("routeSearchField"), field);

  QTest::keyClicks(field, "zzzz");
  settleUi();
  EXPECT_TRUE(list->shownRouteIds().isEmpty());
  EXPECT_EQ(screen->findChild<QLabel*>("routeListEmpty")->text(), "Nothing found. Try a shorter word.");
  EXPECT_TRUE(field->hasFocus());

  // Closing the search empties it and the full order comes back.
  screen->searchController()->hide();
  settleUi();
  EXPECT_EQ(list->shownRouteIds().size(), 20);
}

TEST_F(WallDetailScreenTest, LoadMoreGrowsTheQueryAndKeepsTheRowsWhileItLoads) {
  signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"placeId", "none"}});
  seedRoutes("w1", 25);
  WallDetailScreen* screen = open("w1", 1400);
  ASSERT_EQ(screen->state(), "wall");
  WallRouteList* list = screen->routeList();
  ASSERT_EQ(list->columns(), 3);
  EXPECT_EQ(list->rowCount(), 7);
  EXPECT_EQ(list->queryLimit(), 20);
  auto* more = screen->findChild<QPushButton*>("loadMoreRoutes");
  if (!more) {
    screen->scrollView()->scrollToIndex(screen->scrollView()->itemCount() - 1, 1.0, 0);
    settle();
    more = screen->findChild<QPushButton*>("loadMoreRoutes");
  }
  ASSERT_NE(more, nullptr);
  test::renderToPng(screen, "wall_page_wide", 1400, 1000);
  more->click();
  // Before the larger page answers, the twenty routes stay on show.
  EXPECT_EQ(list->queryLimit(), 40);
  EXPECT_EQ(list->revealFromRow(), 7);
  EXPECT_EQ(list->shownRouteIds().size(), 20);
  // Turn by turn until the answer: never the loading placeholders, never fewer rows.
  for (int turn = 0; turn < 20 && list->shownRouteIds().size() < 25; ++turn) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->findChildren<core::SkeletonWallCard*>().isEmpty()) << turn;
    EXPECT_GE(list->shownRouteIds().size(), 20) << turn;
  }
  settleUi();
  EXPECT_EQ(list->shownRouteIds().size(), 25);
  EXPECT_FALSE(list->hasMore());
  EXPECT_EQ(list->rowCount(), 9);
  // The route page swipes in the list's order.
  const auto order = scope_->container().read(routes::routeOrderProvider);
  ASSERT_TRUE(order.has_value());
  EXPECT_EQ(order->wallId, "w1");
  EXPECT_EQ(order->routeIds, list->shownRouteIds());
}

// A wall of 500 routes: a scroll builds in its turn the rows that come into view and at most one
// beyond; the other rows of the cache extent come one per turn after it.
TEST_F(WallDetailScreenTest, FiveHundredRoutesBuildTheRowsInViewFirstAndTheRestOnePerTurn) {
  signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"placeId", "none"}});
  seedRoutes("w1", 500);
  WallDetailScreen* screen = open("w1");
  ASSERT_EQ(screen->state(), "wall");
  platform::ui::LazyList* rows = screen->scrollView();
  ASSERT_GT(rows->itemCount(), 10);
  QList<int> built;
  QObject::connect(rows, &platform::ui::LazyList::itemBuilt, rows, [&](int index, QWidget*) { built.append(index); });
  rows->jumpTo(rows->maxPosition() / 2);
  ASSERT_FALSE(built.isEmpty());
  int beyond = 0;
  for (const int index : built) {
    const QRect at = rows->itemWidget(index)->geometry();
    beyond += at.bottom() < -1 || at.top() > rows->height();
  }
  EXPECT_LE(beyond, 1) << "the turn's one build beyond the view";
  for (int turn = 0; turn < 40; ++turn) {
    const qsizetype before = built.size();
    QCoreApplication::sendPostedEvents(rows, QEvent::MetaCall);
    EXPECT_LE(built.size() - before, 1) << "turn " << turn;
  }
  settleUi();
  EXPECT_GT(rows->builtCount(), 2) << "the cache extent is built in the end";
}

TEST_F(WallDetailScreenTest, SortFilterAndChipsNarrowAndReorder) {
  signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"placeId", "none"}});
  seedRoutes("w1", 6, [](int i, Map& r) {
    r.insert("grade", QStringList{"6A", "7A", "?", "5C", "6C", "P"}[i]);
    if (i == 1) r.insert("allFeet", true);
    if (i == 2) r.insert("campus", true);
    if (i == 3) r.insert("tags", Array{"crimp", "✨"});
  });
  WallDetailScreen* screen = open("w1");
  ASSERT_EQ(screen->state(), "wall");
  WallRouteList* list = screen->routeList();
  EXPECT_EQ(list->chipRulesShown(), QStringList({"allFeet", "campus"}));
  EXPECT_EQ(list->chipTagsShown(), QStringList({"crimp", "✨"}));

  // Unknown grades and projects last, in their order.
  list->setSortMode(SortMode::hardest);
  settleUi();
  EXPECT_EQ(list->shownRouteIds(), ids({1, 4, 0, 3, 2, 5}));

  // "All feet" and "Campus" required: either; one more tap on "Campus" excludes it.
  list->setSortMode(SortMode::newest);
  auto* allFeet = screen->findChild<QAbstractButton*>("ruleChip_allFeet");
  ASSERT_NE(allFeet, nullptr);
  allFeet->click();
  settleUi();
  screen->findChild<QAbstractButton*>("ruleChip_campus")->click();
  settleUi();
  EXPECT_EQ(list->shownRouteIds(), ids({2, 1}));
  screen->findChild<QAbstractButton*>("ruleChip_campus")->click();
  settleUi();
  EXPECT_EQ(list->ruleState("campus"), ChipState::excluded);
  EXPECT_EQ(list->shownRouteIds(), ids({1}));
  test::renderToPng(screen, "wall_page_chips", 420, 1000);

  // Without records of one's own, "Sent" shows nothing and "Never tried" everything the chips leave.
  list->setFilterModes({FilterMode::sent});
  settleUi();
  EXPECT_TRUE(list->shownRouteIds().isEmpty());
  list->setFilterModes({FilterMode::notTried});
  settleUi();
  EXPECT_EQ(list->shownRouteIds(), ids({1}));
}

TEST_F(WallDetailScreenTest, TheSortPillOpensTheSheetAndItsChoiceReorders) {
  signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"placeId", "none"}});
  seedRoutes("w1", 16);
  WallDetailScreen* screen = open("w1");
  ASSERT_EQ(screen->state(), "wall");
  WallRouteList* list = screen->routeList();
  ASSERT_EQ(list->shownRouteIds().first(), "r15");
  auto* pill = screen->findChild<QPushButton*>("sortPill");
  ASSERT_NE(pill, nullptr);
  pill->click();
  settleUi();
  QWidget* window = screen->window();
  auto* oldest = window->findChild<QPushButton*>(QStringLiteral("sortOption%1").arg(int(SortMode::oldest)));
  ASSERT_NE(oldest, nullptr);
  test::renderToPng(window, "wall_page_sort_sheet", 420, 1000);
  oldest->click();
  settleUi();
  EXPECT_EQ(list->sortMode(), SortMode::oldest);
  EXPECT_EQ(list->shownRouteIds().first(), "r00");
  EXPECT_EQ(list->queryLimit(), kRouteListMaxRoutes);
}

// Scrolled until the header is at its collapsed height, the name and the location leave with the
// photo instead of being cut by the bar and running under the back button; scrolled back, they return.
TEST_F(WallDetailScreenTest, TheCollapsedHeaderShowsNoCutTitle) {
  signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"placeId", "none"},
                  {"name", "Boulder Bar by the old river bridge"},
                  {"location", "Karadžičova 12, Bratislava"}});
  seedRoutes("w1", 40);
  for (const int width : {420, 800, 1360}) {
    WallDetailScreen* screen = open("w1", width);
    ASSERT_EQ(screen->state(), "wall");
    // A window shorter than the routes, so that the page scrolls well past its header.
    scope_->resize(width, 560);
    screen->resize(scope_->size());
    settleUi();
    auto* header = screen->findChild<platform::ui::CollapsingHeader*>();
    ASSERT_NE(header, nullptr);
    ASSERT_GE(header->body()->maxPosition(), 224) << "the page is too short to collapse its header";
    auto* title = screen->hero()->findChild<QLabel*>("wallHeroTitle");
    auto* location = screen->hero()->findChild<QLabel*>("wallHeroSubtitle");
    auto* back = screen->findChild<QWidget*>("wallBack");
    ASSERT_NE(back, nullptr);
    // In the screen's coordinates: the header starts at its top.
    const auto clearOfTheBar = [&](QLabel* label) {
      const QRect inScreen(label->mapTo(screen, QPoint(0, 0)), label->size());
      return inScreen.top() >= WallDetailScreen::kCollapsedHeader &&
             !inScreen.intersects(QRect(back->mapTo(screen, QPoint(0, 0)), back->size()));
    };
    ASSERT_TRUE(title->isVisible()) << width;
    EXPECT_TRUE(clearOfTheBar(title)) << width;
    EXPECT_TRUE(clearOfTheBar(location)) << width;
    for (const double offset : {60.0, 120.0, 160.0, 224.0, 600.0}) {
      header->body()->jumpTo(offset);
      settleUi();
      EXPECT_TRUE(!title->isVisible() || clearOfTheBar(title)) << width << " at " << offset;
      EXPECT_TRUE(!location->isVisible() || clearOfTheBar(location)) << width << " at " << offset;
    }
    EXPECT_EQ(header->headerHeight(), WallDetailScreen::kCollapsedHeader);
    EXPECT_FALSE(title->isVisible()) << width;
    if (width == 800 || width == 1360)
      test::renderToPng(screen, QStringLiteral("wall_page_collapsed_header_%1").arg(width), width, 560);
    header->body()->jumpTo(0);
    settleUi();
    EXPECT_TRUE(title->isVisible()) << width;
  }
}

// The owner deletes the wall from its information page: the walls list, never "Wall not found",
// though the page's wall goes from the lists while the deletion runs.
TEST_F(WallDetailScreenTest, DeletingTheWallFromItsInformationPageGoesToTheWallsList) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"creatorId", uid}, {"hidden", true}});
  ::dorv::test::ProgramWindow window(*this, "/walls/w1", 420);
  ASSERT_TRUE(window.press("wallInfo"));
  ASSERT_TRUE(window.press("wallOwnerDelete"));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(window.press("confirmYes")) << i;
  settleUi();
  EXPECT_FALSE(serverDocument("walls/w1").has_value());
  EXPECT_EQ(window.router()->location(), "/walls");
  const QString notFound = core::l10nOf(window.topPage()).wallNotFound();
  for (QLabel* label : window.root->window()->findChildren<QLabel*>())
    EXPECT_FALSE(label->isVisible() && label->text() == notFound);
}

// "Find automatically" in the wall form of a program without a places proxy: the place search is
// what is unavailable (no word of a photo server).
TEST_F(WallDetailScreenTest, FindingThePlaceWithoutAPlacesProxySaysThePlaceSearchIsUnavailable) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"creatorId", uid}});
  ::dorv::test::ProgramWindow window(*this, "/walls/w1/edit", 420);
  ASSERT_TRUE(window.press("wallPlaceAutoFind"));
  settleUi();
  EXPECT_EQ(platform::ui::NoteHost::of(window.root.get())->currentText(),
            core::l10nOf(window.topPage()).googlePlaceSearchFailed());
}

// Publishing and hiding on the information page keep the page where it stands: the visibility
// button the owner pressed is followed by the next one in the same place.
TEST_F(WallDetailScreenTest, PublishingAndHidingOnTheInformationPageKeepThePlace) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seedWall("w1", {{"creatorId", uid}, {"hidden", true}, {"description", QString(600, QLatin1Char('d'))}});
  ::dorv::test::ProgramWindow window(*this, "/walls/w1/info", 420);
  auto* scroll = window.find<platform::ui::ScrollView>("wallInfoScroll");
  ASSERT_NE(scroll, nullptr);
  const auto top = [&](const char* name) {
    QWidget* button = window.find(QString::fromLatin1(name));
    return button ? button->mapTo(window.root->window(), QPoint(0, 0)).y() : -1;
  };
  QWidget* publish = window.find("wallOwnerPublish");
  ASSERT_NE(publish, nullptr);
  scroll->jumpTo(publish->mapTo(scroll->widget(), QPoint(0, 0)).y() - 200);
  settleUi();
  const int before = top("wallOwnerPublish");
  const double position = scroll->position();
  ASSERT_TRUE(window.press("wallOwnerPublish"));
  ASSERT_TRUE(window.press("confirmYes"));
  settleUi();
  ASSERT_FALSE(serverDocument("walls/w1")->data.value("hidden").toBool());
  EXPECT_EQ(scroll->position(), position) << "published";
  EXPECT_EQ(top("wallOwnerHide"), before) << "published";
  ASSERT_TRUE(window.press("wallOwnerHide"));
  ASSERT_TRUE(window.press("confirmYes"));
  settleUi();
  EXPECT_EQ(scroll->position(), position) << "hidden";
  EXPECT_EQ(top("wallOwnerPublish"), before) << "hidden";
}

}  // namespace
}  // namespace dorv::walls
