// The route page over the embedded backend with the program's rules: the swipe through the
// published order (left to the next route, back to the first, a vertical drag scrolls and never
// swipes), the live document (gone and back), the actions of the top bar by viewer, the map cards
// by what the route and the wall have, and pictures of the page for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/widgets/author_chip.h"
#include "core/theme/app_theme.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/presentation/screens/route_detail_screen.h"
#include "features/routes/presentation/widgets/route_comments_section.h"
#include "features/routes/presentation/screens/route_detail_body.h"
#include "features/routes/presentation/screens/route_detail_page.h"
#include "core/widgets/form_fields.h"
#include "features/routes/presentation/widgets/route_map_cards.h"
#include "features/routes/presentation/widgets/route_photo_pager.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/widgets/route_photo_with_overlay.h"
#include "core/widgets/network_images.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/page_view.h"
#include "platform/ui/scroll_view.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/features/routes/route_photo_fixture.h"
#include "core/widgets/dorv_note.h"
#include "platform/docdb/timestamp.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::routes::editor {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using platform::state::ProviderContainer;

// A route document in the stored form the repository writes, with the fields a test adds.
Map routeDoc(const QString& name, const QString& creator, Map extra = {}) {
  // Built through ClimbingRoute and its toMap, so the stored form follows the model when that
  // changes and is not a second copy kept by hand.
  ClimbingRoute route;
  route.name = name;
  route.grade = "6A";
  route.wallId = "w1";
  route.creatorId = creator;
  route.creatorName = "Setter Sam";
  route.description = "Start sitting on the two red crimps, top with both hands.";
  route.createdAt = QDateTime(QDate(2026, 5, 2), QTime(18, 0), Qt::UTC);
  Map m = route.toMap();
  m.insert("hidden", false);
  m.insert("coAuthorIds", Array{});
  m.insert("coAuthorNames", Array{});
  // The extra fields go in last and replace what is there already. A test can turn hidden from
  // false to true or move wallId from w1 to w2 this way, as well as add fields.
  for (auto it = extra.begin(); it != extra.end(); ++it) m.insert(it.key(), it.value());
  return m;
}

// Runs the real route screen in a small router, with the embedded backend, the accounts and a
// loader of fake images put in through provider overrides. A test seeds documents as the server,
// calls open() to get the screen, and reads back the widgets or the stored documents. Home and
// wall are plain labels, enough to leave the route page and come back to it.
class RouteDetailScreenTest : public ::dorv::test::ScreenTest {
 protected:
  // The order matters: the router must exist before the container, which hands it out through an
  // override, and the container before the scope that takes it over. The navigator goes into the
  // scope last, so the pages find their providers from the start.
  RouteDetailScreenTest() {
    backend_.auth = auth_.get();
    platform::router::RouterConfig config;
    config.initialLocation = "/home";
    // The name is captured by value, since the builder is kept in the router and called long after
    // this constructor has returned.
    const auto stub = [](const QString& name) {
      return [name](const platform::router::RouteState&) -> QWidget* { return new QLabel(name); };
    };
    platform::router::Route route{
        "/walls/:wallId/route/:routeId", [](const platform::router::RouteState& s) -> QWidget* {
          return new RouteDetailScreen({s.pathParameter("wallId"), s.pathParameter("routeId")});
        }};
    config.routes = {platform::router::Route{"/home", stub("home")},
                     platform::router::Route{"/walls/:wallId", stub("wall")}, route};
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    // The fixture owns the repository. The shared_ptr in the override is built around an empty
    // owner, so it points to the repository without ever deleting it. The repository must
    // therefore outlive the container.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_),
        ::dorv::test::loadingWith(images_)});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    // This subscription keeps the current user's provider listened to for the whole test, also
    // while no page on screen watches it. The callback has nothing to do.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    scope_->setChild(router_->rootNavigator());
  }
  // Takes the screen down in order: first the subscription into the container, then the scope with
  // its container. The settle at the end lets work they left behind finish while the images,
  // preferences and backend, which are members and go after this body, still exist.
  ~RouteDetailScreenTest() override {
    keep_.clear();
    scope_.reset();
    settle();
  }
  // Puts three routes of one creator on wall w1. Whether the signed-in climber is that creator
  // decides what the route page offers.
  void seed(const QString& creator) {
    serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", "setter"}, {"hidden", false}}),
                 Write::set("walls/w1/routes/a", routeDoc("Arete", creator)),
                 Write::set("walls/w1/routes/b", routeDoc("Bulge", creator)),
                 Write::set("walls/w1/routes/c", routeDoc("Crimps", creator))});
  }
  // The size is set before the navigation, so the page is laid out at its final width from the
  // start. The result is null when the top page is not a route screen.
  RouteDetailScreen* open(const QString& location, int width = 420, int height = 800) {
    scope_->resize(width, height);
    scope_->show();
    router_->go(location);
    settleUi();
    return screen();
  }
  RouteDetailScreen* screen() const { return qobject_cast<RouteDetailScreen*>(router_->rootNavigator()->topPage()); }
  // A press, moves and a release as the window delivers them, with event times in milliseconds.
  void drag(QWidget* within, QPoint from, const QList<QPoint>& steps, int msPerStep) {
    // Each step is an offset from the point of the press and not from the step before: {-10, 0},
    // {-30, 0} moves 10 and then 20 pixels further. With no steps at all this is a plain tap.
    QWidget* window = within->window();
    const QPoint start = within->mapTo(window, from);
    // Works in window coordinates and finds the widget under the point, as a window would, then
    // maps the point into that widget. A point over no child goes to the window itself.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons, ulong ms) {
      QWidget* target = window->childAt(at);
      if (!target) target = window;
      const QPointF local = target->mapFrom(window, QPointF(at));
      QMouseEvent event(type, local, window->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
      event.setTimestamp(ms);
      QApplication::sendEvent(target, &event);
    };
    // The event times are made up, so the speed of a drag depends on msPerStep and not on how fast
    // the test runs. Each drag starts 100 seconds after the one before (1000, then 101000), so two
    // in a row can't be read as a double click or as one movement.
    ulong t = 1000 + ulong(clockMs_);
    clockMs_ += 100000;
    // Remembered before the press is sent, because the press may change what lies under the point,
    // and the moves and the release have to reach the same widget.
    QWidget* pressed = window->childAt(start);
    if (!pressed) pressed = window;
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, t);
    QPoint at = start;
    for (const QPoint& step : steps) {
      at = start + step;
      t += ulong(msPerStep);
      // Moves go to the pressed widget, as a grab does.
      const QPointF local = pressed->mapFrom(window, QPointF(at));
      QMouseEvent move(QEvent::MouseMove, local, window->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      move.setTimestamp(t);
      QApplication::sendEvent(pressed, &move);
    }
    // The release comes at the last point and at the time of the last move, so the finger doesn't
    // rest before it lifts.
    const QPointF local = pressed->mapFrom(window, QPointF(at));
    QMouseEvent release(QEvent::MouseButtonRelease, local, window->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(t);
    QApplication::sendEvent(pressed, &release);
    settleUi();
  }
  // Several pages can be alive at once in the pager, so the one whose id is the current route's is
  // asked. An empty string means that this page has no body yet or shows something else in its
  // place.
  QString shownName(RouteDetailScreen* s) {
    for (RouteDetailPage* page : s->findChildren<RouteDetailPage*>())
      if (page->routeId() == s->currentRouteId() && page->body())
        if (auto* name = page->body()->findChild<QLabel*>("routeName")) return name->text();
    return {};
  }

  // Declared before the scope, and so destroyed after it: the override in the container refers to
  // this loader without owning it. The same goes for the preferences and the backend below.
  test::FakeImageLoader images_;
  qint64 clockMs_ = 0;
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
};

