/*
 * Drives a whole Router through its public calls and checks what a user would see: the location,
 * the page stacks of the root navigator and of the tabs, and the widgets themselves. The tests
 * build a RouterHarness, which starts at /home unless told otherwise, and read the stacks straight
 * after a call without running an event loop. The recurring distinctions are go, which sets up a
 * target with its parents, push, which adds one page, and goBranch, which switches between kept
 * tab stacks. Later tests cover how PopScope objects answer back requests.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/router/pop_scope.h"
#include "platform/router/router_error.h"
#include "tests/platform/router/router_fixture.h"

namespace dorv::platform::router {
namespace {

using test::RouterHarness;

TEST(RouterNavigation, GoBuildsTheTargetWithItsParentsOnTheirNavigators) {
  struct Case {
    const char* name;
    QString location;
    QStringList root;
    int branch;  // -1: no shell shown
    QStringList branchStack;
  };
  // For /walls/w1/info the tab root /walls stays in the branch while the wall and its info page
  // lie on the root above the shell. For /users there is no shell at all, and only the last page
  // carries ?tab=x.
  const Case cases[] = {
      {"tab root", "/walls", {"[shell]"}, 1, {"/walls"}},
      {"inside a tab, covering the shell", "/walls/w1/info", {"[shell]", "/walls/w1", "/walls/w1/info"}, 1, {"/walls"}},
      {"inside a tab, on the tab", "/walls/list/3", {"[shell]"}, 1, {"/walls", "/walls/list/3"}},
      {"top-level nested", "/users/u1/followers", {"/users", "/users/u1", "/users/u1/followers"}, -1, {}},
      {"query kept on the target only", "/users/u1?tab=x", {"/users", "/users/u1?tab=x"}, -1, {}},
  };
  for (const auto& c : cases) {
    RouterHarness h;
    h.router->go(c.location);
    EXPECT_EQ(h.rootUris(), c.root) << c.name;
    if (c.branch >= 0) {
      ASSERT_NE(h.router->shell(), nullptr) << c.name;
      EXPECT_EQ(h.router->shell()->currentIndex(), c.branch) << c.name;
      EXPECT_EQ(h.branchUris(c.branch), c.branchStack) << c.name;
    } else {
      EXPECT_EQ(h.router->shell(), nullptr) << c.name;
    }
    EXPECT_EQ(h.router->location(), Location::parse(c.location).toString()) << c.name;
  }
}

TEST(RouterNavigation, PushPopAndResults) {
  RouterHarness h;
  EXPECT_EQ(h.router->location(), "/home");
  EXPECT_FALSE(h.router->canPop());

  std::vector<QString> results;
  h.router->push("/users/u1", {}, [&](const std::any& result) {
    results.push_back(result.has_value() ? std::any_cast<QString>(result) : QStringLiteral("(none)"));
  });
  // push adds only the target: /users, the parent that go would have put below it, is not there.
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]", "/users/u1"}));
  EXPECT_EQ(h.router->location(), "/users/u1");
  EXPECT_TRUE(h.router->canPop());

  EXPECT_TRUE(h.router->pop(QStringLiteral("done")));
  EXPECT_EQ(results, std::vector<QString>({"done"}));
  EXPECT_EQ(h.router->location(), "/home");
  EXPECT_FALSE(h.router->canPop());
  // With only the first page left, pop() throws rather than returning false, which is its answer
  // when a page refuses.
  EXPECT_THROW(h.router->pop(), RouterError);

  // A page that goes away without a pop tells its caller with an empty result.
  h.router->push("/users/u2", {},
                 [&](const std::any& result) { results.push_back(result.has_value() ? "value" : "(none)"); });
  h.router->go("/profile");
  EXPECT_EQ(results.back(), "(none)");
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]"}));
}

TEST(RouterNavigation, PushInsideATabStaysOnTheTab) {
  RouterHarness h;
  h.router->go("/walls");
  h.router->push("/walls/list/1");
  h.router->push("/walls/list/2");
  EXPECT_EQ(h.branchUris(1), QStringList({"/walls", "/walls/list/1", "/walls/list/2"}));
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]"}));
  h.router->pop();
  EXPECT_EQ(h.router->location(), "/walls/list/1");
}

TEST(RouterNavigation, PushReplacementSwapsTheTopPage) {
  RouterHarness h;
  h.router->push("/users/u1");
  h.router->pushReplacement("/users/u2");
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]", "/users/u2"}));
  // One pop leads straight home, as /users/u1 was swapped out and is not waiting below.
  h.router->pop();
  EXPECT_EQ(h.router->location(), "/home");
  EXPECT_TRUE(h.observer->calls.contains("replace root /users/u2 / /users/u1"))
      << h.observer->calls.join("\n").toStdString();
}

TEST(RouterNavigation, TabStacksSurviveTabSwitches) {
  RouterHarness h;
  // Held for the whole test; the check on it further down shows that go() into another tab reuses
  // the shell instead of building a new one.
  auto* shell = h.router->shell();
  ASSERT_NE(shell, nullptr);
  // A tab's stack is built when it is first shown.
  EXPECT_EQ(shell->branchNavigator(1), nullptr);

  shell->goBranch(1);
  EXPECT_EQ(h.router->location(), "/walls");
  h.router->push("/walls/list/7");
  // A marker that only survives if the widget itself is kept; a rebuilt page would have an empty
  // field.
  h.top()->field->setText("walls state");

  shell->goBranch(2);
  h.router->push("/profile/edit");
  EXPECT_EQ(h.router->location(), "/profile/edit");

  shell->goBranch(0);
  EXPECT_EQ(h.router->location(), "/home");
  EXPECT_FALSE(h.router->canPop());

  shell->goBranch(1);
  EXPECT_EQ(h.branchUris(1), QStringList({"/walls", "/walls/list/7"}));
  EXPECT_EQ(h.router->location(), "/walls/list/7");
  EXPECT_EQ(h.top()->field->text(), "walls state");
  EXPECT_EQ(h.branchUris(2), QStringList({"/profile", "/profile/edit"}));

  // Going back to the tab that is shown resets it to its first page, keeping that page.
  auto* wallsRoot = shell->branchNavigator(1)->pageAt(0);
  // With true the stack is cut back to its first page. The pointer check after it tells this from
  // building /walls again.
  shell->goBranch(1, true);
  EXPECT_EQ(h.branchUris(1), QStringList({"/walls"}));
  EXPECT_EQ(shell->branchNavigator(1)->pageAt(0), wallsRoot);
  EXPECT_EQ(h.branchUris(2), QStringList({"/profile", "/profile/edit"}));

  // A deep link into another tab keeps the other stacks too.
  h.router->go("/profile");
  // Entering /profile cuts that tab from two pages to one, since go() sets the stack to the target
  // and its parents.
  EXPECT_EQ(h.branchUris(2), QStringList({"/profile"}));
  EXPECT_EQ(shell->currentIndex(), 2);
  EXPECT_EQ(h.router->shell(), shell);

  EXPECT_THROW(shell->goBranch(3), RouterError);
}

TEST(RouterNavigation, TabSwitchTakesAwayPagesCoveringTheShell) {
  RouterHarness h;
  h.router->go("/walls/w1");
  ASSERT_EQ(h.rootUris(), QStringList({"[shell]", "/walls/w1"}));
  h.router->shell()->goBranch(0);
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]"}));
  EXPECT_EQ(h.router->location(), "/home");
}

// The pages that covered the shell belong to the tab they were opened in: set aside while another
// tab is shown (not closed), back with their state when the tab is, dropped when a location of that
// tab is entered.
TEST(RouterNavigation, PagesCoveringTheShellComeBackWithTheirTab) {
  RouterHarness h;
  h.router->go("/walls/w1");
  h.top()->field->setText("typed on the wall page");
  // Pointers to both covering pages are kept, so the checks can tell the same widget coming back
  // from an equal one built anew.
  QWidget* wallPage = h.router->rootNavigator()->topPage();
  bool resulted = false;
  h.router->push("/walls/create", {}, [&](const std::any&) { resulted = true; });
  QWidget* form = h.router->rootNavigator()->topPage();

  h.router->shell()->goBranch(2);
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]"}));
  EXPECT_EQ(h.router->location(), "/profile");
  EXPECT_FALSE(resulted) << "a page set aside is not closed";
  // The pages set aside belong to tab 1 alone, so going from tab 2 to tab 0 must not bring them
  // up.
  h.router->shell()->goBranch(0);
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]"}));

  h.router->shell()->goBranch(1);
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]", "/walls/w1", "/walls/create"}));
  EXPECT_EQ(h.router->location(), "/walls/create");
  EXPECT_EQ(h.router->rootNavigator()->topPage(), form);
  // isHidden() looks at this widget's own flag; isVisible() would also need its ancestors to be
  // shown.
  EXPECT_FALSE(form->isHidden());
  h.router->pop();
  EXPECT_EQ(h.router->rootNavigator()->topPage(), wallPage);
  EXPECT_EQ(h.top()->field->text(), "typed on the wall page");
  EXPECT_TRUE(resulted);

  // A location of the walls tab, entered from another tab, replaces what the tab kept.
  h.router->shell()->goBranch(0);
  h.router->go("/walls");
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]"}));
  // Leaving and returning shows that nothing kept from before comes back after go("/walls").
  h.router->shell()->goBranch(0);
  h.router->shell()->goBranch(1);
  EXPECT_EQ(h.rootUris(), QStringList({"[shell]"}));
  EXPECT_EQ(h.router->location(), "/walls");
}

TEST(RouterNavigation, AttachedObjectOnlyWithTheCallThatGaveIt) {
  struct Case {
    const char* name;
    std::function<void(Router&)> navigate;
    bool hasExtra;
  };
  const Case cases[] = {
      {"go with an object", [](Router& r) { r.go("/users/u1", QStringLiteral("wall")); }, true},
      {"push with an object", [](Router& r) { r.push("/users/u1", QStringLiteral("wall")); }, true},
      {"pushReplacement with an object", [](Router& r) { r.pushReplacement("/users/u1", QStringLiteral("wall")); },
       true},
      {"entered as a URL", [](Router& r) { r.go("/users/u1"); }, false},
  };
  for (const auto& c : cases) {
    RouterHarness h;
    c.navigate(*h.router);
    ASSERT_NE(h.top(), nullptr) << c.name;
    EXPECT_EQ(h.top()->state.hasExtra(), c.hasExtra) << c.name;
    EXPECT_EQ(h.router->currentState().hasExtra(), c.hasExtra) << c.name;
    if (c.hasExtra) {
      ASSERT_NE(h.top()->state.extraAs<QString>(), nullptr) << c.name;
      EXPECT_EQ(*h.top()->state.extraAs<QString>(), "wall") << c.name;
    }
  }

  // Through a redirect the object is dropped.
  RouterConfig config;
  // Hands back a new location for one path and nothing for others, so the start at /home is left
  // alone.
  config.redirect = [](const RouteState& state) -> std::optional<QString> {
    if (state.path == "/users/old") return QStringLiteral("/users/new");
    return std::nullopt;
  };
  RouterHarness h(std::move(config));
  h.router->push("/users/old", QStringLiteral("wall"));
  EXPECT_EQ(h.router->location(), "/users/new");
  EXPECT_FALSE(h.top()->state.hasExtra());
}

TEST(RouterNavigation, PagesKeptOrRebuiltByTheirKey) {
  RouterConfig config;
  config.routes = test::appLikeRoutes();
  // The profile page is keyed by its tab, so another tab builds a new page.
  auto& shell = config.routes.back();
  // Index 2 is the profile tab. ?tab=1 gives the key profile-tab-1, which ?tab=1&x=y shares, so
  // the page stays though the uri changes; ?tab=2 gives profile-tab-2 and a new page.
  shell.branches[2].routes[0].pageKey = [](const RouteState& state) {
    return QStringLiteral("profile-tab-") + state.queryParameter("tab").value_or("0");
  };
  RouterHarness h(std::move(config));
  h.router->go("/profile?tab=1");
  auto* first = h.top();
  first->field->setText("kept");
  h.router->go("/profile?tab=1&x=y");
  EXPECT_EQ(h.top(), first);
  EXPECT_EQ(h.router->location(), "/profile?tab=1&x=y");
  h.router->go("/profile?tab=2");
  EXPECT_NE(h.top(), first);
  EXPECT_EQ(h.top()->field->text(), "");
}

TEST(RouterNavigation, LocationSignalAndObservers) {
  RouterHarness h;
  QSignalSpy changes(h.router.get(), &Router::locationChanged);
  // Drops the calls made while the harness opened /home, so the list starts with the first push
  // below.
  h.observer->calls.clear();

  h.router->push("/users/u1");
  h.router->pop();
  h.router->go("/walls/w1");
  h.router->go("/walls");
  h.router->go("/walls");  // no change: no signal, no observer call
  h.router->pushReplacement("/walls/list/2");

  // Six navigations, of which the repeated go("/walls") changes nothing: five signals. The
  // observer has six entries because go("/walls/w1") pushes two pages, /walls on the tab and the
  // wall on the root.
  EXPECT_EQ(changes.count(), 5);
  const QStringList expected{
      "push root /users/u1 / [shell]", "pop root /users/u1 / [shell]",    "push branch-1 /walls / -",
      "push root /walls/w1 / [shell]", "remove root /walls/w1 / [shell]", "replace branch-1 /walls/list/2 / /walls",
  };
  EXPECT_EQ(h.observer->calls, expected) << h.observer->calls.join("\n").toStdString();
}

TEST(RouterNavigation, PagesRefuseOrTakeOverBackRequests) {
  RouterHarness h;
  h.router->push("/users/u1");
  std::vector<bool> told;
  // The scope hangs on the field, a child of the page, and still speaks for the whole page.
  auto* scope = new PopScope(h.top()->field, false, [&](bool didPop, const std::any&) { told.push_back(didPop); });

  // canPop() asks only whether there is a page to take off, so a refusing scope does not change
  // it.
  EXPECT_TRUE(h.router->canPop());
  EXPECT_FALSE(h.router->pop());
  EXPECT_FALSE(h.router->maybePop());
  EXPECT_EQ(h.router->location(), "/users/u1");
  EXPECT_EQ(told, std::vector<bool>({false, false}));

  // The page closes itself after it asked.
  h.router->forcePop();
  EXPECT_EQ(h.router->location(), "/home");

  // A page that lets pops through still learns of them.
  h.router->push("/users/u2");
  told.clear();
  new PopScope(h.top(), true, [&](bool didPop, const std::any&) { told.push_back(didPop); });
  EXPECT_TRUE(h.router->pop());
  EXPECT_EQ(told, std::vector<bool>({true}));
  (void)scope;
}

TEST(RouterNavigation, BackRequestWithNothingToPopReachesTheShell) {
  RouterConfig config;
  config.routes = test::appLikeRoutes();
  auto& shellRoute = config.routes.back();
  // Declared before the harness so that they outlive it; the scopes write to them by reference.
  std::vector<bool> shellTold;
  std::vector<bool> tabTold;
  // Puts the shell inside a frame of its own, giving a scope a widget that encloses all tabs.
  shellRoute.shellBuilder = [&](NavigationShell* shell) -> QWidget* {
    auto* frame = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(shell);
    new PopScope(frame, true, [&](bool didPop, const std::any&) { shellTold.push_back(didPop); });
    return frame;
  };
  RouterHarness h(std::move(config));
  new PopScope(h.top(), true, [&](bool didPop, const std::any&) { tabTold.push_back(didPop); });

  EXPECT_FALSE(h.router->maybePop());
  // false here means that nothing was popped, not that a scope refused: both scopes allow pops and
  // both are told.
  EXPECT_EQ(shellTold, std::vector<bool>({false}));
  EXPECT_EQ(tabTold, std::vector<bool>({false}));

  // A pop inside a tab is carried out by the tab and does not reach the shell's scope.
  h.router->shell()->goBranch(1);
  h.router->push("/walls/list/1");
  EXPECT_TRUE(h.router->maybePop());
  EXPECT_EQ(shellTold, std::vector<bool>({false}));
}

TEST(RouterNavigation, PageWithoutLocationOnTheRootNavigator) {
  RouterHarness h;
  auto* navigator = h.router->rootNavigator();
  auto* progress = new QWidget;
  new PopScope(progress, false);
  // A widget pushed directly has no location of its own, so it is addressed by the returned id.
  const int id = navigator->pushPage(progress, PageTransition::fadeIn(300, 300));
  // The location stays that of the page below; back requests cannot leave it.
  EXPECT_EQ(h.router->location(), "/home");
  EXPECT_TRUE(navigator->canPop());
  EXPECT_FALSE(h.router->pop());
  EXPECT_TRUE(navigator->containsPage(id));
  // Removal by id goes through although the scope just refused the pop. A second removal finds
  // nothing and returns false.
  EXPECT_TRUE(navigator->removePage(id));
  EXPECT_FALSE(navigator->removePage(id));
  EXPECT_FALSE(h.router->canPop());
}

TEST(RouterNavigation, RouterOfAPageWidget) {
  RouterHarness h;
  h.router->push("/users/u1");
  EXPECT_EQ(Router::of(h.top()->field), h.router.get());
  QWidget loose;
  EXPECT_EQ(Router::of(&loose), nullptr);
}

TEST(RouterNavigation, NavigationFromABuilderWaitsForTheCurrentOne) {
  RouterConfig config;
  // Null until the harness exists. Only the /bounce builder reads it, so the config must not start
  // there.
  Router* router = nullptr;
  config.routes.push_back(Route{.path = "/start", .builder = test::testPage()});
  config.routes.push_back(Route{.path = "/bounce", .builder = [&](const RouteState& state) -> QWidget* {
                                  // Called while go("/bounce") is still at work. The builder must
                                  // return its page all the same, and the inner navigation decides
                                  // where the router ends up.
                                  router->go("/start");
                                  return new test::TestPage(state);
                                }});
  config.initialLocation = "/start";
  RouterHarness h(std::move(config));
  router = h.router.get();
  h.router->go("/bounce");
  EXPECT_EQ(h.router->location(), "/start");
}

}  // namespace
}  // namespace dorv::platform::router
