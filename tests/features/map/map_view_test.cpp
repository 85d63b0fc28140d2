// The map view and its pieces: Web Mercator, tiles from a loopback tile host (User-Agent, grey
// where tiles fail, the dark colours), gestures and the non-interactive picture, the pin, and the
// place search against a loopback search host on the fake scheduler.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QTest>
#include <QUrlQuery>

#include <cmath>

#include "features/map/data/map_settings.h"
#include "features/map/data/place_search.h"
#include "features/map/data/tile_images.h"
#include "features/map/domain/web_mercator.h"
#include "features/map/presentation/dorv_map.h"
#include "platform/async/errors.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/scheduler.h"
#include "platform/device/http_client.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/map/loopback_http_fake.h"
#include "tests/platform/async/capture.h"

namespace dorv::map {
namespace {

using namespace std::chrono_literals;
using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using test::FakeAnswer;
using test::FakeRequest;
using test::LoopbackHttpFake;

// Each position goes to pixels and back at one zoom, so an error in either direction shows as a
// drift from the expected value. The expected position differs from the input where the longitude
// wraps (190 becomes 190 - 360 = -170) or the latitude is clamped to kMaxLatitude.
TEST(WebMercator, RoundTripsAtTheZoomLimitsAndAcrossTheAntimeridian) {
  struct Case {
    const char* name;
    LatLng position;
    double zoom;
    LatLng expected;
  } cases[] = {
      {"central Slovakia, zoom 3", {48.9, 19.5}, 3, {48.9, 19.5}},
      {"central Slovakia, zoom 18", {48.9, 19.5}, 18, {48.9, 19.5}},
      {"south-west, zoom 18", {-33.8688, -151.2093}, 18, {-33.8688, -151.2093}},
      {"the antimeridian east", {10, 180}, 3, {10, 180}},
      {"the antimeridian west", {10, -180}, 18, {10, -180}},
      {"past the antimeridian wraps", {10, 190}, 5, {10, -170}},
      {"far west wraps", {10, -540}, 5, {10, 180}},
      {"north beyond the square world", {89.9, 0}, 3, {kMaxLatitude, 0}},
      {"south beyond the square world", {-90, 0}, 18, {-kMaxLatitude, 0}},
  };
  for (const Case& c : cases) {
    const LatLng back = unproject(project(c.position, c.zoom), c.zoom);
    EXPECT_NEAR(back.lat, c.expected.lat, 1e-9) << c.name;
    EXPECT_NEAR(std::abs(back.lng), std::abs(c.expected.lng), 1e-9) << c.name;
    // 180 and -180 name the same meridian, so at the edge only the absolute value above is
    // compared. Elsewhere the sign matters too: without this check, a wrap to 170 instead of -170
    // would pass.
    if (std::abs(c.expected.lng) < 180) {
      EXPECT_NEAR(back.lng, c.expected.lng, 1e-9) << c.name;
    }
  }
  // The world is 256 pixels wide at zoom 0 and doubles per level; the origin is the north-west corner.
  EXPECT_DOUBLE_EQ(worldSize(0), 256);
  EXPECT_DOUBLE_EQ(worldSize(18), 256.0 * 262144);
  // At zoom 1 the world is 512 pixels wide, so the point on the equator at longitude 0 lies in its
  // middle, at 256 on both axes.
  EXPECT_NEAR(project({0, 0}, 1).x(), 256, 1e-9);
  EXPECT_NEAR(project({0, 0}, 1).y(), 256, 1e-9);
  EXPECT_NEAR(project({kMaxLatitude, -180}, 3).y(), 0, 1e-6);

  // At zoom 3 there are 8 columns, and columns outside 0..7 wrap round. A plain C++ remainder is
  // not enough for negative ones: -17 % 8 is -1, while the column wanted is -17 + 24 = 7.
  struct Tile {
    qint64 x;
    int z;
    int wrapped;
  } tiles[] = {{-1, 3, 7}, {8, 3, 0}, {9, 3, 1}, {-17, 3, 7}, {5, 3, 5}};
  for (const Tile& t : tiles) EXPECT_EQ(wrapTileX(t.x, t.z), t.wrapped) << t.x;
  // The tile zoom is the nearest whole level, with a half rounding up (6.5 gives 7), held within
  // 3..18 whatever the camera's zoom.
  EXPECT_EQ(tileZoomFor(2), 3);
  EXPECT_EQ(tileZoomFor(6.2), 6);
  EXPECT_EQ(tileZoomFor(6.5), 7);
  EXPECT_EQ(tileZoomFor(30), 18);
}

QByteArray png(QColor colour) {
  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A tile host on loopback, set as the tile URL for the test's lifetime.
class MapViewTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so tiles_ already has its address when the variable
  // is set. Setting it here means no map in a test can ask for a tile before the URL points at the
  // loopback host.
  MapViewTest() {
    qputenv("DORV_TILE_URL", (tiles_.base() + "/{z}/{x}/{y}.png").toUtf8());
    tileImages_ =
        std::make_unique<TileImages>(std::make_unique<platform::device::NetworkHttpClient>(network_), nullptr);
  }
  // The environment belongs to the whole process, so a variable left behind would send later tests
  // to a host that is gone.
  ~MapViewTest() override { qunsetenv("DORV_TILE_URL"); }

  // The 300 by 200 size puts the camera position at view point (150, 100), which the tests press
  // and measure against. The fixture owns one map at a time: a second call deletes the map
  // returned before, so older pointers must not be used.
  DorvMap* makeMap(DorvMap::Options options) {
    auto* map = new DorvMap(options);
    map->setTileImages(tileImages_.get());
    map->resize(300, 200);
    holder_.reset(map);
    return map;
  }
  // Paints until the requested tiles came in (or failed) and the map painted again.
  QImage settledPicture(DorvMap* map) {
    // The first paint is what makes the map ask for its tiles. Without it nothing would be pending
    // and the wait below would succeed at once.
    map->grab();
    EXPECT_GT(map->pendingTiles(), 0);
    EXPECT_TRUE(processEventsUntil([&] { return map->pendingTiles() == 0; }));
    // The first picture was taken before the answers came, so a second paint is needed to show
    // what arrived.
    return map->grab().toImage();
  }

  platform::ui::ManualAnimationClock clock_{false};
  QNetworkAccessManager network_;
  LoopbackHttpFake tiles_;
  std::unique_ptr<TileImages> tileImages_;
  // Members are destroyed in reverse order, so the map goes first, while the tile images it
  // received as a raw pointer are still alive. Keep this member after tileImages_.
  std::unique_ptr<QWidget> holder_;
};

TEST_F(MapViewTest, TilesComeFromTheTileHostWithTheMapsUserAgent) {
  tiles_.setHandler([](const FakeRequest&) {
    return FakeAnswer{200, {{"Content-Type", "image/png"}}, png(QColor(200, 10, 10))};
  });
  DorvMap* map = makeMap({{48.9, 19.5}, 6, true});
  const QImage picture = settledPicture(map);
  ASSERT_FALSE(tiles_.requests().isEmpty());
  for (const FakeRequest& r : tiles_.requests()) {
    EXPECT_TRUE(r.header("User-Agent").endsWith("(com.dorv.sk)")) << r.header("User-Agent").toStdString();
    EXPECT_TRUE(QString::fromLatin1(r.target).startsWith("/6/")) << r.target.toStdString();
    EXPECT_TRUE(r.target.endsWith(".png"));
  }
  EXPECT_GT(map->tilesDrawn(), 0);
  // This point is the middle of the 300 by 200 view. The colour can only come from the served PNG,
  // as the tile host answers every request with the same red square.
  EXPECT_EQ(picture.pixelColor(150, 100).rgb(), QColor(200, 10, 10).rgb());
  // The centre tile of the camera is among those asked for.
  const QPointF centre = project({48.9, 19.5}, 6) / kTileSize;
  // Dividing pixels by the tile size gives tile coordinates, and the cast drops the fraction. At
  // zoom 6 there are 64 columns, so longitude 19.5 gives 199.5 / 360 * 64 = 35.47, which is column
  // 35; the row comes out as 22.
  const QByteArray centreTile =
      "/6/" + QByteArray::number(int(centre.x())) + "/" + QByteArray::number(int(centre.y())) + ".png";
  EXPECT_TRUE(std::any_of(tiles_.requests().begin(), tiles_.requests().end(),
                          [&](const FakeRequest& r) { return r.target == centreTile; }));
}

TEST_F(MapViewTest, OfflineTheGreyBackgroundStaysAndTheMapStillMoves) {
  // With the host stopped before the map exists, every tile request fails. The picture can still
  // settle, because a failed tile leaves the pending count just as a loaded one does.
  tiles_.stop();
  DorvMap* map = makeMap({{48.9, 19.5}, 6, true});
  const QImage picture = settledPicture(map);
  EXPECT_EQ(picture.pixel(150, 100), DorvMap::kBackground);
  EXPECT_EQ(map->tilesDrawn(), 0);
  // Starting empty separates a callback that never ran from one that ran with false; the
  // comparison with true below fails for both.
  std::optional<bool> byGesture;
  map->setOnCameraChanged([&](LatLng, double, bool gesture) { byGesture = gesture; });
  QTest::mousePress(map, Qt::LeftButton, {}, QPoint(150, 100));
  QTest::mouseMove(map, QPoint(120, 100));
  QTest::mouseMove(map, QPoint(90, 100));
  QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(90, 100));
  EXPECT_EQ(byGesture, true);
  EXPECT_GT(map->center().lng, 19.5) << "dragging left moves the camera east";
}

TEST_F(MapViewTest, ADarkThemeDrawsTilesThroughTheMatrix) {
  struct Case {
    QColor in;
    QColor out;
  } cases[] = {
      // 0.574 r - 1.43 g - 0.144 b + 255 and so on, clamped to 0..255.
      {QColor(255, 255, 255), QColor(0, 0, 0)},
      {QColor(0, 0, 0), QColor(255, 255, 255)},
      {QColor(100, 50, 20), QColor(238, 188, 158)},
  };
  for (const Case& c : cases) {
    QImage tile(2, 2, QImage::Format_ARGB32);
    tile.fill(c.in);
    const QColor dark = darkTile(tile).pixelColor(0, 0);
    // For (100, 50, 20) the red channel is 57.4 - 71.5 - 2.9 + 255 = 238. White gives -255 + 255 =
    // 0, since the three factors add up to -1. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(dark.red(), c.out.red(), 1) << c.in.name().toStdString();
    EXPECT_NEAR(dark.green(), c.out.green(), 1) << c.in.name().toStdString();
    EXPECT_NEAR(dark.blue(), c.out.blue(), 1) << c.in.name().toStdString();
    EXPECT_EQ(dark.alpha(), 255);
  }
}

// The same drag, wheel turn and double click go to both kinds of map. The still one must keep its
// exact camera and must not report a change, not even one that leaves the camera where it was.
TEST_F(MapViewTest, GesturesMoveAnInteractiveMapAndNeverAStillOne) {
  struct Case {
    const char* name;
    bool interactive;
  } cases[] = {{"interactive", true}, {"still", false}};
  for (const Case& c : cases) {
    DorvMap* map = makeMap({{48.9, 19.5}, 10, c.interactive});
    int changes = 0;
    std::optional<LatLng> tapped;
    map->setOnCameraChanged([&](LatLng, double, bool) { ++changes; });
    map->setOnTap([&](LatLng at) { tapped = at; });
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseMove(map, QPoint(100, 60));
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(100, 60));
    // An angle delta of 120 is one notch of an ordinary mouse wheel. The event is built by hand
    // and sent straight to the map, so it is handled before the next line runs.
    QWheelEvent wheel(QPointF(150, 100), map->mapToGlobal(QPointF(150, 100)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(map, &wheel);
    QTest::mouseDClick(map, Qt::LeftButton, {}, QPoint(150, 100));
    // Lets the zoom started by the double click run on the manual clock before the camera is read.
    clock_.advance(400);
    if (c.interactive) {
      // Three gestures were made, so at least three changes are expected; fewer would mean that
      // one of them was ignored.
      EXPECT_GT(changes, 2) << c.name;
      EXPECT_GT(map->zoom(), 10) << c.name;
    } else {
      EXPECT_EQ(changes, 0) << c.name;
      EXPECT_EQ(map->zoom(), 10) << c.name;
      EXPECT_EQ(map->center(), (LatLng{48.9, 19.5})) << c.name;
    }
  }
}

// The drag distance sets the zoom at 100 pixels a level: 200 down gives 10 + 2 = 12 and 100 up
// gives 10 - 1 = 9. Without a drag, the release completes a plain double click, which goes in by
// one level to 11.
TEST_F(MapViewTest, ADoubleClickHeldAndDraggedZoomsWithThePointer) {
  struct Case {
    const char* name;
    int dragY;  // after the second press, before its release
    double zoom;
  } cases[] = {{"a plain double click zooms in by one", 0, 11},
               {"dragged 200 px down: two levels in", 200, 12},
               {"dragged 100 px up: one level out", -100, 9}};
  for (const Case& c : cases) {
    DorvMap* map = makeMap({{48.9, 19.5}, 10, true});
    const QPoint at(150, 100);
    QTest::mousePress(map, Qt::LeftButton, {}, at);
    QTest::mouseRelease(map, Qt::LeftButton, {}, at);
    // QTest::mouseDClick would also send the release, leaving no moment to drag in between. The
    // second press is therefore sent as a single event with the left button still down.
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(at), map->mapToGlobal(QPointF(at)), Qt::LeftButton,
                       Qt::LeftButton, {});
    QCoreApplication::sendEvent(map, &second);
    if (c.dragY != 0) {
      // A move event has no button of its own, but it must list the left button as held, or it
      // would look like a hover instead of a drag.
      QMouseEvent move(QEvent::MouseMove, QPointF(at.x(), at.y() + c.dragY),
                       map->mapToGlobal(QPointF(at.x(), at.y() + c.dragY)), Qt::NoButton, Qt::LeftButton, {});
      QCoreApplication::sendEvent(map, &move);
    }
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(at.x(), at.y() + c.dragY));
    clock_.advance(400);
    EXPECT_NEAR(map->zoom(), c.zoom, 1e-6) << c.name;
  }
}