// The drags decide between two scrollers, the pager that moves sideways and the page that moves up
// and down. A gesture has to move one of them and leave the other alone.
TEST_F(RouteDetailScreenTest, SwipesThroughThePublishedOrderAndAVerticalDragOnlyScrolls) {
  signInAs("Ada", "ada@example.org");
  seed("setter");
  // The order is published before the screen opens, as the list a climber comes from would do. The
  // window is just 480 pixels high, so that the page is sure to be taller and has something to
  // scroll.
  scope_->container().notifier(routeOrderProvider).set(RouteOrder{"w1", {"a", "b", "c"}, std::nullopt});
  RouteDetailScreen* s = open("/walls/w1/route/a", 420, 480);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->hasPager());
  EXPECT_EQ(s->currentRouteId(), "a");
  EXPECT_EQ(shownName(s), "Arete");

  // A slow drag to the left over a fifth of the width: the next route of the order.
  drag(s, QPoint(300, 400), {{-10, 0}, {-30, 0}, {-60, 0}, {-100, 0}, {-140, 0}}, 200);
  // The drag covers 140 of 420 pixels, a third of the width, and its last 40 pixels take 200 ms.
  // At that pace the distance turns the page and not a fling.
  EXPECT_EQ(s->currentRouteId(), "b");
  EXPECT_EQ(shownName(s), "Bulge");
  // And back to the right: the first again.
  drag(s, QPoint(100, 400), {{10, 0}, {30, 0}, {60, 0}, {100, 0}, {140, 0}}, 200);
  EXPECT_EQ(s->currentRouteId(), "a");

  // A mostly vertical drag scrolls the page and never swipes.
  RouteDetailPage* page = nullptr;
  // The neighbour's page may be built as well, so the page is picked by its route id and not as
  // the first child found.
  for (RouteDetailPage* p : s->findChildren<RouteDetailPage*>())
    if (p->routeId() == "a") page = p;
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->body(), nullptr);
  // Compared again after the drag: the pager must stand exactly where it was, not just return to
  // the same route.
  const double pagerBefore = s->pager()->position();
  ASSERT_GT(page->body()->scrollView()->maxPosition(), 0) << "the page is taller than the window";
  // It starts on the author's chip, which must not take the drag's end for a tap.
  auto* chip = page->body()->findChild<core::AuthorChip*>();
  ASSERT_NE(chip, nullptr);
  const QPoint onChip = chip->mapTo(s, chip->rect().center());
  // The finger goes 200 pixels up and 30 to the left. Each step is at least four times as far up
  // as sideways, so the page's scrolling should win, although the drag is not perfectly straight.
  drag(s, onChip, {{-4, -20}, {-10, -60}, {-20, -120}, {-30, -200}}, 30);
  // A tap on the chip would put a profile page on top, and screen() would then give null or
  // another screen.
  EXPECT_EQ(screen(), s) << "no profile was opened";
  EXPECT_EQ(s->currentRouteId(), "a");
  EXPECT_DOUBLE_EQ(s->pager()->position(), pagerBefore);
  EXPECT_GT(page->body()->scrollView()->position(), 0) << "the page scrolled instead";
}

