// The route page after the program started again: the route's photos were uploaded by an earlier
// run whose web server's port is now taken; the page loads them over this run's web server and
// marks the holds on them. Rendered in both themes for a person to look at.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "core/widgets/network_images.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/presentation/screens/route_detail_screen.h"
#include "platform/device/network_image_loader.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/features/stored_photo_views.h"
#include "tests/support/image_loading.h"
#include "tests/support/program_run.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::routes {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Write;

// Hosts the real route page in a router and provider scope built on the accounts fixture's
// database and sign-in. Pictures go through views_, which a test points at the loader of its own
// program run. Animations follow a manual clock and page changes are instant, so the test decides
// when the interface moves on.
class RoutePageAfterRestartTest : public auth::test::AccountsTest {
 protected:
  RoutePageAfterRestartTest() {
    backend_.auth = auth_.get();
    platform::router::RouterConfig config;
    config.transitions = &transitions_;
    // The start page is a bare label, so the route page is not built until a test navigates to it,
    // and a test can leave it again by going back here.
    config.initialLocation = "/home";
    config.routes = {
        platform::router::Route{"/home", [](const platform::router::RouteState&) -> QWidget* { return new QLabel; }},
        platform::router::Route{"/walls/:wallId/route/:routeId", [](const platform::router::RouteState& s) -> QWidget* {
                                  return new RouteDetailScreen({s.pathParameter("wallId"), s.pathParameter("routeId")});
                                }}};
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    // The repository stays owned by the base fixture. The override needs a shared pointer, so it
    // gets one made with an empty owner, which points at the object but never deletes it. An
    // ordinary shared pointer would destroy the repository a second time.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_),
        ::dorv::test::loadingWith(views_)});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    // The callback does nothing. The subscription is what counts: the current user has a listener
    // for as long as keep_ holds it.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    scope_->setChild(router_->rootNavigator());
  }
  // The subscriptions go before the scope whose container they belong to, and settling afterwards
  // runs the work that the teardown left queued. The theme is global to the process, so it is put
  // back for the tests that follow. Clearing again after a test body has already done so has no
  // effect, and a body that ended early at an assertion is still cleaned up.
  ~RoutePageAfterRestartTest() override {
    views_.use(nullptr);  // the test's run is over
    keep_.clear();
    scope_.reset();
    settle();
    core::AppTheme::setCurrent(core::AppTheme::lightTheme());
  }

  // The page's texts are held to one language, so the rendered pictures do not vary with the
  // machine's settings.
  const ::dorv::test::ScopedLanguage english_{"en"};
  platform::ui::ManualAnimationClock clock_;
  platform::router::TransitionControl transitions_{platform::router::TransitionControl::Mode::Instant};
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  ::dorv::test::DeviceImageLoader views_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  // Declared after scope_, so it is also destroyed before it, the same order that the destructor
  // follows explicitly.
  std::vector<platform::state::ProviderSubscription> keep_;
};

TEST_F(RoutePageAfterRestartTest, ThePhotosOfAnEarlierRunShowWithTheirHolds) {
  // Both runs work on this directory, which is how the second one finds the photos of the first.
  // It is declared before them and so outlives them.
  QTemporaryDir data;
  const QColor teal(20, 150, 140);
  QStringList urls;
  quint16 oldPort = 0;
  {
    ::dorv::test::ProgramRun earlier(data.path());
    const QString uid = earlier.signIn("Setter", "setter@example.org");
    for (int i = 0; i < 2; ++i)
      urls << earlier.upload(QStringLiteral("users/%1/route_%2.jpg").arg(uid).arg(i),
                             ::dorv::test::solidJpeg(QSize(900, 1200), teal));
    // Read while the earlier run is still alive. The run ends with this block, and its port
    // becomes free for the listener below.
    oldPort = QUrl(urls.first()).port();
  }
  // Must listen before the second run starts. Otherwise that run could be given the old port
  // again, and the stored addresses would work without any translation, proving nothing.
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, oldPort));
  ::dorv::test::ProgramRun now(data.path());
  // Uses this run's HTTP access, so it is declared after the run and destroyed before it.
  platform::device::NetworkImageLoader images(now.http, nullptr);
  views_.use(&images);

  signInAs("Ada", "ada@example.org");
  ClimbingRoute route;
  route.name = "Arete";
  route.grade = "6A";
  route.wallId = "w1";
  route.creatorId = "setter";
  route.creatorName = "Setter Sam";
  route.createdAt = QDateTime(QDate(2026, 5, 2), QTime(18, 0), Qt::UTC);
  Map doc = route.toMap();
  Array holds;
  // Six holds climb in a diagonal, from x 0.3, y 0.8 to x 0.7, y 0.2, as fractions of the photo.
  // The first is the start, the last the top, and all lie on the first photo.
  for (int i = 0; i < 6; ++i)
    holds.append(Map{{"x", 0.3 + 0.08 * i},
                     {"y", 0.8 - 0.12 * i},
                     {"type", i == 0 ? "start" : (i == 5 ? "top" : "movement")},
                     {"size", "medium"},
                     {"photoIndex", 0}});
  doc.insert("hidden", false);
  doc.insert("points", holds);
  // These addresses still contain the earlier run's port, which the squatter now holds, so loading
  // them exactly as written cannot reach the photos.
  doc.insert("imageUrls", Array{urls[0], urls[1]});
  // The ids in these paths, w1 and a, are the ones in the address opened below.
  serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", "setter"}, {"hidden", false}}),
               Write::set("walls/w1/routes/a", doc)});

  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    scope_->resize(420, 900);
    scope_->show();
    router_->go("/walls/w1/route/a");
    // Declared outside the condition so that the last count is still there for the expectation
    // after the wait.
    int tealPixels = 0;
    // The photo arrives over a real local connection, so the wait runs in real time, up to 15
    // seconds. Each round also moves the animation clock, the queued work and this run's scheduler
    // forward, because none of them advances by itself.
    platform::async::test::processEventsUntil(
        [&] {
          clock_.advance(100);
          settle();
          now.scheduler.flush();
          const QImage shot = scope_->grab().toImage();
          tealPixels = 0;
          // Every sixth pixel in both directions gives 70 times 150, or 10500 samples of a 420 by
          // 900 picture. More than 500 of them, about 5 percent, must be teal, which is more than
          // a small icon could supply.
          for (int y = 0; y < shot.height(); y += 6)
            for (int x = 0; x < shot.width(); x += 6) {
              const QColor c = shot.pixelColor(x, y);
              // A range around the uploaded colour (20, 150, 140), since JPEG compression and
              // scaling shift the values a little.
              if (c.green() > 110 && c.blue() > 100 && c.red() < 70) ++tealPixels;
            }
          return tealPixels > 500;
        },
        15000);
    // The wait's own result is not used, so this is what turns running out of time into a failure.
    EXPECT_GT(tealPixels, 500) << "the page shows the stored photo";
    ::dorv::test::renderToPng(scope_.get(), QStringLiteral("route_page_after_restart_%1").arg(dark ? "dark" : "light"),
                              420, 900);
    // Leaving the page makes the second pass open it anew under the other theme.
    router_->go("/home");
    clock_.advance(500);
    settle();
  }
  // The pages keep timers of this run's clock: they go before it.
  keep_.clear();
  // Done here and not left to the fixture's destructor, which runs only after the local run and
  // its scheduler are gone.
  scope_.reset();
}

}  // namespace
}  // namespace dorv::routes
