// The walls tab over the embedded backend with the program's rules: the search filter, the list
// and grid layouts by width, the cards (cover or painted placeholder, subtitle, pin), and the
// painted placeholder's dots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>

#include <cmath>
#include <QMenu>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/widgets/network_images.h"
#include "platform/async/completer.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/walls/presentation/widgets/wall_card.h"
#include "features/walls/presentation/screens/walls_screen.h"
#include "platform/docdb/write.h"
#include "platform/ui/lazy_list.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "tests/support/image_loading.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::walls {
namespace {

using platform::docdb::Map;
using platform::docdb::Write;

WallEntity wall(const QString& id, const QString& name, std::optional<QString> location = std::nullopt,
                std::optional<QString> district = std::nullopt) {
  WallEntity w;
  w.id = id;
  w.name = name;
  w.location = location;
  w.district = district;
  return w;
}

QStringList idsOf(const QList<WallEntity>& walls) {
  QStringList out;
  for (const WallEntity& w : walls) out << w.id;
  return out;
}

TEST(WallsScreenRules, SearchLayoutAndPlaceholder) {
  const QList<WallEntity> walls = {wall("a", "Boulderbar Žilina", QString("Žilina")),
                                   wall("b", "Crux  Hall", std::nullopt, QString("Petržalka")), wall("c", "Nameless")};
  struct Case {
    const char* name;
    QString query;
    QStringList expected;
  };
  const Case cases[] = {
      {"empty keeps all", "", {"a", "b", "c"}},
      {"any case, anywhere in the name", "BAR", {"a"}},
      {"no accent folding", "zilina", {}},
      {"the location", "žil", {"a"}},
      {"the district", "petr", {"b"}},
      {"spaces are not trimmed", "  ", {"b"}},
      {"a wall without location or district matches by name", "name", {"c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(idsOf(filterWallsByQuery(walls, c.query)), c.expected) << c.name;

  EXPECT_LT(wallsGridColumns(735), 2);
  EXPECT_EQ(wallsGridColumns(736), 2);
  EXPECT_EQ(wallsGridColumns(1112), 3);
  EXPECT_EQ(wallsGridColumns(0), 0);
  EXPECT_DOUBLE_EQ(wallTileHeight(2.0), 160 + 112 * 1.6);
  EXPECT_DOUBLE_EQ(wallTileHeight(0.8), 272);

  EXPECT_EQ(HoldDotsPainter::dotCount(10, 10), 12);
  EXPECT_EQ(HoldDotsPainter::dotCount(400, 160), 25);
  EXPECT_EQ(HoldDotsPainter::dotCount(2000, 2000), 70);
  // The same wall always gets the same dots; another wall other dots.
  const auto picture = [](const QString& id) {
    QImage image(200, 160, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    HoldDotsPainter(Qt::black, wallArtSeed(id)).paint(p, image.size());
    return image;
  };
  EXPECT_EQ(picture("w1"), picture("w1"));
  EXPECT_NE(picture("w1"), picture("w2"));

  WallCardInput input;
  input.location = "Bratislava";
  input.rockLabel = "Granite";
  EXPECT_EQ(wallCardSubtitle(input), "Bratislava · Granite");
  input.location = "";
  EXPECT_EQ(wallCardSubtitle(input), "Granite");
}

// Answers at once, as the memory cache does for a cover seen before: a plain red photo. Every load
// is recorded with its decode width.
class CachedPhotos final : public core::ImageLoader {
 public:
  platform::async::Task<QImage> load(const QUrl& url, int width) override {
    asked.append({url.toString(), width});
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(Qt::red);
    platform::async::Completer<QImage> done;
    done.complete(image);
    return done.future();
  }
  void evict(const QUrl&) override {}
  QList<QPair<QString, int>> asked;
};

// A cover already in the cache shows the photo alone, with no loading or failed view left over it;
// the card's menu entries are 48 px high.
TEST(WallCardLook, ACachedCoverShowsNoPlaceholderAndTheMenuEntriesAre48High) {
  CachedPhotos photos;
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(
      std::vector<platform::state::Override>{::dorv::test::loadingWith(photos)}));
  WallCardInput input;
  input.wallId = "w1";
  input.name = "Boulder Bar";
  input.coverUrl = "https://img/cover.jpg";
  input.location = "Bratislava";
  WallCard card(input, &scope);
  card.resize(400, 280);
  scope.resize(400, 280);
  scope.show();
  QApplication::processEvents();
  auto* cover = card.findChild<core::DorvNetworkImage*>("wallCover");
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->state(), core::DorvNetworkImage::State::loaded);
  EXPECT_FALSE(cover->showsPlaceholder());
  EXPECT_FALSE(cover->showsErrorView());
  const QImage shot = card.grab().toImage();
  // The top of the cover, above the gradient and the icon's place: the photo's red.
  for (const QPoint at : {QPoint(200, 30), QPoint(200, 80), QPoint(60, 40)}) {
    const QColor seen(shot.pixel(at));
    EXPECT_GT(seen.red(), 200) << at.x() << "," << at.y();
    EXPECT_LT(seen.green(), 60) << at.x() << "," << at.y();
  }

  QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(100, 100), card.mapToGlobal(QPoint(100, 100)));
  QApplication::sendEvent(&card, &menuAsked);
  auto* menu = card.findChild<QMenu*>("popupMenu");
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->actions().isEmpty());
  for (QAction* entry : menu->actions())
    EXPECT_EQ(menu->actionGeometry(entry).height(), 48) << entry->text().toStdString();
  menu->close();
}

// The walls tab of the signed-in program, the tab itself `width` wide (the window adds the room of
// its navigation).
class WallsScreenTest : public test::ScreenTest {
 protected:
  WallsScreen* open(int width) {
    window_.reset();
    window_ = std::make_unique<test::ProgramWindow>(*this, "/walls", width);
    WallsScreen* screen = window_->first<WallsScreen>();
    if (screen && screen->width() < width) window_->resize(2 * width - screen->width());
    return screen;
  }