// An order left behind by some other list must not decide where a swipe leads. If it doesn't fit
// the opened route, or has no neighbour to offer, the screen has no pager at all and shows the
// route by itself.
TEST_F(RouteDetailScreenTest, AnOrderThatDoesNotApplyShowsTheRouteAlone) {
  signInAs("Ada", "ada@example.org");
  seed("setter");
  struct Case {
    const char* name;
    RouteOrder order;
  };
  // Each row breaks one condition: the wall is another one, the route isn't in the list, or the
  // list has just the route itself.
  const Case cases[] = {
      {"another wall's list", RouteOrder{"w9", {"a", "b"}, std::nullopt}},
      {"a list without the route", RouteOrder{"w1", {"b", "c"}, std::nullopt}},
      {"a list of one", RouteOrder{"w1", {"a"}, std::nullopt}},
  };
  for (const Case& c : cases) {
    scope_->container().notifier(routeOrderProvider).set(c.order);
    RouteDetailScreen* s = open("/walls/w1/route/a");
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_FALSE(s->hasPager()) << c.name;
    EXPECT_EQ(s->pager(), nullptr) << c.name;
    EXPECT_EQ(shownName(s), "Arete") << c.name;
    // Leaves the route before the next case, so that the same location is opened afresh and meets
    // the new order.
    router_->go("/home");
    settleUi();
  }
  // Across walls: each neighbour with its own wall.
  serverWrite({Write::set("walls/w2", Map{{"name", "Crux Hall"}, {"creatorId", "setter"}, {"hidden", false}}),
               Write::set("walls/w2/routes/x", routeDoc("Xylophone", "setter", {{"wallId", "w2"}}))});
  // With an empty wall id the order spans walls, and the second list runs in step with the first:
  // route a belongs to w1 and route x to w2. The swipe below must change the wall together with
  // the route, or x would be looked for on w1.
  scope_->container().notifier(routeOrderProvider).set(RouteOrder{"", {"a", "x"}, QStringList{"w1", "w2"}});
  RouteDetailScreen* s = open("/walls/w1/route/a");
  ASSERT_TRUE(s->hasPager());
  EXPECT_EQ(s->order().wallIds, (QStringList{"w1", "w2"}));
  drag(s, QPoint(300, 500), {{-10, 0}, {-40, 0}, {-90, 0}, {-150, 0}}, 200);
  EXPECT_EQ(s->currentRouteId(), "x");
  EXPECT_EQ(s->currentWallId(), "w2");
  EXPECT_EQ(shownName(s), "Xylophone");
}

// The page is opened once, and the same page object is asked after each write of the server. It
// must switch its view from the live document without any navigation.
TEST_F(RouteDetailScreenTest, FollowsTheDocumentIntoTheGoneScreenAndBack) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seed("setter");
  RouteDetailScreen* s = open("/walls/w1/route/a");
  auto* page = s->findChild<RouteDetailPage*>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->shown(), RouteDetailPage::Shown::body);
  serverWrite({Write::remove("walls/w1/routes/a")});
  settleUi();
  EXPECT_EQ(page->shown(), RouteDetailPage::Shown::gone) << "deleted while open";
  // The state alone could change without the view, so the widget is looked for too.
  EXPECT_NE(page->findChild<QWidget*>("routeGoneScreen"), nullptr);
  serverWrite({Write::set("walls/w1/routes/a", routeDoc("Arete again", "setter"))});
  settleUi();
  EXPECT_EQ(page->shown(), RouteDetailPage::Shown::body) << "restored, the body comes back";
  // The body is asked for anew and not kept from before the deletion, since the page may have
  // built another one. The changed name shows that it comes from the new document.
  EXPECT_EQ(page->body()->findChild<QLabel*>("routeName")->text(), "Arete again");
  // The body's comments are the route's own thread, with the field to post for a signed-in viewer.
  auto* comments = page->body()->findChild<RouteCommentsSection*>();
  ASSERT_NE(comments, nullptr);
  EXPECT_NE(comments->field(), nullptr);
  EXPECT_TRUE(comments->field()->isVisibleTo(comments));
  // Only one field changes and the document is still there, so this is a different path to the
  // same view than the deletion above.
  serverWrite({Write::update("walls/w1/routes/a", Map{{"hidden", true}})});
  settleUi();
  EXPECT_EQ(page->shown(), RouteDetailPage::Shown::gone) << "hidden by its creator: gone for everybody else";

  // Another viewer's hidden route is gone for them; their own shows.
  serverWrite({Write::set("walls/w1/routes/mine", routeDoc("Mine", uid, {{"hidden", true}}))});
  // The signed-in climber is the creator of this route, so hidden doesn't take it away. Just the
  // creator differs from the hidden route before.
  RouteDetailScreen* own = open("/walls/w1/route/mine");
  EXPECT_EQ(own->findChild<RouteDetailPage*>()->shown(), RouteDetailPage::Shown::body);
}

