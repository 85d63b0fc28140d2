// The screens that set and show a wall's position: the picker (camera, confirm, search through a
// loopback search host), the location field, the walls map over the program's real wall
// providers and backend, saving a position, and the wall's routes on its map photo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/data/database_provider.h"
#include "core/router/screen_registry.h"
#include "core/widgets/buttons.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/map/data/save_wall_location.h"
#include "features/map/data/tile_images.h"
#include "platform/device/http_client.h"
#include "features/map/domain/wall_routes_filter.h"
#include "features/map/presentation/dorv_map.h"
#include "features/map/presentation/location_widgets.h"
#include "features/map/presentation/pick_location_screen.h"
#include "features/map/presentation/walls_map_screen.h"
#include "features/map/register_map.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/features/map/loopback_http_fake.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::map {
namespace {

using namespace std::chrono_literals;
using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using platform::docdb::Map;
using platform::docdb::Write;
using test::FakeAnswer;
using test::FakeRequest;
using test::LoopbackHttpFake;

// The lookup runs once, and the static keeps its result for the rest of the process, so the
// returned reference stays valid. Expected texts are taken from here rather than typed out; they
// match the screens because both fixtures hold a ScopedLanguage of "en".
const l10n::AppLocalizations& en() {
  static const auto t = l10n::lookupAppLocalizations(l10n::Locale::fromSubtags("en"));
  return *t;
}

// Maps in these tests draw from a tile host that has no tiles: the grey background. The answers
// come at once, so no download outlives a test.
class OfflineTiles {
 public:
  // The handler has to be set before the client is moved into TileImages, since nothing here can
  // reach the client afterwards. It ignores the request and returns 404 directly, without a socket
  // or a wait.
  OfflineTiles() {
    auto http = std::make_unique<platform::device::FakeHttpClient>();
    http->handler = [](const platform::device::HttpRequest&) {
      return platform::device::HttpResponse{404, {}, "no tiles"};
    };
    tiles_ = std::make_unique<TileImages>(std::move(http), nullptr);
  }
  // The maps of a container with this override draw from these tiles.
  platform::state::Override override() const { return tileImagesProvider.overrideWithValue(tiles_.get()); }

 private:
  // The override hands out only the raw pointer, so this object has to outlive every container
  // built with it. PickerTest gets that by declaring its tiles before its scope, because members
  // are destroyed in reverse order.
  std::unique_ptr<TileImages> tiles_;
};

class PickerTest : public ::testing::Test {
 protected:
  // All members exist before this body runs, so the search server is already listening and its
  // base() carries the port the system chose. The variable has to be set before a test opens a
  // screen, and it belongs to the whole process, so the destructor removes it again.
  PickerTest() { qputenv("DORV_PLACE_SEARCH_URL", search_.base().toUtf8()); }
  ~PickerTest() override { qunsetenv("DORV_PLACE_SEARCH_URL"); }
  // The screen in a window of the scope, whose maps draw from the offline tiles.
  std::unique_ptr<PickLocationScreen> open(std::optional<LatLng> start) {
    // The screen has two ties: the scope as its parent, and the returned pointer as its owner.
    // Tests keep the pointer in a local, so the screen dies first and its destructor takes it off
    // the parent's child list; the scope then has nothing left to delete twice.
    auto screen = std::make_unique<PickLocationScreen>(start);
    screen->setParent(&scope_);
    scope_.resize(420, 760);
    scope_.show();
    screen->resize(420, 760);
    screen->show();
    QCoreApplication::processEvents();
    return screen;
  }
  static QString hint(QWidget* screen) { return screen->findChild<QLabel*>("pickLocationHint")->text(); }
  static core::GradientButton* confirm(QWidget* screen) {
    return screen->findChild<core::GradientButton*>("pickLocationConfirm");
  }

  const ::dorv::test::ScopedLanguage english_{"en"};
  platform::ui::ManualAnimationClock clock_{false};
  platform::async::FakeScheduler fake_;
  // Makes the fake the default scheduler while a test runs, so a timeout is reached by advancing
  // it instead of waiting. It is declared after the scheduler it refers to and is therefore undone
  // before that one is destroyed.
  platform::async::ScopedDefaultScheduler use_{fake_};
  OfflineTiles tiles_;
  platform::state::ProviderScope scope_{
      std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{tiles_.override()})};
  LoopbackHttpFake search_;
};

