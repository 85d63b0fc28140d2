/*
 * Turns locations into pages and keeps the navigators' stacks in step with them. go(), push(),
 * pushReplacement(), goBranch() and refresh() hand their work to run(); there resolve() follows
 * the redirects to a match or an error, and apply() or a single push changes the stacks.
 * Afterwards updateLocation() reads the top page back into current_, so the stacks decide what the
 * location is. ensureShell() sets shell_, shellFrame_ and shellPageId_ together, and
 * asideByBranch_ holds the root pages lifted off a tab while another is shown.
 */
#include "platform/router/router.h"

#include <QLabel>
#include <QUrl>

#include <algorithm>

#include "platform/router/navigation_observer.h"
#include "platform/router/navigation_shell.h"
#include "platform/router/refresh_listenable.h"
#include "platform/router/route_table.h"
#include "platform/router/router_error.h"
#include "platform/router/transition_control.h"

namespace dorv::platform::router {
namespace {

// Negative, so it equals no table index and stackFor() never keeps an error page in place of a
// wanted one.
constexpr int kErrorNode = -2;
constexpr const char kRouterProperty[] = "dorvRouter";

// Sets a flag for the life of a scope and restores the old value afterwards.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  // Runs on an exception too; a flag left set would make run() queue every later navigation.
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// Parameters are held decoded and must be encoded again: wallId "a/b" in "/walls/:wallId" gives
// "/walls/a%2Fb".
QString fillPattern(const PathPattern& pattern, const QHash<QString, QString>& parameters) {
  if (pattern.segments().isEmpty()) return QStringLiteral("/");
  QString path;
  for (const auto& segment : pattern.segments()) {
    path += QLatin1Char('/');
    path +=
        segment.parameter ? QString::fromLatin1(QUrl::toPercentEncoding(parameters.value(segment.text))) : segment.text;
  }
  return path;
}

QWidget* defaultErrorPage(const RouteState& state) {
  auto* label = new QLabel(QStringLiteral("No page for %1\n%2").arg(state.uri, state.error));
  // The text contains the requested location, which must not be interpreted as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("routeErrorPage"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setAutoFillBackground(true);
  return label;
}

}  // namespace

// Whenever match is empty, state.error says why.
struct Router::Resolved {
  RouteState state;                 // of the target, or of the error page
  std::optional<RouteMatch> match;  // none: the error page
};

Router::Router(RouterConfig config, QObject* parent) : QObject(parent), config_(std::move(config)) {
  table_ = std::make_unique<RouteTable>(std::move(config_.routes));
  config_.routes.clear();
  root_ = new Navigator(QStringLiteral("root"), config_.transitions);
  root_->setProperty(kRouterProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  watch(root_);
  if (config_.refreshListenable) refreshOn(config_.refreshListenable, &RefreshListenable::changed);
  // The start location may come from outside (the platform's start route): one that is not a
  // path shows the error page instead of leaving the window empty.
  run([this] { apply(resolve(config_.initialLocation, {})); });
}

Router::~Router() {
  queued_.clear();
  delete root_.data();
}

// Climbs from the widget itself through its parents to the root navigator, which carries the
// property set in the constructor; null when no ancestor has it.
Router* Router::of(const QWidget* widget) {
  for (auto* at = widget; at; at = at->parentWidget()) {
    if (auto* router = qobject_cast<Router*>(at->property(kRouterProperty).value<QObject*>())) return router;
  }
  return nullptr;
}

void Router::watch(Navigator* navigator) {
  navigator->setObservers(&config_.observers);
  // One operation may change several stacks. While busy_ is above 0 these changes are ignored and
  // run() reads the location once at the end; a change outside run(), such as a pop, is read at
  // once.
  connect(navigator, &Navigator::stackChanged, this, [this] {
    if (busy_ == 0) updateLocation();
  });
}

// Runs an operation and then brings the location up to date. A call from inside a running
// operation is carried out at once, but leaves the update and the queue to the outermost call; a
// call from a builder or redirect waits in queued_.
void Router::run(std::function<void()> operation) {
  if (!root_) throw RouterError(QStringLiteral("the root navigator of this router was deleted"));
  if (building_) {
    // A builder or a redirect asked to navigate: do it once the current navigation is over.
    queued_.push_back(std::move(operation));
    return;
  }
  struct Busy {
    Router* router;
    explicit Busy(Router* r) : router(r) { ++router->busy_; }
    ~Busy() { --router->busy_; }
  };
  {
    Busy busy(this);
    operation();
  }
  if (busy_ > 0) return;
  // Before the queue, so that a waiting refresh() starts from the location just reached.
  updateLocation();
  while (!queued_.empty()) {
    auto next = std::move(queued_.front());
    // Taken out before it runs, because the inner run() works through the same queue and would
    // otherwise carry it out again.
    queued_.erase(queued_.begin());
    run(std::move(next));
  }
}

// Each round parses, matches and asks the redirects, and ends when none sends the request
// elsewhere. Failures come back as a state with an error and no match, which the callers turn into
// an error page.
Router::Resolved Router::resolve(const QString& location, std::any extra) {
  QString requested = location;
  QStringList visited{location};
  int redirects = 0;
  for (;;) {
    Resolved resolved;
    Location parsed;
    try {
      parsed = Location::parse(requested);
    } catch (const RouterError& error) {
      resolved.state.uri = resolved.state.path = requested;
      resolved.state.error = error.reason();
      return resolved;
    }
    auto& state = resolved.state;
    state.uri = parsed.toString();
    state.path = parsed.path;
    state.queryItems = parsed.query;
    state.extra = extra;
    resolved.match = table_->match(parsed.path);
    if (resolved.match) {
      state.matchedPattern = table_->node(resolved.match->leaf).pattern->text();
      state.pathParameters = resolved.match->parameters;
    }

    std::optional<QString> target;
    try {
      FlagScope building(building_);
      // Asked even when no route matches, so it can send an unknown path somewhere useful.
      if (config_.redirect) target = config_.redirect(state);
      if (!target && resolved.match) {
        // The first route with an answer ends the search, so a parent's redirect takes precedence
        // over its child's. Redirects set on shells are not asked.
        for (const int index : resolved.match->chain) {
          const auto& node = table_->node(index);
          if (node.isShell() || !node.route->redirect) continue;
          target = node.route->redirect(stateFor(index, *resolved.match, state));
          if (target) break;
        }
      }
    } catch (const std::exception& error) {
      resolved.match.reset();
      state.matchedPattern.clear();
      state.error = QStringLiteral("a redirect of \"%1\" failed: %2").arg(state.uri, QString::fromUtf8(error.what()));
      return resolved;
    }

    // A target equal to where the request already is means "stay". Both spellings count: "/walls/"
    // is normalised to the uri "/walls", and a hook returning either one ends the loop.
    if (!target || *target == state.uri || *target == requested) {
      if (!resolved.match) state.error = QStringLiteral("no route matches \"%1\"").arg(state.uri);
      return resolved;
    }
    visited.append(*target);
    // With a limit of 5 the fifth redirect is still followed and the sixth gives the error.
    if (++redirects > config_.redirectLimit) {
      Resolved failed;
      failed.state.uri = location;
      failed.state.path = location.section(QLatin1Char('?'), 0, 0);
      failed.state.error = QStringLiteral("too many redirects (more than %1): %2")
                               .arg(config_.redirectLimit)
                               .arg(visited.join(QStringLiteral(" -> ")));
      return failed;
    }
    requested = *target;
    // A location reached through a redirect carries no attached object.
    extra.reset();
  }
}

// Gives each route of the chain the state its page is built from. The leaf gets everything. A
// parent gets the state of its own path: for "/walls/w1/info?tag=x" the parent "/walls/:wallId"
// sees "/walls/w1" without query or extra, so by default its key is the one it has when opened
// directly and go() can keep its page. A shell gets the leaf's location, but no extra.
RouteState Router::stateFor(int index, const RouteMatch& match, const RouteState& leaf) const {
  const auto& node = table_->node(index);
  RouteState state;
  if (index == match.leaf) {
    state = leaf;
  } else if (node.isShell()) {
    state.uri = leaf.uri;
    state.path = leaf.path;
    state.queryItems = leaf.queryItems;
    state.pathParameters = leaf.pathParameters;
  } else {
    state.matchedPattern = node.pattern->text();
    for (const auto& segment : node.pattern->segments())
      if (segment.parameter) state.pathParameters.insert(segment.text, match.parameters.value(segment.text));
    state.path = fillPattern(*node.pattern, state.pathParameters);
    state.uri = state.path;
  }
  if (node.isShell())
    state.pageKey = QStringLiteral("shell");
  else
    state.pageKey = node.route->pageKey ? node.route->pageKey(state) : state.path;
  return state;
}

// Falls back to the plain label when the configured builder throws or returns null; the first
// error stays in the text and the builder's own is appended.
Navigator::Page Router::buildErrorPage(RouteState state) {
  Navigator::Page page;
  page.id = Navigator::nextPageId();
  page.routeNode = kErrorNode;
  page.transition = config_.defaultTransition;
  state.matchedPattern.clear();
  state.pageKey = QStringLiteral("error");
  QWidget* widget = nullptr;
  if (config_.errorBuilder) {
    try {
      FlagScope building(building_);
      widget = config_.errorBuilder(state);
    } catch (const std::exception& error) {
      state.error += QStringLiteral("; the error page failed: ") + QString::fromUtf8(error.what());
    }
  }
  page.widget = widget ? widget : defaultErrorPage(state);
  page.state = std::move(state);
  return page;
}

// A missing builder, an exception or a null widget becomes an error page, so callers need no
// failure path of their own. The page is on no stack yet; the caller has to place it.
Navigator::Page Router::buildPage(int index, const RouteState& state) {
  const auto& route = *table_->node(index).route;
  if (!route.builder) {
    auto failed = state;
    failed.error = QStringLiteral("the route \"%1\" only redirects and has no page").arg(state.matchedPattern);
    return buildErrorPage(failed);
  }
  QWidget* widget = nullptr;
  try {
    FlagScope building(building_);
    widget = route.builder(state);
  } catch (const std::exception& error) {
    auto failed = state;
    failed.error = QStringLiteral("the page of \"%1\" failed: %2").arg(state.uri, QString::fromUtf8(error.what()));
    return buildErrorPage(failed);
  }
  if (!widget) {
    auto failed = state;
    failed.error = QStringLiteral("the page builder of \"%1\" returned no page").arg(state.matchedPattern);
    return buildErrorPage(failed);
  }
  Navigator::Page page;
  page.id = Navigator::nextPageId();
  page.widget = widget;
  page.routeNode = index;
  page.transition = route.transition.value_or(config_.defaultTransition);
  page.state = state;
  return page;
}

// Pages are kept from the bottom up while route and key agree at the same position. After the
// first difference all are built anew: from "/walls/w1/info" to "/walls/w2/info" the page of
// "/walls" can stay, the two above it are replaced. A shell entry reuses the current frame, so
// ensureShell() must have run before.
std::vector<Navigator::Page> Router::stackFor(Navigator* navigator,
                                              const std::vector<std::pair<int, RouteState>>& wanted) {
  std::vector<Navigator::Page> pages;
  bool keeping = true;
  const auto& old = navigator->pages();
  for (size_t i = 0; i < wanted.size(); ++i) {
    const auto& [index, state] = wanted[i];
    if (table_->node(index).isShell()) {
      Navigator::Page page;
      page.id = shellPageId_;
      page.widget = shellFrame_;
      page.routeNode = index;
      page.transition = table_->node(index).route->transition.value_or(config_.defaultTransition);
      page.state = state;
      pages.push_back(std::move(page));
      continue;
    }
    if (keeping && i < old.size() && old[i].routeNode == index && old[i].widget && old[i].state &&
        old[i].state->pageKey == state.pageKey) {
      // Id and widget stay and only the state is replaced: a new query or extra is recorded, but
      // the builder does not run again.
      auto kept = old[i];
      kept.state = state;
      pages.push_back(std::move(kept));
      continue;
    }
    keeping = false;
    pages.push_back(buildPage(index, state));
  }
  return pages;
}

NavigationShell* Router::ensureShell(int shellNode) {
  // The same shell is reused while its frame exists, which preserves the stacks of its other tabs.
  if (shell_ && shell_->shellNode_ == shellNode && shellFrame_) return shell_;
  const auto& route = *table_->node(shellNode).route;
  auto* shell = new NavigationShell(this, shellNode, static_cast<int>(route.branches.size()));
  QWidget* frame = shell;
  if (route.shellBuilder) {
    FlagScope building(building_);
    frame = route.shellBuilder(shell);
    if (!frame) frame = shell;
  }
  if (frame != shell && !frame->isAncestorOf(shell)) {
    delete frame;
    // A shell that was given some other parent is left to that parent.
    if (!shell->parent()) delete shell;
    throw RouterError(QStringLiteral("the shell builder did not put the navigation shell into its frame"));
  }
  // Recorded only after the checks, so a failing shell builder leaves the previous shell in place.
  shell_ = shell;
  shellFrame_ = frame;
  shellPageId_ = Navigator::nextPageId();
  return shell;
}

// Replaces the stacks with those of the resolved location. The chain is divided by navigator:
// shell, "/walls" and an "info" with onRootNavigator give shell and info on the root, and "/walls"
// on the tab. The shell comes first because the root's stack needs its frame and page id.
void Router::apply(const Resolved& resolved) {
  if (!resolved.match) {
    root_->setStack({buildErrorPage(resolved.state)});
  } else {
    const auto& match = *resolved.match;
    std::vector<std::pair<int, RouteState>> rootWanted;
    std::vector<std::pair<int, RouteState>> branchWanted;
    int shellNode = -1;
    int branch = -1;
    for (const int index : match.chain) {
      const auto& node = table_->node(index);
      auto state = stateFor(index, match, resolved.state);
      if (node.isShell()) {
        shellNode = index;
        rootWanted.emplace_back(index, std::move(state));
        continue;
      }
      if (branch == -1) branch = node.branch;
      if (node.onRoot)
        rootWanted.emplace_back(index, std::move(state));
      else
        branchWanted.emplace_back(index, std::move(state));
    }
    auto rootPages = std::vector<Navigator::Page>();
    if (shellNode != -1) {
      auto* shell = ensureShell(shellNode);
      // Read before setCurrent() below, or a tab switch could not be noticed.
      const int shownBranch = shell->currentIndex();
      // A location inside a branch replaces what that branch had set aside.
      dropAside(branch);
      if (!branchWanted.empty()) {
        auto* navigator = shell->ensureNavigator(branch);
        navigator->setStack(stackFor(navigator, branchWanted));
      }
      shell->setCurrent(branch);
      rootPages = stackFor(root_, rootWanted);
      // Only one navigator animates: a tab switch has no transition, and when the root's top
      // changes too its transition shows the tab as it ends up.
      const auto* rootTop = root_->topEntry();
      // The shell's page is always among rootPages here, so back() is valid.
      const bool rootTopChanges = !rootTop || rootTop->id != rootPages.back().id;
      if (auto* navigator = shell->branchNavigator(branch); navigator && (rootTopChanges || shownBranch != branch))
        navigator->finishTransition();
    } else {
      rootPages = stackFor(root_, rootWanted);
    }
    root_->setStack(std::move(rootPages));
  }
  // Once its page has left the root stack the shell must not be used again, and the pages set
  // aside for its tabs have nowhere to return to.
  if (shell_ && !root_->containsPage(shellPageId_)) {
    shell_ = nullptr;
    shellFrame_ = nullptr;
  }
  if (!shell_)
    for (int b = 0; b < int(asideByBranch_.size()); ++b) dropAside(b);
}

// The list is emptied before the callbacks run, since a callback may navigate and reach this list
// again. Each waiting caller gets an empty result. The list has no size until goBranch() first
// sets it; until then any index is out of range and nothing happens.
void Router::dropAside(int branch) {
  if (branch < 0 || branch >= int(asideByBranch_.size())) return;
  std::vector<Navigator::Page> pages = std::move(asideByBranch_[size_t(branch)]);
  asideByBranch_[size_t(branch)].clear();
  for (auto& page : pages) {
    if (page.widget) page.widget->deleteLater();
    if (page.onResult) page.onResult(std::any());
  }
}

// Cuts at the first page whose route is a destination of its own and drops everything from there
// up: of A, own, B only A stays. Error pages have a negative node and are not looked up.
void Router::dropOtherDestinations(std::vector<Navigator::Page>& pages) {
  const auto own = std::find_if(pages.begin(), pages.end(), [this](const Navigator::Page& page) {
    if (page.routeNode < 0 || page.routeNode >= table_->nodeCount()) return false;
    const Route* route = table_->node(page.routeNode).route;
    return route && route->ownDestination;
  });
  std::vector<Navigator::Page> dropped(std::make_move_iterator(own), std::make_move_iterator(pages.end()));
  pages.erase(own, pages.end());
  for (auto& page : dropped) {
    if (page.widget) page.widget->deleteLater();
    if (page.onResult) page.onResult(std::any());
  }
}

void Router::go(const QString& location, std::any extra) {
  // Parsed only for its exception: a malformed location fails at the caller, even if the
  // navigation itself would be queued. resolve() would show an error page instead.
  Location::parse(location);
  run([this, location, extra = std::move(extra)] { apply(resolve(location, extra)); });
}

// Finds the navigator a page is pushed on and, for a route in a tab, switches to that tab. Null
// means that the route's shell is not on the root stack or its tab has no pages yet; the callers
// then use apply(), which creates both.
Navigator* Router::navigatorFor(int index) {
  const auto& node = table_->node(index);
  if (node.onRoot) return root_;
  if (!shell_ || shell_->shellNode_ != node.shell || !root_->containsPage(shellPageId_)) return nullptr;
  auto* navigator = shell_->branchNavigator(node.branch);
  if (!navigator || navigator->depth() == 0) return nullptr;
  shell_->setCurrent(node.branch);
  return navigator;
}

void Router::push(const QString& location, std::any extra, ResultCallback onResult) {
  Location::parse(location);
  run([this, location, extra = std::move(extra), onResult = std::move(onResult)] {
    auto resolved = resolve(location, extra);
    if (!resolved.match) {
      auto page = buildErrorPage(resolved.state);
      page.onResult = onResult;
      root_->push(std::move(page));
      return;
    }
    auto* navigator = navigatorFor(resolved.match->leaf);
    if (!navigator) {
      // The tab of the target is not on screen: go there with its parents instead.
      apply(resolved);
      return;
    }
    auto page = buildPage(resolved.match->leaf, stateFor(resolved.match->leaf, *resolved.match, resolved.state));
    // A pushed page is never taken for a page that go() would build.
    page.state->pageKey = QStringLiteral("push-%1").arg(page.id);
    page.onResult = onResult;
    navigator->push(std::move(page));
  });
}

void Router::pushReplacement(const QString& location, std::any extra, ResultCallback onResult) {
  Location::parse(location);
  run([this, location, extra = std::move(extra), onResult = std::move(onResult)] {
    auto resolved = resolve(location, extra);
    Navigator* navigator = root_;
    Navigator::Page page;
    if (!resolved.match) {
      page = buildErrorPage(resolved.state);
    } else {
      navigator = navigatorFor(resolved.match->leaf);
      if (!navigator) {
        apply(resolved);
        return;
      }
      page = buildPage(resolved.match->leaf, stateFor(resolved.match->leaf, *resolved.match, resolved.state));
      page.state->pageKey = QStringLiteral("push-%1").arg(page.id);
    }
    page.onResult = onResult;
    // Read after navigatorFor(), which may have switched the tab.
    auto* current = currentNavigator();
    if (current == navigator) {
      navigator->replaceTop(std::move(page));
      return;
    }
    // The new page belongs on another navigator, so the old top is removed separately, and only if
    // a page remains below it.
    if (current && current->canPop()) current->removePage(current->topEntry()->id);
    navigator->push(std::move(page));
  });
}

// Shows a tab as it was left, together with the root pages that covered it, or at its initial
// location when asked to or when the tab has no pages.
void Router::goBranch(int index, bool initialLocation) {
  run([this, index, initialLocation] {
    if (!shell_) throw RouterError(QStringLiteral("no shell is shown"));
    if (index < 0 || index >= shell_->branchCount())
      throw RouterError(QStringLiteral("the shell has no branch %1").arg(index));
    const int shown = shell_->currentIndex();
    const bool covered = root_->topEntry() && root_->topEntry()->id != shellPageId_;
    // The shown tab again, under a page that asks before it goes (unsaved changes): the page is
    // asked as a back request would ask it, and nothing else happens.
    if (index == shown && covered && root_->topPageRefusesPop()) {
      root_->pop();
      return;
    }
    if (asideByBranch_.size() != size_t(shell_->branchCount())) asideByBranch_.resize(size_t(shell_->branchCount()));
    // The pages over the shell belong to the tab that was shown: kept aside while another tab is.
    if (index != shown && shown >= 0) {
      // Clears what is left from earlier before the slot is overwritten, so that those pages are
      // deleted and their callers answered.
      dropAside(shown);
      asideByBranch_[size_t(shown)] = root_->setAsidePagesAbove(shellPageId_);
      dropOtherDestinations(asideByBranch_[size_t(shown)]);
    }
    auto* navigator = shell_->branchNavigator(index);
    if (initialLocation || !navigator || navigator->depth() == 0) {
      dropAside(index);
      apply(resolve(table_->branchInitialLocation(shell_->shellNode_, index), {}));
      return;
    }
    // The tab's own location must still be allowed.
    const RouteState* top = nullptr;
    const auto& aside = asideByBranch_[size_t(index)];
    // The topmost page decides: first the pages set aside, from the top down, then the tab's own
    // stack.
    for (auto it = aside.rbegin(); it != aside.rend() && !top; ++it)
      if (it->state && it->widget) top = &*it->state;
    for (auto it = navigator->pages().rbegin(); it != navigator->pages().rend() && !top; ++it)
      if (it->state) top = &*it->state;
    if (top) {
      auto resolved = resolve(top->uri, top->extra);
      // A different uri means that a redirect now sends this page elsewhere, for example after
      // signing out; the tab then opens there instead of returning to its old pages.
      if (!resolved.match || resolved.state.uri != top->uri) {
        dropAside(index);
        apply(resolved);
        return;
      }
    }
    // Pages on the root navigator above the shell go away: the tab is shown.
    std::vector<Navigator::Page> below;
    for (const auto& page : root_->pages()) {
      below.push_back(page);
      if (page.id == shellPageId_) break;
    }
    // Mostly for the shown tab chosen again: on a switch the covering pages have been set aside
    // above.
    if (below.size() != root_->pages().size()) root_->setStack(std::move(below));
    shell_->setCurrent(index);
    if (index != shown) {
      std::vector<Navigator::Page> back = std::move(asideByBranch_[size_t(index)]);
      asideByBranch_[size_t(index)].clear();
      root_->restorePages(std::move(back));
    }
  });
}

// The tab's navigator counts only while the shell is the root's top page; any page over it makes
// the root current.
Navigator* Router::currentNavigator() const {
  const auto* top = root_ ? root_->topEntry() : nullptr;
  if (top && shell_ && top->id == shellPageId_) {
    if (auto* branch = shell_->branchNavigator(shell_->currentIndex())) return branch;
  }
  return root_;
}

// The tab's own pages go first, then those on the root. Null when neither has a page to give up.
Navigator* Router::poppableNavigator() const {
  auto* inner = currentNavigator();
  if (inner && inner != root_ && inner->canPop()) return inner;
  if (root_ && root_->canPop()) return root_;
  return nullptr;
}

bool Router::canPop() const { return poppableNavigator() != nullptr; }

NavigationShell* Router::shell() const { return shell_; }

bool Router::pop(std::any result) {
  auto* navigator = poppableNavigator();
  if (!navigator) throw RouterError(QStringLiteral("there is nothing to pop at \"%1\"").arg(current_.uri));
  return navigator->pop(result);
}

// Unlike pop() this does not throw when nothing can be popped: the current navigator, and the root
// if it is another one, are told of the request, and the result is false.
bool Router::maybePop(std::any result) {
  if (auto* navigator = poppableNavigator()) return navigator->pop(result);
  auto* inner = currentNavigator();
  if (inner) inner->notifyBackNotCarriedOut(result);
  if (root_ && inner != root_) root_->notifyBackNotCarriedOut(result);
  return false;
}

void Router::forcePop(std::any result) {
  auto* navigator = poppableNavigator();
  if (!navigator) throw RouterError(QStringLiteral("there is nothing to pop at \"%1\"").arg(current_.uri));
  navigator->forcePop(result);
}

void Router::refresh() {
  // A refresh signal may still arrive while the view tree that held the navigator is being torn
  // down (a session ending); with no navigator there is nothing to re-evaluate.
  if (!root_) return;
  run([this] {
    if (current_.uri.isEmpty()) return;
    auto resolved = resolve(current_.uri, current_.extra);
    if (!resolved.match) {
      // An empty pattern marks the error page. If it already shows this uri it is left alone
      // instead of being rebuilt on every signal.
      const bool alreadyShown = current_.matchedPattern.isEmpty() && current_.uri == resolved.state.uri;
      if (!alreadyShown) apply(resolved);
      return;
    }
    // The same uri means that the redirects still allow the location, so the pages stay untouched.
    if (resolved.state.uri != current_.uri) apply(resolved);
  });
}

// Searches the root stack from the top for a page with a state. At the shell it continues in the
// shown tab and stops there, so pages below the shell never become the location.
void Router::updateLocation() {
  const Navigator::Page* found = nullptr;
  if (root_) {
    const auto& pages = root_->pages();
    for (auto it = pages.rbegin(); it != pages.rend() && !found; ++it) {
      if (it->id == shellPageId_ && shell_) {
        if (auto* branch = shell_->branchNavigator(shell_->currentIndex())) {
          const auto& inner = branch->pages();
          for (auto at = inner.rbegin(); at != inner.rend() && !found; ++at)
            if (at->state) found = &*at;
        }
        break;
      }
      if (it->state) found = &*it;
    }
  }
  if (!found) {
    // An id of 0 stands for no page; a stack that stays empty is not announced again.
    if (currentPageId_ == 0) return;
    current_ = RouteState();
    currentPageId_ = 0;
    emit locationChanged();
    return;
  }
  // Compared before current_ is overwritten. A change of extra alone is stored without a signal,
  // and the signal comes last so that listeners read the new location.
  const bool changed = found->id != currentPageId_ || found->state->uri != current_.uri;
  current_ = *found->state;
  currentPageId_ = found->id;
  if (changed) emit locationChanged();
}

}  // namespace dorv::platform::router