// The report menu and the edit button exclude each other: a climber reports what others made and
// edits what is their own. The code button is there for both.
TEST_F(RouteDetailScreenTest, TheTopBarOffersWhatTheViewerMayDo) {
  struct Case {
    const char* name;
    bool signIn;
    bool ownRoute;
    bool menu, edit;
  };
  const Case cases[] = {
      {"someone else's route", true, false, true, false},
      {"the creator", true, true, false, true},
  };
  for (const Case& c : cases) {
    QString uid = "nobody";
    // The address differs between the two rows, so each one runs with an account of its own, and
    // nothing carries over from the first viewer to the second.
    if (c.signIn) uid = signInAs(QString("Ada %1").arg(c.name), QString("ada-%1@example.org").arg(c.ownRoute));
    // The route is written again for each row with the creator the row asks for; the uid is known
    // only after the sign-in, which is why the seeding comes second.
    seed(c.ownRoute ? uid : QString("setter"));
    RouteDetailScreen* s = open("/walls/w1/route/a");
    RouteDetailBody* body = s->findChild<RouteDetailPage*>()->body();
    ASSERT_NE(body, nullptr) << c.name;
    QWidget* menu = body->findChild<QWidget*>("routeContentMenu");
    QWidget* edit = body->findChild<QWidget*>("routeEditButton");
    ASSERT_NE(menu, nullptr);
    // The place of the report menu (the menu itself hides on the viewer's own content too).
    EXPECT_EQ(menu->parentWidget()->isVisibleTo(body), c.menu) << c.name;
    EXPECT_EQ(edit->isVisibleTo(body), c.edit) << c.name;
    EXPECT_TRUE(body->findChild<QWidget*>("routeQrButton")->isVisibleTo(body)) << c.name;
    // The page is left before the sign-out, so it isn't on screen while its viewer changes. The
    // sign-out is started without waiting for it, and settleUi lets it run to its end.
    router_->go("/home");
    settleUi();
    if (c.signIn) {
      platform::async::detach(repository_->signOut());
      settleUi();
    }
  }
}

// An older route, stored as earlier versions wrote it (a lower-case creator name, whole-number hold
// coordinates, a timestamp date, one legacy photo), is placed on the wall's map by a climber who is
// not its author: the rules let the position through, and nothing else of the route changes.
TEST_F(RouteDetailScreenTest, AClimberWhoIsNoAuthorPlacesAnOlderRouteOnTheMap) {
  signInAs("Ada", "ada@example.org");
  // Kept as a literal and not made with routeDoc, which would bring it to the present form. It is
  // also the reference for the comparison at the end of the test.
  const Map legacy{
      {"name", "Old Arete"},
      {"grade", "6A"},
      {"creatorId", "setter"},
      {"creatorName", "setter sam"},
      {"hidden", false},
      {"imageUrl", "https://files/old.jpg"},
      {"routeDate", Timestamp::fromMicros(1'700'000'000'000'000)},
      {"points", Array{Map{{"x", 0}, {"y", 1}, {"photoIndex", 0}}, Map{{"x", 1}, {"y", 0}, {"photoIndex", 0}}}}};
  serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"},
                                          {"creatorId", "setter"},
                                          {"hidden", false},
                                          {"mapImageUrl", "https://files/map.jpg"}}),
               Write::set("walls/w1/routes/old", legacy)});
  RouteDetailScreen* s = open("/walls/w1/route/old");
  RouteDetailBody* body = s->findChild<RouteDetailPage*>()->body();
  auto* mark = body->findChild<MarkOnMapCard*>();
  ASSERT_NE(mark, nullptr);
  // The map picture gets its answer before the mark is set, so the card knows the picture's shape
  // when the position is placed on it.
  images_.answer("https://files/map.jpg", QSize(1200, 800));
  settleUi();
  // The position is given as fractions of the picture, 0.4 across and 0.7 down, and is stored in
  // the same form whatever size the map has on screen.
  mark->place(0.4, 0.7);
  mark->save();
  advance(std::chrono::milliseconds(100));
  settleUi();
  // Widgets given to deleteLater are not removed by ordinary event processing in a test, because
  // that waits for control to return to the event loop. Sending these events by hand clears them
  // now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto stored = serverDocument("walls/w1/routes/old");
  ASSERT_TRUE(stored.has_value());
  EXPECT_DOUBLE_EQ(stored->data.value("mapX").toDouble(), 0.4) << "the rules refused the position";
  EXPECT_DOUBLE_EQ(stored->data.value("mapY").toDouble(), 0.7);
  // The older document has no revision, so the first save brings it to 1.
  EXPECT_EQ(stored->data.value("syncRevision").toInt(), 1);
  // Compared with the seeded values one by one, among them the whole-number coordinates and the
  // timestamp. A save that wrote the whole route back in today's form would show up here.
  for (const char* kept : {"name", "grade", "creatorId", "creatorName", "imageUrl", "routeDate", "points"})
    EXPECT_TRUE(stored->data.value(kept).identical(legacy.value(kept))) << kept;
  // The single old photo must not be turned into the newer list on the way.
  EXPECT_FALSE(stored->data.contains("imageUrls"));
}

