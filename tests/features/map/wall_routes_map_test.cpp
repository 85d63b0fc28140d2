// The wall's routes on its map photo: which routes are plotted and drawn, the chips, the spread
// and glide after a zoom, hold-to-peek, and the photo's shape.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/widgets/network_images.h"
#include "features/map/domain/wall_routes_filter.h"
#include "features/map/presentation/wall_routes_map.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/stream.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/zoom_pan_view.h"
#include "tests/support/image_loading.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"

namespace dorv::map {
namespace {

using routes::ClimbingRoute;
using routes::RouteStat;

// Builds a route on wall "w". Either coordinate can be left empty, which stands for a route that
// has not been placed on the photo.
ClimbingRoute route(const QString& id, std::optional<double> x, std::optional<double> y, QStringList tags = {},
                    const QString& grade = "6A") {
  ClimbingRoute r;
  r.id = id;
  r.wallId = "w";
  r.name = "Route " + id;
  r.grade = grade;
  r.mapX = x;
  r.mapY = y;
  r.tags = tags;
  return r;
}

RouteStat record(const QString& routeId, qint64 attempts, bool sent, const QString& wallId = "w") {
  RouteStat s;
  s.routeId = routeId;
  s.wallId = wallId;
  s.attempts = attempts;
  s.sent = sent;
  return s;
}

TEST(WallRoutesFilter, PositionedRoutesAreInBoundsAndSortedById) {
  // Coordinates are fractions of the photo and both ends count: "a" at (0, 1) and "f" at (1, 0)
  // stay. "b" is past the right edge, "e" is above the top and "d" has no x, so they go. "c" comes
  // first in the input but sorts after "a".
  const QList<ClimbingRoute> all{route("c", 0.5, 0.5),          route("a", 0, 1),      route("b", 1.01, 0.5),
                                 route("d", std::nullopt, 0.5), route("e", 0.2, -0.1), route("f", 1, 0)};
  QStringList ids;
  for (const ClimbingRoute& r : positionedRoutes(all)) ids.append(r.id);
  EXPECT_EQ(ids, QStringList({"a", "c", "f"}));
  // The records are keyed by route id, and a record from another wall is left out.
  const QHash<QString, RouteStat> records = recordsOfWall({record("a", 1, false), record("x", 1, true, "other")}, "w");
  EXPECT_TRUE(records.contains("a"));
  EXPECT_FALSE(records.contains("x"));
}

// A missing record and a record with zero attempts both count as not tried. A sent route is no
// longer in progress, whatever its attempts, and notSent covers both the untried and the attempted
// routes.
TEST(WallRoutesFilter, StatusFiltersByTheClimbersRecord) {
  const RouteStat untried = record("r", 0, false);
  const RouteStat trying = record("r", 3, false);
  const RouteStat sent = record("r", 2, true);
  struct Case {
    std::optional<MapStatus> status;
    bool none, zero, progress, done;
  } cases[] = {
      {std::nullopt, true, true, true, true},
      {MapStatus::notTried, true, true, false, false},
      {MapStatus::inProgress, false, false, true, false},
      {MapStatus::notSent, true, true, true, false},
      {MapStatus::sent, false, false, false, true},
  };
  for (const Case& c : cases) {
    // Gives the failure message a number to print; -1 stands for no status filter.
    const int n = c.status ? int(*c.status) : -1;
    EXPECT_EQ(statusHolds(c.status, nullptr), c.none) << n;
    EXPECT_EQ(statusHolds(c.status, &untried), c.zero) << n;
    EXPECT_EQ(statusHolds(c.status, &trying), c.progress) << n;
    EXPECT_EQ(statusHolds(c.status, &sent), c.done) << n;
  }
}

TEST(WallRoutesFilter, TagsCycleAndTheHighlightedRouteAlwaysShows) {
  WallMapFilters f;
  f.cycleTag("crimp");
  EXPECT_EQ(f.stateOf("crimp"), TagChipState::included);
  f.cycleTag("crimp");
  EXPECT_EQ(f.stateOf("crimp"), TagChipState::excluded);
  f.cycleTag("crimp");
  EXPECT_EQ(f.stateOf("crimp"), TagChipState::neutral);
  // Choosing the status that is already chosen clears it, so two toggles end with no filter.
  f.toggleStatus(MapStatus::sent);
  f.toggleStatus(MapStatus::sent);
  EXPECT_FALSE(f.status);

  const ClimbingRoute crimpy = route("a", 0.5, 0.5, {"crimp"});
  const ClimbingRoute generated = route("g", 0.5, 0.5, {QStringLiteral("✨")});
  const ClimbingRoute plain = route("p", 0.5, 0.5);
  // The filters are listed as status, included tags, excluded tags. In the last case "a" fails
  // both the status and the tag filter and is still drawn, because the highlight overrides them;
  // the other two routes stay hidden.
  struct Case {
    const char* name;
    WallMapFilters filters;
    std::optional<QString> highlight;
    bool crimpy, generated, plain;
  } cases[] = {
      {"nothing chosen", {}, std::nullopt, true, true, true},
      {"crimp included", {std::nullopt, {"crimp"}, {}}, std::nullopt, true, false, false},
      {"crimp excluded", {std::nullopt, {}, {"crimp"}}, std::nullopt, false, true, true},
      {"generator excluded", {std::nullopt, {}, {QStringLiteral("✨")}}, std::nullopt, true, false, true},
      {"sent only", {MapStatus::sent, {}, {}}, std::nullopt, false, false, false},
      {"sent only, crimpy highlighted", {MapStatus::sent, {}, {"crimp"}}, QString("a"), true, false, false},
  };
  for (const Case& c : cases) {
    // No record is passed for any route, so "sent only" hides all three unless one is highlighted.
    EXPECT_EQ(markerDrawn(crimpy, c.filters, c.highlight, nullptr), c.crimpy) << c.name;
    EXPECT_EQ(markerDrawn(generated, c.filters, c.highlight, nullptr), c.generated) << c.name;
    EXPECT_EQ(markerDrawn(plain, c.filters, c.highlight, nullptr), c.plain) << c.name;
  }
  // Each tag appears once, although two routes carry "crimp", and the sparkle comes last although
  // its route is first in the list.
  EXPECT_EQ(mapTags({generated, crimpy, route("z", 0, 0, {"crimp", "slab"})}),
            QStringList({"crimp", "slab", QStringLiteral("✨")}));
}

// A photo loader the test answers, recording the width of every load. With `header` set, a
// picture's size is read from it without a load.
class Photos final : public core::ImageLoader {
 public:
  // The returned task stays pending until the test completes the matching entry in answers, so a
  // test decides when a photo arrives or fails.
  platform::async::Task<QImage> load(const QUrl&, int width) override {
    widths.append(width);
    answers.append(platform::async::Completer<QImage>());
    return answers.last().future();
  }
  platform::async::Task<QSize> size(const QUrl& url, int decodeWidthHint) override {
    // A default QSize is invalid, so unless a test sets header the base class finds the size, and
    // the shape is then known only once the photo has loaded.
    if (!header.isValid()) return core::ImageLoader::size(url, decodeWidthHint);
    platform::async::Completer<QSize> done;
    // Completed before it is returned, so the size is ready at once and no width is recorded.
    done.complete(header);
    return done.future();
  }
  void evict(const QUrl&) override {}
  QList<platform::async::Completer<QImage>> answers;
  QList<int> widths;
  QSize header;
};

class WallRoutesMapTest : public ::testing::Test {
 protected:
  // The widgets are torn down first, while the photo loader and the scheduler they use still
  // exist.
  ~WallRoutesMapTest() override { scope_.reset(); }
  // Shows the map with fixed routes and records, each given as a stream of one value. The lambdas
  // copy the lists because the container keeps them after this call. The scope is the map's parent
  // and owns it, so a second call deletes the earlier map.
  WallRoutesMap* open(QList<ClimbingRoute> list, QList<RouteStat> stats, std::optional<QString> highlight,
                      bool fullscreen) {
    walls::WallEntity wall;
    wall.id = "w";
    wall.name = "North";
    wall.mapImageUrl = "https://photos.example.org/map.jpg";
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            routes::wallRoutesProvider.overrideWith([list](platform::state::Ref&, const QString&) {
              return platform::async::Stream<QList<ClimbingRoute>>::value(list);
            }),
            ascents::userRouteStatsProvider.overrideWith(
                [stats](platform::state::Ref&) { return platform::async::Stream<QList<RouteStat>>::value(stats); }),
            ::dorv::test::loadingWith(photos_)}));
    scope_->resize(400, 700);
    auto* map = new WallRoutesMap(wall, highlight, fullscreen, !fullscreen, scope_.get());
    map->resize(400, 700);
    // The scope has to be shown, as isVisible() on a marker is true only when all its parents are
    // visible too.
    scope_->show();
    settle();
    return map;
  }
  void settle() { ::dorv::test::settleUntilIdle({.scheduler = &fake_}); }
  // Completes the latest load only, so a load must have been requested beforehand. Settling
  // afterwards lets the map take in the picture before the test looks at it.
  void answerPhoto(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(120, 130, 140));
    photos_.answers.last().complete(image);
    settle();
  }

  platform::ui::ManualAnimationClock clock_{true};
  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler use_{fake_};
  Photos photos_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
};

