/*
 * Follows a navigation through its redirects to the page or error page it ends on. The router asks
 * the top-level redirect and those of the matched routes, parents before children, and takes an
 * answer as the new location until there is none, the chain grows too long or something throws. A
 * refresh signal or a tab switch asks again for a location already open. Several redirects read
 * flags that the tests hold, so flipping one takes effect at the next navigation or refresh.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/router/refresh_listenable.h"
#include "tests/platform/router/router_fixture.h"

namespace dorv::platform::router {
namespace {

using test::RouterHarness;

// Hops "/hop/N" -> "/hop/N+1" until N reaches `last`; "/hop/<last>" is a page.
RouterConfig hopping(int last) {
  RouterConfig config;
  config.initialLocation = "/start";
  config.routes.push_back(Route{.path = "/start", .builder = test::testPage()});
  // A route may have both a redirect and a builder: the page is built once the redirect gives
  // nothing. With last = 2, /hop/0 goes to /hop/1, then to /hop/2, and stops there.
  config.routes.push_back(Route{.path = "/hop/:n",
                                .builder = test::testPage(),
                                .redirect = [last](const RouteState& state) -> std::optional<QString> {
                                  const int n = state.pathParameter("n").toInt();
                                  if (n >= last) return std::nullopt;
                                  return QStringLiteral("/hop/%1").arg(n + 1);
                                }});
  // These two point at each other whatever last is, so the chain has no natural end.
  config.routes.push_back(Route{.path = "/loop/a", .builder = test::testPage(), .redirect = [](const RouteState&) {
                                  return std::optional<QString>("/loop/b");
                                }});
  config.routes.push_back(Route{.path = "/loop/b", .builder = test::testPage(), .redirect = [](const RouteState&) {
                                  return std::optional<QString>("/loop/a");
                                }});
  config.errorBuilder = [](const RouteState& state) -> QWidget* {
    auto* page = new test::TestPage(state);
    // Replaces the name the TestPage constructor gave, which lets tests know the error page while
    // still reading its state.
    page->setObjectName("errorPage");
    return page;
  };
  return config;
}

TEST(RouterRedirect, ChainsAreCappedAtFiveRedirects) {
  struct Case {
    const char* name;
    int last;  // /hop/0 needs `last` redirects
    QString location;
    bool errorPage;
    QString errorPart;
  };
  // Up to five redirects lead to the page. With six the location stays /hop/0, the one asked for,
  // and not the last hop reached.
  const Case cases[] = {
      {"no redirect", 0, "/hop/0", false, ""},
      {"four in a row", 4, "/hop/4", false, ""},
      {"five in a row is the most", 5, "/hop/5", false, ""},
      {"a sixth ends on the error page", 6, "/hop/0", true, "too many redirects"},
      {"a loop ends on the error page", 0, "/loop/a", true, "/loop/a -> /loop/b -> /loop/a"},
  };
  for (const auto& c : cases) {
    RouterHarness h(hopping(c.last));
    // The start is picked by the word loop in the case name, so a renamed or added loop case has
    // to keep that word.
    const QString start = QString::fromLatin1(c.name).contains("loop") ? "/loop/a" : "/hop/0";
    h.router->go(start);
    EXPECT_EQ(h.router->location(), c.location) << c.name;
    EXPECT_EQ(h.top()->objectName() == "errorPage", c.errorPage) << c.name;
    if (c.errorPage) {
      EXPECT_TRUE(h.top()->state.error.contains(c.errorPart)) << c.name << ": " << h.top()->state.error.toStdString();
      EXPECT_TRUE(h.router->currentState().matchedPattern.isEmpty()) << c.name;
    }
  }
}

TEST(RouterRedirect, UnknownLocationsAndFailingRedirectsShowTheErrorPage) {
  struct Case {
    const char* name;
    QString location;
    QString errorPart;
  };
  const Case cases[] = {
      {"unknown", "/nowhere", "no route matches \"/nowhere\""},
      {"redirect throws", "/broken", "no session"},
      {"builder throws", "/throws", "cannot build"},
      {"redirect-only route without a target", "/outdoor", "only redirects"},
  };
  for (const auto& c : cases) {
    RouterConfig config = hopping(0);
    config.routes.push_back(Route{
        .path = "/broken", .builder = test::testPage(), .redirect = [](const RouteState&) -> std::optional<QString> {
          throw std::runtime_error("no session");
        }});
    config.routes.push_back(Route{
        .path = "/throws", .builder = [](const RouteState&) -> QWidget* { throw std::runtime_error("cannot build"); }});
    // Valid in the table, since a redirect is enough for a route, but with no answer from it there
    // is no page to build.
    config.routes.push_back(
        Route{.path = "/outdoor", .redirect = [](const RouteState&) { return std::optional<QString>(); }});
    RouterHarness h(std::move(config));
    h.router->go(c.location);
    EXPECT_EQ(h.top()->objectName(), "errorPage") << c.name;
    // The location that failed is kept, not the one shown before.
    EXPECT_EQ(h.router->location(), c.location) << c.name;
    EXPECT_TRUE(h.top()->state.error.contains(c.errorPart)) << c.name << ": " << h.top()->state.error.toStdString();
    // Leaving the error page is an ordinary navigation.
    h.router->go("/start");
    EXPECT_EQ(h.router->location(), "/start") << c.name;
  }
}

// Session-like redirects: signed out users go to /login with the page they asked for in "from".
struct Session {
  bool signedIn = false;
  RefreshListenable notifier;
  std::optional<QString> redirect(const RouteState& state) const {
    // Without the check for /login the redirect would send /login to itself again and again.
    // state.uri includes the query, so /walls/w1?tag=x survives the detour whole.
    if (!signedIn && state.path != "/login") return buildLocation("/login", {{"from", state.uri}});
    // Signing in leads to the page asked for, or to /home when login was opened directly.
    if (signedIn && state.path == "/login") return state.queryParameter("from").value_or("/home");
    return std::nullopt;
  }
};

TEST(RouterRedirect, TopLevelRedirectRunsAgainOnTheRefreshSignal) {
  Session session;
  RouterConfig config;
  // Holds a reference, so the session is declared before the harness and outlives it.
  config.redirect = [&session](const RouteState& state) { return session.redirect(state); };
  config.refreshListenable = &session.notifier;
  config.initialLocation = "/walls/w1?tag=x";
  RouterHarness h(std::move(config));
  EXPECT_EQ(h.router->location(), "/login?from=%2Fwalls%2Fw1%3Ftag%3Dx");
  EXPECT_EQ(h.top()->state.queryParameter("from"), QString("/walls/w1?tag=x"));

  QSignalSpy changes(h.router.get(), &Router::locationChanged);
  session.notifier.notifyListeners();  // nothing changed: the same page stays
  EXPECT_EQ(changes.count(), 0);

  session.signedIn = true;
  session.notifier.notifyListeners();
  EXPECT_EQ(h.router->location(), "/walls/w1?tag=x");
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]", "/walls/w1?tag=x"}));
  EXPECT_EQ(h.branchUris(1), QStringList({"/walls"}));

  session.signedIn = false;
  h.router->refresh();
  EXPECT_EQ(h.router->location(), "/login?from=%2Fwalls%2Fw1%3Ftag%3Dx");
  EXPECT_EQ(h.router->shell(), nullptr);

  // Any object and signal can trigger the refresh too.
  RefreshListenable other;
  h.router->refreshOn(&other, &RefreshListenable::changed);
  session.signedIn = true;
  other.notifyListeners();
  EXPECT_EQ(h.router->location(), "/walls/w1?tag=x");
}

TEST(RouterRedirect, RouteRedirectsRunParentsFirstAndGuardTabSwitches) {
  bool organizer = false;
  RouterConfig config;
  config.routes = test::appLikeRoutes();
  // "/comp-panel" and below are guarded; the guard on the parent covers the children.
  config.routes[2].redirect = [&organizer](const RouteState&) -> std::optional<QString> {
    if (organizer) return std::nullopt;
    return QStringLiteral("/profile");
  };
  // Reads the parameter of its own pattern, so /outdoor/a1 becomes /walls/a1.
  config.routes.push_back(Route{.path = "/outdoor/:areaId", .redirect = [](const RouteState& state) {
                                  return std::optional<QString>("/walls/" + state.pathParameter("areaId"));
                                }});
  RouterHarness h(std::move(config));
  h.router->go("/comp-panel/abc");
  EXPECT_EQ(h.router->location(), "/profile");
  organizer = true;
  h.router->go("/comp-panel/abc");
  EXPECT_EQ(h.router->location(), "/comp-panel/abc");
  EXPECT_EQ(h.top()->state.pathParameter("compId"), "abc");

  h.router->go("/outdoor/a1");
  EXPECT_EQ(h.router->location(), "/walls/a1");
}

TEST(RouterRedirect, TabSwitchReRunsTheRedirectOfTheTabsLocation) {
  bool profileAllowed = true;
  RouterConfig config;
  config.redirect = [&profileAllowed](const RouteState& state) -> std::optional<QString> {
    if (!profileAllowed && state.path.startsWith("/profile")) return QStringLiteral("/login");
    return std::nullopt;
  };
  RouterHarness h(std::move(config));
  // Opens the profile tab once so that it has a stack, and then the rule changes while another tab
  // is shown. The last switch returns to a kept page, and the redirect must still stop it.
  h.router->shell()->goBranch(2);
  h.router->shell()->goBranch(0);
  profileAllowed = false;
  h.router->shell()->goBranch(2);
  EXPECT_EQ(h.router->location(), "/login");
}

}  // namespace
}  // namespace dorv::platform::router