// Ten camera photos and the wall's map: each picture decoded once, at the device width of the view
// that shows it (never at full size), and the shapes read from the files' headers, not decoded.
TEST_F(RouteDetailScreenTest, ThePhotosAreDecodedAtTheWidthTheyAreShownAt) {
  signInAs("Ada", "ada@example.org");
  Array urls;
  for (int i = 0; i < 10; ++i) {
    const QString url = QStringLiteral("https://files/camera%1.jpg").arg(i);
    urls.append(url);
    // The true size is given to the loader separately from the pixels, so the page can learn a
    // photo's shape without asking for the photo.
    images_.sizes.insert(url, QSize(4000, 3000));
  }
  images_.sizes.insert(QStringLiteral("https://files/map.jpg"), QSize(4000, 2000));
  serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"},
                                          {"creatorId", "setter"},
                                          {"hidden", false},
                                          {"mapImageUrl", "https://files/map.jpg"}}),
               Write::set("walls/w1/routes/a",
                          routeDoc("Arete", "setter", {{"imageUrls", urls}, {"mapX", 0.4}, {"mapY", 0.3}}))});
  // Makes sure the large document was stored, so that a later failure points to the page and not
  // to the seeding.
  ASSERT_TRUE(serverDocument("walls/w1/routes/a").has_value());
  RouteDetailScreen* s = open("/walls/w1/route/a", 420, 900);
  // An answered picture can change the layout and lead to further requests, so the waiting ones
  // are answered three times over with the page settling in between.
  for (int round = 0; round < 3; ++round) {
    images_.settle(QString(), [](const test::FakeImageLoader::Pending& p, const platform::async::Completer<QImage>& c) {
      // A width of zero or less asks for the full size, here 4000. Any other width is kept up to
      // that limit, so a request for 840 gets a picture of 840 by 630.
      const int width = p.width > 0 ? std::min(p.width, 4000) : 4000;
      QImage image(width, width * 3 / 4, QImage::Format_RGB32);
      image.fill(QColor(120, 110, 100));
      c.complete(image);
    });
    settleUi();
  }
  ASSERT_NE(s, nullptr);
  RouteDetailBody* body = s->findChild<RouteDetailPage*>()->body();
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body->photoPager(), nullptr);
  // The widest view of each picture now.
  QHash<QString, int> shownAt;
  // One photo can appear in more than one view, so the largest width counts: value() gives 0 for
  // an address not met before, and max keeps the wider view. Photos without an image view yet are
  // left out.
  for (RoutePhotoWithOverlay* photo : body->photoPager()->findChildren<RoutePhotoWithOverlay*>())
    if (photo->imageView())
      shownAt[photo->inputs().imageUrl] =
          std::max(shownAt.value(photo->inputs().imageUrl), core::deviceWidthOf(photo->imageView()));
  for (RouteMapPositionImage* map : body->findChildren<RouteMapPositionImage*>())
    shownAt[QStringLiteral("https://files/map.jpg")] =
        std::max(shownAt.value(QStringLiteral("https://files/map.jpg")), core::deviceWidthOf(map));
  ASSERT_TRUE(shownAt.contains(QStringLiteral("https://files/camera0.jpg"))) << "the first photo is shown";
  ASSERT_TRUE(shownAt.contains(QStringLiteral("https://files/map.jpg"))) << "the map is shown";
  // By width: a view built again asks for the same picture, which the loader's memory cache holds.
  QHash<QString, QSet<int>> loads;
  // The list still holds the requests that were answered above, so it can be read as the log of
  // every decode asked for. A set of widths is kept for each address: two requests of the same
  // width leave one entry, two different widths leave two and fail the check below.
  for (const test::FakeImageLoader::Pending& p : images_.pending) {
    const QString url = p.url.toString();
    if (!images_.sizes.contains(url)) continue;  // another route's thumbnail
    loads[url].insert(p.width);
    EXPECT_GT(p.width, 0) << url.toStdString() << ": never at full size";
    ASSERT_TRUE(shownAt.contains(url)) << url.toStdString() << ": decoded without a view to show it";
    // The picture may be smaller than its view but not larger, as the extra pixels would be
    // decoded for nothing.
    EXPECT_LE(p.width, shownAt.value(url)) << url.toStdString() << ": wider than its view";
  }
  for (auto it = loads.cbegin(); it != loads.cend(); ++it)
    EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": decoded once";
  EXPECT_TRUE(loads.contains(QStringLiteral("https://files/camera0.jpg"))) << "the photo on screen is decoded";
  EXPECT_TRUE(loads.contains(QStringLiteral("https://files/map.jpg")));
  // More addresses loaded than shown would mean that a picture was decoded just to learn its
  // proportions.
  EXPECT_LE(loads.size(), shownAt.size()) << "no decode for a shape";
  // Ten photos and one map make 11. It is a lower bound, since a header may be read more than
  // once.
  EXPECT_GE(images_.headerReads, 11) << "every photo's shape and the map's from the header";
}