  std::unique_ptr<test::ProgramWindow> window_;
};

// Counts every event the application delivers while it is installed.
class EventCount final : public QObject {
 public:
  EventCount() { qApp->installEventFilter(this); }
  ~EventCount() override { qApp->removeEventFilter(this); }
  int events = 0;

 protected:
  bool eventFilter(QObject*, QEvent*) override {
    ++events;
    return false;
  }
};

// Walls stored before the country was asked for, made by another climber and by the user: reading
// them writes nothing, and opening the walls list and resting on it costs what it costs when
// every wall has its country.
TEST_F(WallsScreenTest, WallsWithoutACountryAreReadWithoutWritesAndTheListRestsAsWithOne) {
  const QString uid = signInAs("Ada", "ada@example.org");
  int opened[2] = {0, 0};
  int resting[2] = {0, 0};
  for (const bool withCountry : {true, false}) {
    QList<Write> writes;
    for (int i = 0; i < 40; ++i) {
      Map wall{{"name", QStringLiteral("Wall %1").arg(i)},
               {"creatorId", i == 0 ? uid : QStringLiteral("bea")},
               {"routeCount", i},
               {"hidden", false},
               {"location", "Brno"}};
      if (withCountry) wall.insert("country", "Česko");
      writes << Write::set(QStringLiteral("walls/w%1").arg(i), wall);
    }
    serverWrite(writes);
    window_.reset();
    settleUi();
    {
      EventCount count;
      ASSERT_NE(open(420), nullptr);
      settleUi();
      opened[withCountry] = count.events;
    }
    EventCount count;
    advanceUi(std::chrono::seconds(20));
    resting[withCountry] = count.events;
    if (!withCountry) {
      for (const char* id : {"walls/w0", "walls/w1"})
        EXPECT_FALSE(serverDocument(id)->data.contains("country")) << id << ": a read never writes";
    }
  }
  EXPECT_LE(opened[false], opened[true] + opened[true] / 10) << "opening";
  EXPECT_LE(resting[false], resting[true] + 10) << "at rest";
}

TEST_F(WallsScreenTest, ListsTheVisibleWallsFiltersAsTypedAndLaysOutByWidth) {
  const QString uid = signInAs("Ada", "ada@example.org");
  QList<Write> writes;
  for (int i = 0; i < 7; ++i)
    writes << Write::set(QStringLiteral("walls/w%1").arg(i),
                         Map{{"name", QStringLiteral("Wall %1").arg(i)},
                             {"creatorId", "setter"},
                             {"routeCount", 10 - i},
                             {"hidden", false},
                             {"location", i == 2 ? "Košice" : "Bratislava"},
                             {"photoUrls", i == 0 ? platform::docdb::Array{"   "} : platform::docdb::Array{}}});
  writes << Write::set("walls/hiddenOther",
                       Map{{"name", "Secret"}, {"creatorId", "setter"}, {"routeCount", 50}, {"hidden", true}});
  writes << Write::set("walls/mine",
                       Map{{"name", "My Draft"}, {"creatorId", uid}, {"routeCount", 0}, {"hidden", true}});
  serverWrite(writes);

  WallsScreen* screen = open(420);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->listedWallIds(), QStringList({"w0", "w1", "w2", "w3", "w4", "w5", "w6", "mine"}));
  EXPECT_EQ(screen->columns(), 1);
  // A cover of spaces shows the painted placeholder; the hidden own wall carries its badge.
  QWidget* first = screen->findChild<QWidget*>("wallCard_w0");
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->findChild<NoPhotoArt*>(), nullptr);
  EXPECT_NE(first->findChild<QWidget*>("wallPin"), nullptr);
  test::renderToPng(screen, "walls_screen_list", 420, 900);

  auto* search = screen->findChild<QLineEdit*>("wallsSearch");
  ASSERT_NE(search, nullptr);
  search->setFocus();
  QTest::keyClicks(search, "ko");
  settleUi();
  EXPECT_EQ(screen->listedWallIds(), QStringList({"w2"}));
  EXPECT_TRUE(search->hasFocus());

  search->clear();
  QTest::keyClicks(search, "x");
  QTest::keyClick(search, Qt::Key_Backspace);
  settleUi();
  EXPECT_EQ(screen->listedWallIds().size(), 8);

  // Wide: the grid.
  WallsScreen* wide = open(1200);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->columns(), 3);
  test::renderToPng(wide, "walls_screen_grid", 1200, 900);
}