TEST_F(WallRoutesMapTest, PlotsPositionedRoutesAndCountsThemWhateverTheFilters) {
  QList<ClimbingRoute> list;
  // Forty routes on a grid of eight columns and five rows, from (0.1, 0.15) to (0.87, 0.83), so
  // all are within bounds. Every third is tagged, i = 0, 3, ... 39, which makes 14 with "crimp"
  // and 26 without.
  for (int i = 0; i < 40; ++i)
    list.append(route(QStringLiteral("r%1").arg(i, 2, 10, QChar('0')), 0.1 + (i % 8) * 0.11, 0.15 + (i / 8) * 0.17,
                      i % 3 == 0 ? QStringList{"crimp"} : QStringList{},
                      QStringList{"5", "6A", "7A+", "8A", "?"}[i % 5]));
  // Has no x, so it is neither plotted nor part of the 40 expected below.
  list.append(route("off", std::nullopt, 0.5));
  WallRoutesMap* map = open(list, {record("r00", 2, true)}, std::nullopt, false);
  EXPECT_FALSE(map->ratio()) << "the shape is read once the photo comes";
  EXPECT_NE(map->findChild<QWidget*>("wallMapLoading"), nullptr);
  answerPhoto(QSize(800, 500));
  ASSERT_TRUE(map->ratio());
  EXPECT_DOUBLE_EQ(*map->ratio(), 1.6);
  ASSERT_NE(map->stack(), nullptr);
  EXPECT_EQ(map->stack()->currentPositions().size(), 40);
  const auto* count = map->findChild<QLabel*>("wallMapCount");
  ASSERT_NE(count, nullptr);
  // The text is copied now and the label is looked up by name again later, so the comparison holds
  // even if a filter click replaces the widget.
  const QString counted = count->text();
  ::dorv::test::renderToPng(scope_.get(), "wall_map_photo_40_routes");

  // "Sent" leaves one marker; the count stays.
  QTest::mouseClick(map->findChild<QPushButton*>("wallMapStatus_3"), Qt::LeftButton);
  settle();
  // Only "r00" has a record, and that one is sent.
  EXPECT_EQ(map->stack()->currentPositions().size(), 1);
  EXPECT_EQ(map->findChild<QLabel*>("wallMapCount")->text(), counted);
  // Tapping the chosen chip clears the filter.
  QTest::mouseClick(map->findChild<QPushButton*>("wallMapStatus_3"), Qt::LeftButton);
  settle();
  EXPECT_EQ(map->stack()->currentPositions().size(), 40);
  // The tag chip: included, excluded, neutral.
  QTest::mouseClick(map->findChild<QPushButton*>("wallMapTag_0"), Qt::LeftButton);
  settle();
  // 14 routes carry the tag; the next click excludes it and leaves 40 - 14 = 26.
  EXPECT_EQ(map->stack()->currentPositions().size(), 14);
  QTest::mouseClick(map->findChild<QPushButton*>("wallMapTag_0"), Qt::LeftButton);
  settle();
  EXPECT_EQ(map->stack()->currentPositions().size(), 26);
  QTest::mouseClick(map->findChild<QPushButton*>("wallMapTag_0"), Qt::LeftButton);
  settle();
  EXPECT_EQ(map->stack()->currentPositions().size(), 40);
}

