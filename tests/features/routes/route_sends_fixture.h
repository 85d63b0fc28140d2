// The route's community card, grade and sends list over the embedded backend with the program's
// rules: a provider scope on the accounts fixture's database, a router with the route page, its
// sends list and the user pages, preferences in memory and the English texts. Sends are written
// as the backend, as other climbers' devices would have stored them.
#pragma once

#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/widgets/interaction.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/presentation/screens/route_sends_screen.h"
#include "features/routes/presentation/widgets/route_community_stats_card.h"
#include "features/routes/presentation/providers/route_sends_providers.h"
#include "platform/docdb/error.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/scoped_language.h"
#include "tests/support/settle.h"

namespace dorv::routes::test {

class RouteSendsTest : public ::dorv::test::ScreenTest {
 protected:
  RouteSendsTest() {
    // Taps of earlier tests were timed by another fake clock.
    core::TapGuard::reset();
    backend_.auth = auth_.get();
    const auto stub = [](const QString& name) {
      return [name](const platform::router::RouteState&) -> QWidget* {
        auto* label = new QLabel(name);
        label->setObjectName(name);
        return label;
      };
    };
    platform::router::RouterConfig config;
    config.initialLocation = "/home";
    config.routes = {
        platform::router::Route{"/home", stub("home")}, platform::router::Route{"/users/:uid", stub("userPage")},
        // The route page stands in with its community card of the route as graded "6A".
        platform::router::Route{"/walls/:wallId/route/:routeId",
                                [](const platform::router::RouteState& s) -> QWidget* {
                                  auto* page = new QWidget;
                                  page->setObjectName("routePage");
                                  auto* column = new QVBoxLayout(page);
                                  column->addWidget(new RouteCommunityStatsCard(
                                      s.pathParameter("wallId"), s.pathParameter("routeId"), "6A", std::nullopt));
                                  column->addStretch(1);
                                  return page;
                                }},
        platform::router::Route{"/walls/:wallId/route/:routeId/sends",
                                [](const platform::router::RouteState& s) -> QWidget* {
                                  return new RouteSendsScreen({s.pathParameter("wallId"), s.pathParameter("routeId")});
                                }}};
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    useOverrides({});
    serverWrite(
        {platform::docdb::Write::set("walls/w1", {{"name", "Boulder Bar"}, {"creatorId", "setter"}, {"hidden", false}}),
         platform::docdb::Write::set(
             "walls/w1/routes/r1", {{"name", "Crimp"}, {"grade", "6A"}, {"creatorId", "setter"}, {"hidden", false}})});
  }
  ~RouteSendsTest() override {
    keep_.clear();
    scope_.reset();
    settle();
  }

  // A fresh provider scope with the fixture's overrides followed by `extra` (a query made to fail).
  void useOverrides(std::vector<platform::state::Override> extra) {
    keep_.clear();
    scope_.reset();
    auth::AuthRepository* repository = repository_.get();
    std::vector<platform::state::Override> overrides{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_)};
    for (platform::state::Override& o : extra) overrides.push_back(std::move(o));
    scope_ = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::move(overrides)));
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
  }

  // The route's sends as a query the server refuses.
  static platform::state::Override failingRouteSends() {
    return routeSendsProvider.overrideWith([](platform::state::Ref&, const RouteKey&) {
      return platform::async::Stream<QList<RouteStat>>::error(std::make_exception_ptr(platform::docdb::DocdbError(
          platform::docdb::ErrorCode::PermissionDenied, QStringLiteral("Missing or insufficient permissions."))));
    });
  }

  static constexpr qint64 kHourMicros = 3'600'000'000;
  // A time `hours` before the server's time, by the store's clock (the system's); the devices'
  // clock is the fixture's fake one, months behind it.
  platform::docdb::Timestamp serverHoursAgo(double hours) const {
    return platform::docdb::Timestamp::fromMicros(store_->now().micros - qint64(hours * double(kHourMicros)));
  }

  // A record of `uid` on a route of the wall, sent unless the fields say otherwise.
  static platform::docdb::Write record(const QString& uid, const QString& routeId, platform::docdb::Map fields) {
    platform::docdb::Map data{{"uid", uid}, {"routeId", routeId}, {"wallId", "w1"}, {"sent", true}};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) data.insert(it.key(), it.value());
    return platform::docdb::Write::set(QStringLiteral("userRouteStats/%1_%2").arg(uid, routeId), data);
  }
  static platform::docdb::Timestamp onDay(int day) {
    return platform::docdb::Timestamp::fromMicros(
        QDateTime(QDate(2026, 5, day), QTime(17, 30), Qt::UTC).toMSecsSinceEpoch() * 1000);
  }

  // Shows the widget in a column under the scope, at the top.
  template <class W>
  W* show(W* widget, int width = 420, int height = 800) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(widget);
    layout->addStretch(1);
    scope_->resize(width, height);
    scope_->show();
    scope_->setChild(column);
    settleUi();
    return widget;
  }
  // Opens a location of the router, filling the scope.
  QWidget* go(const QString& location, int width = 420, int height = 760) {
    scope_->resize(width, height);
    scope_->show();
    scope_->setChild(router_->rootNavigator());
    router_->go(location);
    settleUi();
    return router_->rootNavigator()->topPage();
  }
  // Animations to their end, everything due now, and the widgets closed meanwhile gone.

  const ::dorv::test::ScopedLanguage english_{"en"};
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
};

}  // namespace dorv::routes::test