// The competitions feature's active list pins the running competitions above the walls and the
// scheduled ones below; hidden and ended ones are not pinned.
TEST_F(WallsScreenTest, PinsRunningCompetitionsAboveTheWallsAndScheduledOnesBelow) {
  signInAs("Ada", "ada@example.org");
  const auto comp = [](const char* name, const char* status, bool hidden) {
    return Map{{"name", name},        {"creatorId", "org"},          {"status", status},
               {"scoringVersion", 2}, {"isHiddenFromWalls", hidden}, {"createdAt", platform::docdb::Timestamp{1}}};
  };
  serverWrite(
      {Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "setter"}, {"routeCount", 3}, {"hidden", false}}),
       Write::set("competitions/running", comp("Cup", "running", false)),
       Write::set("competitions/later", comp("Open", "scheduled", false)),
       Write::set("competitions/hidden", comp("Secret", "running", true)),
       Write::set("competitions/over", comp("Old", "finished", false))});

  WallsScreen* screen = open(420);
  ASSERT_NE(screen, nullptr);
  QWidget* running = screen->findChild<QWidget*>("pinnedCompCard_running");
  QWidget* wallCard = screen->findChild<QWidget*>("wallCard_w1");
  QWidget* later = screen->findChild<QWidget*>("pinnedCompCard_later");
  ASSERT_TRUE(running && wallCard && later);
  EXPECT_EQ(screen->findChild<QWidget*>("pinnedCompCard_hidden"), nullptr);
  EXPECT_EQ(screen->findChild<QWidget*>("pinnedCompCard_over"), nullptr);
  const auto top = [screen](QWidget* w) { return w->mapTo(screen, QPoint(0, 0)).y(); };
  EXPECT_LT(top(running), top(wallCard));
  EXPECT_LT(top(wallCard), top(later));
  ASSERT_NE(running->findChild<QLabel*>("pinnedCompName"), nullptr);
  EXPECT_EQ(running->findChild<QLabel*>("pinnedCompName")->text(), "Cup");
}

// The card counts the routes its viewer sees: another climber's hidden route is in the wall's
// stored counter but not in the count; the setter sees both.
TEST_F(WallsScreenTest, TheCardCountsTheRoutesItsViewerSees) {
  const QString uid = signInAs("Ada", "ada@example.org");
  for (const auto& [viewer, expected] : {std::pair{QString("someone"), "1 route"}, std::pair{uid, "2 routes"}}) {
    SCOPED_TRACE(viewer.toStdString());
    serverWrite(
        {Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "setter"}, {"routeCount", 2}, {"hidden", false}}),
         Write::set("walls/w1/routes/r1", Map{{"name", "Open"},
                                              {"wallId", "w1"},
                                              {"creatorId", "setter"},
                                              {"hidden", false},
                                              {"createdAt", platform::docdb::Timestamp{1}}}),
         Write::set("walls/w1/routes/r2", Map{{"name", "Secret"},
                                              {"wallId", "w1"},
                                              {"creatorId", viewer},
                                              {"hidden", true},
                                              {"createdAt", platform::docdb::Timestamp{2}}})});
    WallsScreen* screen = open(420);
    ASSERT_NE(screen, nullptr);
    settleUi();
    auto* count = screen->findChild<QLabel*>("wallRouteCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), expected);
  }
}