// A route opened from the home tab's latest routes in the wide window: each of its photos decoded
// once, at no more than the width of the view the page keeps for it.
TEST_F(RouteDetailScreenTest, ARouteOpenedFromHomeDecodesItsPhotosOnceAtTheWidthsThePageKeeps) {
  signInAs("Ada", "ada@example.org");
  Array urls;
  for (int i = 0; i < 3; ++i) {
    const QString url = QStringLiteral("https://files/home%1.jpg").arg(i);
    urls.append(url);
    images_.sizes.insert(url, QSize(4000, 3000));
  }
  // The route is dated one minute before the test's own clock, so that it counts as new and
  // appears among the latest on the home tab. The fixed date from routeDoc would depend on where
  // that clock stands.
  serverWrite(
      {Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", "setter"}, {"hidden", false}}),
       Write::set("walls/w1/routes/a",
                  routeDoc("Arete", "setter",
                           {{"imageUrls", urls},
                            {"createdAt", platform::docdb::Timestamp::fromDateTime(fake_.now().addSecs(-60))}}))});
  // Replaces the loader for the whole program window, without giving it ownership, and must come
  // before the window is built. The scope made by this fixture isn't used in this test.
  imageLoader_ = std::shared_ptr<core::ImageLoader>(std::shared_ptr<void>(), &images_);
  // Answers what is waiting in three rounds, as a picture that arrives can cause new requests. It
  // is called once for the home tab and once for the route page.
  const auto answer = [this] {
    for (int round = 0; round < 3; ++round) {
      images_.settle(QString(),
                     [](const test::FakeImageLoader::Pending& p, const platform::async::Completer<QImage>& c) {
                       const int width = p.width > 0 ? std::min(p.width, 4000) : 4000;
                       QImage image(width, width * 3 / 4, QImage::Format_RGB32);
                       image.fill(QColor(120, 110, 100));
                       c.complete(image);
                     });
      settleUi();
    }
  };
  ::dorv::test::ProgramWindow window(*this, "/home", 1360);
  answer();
  // The home tab asks for the same photos for its own cards. Remembering how many requests there
  // were lets the loop below start at the first one caused by opening the route.
  const qsizetype onHome = images_.pending.size();
  ASSERT_TRUE(window.press("routeFeedCard_a"));
  answer();
  auto* page = window.first<RouteDetailPage>();
  ASSERT_NE(page, nullptr) << window.router()->location().toStdString();
  ASSERT_NE(page->body(), nullptr);
  ASSERT_NE(page->body()->photoPager(), nullptr);
  QHash<QString, int> shownAt;
  for (RoutePhotoWithOverlay* photo : page->body()->photoPager()->findChildren<RoutePhotoWithOverlay*>())
    if (photo->imageView())
      shownAt[photo->inputs().imageUrl] =
          std::max(shownAt.value(photo->inputs().imageUrl), core::deviceWidthOf(photo->imageView()));
  // By width: a view built again asks for the same picture, which the loader's memory cache holds.
  QHash<QString, QSet<int>> loads;
  // Starts at the first request after the home tab's, and takes just the addresses of this route's
  // photos, the ones with a known size.
  for (qsizetype i = onHome; i < images_.pending.size(); ++i) {
    const QString url = images_.pending.at(i).url.toString();
    if (images_.sizes.contains(url)) loads[url].insert(images_.pending.at(i).width);
  }
  ASSERT_TRUE(loads.contains(QStringLiteral("https://files/home0.jpg"))) << "the photo on screen is decoded";
  for (auto it = loads.cbegin(); it != loads.cend(); ++it) {
    EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": decoded once";
    // The check before this one allows a single width, but that is an EXPECT and doesn't stop the
    // test, so all widths are gone through here.
    for (const int width : it.value()) {
      EXPECT_GT(width, 0) << it.key().toStdString();
      EXPECT_LE(width, shownAt.value(it.key())) << it.key().toStdString() << ": wider than the page keeps";
    }
  }
}

