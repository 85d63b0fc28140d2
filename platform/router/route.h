// The route table's building blocks: pages at path patterns, nested routes, and shells whose
// branches keep one navigation stack per tab.
#pragma once

#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <vector>

#include "platform/router/page_transition.h"
#include "platform/router/route_state.h"

class QWidget;

namespace dorv::platform::router {

class NavigationShell;

// Builds the page of a location. The router owns the widget it returns.
using PageBuilder = std::function<QWidget*(const RouteState&)>;
// Returns the location to go to instead, or nothing to allow the request.
using RedirectHook = std::function<std::optional<QString>(const RouteState&)>;
// The key of a page: pages with equal keys at the same place of a stack are kept by go().
using PageKeyFunction = std::function<QString(const RouteState&)>;
// Builds the frame of a shell around its branches. The frame must put `shell` (the widget that
// shows the current branch) into itself; without a shell builder the shell widget is the page.
using ShellBuilder = std::function<QWidget*(NavigationShell* shell)>;

struct Route;

// One tab of a shell: its routes, shown on the tab's own navigator.
struct ShellBranch {
  std::vector<Route> routes;
  // Where the tab starts; empty means the path of its first route.
  QString initialLocation;
};

struct Route {
  // "/walls" at the top or inside a shell branch; relative ("info", ":wallId") below another route.
  // Empty for a shell.
  QString path;
  PageBuilder builder;
  // Runs after the router's own redirect when this route is part of the match (parents first).
  RedirectHook redirect;
  // Absent: the router's default page transition.
  std::optional<PageTransition> transition;
  // Absent: the matched path ("/walls/w1").
  PageKeyFunction pageKey;
  // A route inside a shell branch that is shown on the root navigator, covering the shell.
  bool onRootNavigator = false;
  // A destination of its own beside the shell's tabs (shown over the shell, reached from the
  // navigation rather than from a tab): its pages, and those opened from them, are never kept
  // with a tab while another tab is shown.
  bool ownDestination = false;
  std::vector<Route> routes;

  // A shell: branches instead of a path and a builder.
  std::vector<ShellBranch> branches;
  ShellBuilder shellBuilder;

  bool isShell() const { return !branches.empty(); }
  static Route shell(std::vector<ShellBranch> branches, ShellBuilder builder = {}) {
    Route route;
    route.branches = std::move(branches);
    route.shellBuilder = std::move(builder);
    return route;
  }
};

}  // namespace dorv::platform::router