TEST_F(PickerTest, StartsWhereItIsToldAndConfirmsOnlyCloseEnough) {
  struct Case {
    const char* name;
    std::optional<LatLng> start;
    LatLng centre;
    double zoom;
    bool canConfirm;
  } cases[] = {
      {"no position", std::nullopt, {48.9, 19.5}, 6.2, false},
      {"a position", LatLng{48.14, 17.11}, {48.14, 17.11}, 15, true},
  };
  // Each round opens a fresh screen, which is gone before the next one opens. Without a start the
  // picker shows 48.9, 19.5 at zoom 6.2, too far out to confirm; with one it centres there at zoom
  // 15.
  for (const Case& c : cases) {
    auto screen = open(c.start);
    EXPECT_NEAR(screen->map()->center().lat, c.centre.lat, 1e-9) << c.name;
    EXPECT_NEAR(screen->map()->center().lng, c.centre.lng, 1e-9) << c.name;
    EXPECT_DOUBLE_EQ(screen->map()->zoom(), c.zoom) << c.name;
    EXPECT_EQ(confirm(screen.get())->isEnabledLook(), c.canConfirm) << c.name;
    EXPECT_EQ(hint(screen.get()), c.canConfirm ? en().mapPickHint() : en().mapPickZoomHint()) << c.name;
  }

  auto screen = open(LatLng{48.14, 17.11});
  // The limit for confirming is zoom 12, inclusive: 12.0 enables the button, 11.9 disables it and
  // changes the hint. Going back to 12.0 shows that the button recovers.
  screen->map()->moveTo({48.14, 17.11}, 12.0);
  EXPECT_TRUE(confirm(screen.get())->isEnabledLook());
  screen->map()->moveTo({48.14, 17.11}, 11.9);
  EXPECT_FALSE(confirm(screen.get())->isEnabledLook());
  EXPECT_EQ(hint(screen.get()), en().mapPickZoomHint());
  screen->map()->moveTo({48.14, 17.11}, 12.0);
  EXPECT_TRUE(confirm(screen.get())->isEnabledLook());

  // A tap at zoom 17 moves there at zoom 15; confirming gives the centre under the pin, after
  // the map was moved on by hand.
  screen->map()->moveTo({48.14, 17.11}, 17);
  QTest::mouseClick(screen->map(), Qt::LeftButton, {}, QPoint(300, 200));
  EXPECT_DOUBLE_EQ(screen->map()->zoom(), 15);
  // This position differs from both the start and the tapped point, so a screen that remembered
  // either of them would fail the checks below. Zoom 13 is above the limit of 12, which keeps the
  // button usable.
  screen->map()->moveTo({48.2, 17.2}, 13);
  std::optional<LatLng> confirmed;
  QObject::connect(screen.get(), &PickLocationScreen::confirmed, [&](double lat, double lng) {
    confirmed = LatLng{lat, lng};
  });
  // The click and the signal are both handled before mouseClick returns, so the captured value can
  // be checked without running the event loop.
  QTest::mouseClick(confirm(screen.get()), Qt::LeftButton);
  ASSERT_TRUE(confirmed);
  EXPECT_NEAR(confirmed->lat, 48.2, 1e-9);
  EXPECT_NEAR(confirmed->lng, 17.2, 1e-9);
}