TEST_F(MapViewTest, TapsReportThePositionAndTheZoomKeepsItsLimits) {
  DorvMap* map = makeMap({{48.9, 19.5}, 17, true});
  std::optional<LatLng> tapped;
  map->setOnTap([&](LatLng at) { tapped = at; });
  QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(150, 100));
  ASSERT_TRUE(tapped);
  // At zoom 17 one pixel is about 0.0000107 degrees of longitude, so this tolerance allows a
  // little over nine pixels.
  EXPECT_NEAR(tapped->lat, 48.9, 1e-4);
  EXPECT_NEAR(tapped->lng, 19.5, 1e-4);
  const LatLng east = map->toLatLng(QPointF(250, 100));
  EXPECT_GT(east.lng, 19.5);
  // Converting the view point to a position and back must return the same pixel, which ties toView
  // and toLatLng together as inverses.
  EXPECT_NEAR(map->toView(east).x(), 250, 1e-6);

  // Zooms outside the range are clamped, not refused: 40 ends at kMaxZoom and 0 at kMinZoom.
  map->moveTo({48.9, 19.5}, 40);
  EXPECT_EQ(map->zoom(), kMaxZoom);
  map->moveTo({48.9, 19.5}, 0);
  EXPECT_EQ(map->zoom(), kMinZoom);
}