// The covers of a list of walls, in a column and in the grid: never decoded at full size, and each
// cover on screen asked for at its own device width. In the column every cover is asked for at one
// width only (the loader's memory cache answers a card built again at that width without a decode).
TEST_F(WallsScreenTest, CoversAreDecodedAtTheWidthOfTheirCards) {
  CachedPhotos& photos = loadImagesWith(std::make_shared<CachedPhotos>());
  signInAs("Ada", "ada@example.org");
  QList<Write> writes;
  for (int i = 0; i < 18; ++i)
    writes << Write::set(QStringLiteral("walls/w%1").arg(i),
                         Map{{"name", QStringLiteral("Wall %1").arg(i)},
                             {"creatorId", "setter"},
                             {"routeCount", 30 - i},
                             {"hidden", false},
                             {"photoUrls", platform::docdb::Array{QStringLiteral("https://img/cover%1.jpg").arg(i)}}});
  serverWrite(writes);
  for (const int width : {420, 1200}) {
    photos.asked.clear();
    WallsScreen* screen = open(width);
    ASSERT_FALSE(photos.asked.isEmpty()) << width;
    QHash<QString, QSet<int>> widths;
    for (const auto& [url, decodeWidth] : photos.asked) {
      widths[url].insert(decodeWidth);
      EXPECT_GT(decodeWidth, 0) << url.toStdString() << " at " << width;
    }
    const QList<core::DorvNetworkImage*> covers = screen->findChildren<core::DorvNetworkImage*>("wallCover");
    ASSERT_FALSE(covers.isEmpty());
    for (core::DorvNetworkImage* cover : covers) {
      if (!cover->isVisibleTo(screen)) continue;
      QWidget* card = cover;
      while (card && !card->objectName().startsWith(QStringLiteral("wallCard_"))) card = card->parentWidget();
      ASSERT_NE(card, nullptr);
      const QString id = card->objectName().mid(QStringLiteral("wallCard_").size());
      const QString url = QStringLiteral("https://img/cover%1.jpg").arg(id.mid(1));
      const int device = core::deviceWidthOf(cover);
      EXPECT_EQ(cover->state(), core::DorvNetworkImage::State::loaded) << id.toStdString();
      bool atItsWidth = false;
      for (const int w : widths.value(url)) atItsWidth = atItsWidth || (w <= device && w * 5 >= device * 4);
      EXPECT_TRUE(atItsWidth) << id.toStdString() << " at " << width << ": no decode at its width " << device;
      // In the column nothing is rebuilt at another width: one width, the cover's.
      if (width == 420) {
        EXPECT_EQ(widths.value(url).size(), 1) << id.toStdString();
      }
    }
  }
}

// A long list of walls with covers: the turn that scrolls it far builds the cards in view and at
// most one beyond; the other cards of the cache extent come one per turn after it.
TEST_F(WallsScreenTest, ALongListBuildsTheCardsInViewFirstAndTheRestOnePerTurn) {
  loadImagesWith(std::make_shared<CachedPhotos>());
  signInAs("Ada", "ada@example.org");
  QList<Write> writes;
  for (int i = 0; i < 400; ++i) {
    writes << Write::set(QStringLiteral("walls/w%1").arg(i, 4, 10, QChar('0')),
                         Map{{"name", QStringLiteral("Wall %1").arg(i)},
                             {"creatorId", "setter"},
                             {"routeCount", 400 - i},
                             {"hidden", false},
                             {"photoUrls", platform::docdb::Array{QStringLiteral("https://img/cover%1.jpg").arg(i)}}});
    if (writes.size() == 200) {  // a batch writes at most 500 documents
      serverWrite(writes);
      writes.clear();
    }
  }
  WallsScreen* screen = open(420);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->listedWallIds().size(), 400);
  auto* list = screen->findChild<platform::ui::LazyList*>("wallsList");
  ASSERT_NE(list, nullptr);
  QList<int> built;
  QObject::connect(list, &platform::ui::LazyList::itemBuilt, list, [&](int index, QWidget*) { built.append(index); });
  list->jumpTo(list->maxPosition() / 2);
  ASSERT_FALSE(built.isEmpty());
  int beyond = 0;
  for (const int index : built) {
    const QRect at = list->itemWidget(index)->geometry();
    beyond += at.bottom() < -1 || at.top() > list->height();
  }
  EXPECT_LE(beyond, 1) << "the turn's one build beyond the view";
  for (int turn = 0; turn < 40; ++turn) {
    const qsizetype before = built.size();
    QCoreApplication::sendPostedEvents(list, QEvent::MetaCall);
    EXPECT_LE(built.size() - before, 1) << "turn " << turn;
  }
  settleUi();
  EXPECT_GT(list->builtCount(), 3) << "the cache extent is built in the end";
}

}  // namespace
}  // namespace dorv::walls