TEST_F(PickerTest, SearchShowsHitsOrItsMessages) {
  // The answer depends on words in the request target: "slow" gets no answer at all, "none" an
  // empty list, and everything else the same single hit. The two words are plain ASCII, so URL
  // encoding leaves them readable in the target. The hit gives its coordinates as JSON strings,
  // which the screen has to turn into numbers.
  search_.setHandler([](const FakeRequest& r) -> std::optional<FakeAnswer> {
    if (r.target.contains("slow")) return std::nullopt;
    if (r.target.contains("none")) return FakeAnswer{200, {}, "[]"};
    return FakeAnswer{
        200, {}, QStringLiteral(R"([{"lat":"49.22","lon":"18.74","display_name":"Žilina, Slovensko"}])").toUtf8()};
  });
  auto screen = open(std::nullopt);
  auto* field = screen->findChild<QLineEdit*>("pickLocationSearchField");
  ASSERT_NE(field, nullptr);
  // Three characters are typed but only one is left without the spaces, so padding must not count
  // towards the length a search needs.
  field->setText(" Ž ");
  screen->search();
  EXPECT_TRUE(search_.requests().isEmpty()) << "one character searches nothing";

  field->setText("Žilina");
  QTest::keyClick(field, Qt::Key_Return);
  // The answer travels over a real local socket, which the fake scheduler does not drive. The
  // event loop therefore has to run until the hit's button appears.
  ASSERT_TRUE(processEventsUntil([&] { return screen->findChild<QPushButton*>("pickLocationHit_0") != nullptr; }));
  QCoreApplication::processEvents();
  ::dorv::test::renderToPng(screen.get(), "location_picker_with_hits");
  auto* hit = screen->findChild<QPushButton*>("pickLocationHit_0");
  QTest::mouseClick(hit, Qt::LeftButton);
  EXPECT_NEAR(screen->map()->center().lat, 49.22, 1e-9);
  EXPECT_DOUBLE_EQ(screen->map()->zoom(), 14);
  QCoreApplication::processEvents();
  // The results widget is looked up and used directly, so it is expected to stay in the tree after
  // a hit is chosen and only be hidden.
  EXPECT_FALSE(screen->findChild<QWidget*>("pickLocationResults")->isVisible()) << "moving clears the hits";

  field->setText("none");
  screen->search();
  ASSERT_TRUE(processEventsUntil([&] { return screen->findChild<QLabel*>("pickLocationMessage") != nullptr; }));
  EXPECT_EQ(screen->findChild<QLabel*>("pickLocationMessage")->text(), en().mapSearchNothing());

  field->setText("slow");
  // Counted before the search starts, as the total expected once the slow request has arrived.
  // With one request each for the two searches above, this is 3.
  const qsizetype sent = search_.requests().size() + 1;
  screen->search();
  // The request has to reach the server before the next steps. Otherwise the second search might
  // not meet a running one, and the clock could move before there was anything to time out.
  ASSERT_TRUE(processEventsUntil([&] { return search_.requests().size() == sent; }));
  screen->search();  // a second search while one runs does nothing
  // The server never answers "slow", so only the timeout can end this search. Ten seconds on the
  // fake scheduler are enough to reach it, with no real waiting.
  fake_.advance(10s);
  ASSERT_TRUE(processEventsUntil([&] {
    auto* m = screen->findChild<QLabel*>("pickLocationMessage");
    // The text is compared as well, because a label with the same object name was already shown
    // for the empty result and its mere presence would prove nothing.
    return m && m->text() == en().mapSearchFailed();
  }));
  // Still the same total: neither the second call nor the timeout sent another request.
  EXPECT_EQ(search_.requests().size(), sent);
}