TEST_F(MapViewTest, APinIsABottomAnchoredButtonOnlyWithATapAction) {
  DorvMap* map = makeMap({{48.9, 19.5}, 12, true});
  int taps = 0;
  // Both pins share one position and so overlap. The click below still reaches the first, because
  // QTest sends it to the given widget without looking for what lies on top.
  map->setMarkers({dorvPin({48.9, 19.5}, {.label = "North", .onTap = [&] { ++taps; }}),
                   dorvPin({48.9, 19.5}, {.label = "Quiet", .size = 52})});
  ASSERT_EQ(map->markers().size(), 2);
  QWidget* active = map->markers()[0].widget;
  QWidget* quiet = map->markers()[1].widget;
  // QRect::bottom() is top + height - 1, so one is added to get the true lower edge. The position
  // is the view's centre, hence 100 here and 150 across.
  EXPECT_EQ(active->geometry().bottom() + 1, 100) << "the tip lies on the position";
  EXPECT_EQ(active->x() + active->width() / 2, 150);
  EXPECT_EQ(quiet->size(), QSize(52, 52));
  EXPECT_NE(active->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(quiet->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(active->accessibleName(), "North");
  QTest::mouseClick(active, Qt::LeftButton);
  active->setFocus();
  QTest::keyClick(active, Qt::Key_Return);
  // One tap comes from the mouse click and one from the Return key.
  EXPECT_EQ(taps, 2);
  // Markers follow the camera.
  map->moveTo({48.9, 19.6}, 12);
  // At zoom 12 the world is 1048576 pixels wide, so 0.1 degrees to the east shifts the pin about
  // 291 pixels to the left, past the view's edge.
  EXPECT_LT(active->x() + active->width() / 2, 150);
}

class PlaceSearchTest : public ::testing::Test {
 protected:
  PlaceSearchTest() { qputenv("DORV_PLACE_SEARCH_URL", (search_.base() + "/").toUtf8()); }
  ~PlaceSearchTest() override { qunsetenv("DORV_PLACE_SEARCH_URL"); }
  platform::async::FakeScheduler fake_;
  // Makes fake_ the default scheduler, so the search deadline passes only when a test advances it.
  // It must be declared after fake_, which it refers to.
  platform::async::ScopedDefaultScheduler use_{fake_};
  LoopbackHttpFake search_;
};

// Coordinates may be strings or numbers. An entry is dropped on its own, without spoiling the
// rest, when its latitude is out of range or not a number, its name is not a string, or it is not
// an object.
TEST_F(PlaceSearchTest, ParseKeepsUsableHitsInOrder) {
  const QByteArray answer = R"([
    {"lat":"48.1486","lon":"17.1077","display_name":"Bratislava, Slovensko"},
    {"lat":49.22,"lon":18.74,"display_name":"Žilina"},
    {"lat":"91","lon":"17","display_name":"too far north"},
    {"lat":"10","lon":"-180","display_name":"the antimeridian"},
    {"lat":"x","lon":"17","display_name":"no number"},
    {"lat":"10","lon":"10","display_name":5},
    "junk"])";
  const QList<PlaceHit> hits = PlaceSearch::parse(answer);
  ASSERT_EQ(hits.size(), 3);
  EXPECT_EQ(hits[0], (PlaceHit{"Bratislava, Slovensko", {48.1486, 17.1077}}));
  EXPECT_EQ(hits[1], (PlaceHit{QStringLiteral("Žilina"), {49.22, 18.74}}));
  // Longitude -180 is within range and is kept as it came, not turned into 180.
  EXPECT_EQ(hits[2].position, (LatLng{10, -180}));
  struct Case {
    const char* name;
    QByteArray answer;
  } empties[] = {{"empty array", "[]"}, {"not JSON", "<html>"}, {"an object", R"({"lat":"1"})"}};
  for (const Case& c : empties) EXPECT_TRUE(PlaceSearch::parse(c.answer).isEmpty()) << c.name;
}

