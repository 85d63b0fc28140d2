// Cost of matching a location in an application-sized route table, and of a navigation round trip
// (go into a tab, push a page, pop it) with transitions off.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "platform/router/route_table.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"

using namespace dorv::platform::router;

namespace {

// Bare widgets keep the cost of page content out of the figures, leaving the router's own work.
PageBuilder plainPage() {
  return [](const RouteState&) -> QWidget* { return new QWidget; };
}

// About the size of the application's table: 30 top-level pages, five tabs, 20 pages inside them.
std::vector<Route> appSizedRoutes() {
  std::vector<Route> routes;
  for (int i = 0; i < 26; ++i)
    routes.push_back(Route{.path = QStringLiteral("/page%1").arg(i), .builder = plainPage()});
  // "create" also fits the pattern ":compId", so the table holds siblings where a literal and a
  // parameter compete for the same segment.
  routes.push_back(Route{
      .path = "/comp-panel",
      .builder = plainPage(),
      .routes = {Route{.path = "create", .builder = plainPage()}, Route{.path = ":compId", .builder = plainPage()}}});
  routes.push_back(Route{.path = "/users/:userId",
                         .builder = plainPage(),
                         .routes = {Route{.path = "followers", .builder = plainPage()},
                                    Route{.path = "following", .builder = plainPage()}}});
  std::vector<Route> wallChildren;
  for (const char* child : {"info", "climbers", "edit", "leaderboard", "add-route", "generator"})
    wallChildren.push_back(Route{.path = child, .builder = plainPage()});
  // A single child whose path covers two segments, with children of its own. The deep match below
  // ends in its "sends".
  wallChildren.push_back(
      Route{.path = "route/:routeId",
            .builder = plainPage(),
            .routes = {Route{.path = "edit", .builder = plainPage()}, Route{.path = "sends", .builder = plainPage()}}});
  std::vector<ShellBranch> branches;
  for (const char* tab : {"/home", "/training", "/meetups", "/profile"})
    branches.push_back(
        ShellBranch{.routes = {Route{.path = tab, .builder = plainPage(), .transition = PageTransition::none()}}});
  // Inserted at index 1, which gives the tab order /home, /walls, /training, /meetups, /profile.
  branches.insert(
      branches.begin() + 1,
      ShellBranch{.routes = {Route{.path = "/walls",
                                   .builder = plainPage(),
                                   .transition = PageTransition::none(),
                                   .routes = {Route{.path = "create", .builder = plainPage(), .onRootNavigator = true},
                                              Route{.path = ":wallId",
                                                    .builder = plainPage(),
                                                    .onRootNavigator = true,
                                                    .routes = wallChildren}}}}});
  routes.push_back(Route::shell(std::move(branches)));
  return routes;
}

// The table is built once, outside the loop, so only matching is timed. The path descends four
// levels: /walls, :wallId, route/:routeId, sends. Its wall segment holds %C3%A9, the UTF-8 escape
// of a non-ASCII letter.
void BM_RouteMatchDeepLocation(benchmark::State& state) {
  RouteTable table(appSizedRoutes());
  const QString path = QStringLiteral("/walls/w%C3%A91/route/r42/sends");
  for (auto _ : state) benchmark::DoNotOptimize(table.match(path));
}
BENCHMARK(BM_RouteMatchDeepLocation);

// One iteration starts and ends at /home, so the next finds the same state and the page stack does
// not grow. `transitions` is declared before the router because the config keeps a pointer to it.
void BM_RouterGoPushPop(benchmark::State& state) {
  TransitionControl transitions(TransitionControl::Mode::Instant);
  RouterConfig config;
  config.routes = appSizedRoutes();
  config.initialLocation = "/home";
  config.transitions = &transitions;
  Router router(std::move(config));
  router.rootNavigator()->resize(800, 600);
  for (auto _ : state) {
    router.go("/walls");
    router.push("/walls/w1/route/r2");
    router.pop();
    router.go("/home");
    // No event loop runs here, so widgets released with deleteLater would pile up from one
    // iteration to the next. Flushing them inside the loop also counts their destruction as part
    // of the round trip.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_RouterGoPushPop);

}  // namespace