// Follows one route from the card that asks for a position to the card that shows it, and then
// opens a route with a map picture of its own, for which the wall's viewer would show the wrong
// map.
TEST_F(RouteDetailScreenTest, TheMapCardsFollowTheRouteAndTheWall) {
  signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"},
                                          {"creatorId", "setter"},
                                          {"hidden", false},
                                          {"mapImageUrl", "https://files/map.jpg"}}),
               Write::set("walls/w1/routes/a", routeDoc("Arete", "setter")),
               Write::set("walls/w1/routes/p", routeDoc("Placed", "setter", {{"mapX", 0.25}, {"mapY", 0.75}})),
               Write::set("walls/w1/routes/own",
                          routeDoc("Own map", "setter",
                                   {{"mapX", 0.5}, {"mapY", 0.5}, {"customMapImageUrl", "https://files/own.jpg"}}))});
  RouteDetailScreen* s = open("/walls/w1/route/a");
  RouteDetailBody* body = s->findChild<RouteDetailPage*>()->body();
  auto* mark = body->findChild<MarkOnMapCard*>();
  ASSERT_NE(mark, nullptr) << "a route without a position asks for one";
  EXPECT_EQ(body->findChild<RouteMapCard*>(), nullptr);
  images_.answer("https://files/map.jpg", QSize(1200, 800));
  settleUi();
  EXPECT_FALSE(mark->saveButton()->isVisibleTo(mark)) << "Save appears with the first tap";
  mark->place(0.3, 0.6);
  EXPECT_TRUE(mark->saveButton()->isVisibleTo(mark));
  mark->save();
  // Checked right after the call and before time moves on: the card must be marked as saving at
  // once, or a quick second press would start another save.
  EXPECT_TRUE(mark->isSaving());
  mark->save();  // a second press meets a disabled button: one save
  advance(std::chrono::milliseconds(100));
  settleUi();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto stored = serverDocument("walls/w1/routes/a");
  ASSERT_TRUE(stored.has_value());
  EXPECT_DOUBLE_EQ(stored->data.value("mapX").toDouble(), 0.3);
  EXPECT_DOUBLE_EQ(stored->data.value("mapY").toDouble(), 0.6);
  // The route was seeded without a revision, so 1 stands for exactly one accepted write. A second
  // save from the second press would have made it 2.
  EXPECT_EQ(stored->data.value("syncRevision").toInt(), 1) << "one save";
  // The live document brings the position: the card that shows it replaces the one that asked.
  EXPECT_EQ(body->findChild<MarkOnMapCard*>(), nullptr);
  auto* card = body->findChild<RouteMapCard*>();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->opens()) << "the wall's own map opens its viewer";

  RouteDetailScreen* own = open("/walls/w1/route/own");
  auto* ownCard = own->findChild<RouteDetailPage*>()->body()->findChild<RouteMapCard*>();
  ASSERT_NE(ownCard, nullptr);
  EXPECT_FALSE(ownCard->opens()) << "a route's own map image does not open the wall's viewer";
}