TEST_F(PickerTest, TheLocationFieldValidatesAndShowsItsPreview) {
  LocationFormField required({}, true);
  required.setParent(&scope_);
  // A widget counts as visible only when all its ancestors are shown too. Both the scope and the
  // field must be shown for the isVisible check on the error label to mean anything.
  scope_.show();
  required.resize(400, 300);
  required.show();
  EXPECT_FALSE(required.validate());
  EXPECT_TRUE(required.showsError());
  EXPECT_TRUE(required.findChild<QLabel*>("locationFieldError")->isVisible());
  EXPECT_EQ(required.findChild<QLabel*>("locationFieldError")->text(), en().mapLocationRequired());
  EXPECT_TRUE(required.findChild<QPushButton*>("locationFieldButton")->styleSheet().contains("#ef4444"));
  EXPECT_EQ(required.findChild<QPushButton*>("locationFieldButton")->text(), en().mapSetLocation());

  std::optional<LatLng> told;
  // This field starts with a value and is never shown, so its parts are checked by presence and
  // text, not by visibility. The callback writes to a local, and the value is expected there as
  // soon as setValue returns.
  LocationFormField optional([&](LatLng at) { told = at; }, false, LatLng{48.1, 17.1});
  optional.setParent(&scope_);
  EXPECT_TRUE(optional.validate());
  EXPECT_NE(optional.findChild<QWidget*>("locationFieldPreview"), nullptr);
  EXPECT_EQ(optional.findChild<QPushButton*>("locationFieldButton")->text(), en().mapChangeLocation());
  EXPECT_FALSE(optional.hasChanged());
  optional.setValue({48.2, 17.2});
  EXPECT_TRUE(optional.hasChanged());
  EXPECT_EQ(told, (LatLng{48.2, 17.2}));
  // This field was built with an empty callback, so setting a value must also work when there is
  // nobody to tell. The same call turns the failed validation into a passing one.
  required.setValue({48.2, 17.2});
  EXPECT_TRUE(required.validate());
  QCoreApplication::processEvents();
  EXPECT_NE(required.findChild<QWidget*>("locationFieldPreview"), nullptr);
  EXPECT_EQ(required.findChild<QPushButton*>("locationFieldButton")->text(), en().mapChangeLocation());
}

// The walls map over the program's wall providers, fed by the embedded backend.
class WallsMapTest : public ::dorv::test::ScreenTest {
 protected:
  WallsMapTest() {
    backend_.auth = auth_.get();
    registerMap();
  }
  // The screen is a child of the scope, so it has to go first: a scope destroyed before it would
  // delete it, and screen_ would then delete it a second time. The scope goes last here, but still
  // before backend_ and the base fixture's database, to which its container holds plain pointers.
  ~WallsMapTest() override {
    screen_.reset();
    keep_.clear();
    scope_.reset();
  }
  // Has to run before show(), which makes this scope the parent of the screen. The container
  // receives the device overrides first, then the accounts backend and the database as pointers it
  // does not own.
  void openScope() {
    scope_ =
        std::make_unique<platform::state::ProviderScope>(std::make_unique<platform::state::ProviderContainer>([this] {
          std::vector<platform::state::Override> overrides = deviceOverrides();
          overrides.push_back(auth::accountsBackendProvider.overrideWithValue(&backend_));
          overrides.push_back(core::databaseProvider.overrideWithValue(db_.get()));
          return overrides;
        }()));
    scope_->resize(420, 760);
    scope_->show();
  }
  // Builds the screen by its registered name, as registerMap() set it up, so the registration is
  // tested too. Without a wall the "wallId" entry is left out rather than passed empty. The scope
  // owns the returned screen through the parent link until a test deletes it or hands it to
  // screen_.
  WallsMapScreen* show(std::optional<QString> wallId) {
    QVariantMap values;
    if (wallId) values.insert("wallId", *wallId);
    QWidget* built = core::ScreenRegistry::build("WallsMapScreen", {"/walls/map", values, {}});
    auto* screen = dynamic_cast<WallsMapScreen*>(built);
    EXPECT_NE(screen, nullptr) << "the registered screen, not a placeholder";
    screen->setParent(scope_.get());
    screen->resize(420, 760);
    screen->show();
    settle();
    return screen;
  }
  // Spreads the walls over a grid: the last digit of i sets the latitude, the tens set the
  // longitude, and i % 3 shifts it slightly. Wall 13, for example, lies at 47.9 + 3 * 0.18 = 48.44
  // and 17.2 + 0.9 + 0.1 = 18.2.
  void located(int count) {
    QList<Write> writes;
    for (int i = 0; i < count; ++i)
      writes.append(
          Write::set(QStringLiteral("walls/w%1").arg(i), Map{{"name", QStringLiteral("Wall %1").arg(i)},
                                                             {"creatorId", "other"},
                                                             {"routeCount", i},
                                                             {"location", QStringLiteral("Town %1").arg(i % 7)},
                                                             {"lat", 47.9 + (i % 10) * 0.18},
                                                             {"lng", 17.2 + (i / 10) * 0.9 + (i % 3) * 0.1}}));
    // Every call adds this wall without lat and lng, so located(50) stores 51 walls of which 50
    // can have a pin.
    writes.append(Write::set("walls/nowhere", Map{{"name", "Nowhere"}, {"creatorId", "other"}, {"routeCount", 0}}));
    serverWrite(writes);
  }
  QList<QWidget*> pins(WallsMapScreen* screen) {
    QList<QWidget*> out;
    for (const MapMarker& m : screen->map()->markers()) out.append(m.widget);
    return out;
  }