TEST_F(PlaceSearchTest, SearchesTwoCharactersOrMoreAndFailsInTime) {
  search_.setHandler([](const FakeRequest&) {
    return FakeAnswer{200,
                      {{"Content-Type", "application/json"}},
                      QStringLiteral(R"([{"lat":"49.2","lon":"18.7","display_name":"Žilina"}])").toUtf8()};
  });
  // Trimmed, this is one character, though two bytes in UTF-8, so the minimum has to count
  // characters. The answer is an empty list, ready without the event loop and without a request.
  auto one = capture(PlaceSearch::search(QStringLiteral(" Ž ")));
  ASSERT_TRUE(one->done);
  EXPECT_TRUE(one->value && one->value->isEmpty());
  EXPECT_TRUE(search_.requests().isEmpty());

  auto two = capture(PlaceSearch::search(QStringLiteral(" Ži ")));
  ASSERT_TRUE(processEventsUntil([&] { return two->done; }));
  ASSERT_TRUE(two->value) << platform::async::describeError(two->error).toStdString();
  ASSERT_EQ(two->value->size(), 1);
  ASSERT_EQ(search_.requests().size(), 1);
  const FakeRequest& r = search_.requests().first();
  EXPECT_EQ(r.url().path(), "/search");
  const QUrlQuery q(r.url());
  // The letter travels percent-encoded, so it is decoded before comparing. The value also shows
  // that the surrounding spaces were removed before sending.
  EXPECT_EQ(q.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("Ži"));
  EXPECT_EQ(q.queryItemValue("format"), "jsonv2");
  EXPECT_EQ(q.queryItemValue("limit"), "6");
  EXPECT_EQ(q.queryItemValue("accept-language"), "sk,cs,en");
  EXPECT_FALSE(r.header("User-Agent").contains("com.dorv.sk")) << "the search adds no headers of its own";

  // A refusal by the host counts as no hits, unlike a timeout or a lost connection, which are
  // reported as errors further down.
  search_.setHandler([](const FakeRequest&) { return FakeAnswer{503, {}, "busy"}; });
  auto refused = capture(PlaceSearch::search(QStringLiteral("Žilina")));
  ASSERT_TRUE(processEventsUntil([&] { return refused->done; }));
  EXPECT_TRUE(refused->value && refused->value->isEmpty());

  search_.setHandler([](const FakeRequest&) { return std::nullopt; });
  auto slow = capture(PlaceSearch::search(QStringLiteral("Žilina")));
  // The third request is this one, after the two-letter search and the refused one. Waiting for it
  // proves that the search is under way before the clock moves.
  ASSERT_TRUE(processEventsUntil([&] { return search_.requests().size() == 3; }));
  fake_.advance(9999ms);
  // Gives an early timeout the chance to arrive, so that the check below would notice it. One
  // millisecond later the full ten seconds are over.
  QCoreApplication::processEvents();
  EXPECT_FALSE(slow->done);
  fake_.advance(1ms);
  ASSERT_TRUE(processEventsUntil([&] { return slow->done; }));
  EXPECT_TRUE(slow->failedWith<platform::async::TimeoutError>())
      << platform::async::describeError(slow->error).toStdString();

  search_.stop();
  auto offline = capture(PlaceSearch::search(QStringLiteral("Žilina")));
  ASSERT_TRUE(processEventsUntil([&] { return offline->done; }));
  EXPECT_TRUE(offline->failedWith<platform::device::HttpError>());
}

// The variables are changed between calls in one process, so the settings have to read them on
// each call and must not keep the first value.
TEST(MapSettings, HostsFollowTheirVariables) {
  qputenv("DORV_TILE_URL", "http://127.0.0.1:9/t/{z}/{x}/{y}.png");
  EXPECT_EQ(tileUrl(5, 17, 11).toString(), "http://127.0.0.1:9/t/5/17/11.png");
  qunsetenv("DORV_TILE_URL");
  // Without the variable the template falls back to a default that has the same placeholders.
  EXPECT_TRUE(tileUrlTemplate().contains("{z}/{x}/{y}.png"));
  qputenv("DORV_MAP_WEB_URL", "http://127.0.0.1:9/osm/");
  EXPECT_EQ(mapCopyrightPage().toString(), "http://127.0.0.1:9/osm/copyright");
  qunsetenv("DORV_MAP_WEB_URL");
  EXPECT_TRUE(QByteArray(kTileUserAgent).endsWith("(com.dorv.sk)"));
}

}  // namespace
}  // namespace dorv::map