// What climbers typed, markup included, is shown as the text they typed, to its author and to
// everyone else: the route's texts, the wall's name, comments and their authors, and a note.
TEST_F(RouteDetailScreenTest, MarkupTypedByClimbersIsShownAsText) {
  // The same markup is put into each text a climber can type, so a single label that interprets it
  // is enough to show up in the pictures or the counts.
  const QString markup = ::dorv::test::kMarkup;
  serverWrite(
      {Write::set("walls/w1", Map{{"name", "Wall " + markup}, {"creatorId", "setter"}, {"hidden", false}}),
       Write::set("walls/w1/routes/a", routeDoc("Arete " + markup, "setter",
                                                Map{{"creatorName", markup}, {"description", markup + " sit start"}})),
       Write::set("users/eva", Map{{"uid", "eva"}, {"displayName", markup}}),
       Write::set("walls/w1/routes/a/comments/c1",
                  Map{{"uid", "eva"},
                      {"userName", markup},
                      {"text", markup + " heel hook"},
                      {"sent", true},
                      {"attempts", 0},
                      {"createdAt", platform::docdb::Timestamp::fromMicros(1'700'000'000'000'000)}})});
  // The order of the readers matters. The first one writes a comment, and the second, on another
  // account, must find it. "Author" here means the writer of that comment, as the route belongs to
  // somebody else in both rounds.
  for (const char* reader : {"author", "other"}) {
    SCOPED_TRACE(reader);
    if (QString(reader) == "author")
      signInAs(markup, "ada@example.org");
    else
      signInAs("Bea", "bea@example.org");
    RouteDetailScreen* page = open("/walls/w1/route/a");
    ASSERT_NE(page, nullptr);
    if (QString(reader) == "author") {
      auto* comments = page->findChild<RouteCommentsSection*>();
      ASSERT_NE(comments, nullptr);
      comments->field()->setPlainText(markup + " crimp");
      comments->findChild<QPushButton*>("commentSend")->click();
      settleUi();
    }
    QStringList commentTexts;
    for (QLabel* text : page->findChildren<QLabel*>("commentText")) {
      // A QLabel left at its default guesses the format from the text and would render this
      // markup, so the format itself is checked and not just the string.
      EXPECT_EQ(text->textFormat(), Qt::PlainText);
      commentTexts << text->text();
    }
    EXPECT_TRUE(commentTexts.contains(markup + " heel hook")) << commentTexts.join(" | ").toStdString();
    EXPECT_TRUE(commentTexts.contains(markup + " crimp")) << "the author's own comment, for every reader";
    // Only the first five letters are compared; the rest of the name is the markup, which the
    // count below covers.
    EXPECT_EQ(shownName(page).left(5), "Arete");
    // The route's name and description, the comments, their authors' names.
    EXPECT_GE(::dorv::test::labelsShowingMarkupAsText(scope_->window()), 5);
    ::dorv::test::renderToPng(scope_->window(), QStringLiteral("route_page_markup_comment_%1").arg(reader), 420, 800);
    // Only the first reader signs out. The second stays signed in, and the pictures in other
    // languages and themes further down are taken on that account.
    if (QString(reader) == "author") {
      router_->go("/home");
      settleUi();
      platform::async::detach(repository_->signOut());
      settleUi();
    }
  }
  for (const char* language : {"sk", "ru"}) {
    for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
      const ::dorv::test::ScopedLanguage scoped(language);
      // The theme is set in two places, the mode for widgets that read it from the scope and the
      // current theme for those that ask AppTheme. With one of them missing the picture could mix
      // light and dark.
      platform::state::Scope<core::ThemeMode>::provide(scope_.get(), mode);
      core::AppTheme::setCurrent(core::AppTheme::of(mode));
      // Going home first makes the route page be built again, so that its texts and colours are
      // made under the language and theme just set.
      router_->go("/home");
      settleUi();
      RouteDetailScreen* page = open("/walls/w1/route/a");
      ASSERT_NE(page, nullptr);
      EXPECT_GE(::dorv::test::labelsShowingMarkupAsText(scope_->window()), 5) << language;
      // Tall enough to show the comments below the route's panels.
      ::dorv::test::renderToPng(scope_->window(),
                                QStringLiteral("route_page_markup_comment_%1_%2")
                                    .arg(language, mode == core::ThemeMode::dark ? "dark" : "light"),
                                420, 2200);
      if (auto* comments = page->findChild<RouteCommentsSection*>())
        ::dorv::test::renderToPng(comments, QStringLiteral("route_comments_markup_%1_%2")
                                                .arg(language, mode == core::ThemeMode::dark ? "dark" : "light"));
    }
  }
  // Put back before the note is shown, and for the tests that come after this one.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
  core::showDorvNote(scope_.get(), markup);
  settleUi();
  QLabel* note = nullptr;
  // There can be more than one label of this name in the window, so the visible one is taken.
  for (QLabel* label : scope_->window()->findChildren<QLabel*>("noteText"))
    if (label->isVisible()) note = label;
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->textFormat(), Qt::PlainText);
  EXPECT_EQ(note->text(), markup);
}

TEST_F(RouteDetailScreenTest, PicturesOfARouteWithThreePhotosAndTwentyFiveHolds) {
  const ::dorv::test::ScopedLanguage slovak("sk");
  signInAs("Ada", "ada@example.org");
  Array holds;
  // Covers each kind of hold: 0 and 1 are starts, 24 is the top, 7, 14 and 21 are for the feet,
  // and the other 19 are movement. The factor 37 shares no divisor with 25, so the holds get 25
  // different places across, while they climb from 0.9 to about 0.13 of the height. The first
  // photo gets 20 of them, the second 3 and the third 2.
  for (int i = 0; i < 25; ++i) {
    const char* type = i < 2 ? "start" : (i == 24 ? "top" : (i % 7 == 0 ? "feet" : "movement"));
    holds.append(Map{{"x", 0.2 + 0.6 * ((i * 37) % 25) / 25.0},
                     {"y", 0.9 - 0.8 * i / 25.0},
                     {"type", type},
                     {"size", "medium"},
                     {"photoIndex", i < 20 ? 0 : (i < 23 ? 1 : 2)}});
  }
  serverWrite(
      {Write::set("walls/w1", Map{{"name", "Boulder Bar"},
                                  {"creatorId", "setter"},
                                  {"hidden", false},
                                  {"mapImageUrl", "https://files/map.jpg"}}),
       Write::set("walls/w1/routes/a", routeDoc("Žltá hrana", "setter",
                                                {{"points", holds},
                                                 {"tags", Array{"crimpy", "overhang"}},
                                                 {"noMatching", true},
                                                 {"mapX", 0.4},
                                                 {"mapY", 0.3},
                                                 {"sectorName", "Cave"},
                                                 {"imageUrls", Array{"https://files/p0.jpg", "https://files/p1.jpg",
                                                                     "https://files/p2.jpg"}}}))});
  for (const bool dark : {false, true}) {
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    // One width on each side of 1100 pixels, where the page changes from one column to two, so
    // both layouts are pictured in both themes.
    for (const int width : {420, 1280}) {
      RouteDetailScreen* s = open("/walls/w1/route/a", width, 900);
      for (int round = 0; round < 3; ++round) {
        images_.settle(
            QString(), [](const test::FakeImageLoader::Pending& p, const platform::async::Completer<QImage>& c) {
              // The map gets a wide picture and the photos an upright one, told apart by the
              // address, so that the page is seen with both shapes. The requested width is
              // ignored, as sizes are not what this test looks at.
              QImage image(p.url.path().contains("map") ? QSize(1400, 700) : QSize(900, 1200), QImage::Format_ARGB32);
              QLinearGradient g(0, 0, image.width(), image.height());
              g.setColorAt(0, QColor(96, 84, 72));
              g.setColorAt(1, QColor(180, 160, 130));
              QPainter painter(&image);
              painter.fillRect(image.rect(), g);
              c.complete(image);
            });
        settleUi();
      }
      RouteDetailBody* body = s->findChild<RouteDetailPage*>()->body();
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(body->twoColumns(), width >= 1100);
      ASSERT_NE(body->photoPager(), nullptr);
      // One chip for each of the three photos, found by the start of their names.
      EXPECT_EQ(body->findChildren<QPushButton*>(QRegularExpression("^routePhotoChip")).size(), 3);
      ::dorv::test::renderToPng(s, QStringLiteral("route_page_%1_%2").arg(width).arg(dark ? "dark" : "light"), width,
                                900);
      // Leaves the page so that the next width or theme starts with a newly built one.
      router_->go("/home");
      settleUi();
    }
  }
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

}  // namespace
}  // namespace dorv::routes::editor
