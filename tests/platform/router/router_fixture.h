// Pages, observers and a route table shaped like the application's, for the router's tests.
#pragma once

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "platform/router/navigation_observer.h"
#include "platform/router/navigation_shell.h"
#include "platform/router/navigator.h"
#include "platform/router/route_state.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"

namespace dorv::platform::router::test {

// A page that remembers the state it was built with and has a text field to keep state in.
class TestPage : public QWidget {
 public:
  // The parameter hides the member of the same name, so the body reads the caller's state while
  // the member keeps its own copy for later checks.
  explicit TestPage(const RouteState& state) : state(state) {
    setObjectName(QStringLiteral("page:") + state.uri);
    auto* layout = new QVBoxLayout(this);
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    // A plain child widget paints no background, so without this a page beneath would show
    // through.
    setAutoFillBackground(true);
  }
  RouteState state;
  // Owned by the page through Qt's parent link. Tests type into it and read it back to tell a kept
  // page from a rebuilt one.
  QLineEdit* field;
};

// Each call of the returned builder makes a fresh page without a parent, so whoever calls it has
// to take the page over.
inline PageBuilder testPage() {
  return [](const RouteState& state) -> QWidget* { return new TestPage(state); };
}

// Gives null for null and for a widget of another class. TestPage has no Q_OBJECT of its own, so
// qobject_cast could not single it out.
inline TestPage* asPage(QWidget* widget) { return dynamic_cast<TestPage*>(widget); }

// Every observer call as one line: "push root /a over /b", "pop branch-1 /walls/w1 to /walls".
class RecordingObserver : public NavigationObserver {
 public:
  QStringList calls;
  void didPush(const PageInfo& page, const PageInfo* previous) override { record("push", page, previous); }
  void didPop(const PageInfo& page, const PageInfo* previous) override { record("pop", page, previous); }
  void didReplace(const PageInfo& page, const PageInfo& old) override { record("replace", page, &old); }
  void didRemove(const PageInfo& page, const PageInfo* previous) override { record("remove", page, previous); }

 private:
  // Tells four cases apart: no other page is "-", a page without a route state is "(page)", the
  // page keyed "shell" is "[shell]", and the rest show their uri. The null checks have to come
  // first.
  static QString uriOf(const PageInfo* page) {
    if (!page) return QStringLiteral("-");
    if (!page->state) return QStringLiteral("(page)");
    return page->state->pageKey == QLatin1String("shell") ? QStringLiteral("[shell]") : page->state->uri;
  }
  void record(const char* what, const PageInfo& page, const PageInfo* other) {
    // Pushing /users/u1 over the shell gives "push root /users/u1 / [shell]". One arg() call fills
    // all four places at once, so a %2F inside a uri is not taken for a place marker.
    calls.append(QStringLiteral("%1 %2 %3 / %4").arg(QLatin1String(what), page.navigator, uriOf(&page), uriOf(other)));
  }
};

// A small table of the application's shape: entry pages on the root, a shell with three tabs
// whose inner pages cover the shell, and top-level pages with nested children.
inline std::vector<Route> appLikeRoutes() {
  std::vector<Route> routes;
  routes.push_back(Route{.path = "/login", .builder = testPage()});
  routes.push_back(Route{
      .path = "/users",
      .builder = testPage(),
      .routes = {Route{
          .path = ":userId", .builder = testPage(), .routes = {Route{.path = "followers", .builder = testPage()}}}}});
  // Tests reach this entry as routes[2] and the shell as the last one, so keep both positions when
  // adding routes.
  routes.push_back(Route{
      .path = "/comp-panel",
      .builder = testPage(),
      .routes = {Route{.path = ":compId", .builder = testPage()}, Route{.path = "create", .builder = testPage()}}});
  ShellBranch home{.routes = {Route{.path = "/home", .builder = testPage(), .transition = PageTransition::none()}}};
  // The second tab. Pages marked onRootNavigator cover the shell, and info below :wallId follows
  // its parent there; list/:page has no mark and stays inside the tab.
  ShellBranch walls{.routes = {Route{.path = "/walls",
                                     .builder = testPage(),
                                     .transition = PageTransition::none(),
                                     .routes = {Route{.path = "create", .builder = testPage(), .onRootNavigator = true},
                                                Route{.path = ":wallId",
                                                      .builder = testPage(),
                                                      .onRootNavigator = true,
                                                      .routes = {Route{.path = "info", .builder = testPage()}}},
                                                Route{.path = "list/:page", .builder = testPage()}}}}};
  ShellBranch profile{.routes = {Route{.path = "/profile",
                                       .builder = testPage(),
                                       .transition = PageTransition::none(),
                                       .routes = {Route{.path = "edit", .builder = testPage()}}}}};
  routes.push_back(Route::shell({home, walls, profile}));
  return routes;
}

struct RouterHarness {
  std::unique_ptr<TransitionControl> transitions =
      std::make_unique<TransitionControl>(TransitionControl::Mode::Instant);
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  // Declared last, so it is destroyed first, while the transition control it was given as a bare
  // pointer still exists.
  std::unique_ptr<Router> router;

  explicit RouterHarness(RouterConfig config = {}) {
    // An empty table and the location "/" count as not set, so a config that asks to start at "/"
    // is moved to /home.
    if (config.routes.empty()) config.routes = appLikeRoutes();
    if (config.initialLocation == QLatin1String("/")) config.initialLocation = QStringLiteral("/home");
    config.transitions = transitions.get();
    config.observers.push_back(observer);
    router = std::make_unique<Router>(std::move(config));
    router->rootNavigator()->resize(400, 600);
  }

  // The page the user sees: the top of the current navigator.
  TestPage* top() const { return asPage(router->currentNavigator()->topPage()); }
  QStringList rootUris() const { return urisOf(router->rootNavigator()); }
  // A missing shell and a tab not shown yet both give "(none)", which differs from the empty list
  // of a navigator without pages.
  QStringList branchUris(int branch) const {
    auto* navigator = router->shell() ? router->shell()->branchNavigator(branch) : nullptr;
    return navigator ? urisOf(navigator) : QStringList{QStringLiteral("(none)")};
  }
  static QStringList urisOf(const Navigator* navigator) {
    QStringList uris;
    for (const auto& page : navigator->pages())
      uris.append(page.state
                      ? (page.state->pageKey == QLatin1String("shell") ? QStringLiteral("[shell]") : page.state->uri)
                      : QStringLiteral("(page)"));
    return uris;
  }
};

}  // namespace dorv::platform::router::test