  const ::dorv::test::ScopedLanguage english_{"en"};
  auth::AccountsBackend backend_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::unique_ptr<QWidget> screen_;
  std::vector<platform::state::ProviderSubscription> keep_;
};

TEST_F(WallsMapTest, PinsOfLocatedWallsAndThePeekOfTheSelectedOne) {
  openScope();
  signInAs("Ada", "ada@example.org");
  located(50);
  WallsMapScreen* screen = show(QStringLiteral("w3"));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(pins(screen).size(), 50) << "the wall without a position has no pin";
  // Wall 3 lies at 47.9 + 0.54 = 48.44, so the map has to open on the focused wall and not on its
  // default centre.
  EXPECT_NEAR(screen->map()->center().lat, 47.9 + 3 * 0.18, 1e-9);
  EXPECT_DOUBLE_EQ(screen->map()->zoom(), WallsMapScreen::kFocusZoom);
  auto* selectedPin = screen->findChild<QWidget*>("wallPin_w3");
  ASSERT_NE(selectedPin, nullptr);
  // The size marks the selection: 52 pixels for the selected pin, 44 for another one.
  EXPECT_EQ(selectedPin->size(), QSize(52, 52));
  EXPECT_EQ(screen->findChild<QWidget*>("wallPin_w4")->size(), QSize(44, 44));
  auto* peek = screen->findChild<QLabel*>("wallPeekName");
  ASSERT_NE(peek, nullptr);
  EXPECT_EQ(peek->text(), "Wall 3");
  EXPECT_EQ(screen->findChild<QLabel*>("wallPeekOpen")->text(), en().mapOpenWall());
  ::dorv::test::renderToPng(scope_.get(), "walls_map_focused");
  screen->map()->moveTo({48.75, 19.5}, 7);
  ::dorv::test::renderToPng(scope_.get(), "walls_map_50_walls");

  // Tapping the selected pin keeps it; another pin moves the selection; empty map clears it.
  QTest::mouseClick(selectedPin, Qt::LeftButton);
  settle();
  EXPECT_EQ(screen->selected(), QStringLiteral("w3"));
  QTest::mouseClick(screen->findChild<QWidget*>("wallPin_w4"), Qt::LeftButton);
  settle();
  EXPECT_EQ(screen->selected(), QStringLiteral("w4"));
  // Takes the tap handler off the map and clears the selection through select() directly, so the
  // check below covers the cleared state and not the tap itself.
  screen->map()->setOnTap({});
  screen->select(std::nullopt);
  settle();
  EXPECT_EQ(screen->findChild<QLabel*>("wallPeekName"), nullptr);
  // From here the fixture owns the screen and destroys it before the scope.
  screen_.reset(screen);
}