TEST_F(WallRoutesMapTest, AZoomOfEightPercentSpreadsAgainAndTheMarkersGlide) {
  // Two routes on one spot, the highlighted one among them.
  WallRoutesMap* map = open({route("a", 0.5, 0.5), route("b", 0.5, 0.5)}, {}, QString("b"), true);
  answerPhoto(QSize(600, 600));
  WallMapStack* stack = map->stack();
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->currentPositions().size(), 2);
  const QList<QPointF> first = stack->currentPositions();
  // Both routes have the same coordinates, so without the spread this distance would be 0 and one
  // marker would cover the other.
  EXPECT_GT(QLineF(first[0], first[1]).length(), 16.9) << "coinciding routes part";
  ASSERT_NE(stack->findChild<QWidget*>("routeMarker_b"), nullptr);

  // The zoom is compared with the scale of the last spread, here 1. At 1.07 the old layout stays;
  // 1.08 already counts, so the limit is inclusive.
  stack->view()->setTransform(1.07, QPointF());
  EXPECT_FALSE(stack->isGliding());
  EXPECT_DOUBLE_EQ(stack->spreadScale(), 1);
  stack->view()->setTransform(1.08, QPointF());
  EXPECT_TRUE(stack->isGliding());
  EXPECT_DOUBLE_EQ(stack->spreadScale(), 1.08);
  // The glide is still running at 239 ms and over by 239 + 17 = 256 ms, which pins its length
  // between those two.
  clock_.advance(239);
  EXPECT_TRUE(stack->isGliding());
  clock_.advance(17);
  EXPECT_FALSE(stack->isGliding());
  // Read only after the glide has ended, since during it the markers are still between the old and
  // the new places.
  const QList<QPointF> after = stack->currentPositions();
  EXPECT_LT(QLineF(after[0], after[1]).length(), QLineF(first[0], first[1]).length())
      << "zoomed in, the spread relaxes";
}

