// The declarative URL router: a route table of pages at path patterns, redirects evaluated before
// every navigation and again on a refresh signal, an error page, observers, and shells that keep one
// navigation stack per tab. Its root navigator is the widget the application shows.
//
//   RouterConfig config;
//   config.routes = {
//       Route{.path = "/login", .builder = [](const RouteState&) -> QWidget* { return new LoginScreen; }},
//       Route::shell({ShellBranch{.routes = {Route{.path = "/walls", .builder = ..., .transition =
//       PageTransition::none(),
//                                                  .routes = {Route{.path = ":wallId", .builder = ..., .onRootNavigator
//                                                  = true}}}}},
//                     ...},
//                    [](NavigationShell* shell) -> QWidget* { return new MainShell(shell); }),
//   };
//   config.redirect = [&session](const RouteState& state) { return session.redirect(state); };
//   config.refreshListenable = &session;   // or router.refreshOn(object, &Object::changed)
//   Router router(std::move(config));
//   window->setCentralWidget(router.rootNavigator());
//   router.push("/walls/w1", wall);        // the wall travels along; a URL entry has none
#pragma once

#include <QObject>
#include <QPointer>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/router/navigator.h"
#include "platform/router/page_transition.h"
#include "platform/router/route.h"
#include "platform/router/route_state.h"

namespace dorv::platform::router {

class NavigationObserver;
class NavigationShell;
class RefreshListenable;
class RouteTable;
class TransitionControl;
struct RouteMatch;

struct RouterConfig {
  std::vector<Route> routes;
  QString initialLocation = QStringLiteral("/");
  // Runs before the routes' own redirects for every requested location, also one no route matches.
  RedirectHook redirect;
  // Redirects followed in a row; one more ends on the error page.
  int redirectLimit = 5;
  // Its notifications re-run the redirects of the current location (Router::refreshOn for others).
  RefreshListenable* refreshListenable = nullptr;
  // The page for a location that matches no route or cannot be built; `error` says why.
  PageBuilder errorBuilder;
  // The transition of routes that name none, and of the error page.
  PageTransition defaultTransition = PageTransition::fadeIn(
      200, 160, TransitionCurve{QEasingCurve(QEasingCurve::OutCubic), QEasingCurve(QEasingCurve::InCubic)});
  std::vector<std::shared_ptr<NavigationObserver>> observers;
  // How its navigators run transitions (null: animated, by a control of the root navigator's own).
  TransitionControl* transitions = nullptr;
};

class Router : public QObject {
  Q_OBJECT
 public:
  using ResultCallback = Navigator::ResultCallback;

  // Throws RouterError for an unusable route table. Starts at the initial location.
  explicit Router(RouterConfig config, QObject* parent = nullptr);
  ~Router() override;

  // The widget to show. The router deletes it unless a parent widget did so first.
  Navigator* rootNavigator() const { return root_; }
  // The router whose pages hold `widget`, or null.
  static Router* of(const QWidget* widget);

  // Replaces the stacks with the target's: its parent routes below it, on the navigators they
  // belong to. Pages that are already where they would be built (same route and page key) stay.
  void go(const QString& location, std::any extra = {});
  // Puts the target's page on top of the navigator it belongs to. `onResult` learns what it was
  // popped with (an empty result when it went away otherwise).
  void push(const QString& location, std::any extra = {}, ResultCallback onResult = {});
  // Like push, but the page on top goes away.
  void pushReplacement(const QString& location, std::any extra = {}, ResultCallback onResult = {});

  // True when a back request would pop a page (the innermost visible navigator holds more than one).
  bool canPop() const;
  // A back request: pops the top page unless it refuses (see PopScope). True when it was popped.
  // Throws RouterError when there is nothing to pop.
  bool pop(std::any result = {});
  // The system's back request: like pop, but with nothing to pop the visible pages' scopes are
  // told that it was not carried out and false is returned.
  bool maybePop(std::any result = {});
  // Pops the top page whatever its scopes say. Throws RouterError when there is nothing to pop.
  void forcePop(std::any result = {});

  // The state of the page on top (pages pushed without a location are skipped).
  const RouteState& currentState() const { return current_; }
  QString location() const { return current_.uri; }
  // The shell on screen, or null.
  NavigationShell* shell() const;
  // The navigator whose top page is on screen: the current tab's when the shell is on top.
  Navigator* currentNavigator() const;

  // Re-runs the redirects of the current location and follows them when they lead elsewhere.
  void refresh();
  template <class Sender, class Signal>
  void refreshOn(const Sender* sender, Signal signal) {
    QObject::connect(sender, signal, this, &Router::refresh);
  }

 signals:
  // The current location or the page that shows it changed.
  void locationChanged();

 private:
  friend class NavigationShell;
  struct Resolved;
  Resolved resolve(const QString& location, std::any extra);
  void apply(const Resolved& resolved);
  void goBranch(int index, bool initialLocation);
  Navigator::Page buildPage(int node, const RouteState& state);
  Navigator::Page buildErrorPage(RouteState state);
  RouteState stateFor(int node, const RouteMatch& match, const RouteState& leaf) const;
  std::vector<Navigator::Page> stackFor(Navigator* navigator, const std::vector<std::pair<int, RouteState>>& wanted);
  NavigationShell* ensureShell(int shellNode);
  Navigator* poppableNavigator() const;
  // The navigator a pushed page of `node` goes on; null when its tab is not on screen.
  Navigator* navigatorFor(int node);
  void watch(Navigator* navigator);
  void updateLocation();
  void run(std::function<void()> operation);

  RouterConfig config_;
  std::unique_ptr<RouteTable> table_;
  QPointer<QWidget> shellFrame_;
  QPointer<Navigator> root_;
  QPointer<NavigationShell> shell_;
  int shellPageId_ = 0;
  RouteState current_;
  int currentPageId_ = 0;
  int busy_ = 0;           // > 0 while an operation runs: location updates wait for its end
  bool building_ = false;  // inside redirects and builders: navigation requests are queued
  std::vector<std::function<void()>> queued_;
  // Per branch of the shown shell: the root navigator's pages that covered the shell while that
  // branch was shown, set aside while another branch is shown.
  std::vector<std::vector<Navigator::Page>> asideByBranch_;
  void dropAside(int branch);
  // Closes the pages of a destination of its own among `pages` (and every page above the first).
  void dropOtherDestinations(std::vector<Navigator::Page>& pages);
};

}  // namespace dorv::platform::router