// The attribution and its popup stay above the selected wall's card, so the card never covers the
// credit; without a card they return to the map's corner.
TEST_F(WallsMapTest, TheAttributionOpensAboveTheSelectedWallsCard) {
  openScope();
  signInAs("Ada", "ada@example.org");
  located(5);
  WallsMapScreen* screen = show(QStringLiteral("w3"));
  ASSERT_NE(screen, nullptr);
  auto* card = screen->findChild<QWidget*>("wallPeek");
  ASSERT_NE(card, nullptr);
  auto* info = screen->findChild<QPushButton*>("mapAttributionButton");
  auto* link = screen->findChild<QPushButton*>("mapAttributionLink");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(link, nullptr);
  QTest::mouseClick(info, Qt::LeftButton);
  // The popup's animation follows the fixture's manual clock, so it has to be moved on by hand
  // before the link's visibility and position are checked.
  clock_.advance(300);
  settle();
  ASSERT_TRUE(link->isVisible());
  // The widgets may have different parents, so their own geometry cannot be compared. Mapping each
  // one into the screen's coordinates makes the rectangles comparable.
  const auto inScreen = [&](QWidget* w) { return QRect(w->mapTo(screen, QPoint(0, 0)), w->size()); };
  EXPECT_FALSE(inScreen(link).intersects(inScreen(card))) << "the credit opens under the card";
  EXPECT_FALSE(inScreen(info).intersects(inScreen(card)));
  // Not overlapping would also hold for a link beside or below the card; this demands that it lies
  // above.
  EXPECT_LE(inScreen(link).bottom(), inScreen(card).top());
  // The credit is what a pointer at its centre reaches.
  EXPECT_EQ(screen->childAt(screen->mapFromGlobal(link->mapToGlobal(link->rect().center()))), link);
  ::dorv::test::renderToPng(scope_.get(), "walls_map_attribution_over_card");

  screen->select(std::nullopt);
  settle();
  EXPECT_EQ(screen->findChild<QWidget*>("wallPeek"), nullptr);
  // QRect::bottom() is the last pixel row inside the rectangle. With the map ending at y = 760 the
  // button's last row is 753, which leaves six free rows, 754 to 759, below it.
  EXPECT_EQ(inScreen(info).bottom(), screen->map()->mapTo(screen, QPoint(0, screen->map()->height())).y() - 7);
  screen_.reset(screen);
}

TEST_F(WallsMapTest, AFocusWithoutPositionAndAMapWithoutWalls) {
  openScope();
  signInAs("Ada", "ada@example.org");
  WallsMapScreen* empty = show(std::nullopt);
  EXPECT_TRUE(pins(empty).isEmpty());
  auto* note = empty->findChild<QLabel*>("wallsMapEmptyText");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), en().mapNoWalls());
  // The scope would otherwise keep this screen alive beside the second one. Deleting it also
  // removes it from the scope's children.
  delete empty;

  located(2);
  WallsMapScreen* screen = show(QStringLiteral("nowhere"));
  // The requested wall exists but has no position, so the map falls back to the same centre and
  // zoom as a picker without a start, and no card is shown. The two located walls still get their
  // pins.
  EXPECT_NEAR(screen->map()->center().lat, 48.9, 1e-9);
  EXPECT_DOUBLE_EQ(screen->map()->zoom(), 6.2);
  EXPECT_EQ(screen->findChild<QLabel*>("wallPeekName"), nullptr);
  EXPECT_EQ(screen->findChild<QLabel*>("wallsMapEmptyText"), nullptr);
  EXPECT_EQ(pins(screen).size(), 2);
  screen_.reset(screen);
}

// Works on the database directly, so no scope is opened. Signing in comes first because the wall
// is stored with that user as its creator.
TEST_F(WallsMapTest, SavingAPositionUpdatesAnExistingWallOnly) {
  const QString uid = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/mine", Map{{"name", "Mine"}, {"creatorId", uid}, {"routeCount", 0}})});
  auto saved = capture(saveWallLocation(*db_, "mine", {48.5, 18.25}));
  settle();
  ASSERT_TRUE(saved->done);
  EXPECT_FALSE(saved->error) << platform::async::describeError(saved->error).toStdString();
  const auto doc = serverDocument("walls/mine");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->data.value("lat"), platform::docdb::Value(48.5));
  EXPECT_EQ(doc->data.value("lng"), platform::docdb::Value(18.25));

  // Saving to a wall that does not exist has to end in an error and leave no document behind. A
  // write that creates what it does not find would leave a wall holding nothing but a position.
  auto missing = capture(saveWallLocation(*db_, "ghost", {48.5, 18.25}));
  settle();
  ASSERT_TRUE(missing->done);
  EXPECT_TRUE(missing->error);
  EXPECT_FALSE(serverDocument("walls/ghost"));
}

}  // namespace
}  // namespace dorv::map