TEST_F(WallRoutesMapTest, HoldingThePhotoHidesTheMarkersUntilRelease) {
  WallRoutesMap* map = open({route("a", 0.3, 0.3)}, {}, std::nullopt, true);
  answerPhoto(QSize(400, 300));
  WallMapStack* stack = map->stack();
  QWidget* marker = stack->findChild<QWidget*>("routeMarker_a");
  ASSERT_NE(marker, nullptr);
  const QPoint spot = stack->view()->rect().center();
  // The press is on the middle of the photo, away from the marker at (0.3, 0.3), and goes directly
  // to the view.
  QTest::mousePress(stack->view(), Qt::LeftButton, {}, spot);
  // The hold is timed by the scheduler and starts the peek at 250 ms, while the fade runs on the
  // animation clock. That is why this test advances two different clocks.
  fake_.advance(std::chrono::milliseconds(249));
  EXPECT_FALSE(stack->isPeeking());
  fake_.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(stack->isPeeking());
  // The markers fade out in 150 ms, taking no pointer events meanwhile, and are then gone.
  EXPECT_TRUE(marker->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Half of the fade, so the opacity must lie strictly between its ends; a marker that vanished at
  // once would fail here.
  clock_.advance(75);
  EXPECT_GT(stack->markerOpacity(), 0.0);
  EXPECT_LT(stack->markerOpacity(), 1.0);
  // 75 + 80 = 155 ms, just past the end of the fade.
  clock_.advance(80);
  EXPECT_DOUBLE_EQ(stack->markerOpacity(), 0.0);
  EXPECT_FALSE(marker->isVisible());
  QTest::mouseRelease(stack->view(), Qt::LeftButton, {}, spot);
  // On release the markers are visible and take pointer events again straight away, before they
  // have faded back in; only the opacity needs the time advanced below.
  EXPECT_FALSE(stack->isPeeking());
  EXPECT_TRUE(marker->isVisible());
  EXPECT_FALSE(marker->testAttribute(Qt::WA_TransparentForMouseEvents));
  clock_.advance(160);
  EXPECT_DOUBLE_EQ(stack->markerOpacity(), 1.0);
}

TEST_F(WallRoutesMapTest, APhotoThatFailsIsLaidOutSquare) {
  WallRoutesMap* map = open({route("a", 0.3, 0.3)}, {}, std::nullopt, false);
  // A failed load still has to end the waiting: the ratio falls back to 1, so the stack is built
  // and the route stays reachable without a photo.
  photos_.answers.last().completeError(std::make_exception_ptr(std::runtime_error("broken")));
  settle();
  ASSERT_TRUE(map->ratio());
  EXPECT_DOUBLE_EQ(*map->ratio(), 1.0);
  ASSERT_NE(map->stack(), nullptr);
  EXPECT_EQ(map->stack()->currentPositions().size(), 1) << "markers stay on the grey box";
  // The sides may differ by a pixel, as widget sizes are whole numbers.
  EXPECT_NEAR(map->stack()->width(), map->stack()->height(), 1);
}

// The map photo's shape comes from its header; the photo is decoded at the width of the map, and
// zoomed well in once more at the zoomed width.
TEST_F(WallRoutesMapTest, ThePhotoIsDecodedAtTheWidthItIsShownAt) {
  // Must be set before open(), which already asks for the size. The ratio is then known while the
  // photo itself is still unanswered.
  photos_.header = QSize(4000, 3000);
  WallRoutesMap* map = open({route("a", 0.3, 0.3)}, {}, std::nullopt, true);
  ASSERT_TRUE(map->ratio());
  EXPECT_DOUBLE_EQ(*map->ratio(), 4.0 / 3);
  WallMapStack* stack = map->stack();
  ASSERT_NE(stack, nullptr);
  const int shown = core::deviceWidthOf(stack);
  ASSERT_GT(shown, 0);
  // Exactly one load, at the shown width: reading the shape from the header did not cause another.
  ASSERT_EQ(photos_.widths, QList<int>{shown});
  answerPhoto(QSize(shown, shown * 3 / 4));
  stack->view()->setTransform(1.2, QPointF());
  settle();
  EXPECT_EQ(photos_.widths.size(), 1) << "a little larger: the decoded photo is kept";
  stack->view()->setTransform(3, QPointF());
  settle();
  // At three times the size the first decode is too coarse, so a second load asks for the zoomed
  // width.
  ASSERT_EQ(photos_.widths.size(), 2);
  EXPECT_EQ(photos_.widths.last(), core::deviceWidthOf(stack, stack->width() * 3.0));
  // A photo narrower than asked for is all there is: no load asks for more.
  const int own = photos_.widths.last() - 100;
  // The answer is 100 pixels narrower than requested, which tells the map that the source has no
  // more detail. Doubling the zoom to 6 must therefore not start a third load.
  answerPhoto(QSize(own, own * 3 / 4));
  stack->view()->setTransform(6, QPointF());
  settle();
  EXPECT_EQ(photos_.widths.size(), 2);
}

}  // namespace
}  // namespace dorv::map
