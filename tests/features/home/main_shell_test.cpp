// The main shell inside a router and the desktop frame: bar or rail by width,
// one stack per tab, the back request walking the tab history, the leave question, the published
// tab and the start tasks.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/assets/assets.h"
#include "core/router/screen_registry.h"
#include "core/theme/app_colors.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/interaction.h"
#include "features/home/presentation/app_nav_icon.h"
#include "features/home/presentation/app_nav_rail.h"
#include "features/home/presentation/internal/bottom_bar.h"
#include "features/home/presentation/internal/nav_items.h"
#include "features/home/presentation/main_shell.h"
#include "features/home/presentation/providers/shell_state_providers.h"
#include "features/home/presentation/shell_nav.h"
#include "features/home/presentation/shell_neighbours.h"
#include "features/invites/presentation/invite_providers.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/frame_hooks.h"
#include "platform/router/navigation_shell.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"
#include "tests/support/fake_time.h"
#include "tests/support/render.h"
#include "tests/support/settle.h"

namespace dorv::home {
namespace {

using namespace std::chrono_literals;
using platform::router::PageTransition;
using platform::router::Route;
using platform::router::RouteState;
using platform::router::ShellBranch;

// Each fake method appends one entry to calls when its body runs and then finishes without doing
// any real work. Entries are the method's name, plus a space and the uid or friend's name where
// there is one, so a test can count exact strings such as "uploadDeviceFlags u1" or filter by the
// name alone.
class FakeServices final : public ShellServices {
 public:
  QStringList calls;
  // The answer mayOpenCompPanel gives. Tests flip it between taps on the same shell; it is read
  // when the call runs, not when the shell is built.
  bool mayOpen = false;
  platform::async::Task<void> uploadDeviceFlags(const QString& uid) override {
    calls << "uploadDeviceFlags " + uid;
    co_return;
  }
  platform::async::Task<void> checkForUpdateAndPrompt(QWidget*) override {
    calls << "checkForUpdate";
    co_return;
  }
  platform::async::Task<bool> mayOpenCompPanel(platform::state::ProviderContainer&) override {
    calls << "mayOpenCompPanel";
    co_return mayOpen;
  }
  platform::async::Task<void> showOrganizerAccessSheet(QWidget*) override {
    calls << "showOrganizerAccessSheet";
    co_return;
  }
  void showFriendsToast(QWidget*, const QString& name, const std::optional<QString>&) override {
    calls << "showFriendsToast " + name;
  }
};

// The app shell's stand-in page, named by its location.
QWidget* page(const RouteState& state) {
  auto* widget = new core::PlaceholderScreen(state.matchedPattern, core::ScreenArguments{state.uri, {}, {}});
  // Named by the uri, not the matched pattern, so that top() can tell /walls/list/2 from
  // /walls/list/3, which share one route.
  widget->setObjectName("page:" + state.uri);
  return widget;
}

// The order of the branches is the tab index used as a bare number all through the tests: 0 home,
// 1 walls, 2 training, 3 meetups, 4 profile. Moving a branch changes what tapBar(1), "railItem:1"
// and tab() mean.
std::vector<Route> shellRoutes() {
  // Makes a branch with a single root route and no page transition; children are nested under that
  // root, so "list/:page" under /walls is reached as /walls/list/2.
  auto tab = [](const char* path, std::vector<Route> children = {}) {
    return ShellBranch{
        {Route{.path = path, .builder = page, .transition = PageTransition::none(), .routes = std::move(children)}},
        {}};
  };
  std::vector<Route> routes;
  // Lies beside the shell, not in a branch, so it belongs to no tab. A wall's page also covers the
  // shell, through onRootNavigator, but is expected to come back with its tab; this route, marked
  // ownDestination, is expected to be gone after a tab change.
  routes.push_back(Route{.path = "/comp-panel", .builder = page, .ownDestination = true});
  // Outside the shell as well: going here takes the MainShell away, which is how the tests play a
  // sign-out.
  routes.push_back(Route{.path = "/signed-out", .builder = page});
  routes.push_back(
      Route::shell({tab("/home"),
                    tab("/walls", {Route{.path = "list/:page", .builder = page},
                                   Route{.path = ":wallId", .builder = page, .onRootNavigator = true}}),
                    tab("/training"), tab("/meetups"), tab("/profile")},
                   [](platform::router::NavigationShell* shell) -> QWidget* { return new MainShell(shell); }));
  return routes;
}

// Meetups created after the last look: 3 until the user looks at them.
const QDateTime kStart = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);

// Three upcoming meetups of other users, created just after the start.
platform::async::Stream<invites::InviteList> threeNewMeetups(platform::state::Ref&) {
  // The owner must differ from the fixture's default user "u1", since these stand for other
  // people's meetups; the user's own and friends' lists are empty, so the expected badge of 3
  // comes from here alone.
  invites::InviteList list;
  for (int i = 0; i < 3; ++i) {
    invites::Invite invite;
    invite.id = QStringLiteral("other_%1").arg(i);
    invite.ownerId = QStringLiteral("other");
    invite.startsAt = kStart.addDays(1);
    invite.expiresAt = kStart.addDays(2);
    // Half a second after the start: later than the start, so the meetups count as new, yet
    // earlier than a look taken once a test has moved the clock by a second.
    invite.createdAt = kStart.addMSecs(500);
    list.items.append(invite);
  }
  return platform::async::Stream<invites::InviteList>::value(list);
}
platform::async::Stream<invites::InviteList> noMeetups(platform::state::Ref&) {
  return platform::async::Stream<invites::InviteList>::value({});
}

// One running application per object: fake time, router, provider scope, frame and rail. Members
// are destroyed in reverse order, so time and transitions, declared first, outlive the router,
// which holds a pointer to transitions. Keep them at the top.
struct Shell {
  dorv::test::FakeTime time;
  platform::router::TransitionControl transitions{platform::router::TransitionControl::Mode::Instant};
  // Shared with the container through the override, so a test reads calls and changes mayOpen on
  // the very object the shell uses.
  std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
  platform::async::StreamController<std::optional<FriendNotice>> notices;
  // The top-level widget, and the only one ~Shell deletes by hand. The frame is its child and the
  // rail is handed to the frame, so neither may be deleted separately.
  platform::state::ProviderScope* scope = nullptr;
  core::DesktopFrame* frame = nullptr;
  AppNavRail* rail = nullptr;
  std::unique_ptr<platform::router::Router> router;

  // Builds the scope, then the router, then the frame, and returns with the shell settled at
  // /home. An empty uid means nobody is signed in; it feeds both user id providers, which must
  // agree.
  explicit Shell(int width, bool dark = false, std::optional<QString> uid = QStringLiteral("u1"),
                 const char* language = "en") {
    // Taken once and captured by value below, so the provider listens to the same controller that
    // tests feed through notices.add().
    auto stream = notices.stream();
    // The router does not exist yet at this point. Its override captures this and calls
    // router.get() only when the provider is read, so nothing may read appRouterProvider before
    // the router is made below, or it would get null.
    scope = new platform::state::ProviderScope(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            shellServicesProvider.overrideWithValue(std::static_pointer_cast<ShellServices>(services)),
            appRouterProvider.overrideWith([this](platform::state::Ref&) { return router.get(); }),
            currentUserIdProvider.overrideWithValue(uid),
            friendNoticeProvider.overrideWith([stream](platform::state::Ref&) { return stream; }),
            invites::invitesUidProvider.overrideWithValue(uid),
            invites::publicInvitesProvider.overrideWith(&threeNewMeetups),
            invites::friendInvitesProvider.overrideWith(&noMeetups),
            invites::ownInvitesProvider.overrideWith(&noMeetups),
            moderation::contentShieldProvider.overrideWithValue(core::ContentShield()),
        }));
    platform::router::RouterConfig config;
    config.routes = shellRoutes();
    config.initialLocation = "/home";
    // Instant page transitions leave no route animation to wait for; the tab's own fade still runs
    // on the animation driver.
    config.transitions = &transitions;
    router = std::make_unique<platform::router::Router>(std::move(config));
    // Needs the router's root navigator, so the router has to be built first.
    frame = new core::DesktopFrame(router->rootNavigator());
    frame->setObjectName("frame");
    rail = new AppNavRail;
    frame->setRail(rail);
    // Language and theme are provided on the frame before anything is shown, so the first layout
    // already has the right texts. The rail's width depends on them.
    core::provideLocalizations(frame, l10n::lookupAppLocalizations(l10n::Locale::parse(language)));
    platform::state::Scope<core::ThemeMode>::provide(frame, dark ? core::ThemeMode::dark : core::ThemeMode::light);
    scope->setChild(frame);
    scope->resize(width, 760);
    scope->show();
    // Without this the tab would not be published and the start tasks might not have run when a
    // test makes its first check.
    settle();
  }

  // The scope goes first: its container hands out a raw pointer to the router, and the frame shows
  // the router's navigator, so both must be gone before the router is. Events still posted are
  // then delivered while the fake time is alive.
  ~Shell() {
    delete scope;
    router.reset();
    QApplication::processEvents();
  }

  // Runs what is due now (posted refreshes, the frame that publishes the tab, zero-delay timers)
  // until nothing is, and plays the animations that run to their ends.
  void settle() {
    // Turns an animation that never ends into a test failure instead of a hang.
    constexpr int kFrameCap = 10000;
    // Each round first drains the due work, then moves the animations by one frame, because a
    // frame can post new work that has to run before the next one. It ends when nothing is due and
    // no animation runs. Inside the loop, frame is the counter and hides the DesktopFrame member.
    for (int frame = 0; frame < kFrameCap; ++frame) {
      if (!dorv::test::settleUntilIdle({.scheduler = &time.scheduler, .frames = &time.frames, .deferredDeletes = true}))
        return;
      if (platform::ui::AnimationDriver::instance().runningAnimations() == 0) return;
      time.animations.advance(platform::ui::AnimationDriver::kFrameMs);
    }
    ADD_FAILURE() << "an animation kept running through " << kFrameCap << " frames";
  }

  platform::state::ProviderContainer& container() const { return scope->container(); }
  // Looked up anew on each call, since navigation can remove or replace the shell. Do not keep the
  // pointer across such a step; it is null while no shell is shown.
  MainShell* shell() const { return frame->findChild<MainShell*>("mainShell"); }
  // Needs a shell in the router; do not call it after going to /signed-out.
  int tab() const { return router->shell()->currentIndex(); }
  // Clicks the item as a user would, then settles. A failed ASSERT here leaves only this helper,
  // not the test that called it. The bar's item is looked up through shell(), so one must be
  // present.
  void tapBar(int index) {
    auto* item = shell()->bottomBar()->findChild<NavItem*>(QStringLiteral("navItem:%1").arg(index));
    ASSERT_TRUE(item);
    QTest::mouseClick(item, Qt::LeftButton);
    settle();
  }
  // Takes the object name instead of an index because the rail also holds "railItem:compPanel",
  // which is not a tab.
  void tapRail(const QString& name) {
    ASSERT_TRUE(rail);
    auto* item = rail->findChild<RailItem*>(name);
    ASSERT_TRUE(item) << name.toStdString();
    QTest::mouseClick(item, Qt::LeftButton);
    settle();
  }
  // The mouse's back button over the current page.
  void mouseBack() {
    // The click is sent to the page widget itself, so it reaches the page even when the leave
    // question lies over it.
    QTest::mouseClick(router->currentNavigator()->topPage(), Qt::BackButton);
    settle();
  }
  // Finds the leave question by its title label and returns the label's parent, or null when no
  // question is open.
  QWidget* dialog() const {
    auto* title = scope->window()->findChild<QLabel*>("confirmTitle");
    return title ? title->parentWidget() : nullptr;
  }
  // Counts titles, so a second question stacked on the first would show up as 2. It relies on
  // settle() running deferred deletes: a closed dialog still waiting for its deletion would be
  // counted too.
  int dialogs() const { return static_cast<int>(scope->window()->findChildren<QLabel*>("confirmTitle").size()); }
  QString top() const { return router->currentNavigator()->topPage()->objectName(); }
};

TEST(MainShell, RailFromNineHundredPixelsBottomBarBelow) {
  {
    Shell wide(1280);
    ASSERT_TRUE(wide.shell());
    EXPECT_FALSE(wide.shell()->isBottomBarShown());
    EXPECT_TRUE(wide.rail->isVisible());
    EXPECT_EQ(wide.rail->width(), AppNavRail::kWidth);
    // The rail takes its width out of the page rather than covering it: the two always add up to
    // the window's 1280 pixels here.
    EXPECT_EQ(wide.router->rootNavigator()->width(), 1280 - AppNavRail::kWidth);
    EXPECT_EQ(wide.rail->litEntry(), 0);
    // Competition organizing sits before profile.
    auto* column = wide.rail->findChild<RailItem*>("railItem:compPanel")->parentWidget();
    QStringList order;
    // Direct children come in the order they were added to the parent, not by their position on
    // screen, so this checks the order of creation in the column.
    for (auto* item : column->findChildren<RailItem*>(QString(), Qt::FindDirectChildrenOnly))
      order << item->objectName();
    EXPECT_EQ(order, (QStringList{"railItem:0", "railItem:1", "railItem:2", "railItem:3", "railItem:compPanel",
                                  "railItem:4"}));
    EXPECT_EQ(wide.rail->findChild<RailItem*>("railItem:compPanel")->shownLabel(), "Competition\norganizing")
        << "rail labels take up to two lines";
  }
  {
    Shell narrow(800);
    ASSERT_TRUE(narrow.shell());
    EXPECT_TRUE(narrow.shell()->isBottomBarShown());
    ASSERT_TRUE(narrow.container().read(shellNavProvider).has_value()) << "the tab is published at every width";
    // Bar labels keep to one line, cut with an ellipsis when the item is too narrow.
    NavItem item(AppNavDestination{"Competition organizing", "emoji_events", 0});
    item.resize(48, 60);
    const QString label = item.shownLabel();
    EXPECT_FALSE(label.contains('\n'));
    EXPECT_TRUE(label.endsWith(QChar(0x2026))) << label.toStdString();
    EXPECT_FALSE(narrow.rail->isVisible());
    EXPECT_EQ(narrow.frame->railWidth(), 0);
    // Widening the window to 900 pixels: the rail replaces the bar, the page gets the rest.
    narrow.scope->resize(900, 760);
    narrow.settle();
    EXPECT_FALSE(narrow.shell()->isBottomBarShown());
    EXPECT_TRUE(narrow.rail->isVisible());
    EXPECT_EQ(narrow.router->rootNavigator()->width(), 900 - AppNavRail::kWidth);
    // The switch has to work in both directions, and the picture-in-picture check below needs the
    // bar to be showing first.
    narrow.scope->resize(800, 760);
    narrow.settle();
    EXPECT_TRUE(narrow.shell()->isBottomBarShown());
    // Picture-in-picture hides the bar too.
    narrow.container().notifier(pipModeProvider).set(true);
    narrow.settle();
    EXPECT_FALSE(narrow.shell()->isBottomBarShown());
    narrow.container().notifier(pipModeProvider).set(false);
    narrow.settle();
    EXPECT_TRUE(narrow.shell()->isBottomBarShown());
  }
}

// A fresh shell for each language, because the fixture provides the texts once, in its
// constructor. kWidth is therefore a minimum: longer labels may widen the rail, and the page must
// shrink by the same amount.
TEST(MainShell, TheRailGrowsSoThatNoLabelIsCut) {
  for (const char* language : {"en", "sk", "cs", "ru", "uk", "pl", "fr", "es"}) {
    Shell s(1280, false, QStringLiteral("u1"), language);
    ASSERT_TRUE(s.rail->isVisible()) << language;
    EXPECT_GE(s.rail->width(), AppNavRail::kWidth) << language;
    EXPECT_EQ(s.router->rootNavigator()->width(), 1280 - s.rail->width()) << language << ": the page has the rest";
    for (RailItem* item : s.rail->findChildren<RailItem*>()) {
      // Lit, in the wider weight, as well as unlit.
      for (const bool lit : {false, true}) {
        // Set directly on the item, without changing the tab, so that every label is measured in
        // both weights.
        item->setLit(lit);
        const QString shown = item->shownLabel();
        EXPECT_FALSE(shown.contains(QChar(0x2026))) << language << ": " << shown.toStdString();
        // One line break at most means two lines at most.
        EXPECT_LE(shown.count('\n'), 1) << language << ": " << shown.toStdString();
      }
    }
    if (QString::fromLatin1(language) == "en") {
      EXPECT_EQ(s.rail->width(), AppNavRail::kWidth) << "English keeps the usual width";
    }
  }
}

TEST(MainShell, EachTabKeepsItsStackAndARetapReturnsToItsRoot) {
  Shell s(800);
  s.tapBar(1);
  EXPECT_EQ(s.tab(), 1);
  // Pushed on top of /walls, so the walls branch now holds two pages: its root and the list page.
  s.router->push("/walls/list/2");
  s.settle();
  EXPECT_EQ(s.top(), "page:/walls/list/2");
  s.tapBar(0);
  EXPECT_EQ(s.top(), "page:/home");
  s.tapBar(1);
  EXPECT_EQ(s.top(), "page:/walls/list/2") << "the walls tab kept its page";
  s.tapBar(1);
  EXPECT_EQ(s.top(), "page:/walls") << "tapping the shown tab goes back to its first page";
  // A depth of 1 proves the list page was popped; a second /walls pushed over it would show the
  // same name on top but leave the branch deeper.
  EXPECT_EQ(s.router->shell()->branchNavigator(1)->depth(), 1);
}

TEST(MainShell, TapsRaiseTheHomeTickAndSetTheTabIndex) {
  Shell s(800);
  // Home is already the shown tab, so none of these taps changes the tab; the tick must count the
  // taps themselves.
  for (int i = 0; i < 3; ++i) s.tapBar(0);
  EXPECT_EQ(s.container().read(homeRefreshTickProvider), 3) << "every home tap, also on home";
  EXPECT_EQ(s.container().read(currentTabIndexProvider), 0);
  s.tapBar(2);
  EXPECT_EQ(s.container().read(currentTabIndexProvider), 2);
  EXPECT_EQ(s.container().read(homeRefreshTickProvider), 3);
  // A tab change by navigation leaves the index alone.
  s.router->go("/profile");
  s.settle();
  EXPECT_EQ(s.tab(), 4);
  EXPECT_EQ(s.container().read(currentTabIndexProvider), 2);
}

// Covers the order in which a back request is used up: first a page inside the tab, then the tab
// history, and last, on home with nothing left, the leave question.
TEST(MainShell, ABackThatPopsNothingWalksTheTabHistory) {
  Shell s(800);
  s.tapBar(1);
  s.tapBar(2);
  s.tapBar(1);
  // The history holds the tabs that were left, newest last. From home, tapping 1 records 0,
  // tapping 2 records 1 and tapping 1 again records 2; the shown tab itself is not in the list.
  EXPECT_EQ(s.shell()->tabHistory().entries(), (QList<int>{0, 1, 2}));

  // A page inside the tab is popped first, without a tab change.
  s.router->push("/walls/list/3");
  s.settle();
  s.mouseBack();
  EXPECT_EQ(s.top(), "page:/walls");
  EXPECT_EQ(s.tab(), 1);

  // Escape is the application's Escape handler's: it pops pages and does nothing at a tab's root.
  core::EscapeBack escape(s.router.get());
  s.router->push("/walls/list/4");
  s.settle();
  QTest::keyClick(s.router->currentNavigator()->topPage(), Qt::Key_Escape);
  s.settle();
  EXPECT_EQ(s.top(), "page:/walls");
  QTest::keyClick(s.router->currentNavigator()->topPage(), Qt::Key_Escape);
  s.settle();
  EXPECT_EQ(s.tab(), 1);
  // Escape at the root neither changed the tab nor took an entry, so the mouse steps below still
  // have all three to walk.
  EXPECT_EQ(s.shell()->tabHistory().entries(), (QList<int>{0, 1, 2}));

  // Each back takes the last entry: from {0, 1, 2} it shows 2, then 1, then 0, which leaves the
  // list empty. If these steps were recorded as taps are, the list would never run out and the
  // question below would never come.
  s.mouseBack();
  EXPECT_EQ(s.tab(), 2);
  EXPECT_EQ(s.container().read(currentTabIndexProvider), 2);
  s.mouseBack();
  EXPECT_EQ(s.tab(), 1);
  s.mouseBack();
  EXPECT_EQ(s.tab(), 0);
  EXPECT_EQ(s.dialogs(), 0);
  EXPECT_TRUE(s.shell()->tabHistory().entries().isEmpty()) << "back steps are not recorded";

  s.mouseBack();
  ASSERT_EQ(s.dialogs(), 1) << "on home with an empty history the shell asks";
  auto* title = s.dialog()->findChild<QLabel*>("confirmTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Leave Dorv?");
  EXPECT_EQ(s.dialog()->findChild<QAbstractButton*>("confirmYes")->text(), "Close");
  s.mouseBack();
  EXPECT_EQ(s.dialogs(), 1) << "a back while the question is open opens no second one";

  QTest::mouseClick(s.dialog()->findChild<QAbstractButton*>("confirmCancel"), Qt::LeftButton);
  s.settle();
  EXPECT_EQ(s.dialogs(), 0);
  EXPECT_TRUE(s.scope->isVisible()) << "Stay keeps the application open";

  // Asked again after a cancel: the first answer must not leave the shell believing that a
  // question is still open.
  s.mouseBack();
  ASSERT_EQ(s.dialogs(), 1);
  QTest::mouseClick(s.dialog()->findChild<QAbstractButton*>("confirmYes"), Qt::LeftButton);
  s.settle();
  // The window is closed but not deleted, so the scope can still be read here and is deleted by
  // ~Shell.
  EXPECT_FALSE(s.scope->isVisible()) << "Close closes the program's window";
}

TEST(MainShell, ItemsAreKeyboardButtonsNamedByTheirDestination) {
  Shell s(800);
  auto* bar = s.shell()->bottomBar();
  for (int i = 0; i < 5; ++i) {
    auto* item = bar->findChild<NavItem*>(QStringLiteral("navItem:%1").arg(i));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::Button) << i;
    EXPECT_EQ(node->childCount(), 0) << "the inner texts are not nodes of their own";
    // Only home, the start tab, may report itself as selected.
    EXPECT_EQ(node->state().selected, i == 0) << i;
  }
  auto* meetups = bar->findChild<NavItem*>("navItem:3");
  // The badge is part of the spoken name. The 3 comes from threeNewMeetups.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(meetups)->text(QAccessible::Name), "Meetups, 3");

  struct Case {
    int item;
    Qt::Key key;
  };
  // The order 2, 1, 4 starts from tab 0, so each key has to cause a real change of tab; a key that
  // did nothing would leave the previous index and fail.
  for (const Case c : {Case{2, Qt::Key_Return}, Case{1, Qt::Key_Space}, Case{4, Qt::Key_Enter}}) {
    auto* item = bar->findChild<NavItem*>(QStringLiteral("navItem:%1").arg(c.item));
    item->setFocus(Qt::TabFocusReason);
    QTest::keyClick(item, c.key);
    s.settle();
    EXPECT_EQ(s.tab(), c.item) << "key " << c.key;
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(item)->state().selected);
  }
  // Focus is on training while profile is shown, so if the letter key did activate the item the
  // tab would become 2 instead of staying 4.
  auto* training = bar->findChild<NavItem*>("navItem:2");
  training->setFocus(Qt::TabFocusReason);
  QTest::keyClick(training, Qt::Key_A);
  s.settle();
  EXPECT_EQ(s.tab(), 4) << "other keys do nothing";
}

// The tab is reached by navigation, not by a tap. The back must lead to home and set the tab index
// to 0 with it.
TEST(MainShell, ADeepLinkedTabGoesHomeOnBack) {
  Shell s(800);
  s.router->go("/training");
  s.settle();
  s.mouseBack();
  EXPECT_EQ(s.tab(), 0);
  EXPECT_EQ(s.container().read(currentTabIndexProvider), 0);
}

TEST(MainShell, TheTabFadesInFromPointFourFive) {
  Shell s(800);
  s.tapBar(1);
  // settle() ran the fade to its end; a new tab starts it again.
  EXPECT_DOUBLE_EQ(s.shell()->tabOpacity(), 1.0);
  // Clicked by hand because tapBar() would settle and so play the whole fade. Delivering the
  // events alone starts the fade without moving the fake animation time, so the opacity is still
  // at its first value.
  QTest::mouseClick(s.shell()->bottomBar()->findChild<NavItem*>("navItem:2"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_NEAR(s.shell()->tabOpacity(), MainShell::kFadeFrom, 0.01);
  // After 75 the fade must be under way but not finished; a further 100, so 175 in all, must take
  // it past its end.
  s.time.animations.advance(75);
  EXPECT_GT(s.shell()->tabOpacity(), 0.6);
  EXPECT_LT(s.shell()->tabOpacity(), 1.0);
  s.time.animations.advance(100);
  EXPECT_DOUBLE_EQ(s.shell()->tabOpacity(), 1.0);
}

TEST(MainShell, ShowingMeetupsMarksThemSeen) {
  Shell s(1280);
  // The same item is checked before and after the visit, so the rail has to update its items in
  // place; rebuilding them would leave this pointer dangling.
  auto* meetups = s.rail->findChild<RailItem*>("railItem:3");
  EXPECT_EQ(meetups->destination().badge, 3);
  EXPECT_EQ(meetups->accessibleName(), "Meetups, 3");
  // The meetups are created 500 ms after the start. Moving on by a second puts the look after
  // their creation; a look at the very start would leave them newer than it, and so unseen.
  s.time.scheduler.advance(1s);
  s.tapRail("railItem:3");
  s.settle();
  EXPECT_EQ(s.tab(), 3);
  EXPECT_EQ(s.container().read(invites::unseenInvitesCountProvider), 0);
  EXPECT_EQ(meetups->destination().badge, 0);
  EXPECT_EQ(meetups->accessibleName(), "Meetups");
  EXPECT_TRUE(meetups->isLit());
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(meetups)->state().selected)
      << "the lit item is the selected button";
}

TEST(MainShell, TheRailFollowsTheLocationAndGoesWithTheShell) {
  Shell s(1280);
  s.tapRail("railItem:1");
  EXPECT_EQ(s.tab(), 1);
  EXPECT_EQ(s.rail->litEntry(), 1);

  s.services->mayOpen = false;
  s.tapRail("railItem:compPanel");
  EXPECT_TRUE(s.services->calls.contains("showOrganizerAccessSheet")) << "no rights: the access sheet";
  // The refused tap must not navigate: the location is still that of the walls tab.
  EXPECT_EQ(s.router->location(), "/walls");

  s.services->mayOpen = true;
  s.tapRail("railItem:compPanel");
  EXPECT_EQ(s.router->location(), "/comp-panel");
  // Entries 0 to 4 are the tabs and 5 is competition organizing, though the column shows it
  // between meetups and profile. The number is an entry's identity, not its place.
  EXPECT_EQ(s.rail->litEntry(), 5) << "the console lights its own entry, not the tab below";

  // Signing out replaces the shell: its tab is withdrawn and the rail gives its width back.
  s.router->go("/signed-out");
  s.settle();
  EXPECT_FALSE(s.container().read(shellNavProvider).has_value());
  EXPECT_FALSE(s.rail->isVisible());
  EXPECT_EQ(s.frame->railWidth(), 0);
  EXPECT_EQ(s.router->rootNavigator()->width(), 1280) << "the page has the whole width again";
}

TEST(MainShell, CompetitionOrganizingIsADestinationOfItsOwn) {
  // From the rail: opened over the walls tab, it is not kept with that tab.
  {
    Shell s(1280);
    s.services->mayOpen = true;
    s.tapRail("railItem:1");
    s.tapRail("railItem:compPanel");
    ASSERT_EQ(s.router->location(), "/comp-panel");
    s.tapRail("railItem:0");
    EXPECT_EQ(s.router->location(), "/home");
    s.tapRail("railItem:1");
    EXPECT_EQ(s.router->location(), "/walls") << "the walls tab shows its own list";
    EXPECT_EQ(s.rail->litEntry(), 1);
    // The walls tab's own page over the shell is still kept with it.
    s.router->push("/walls/w1");
    s.settle();
    s.tapRail("railItem:0");
    s.tapRail("railItem:1");
    EXPECT_EQ(s.router->location(), "/walls/w1");
  }
  // With the bottom bar: opened from a tab's page, the console goes when another tab is shown.
  {
    Shell s(800);
    s.tapBar(4);
    s.router->push("/comp-panel");
    s.settle();
    ASSERT_EQ(s.router->location(), "/comp-panel");
    s.tapBar(0);
    s.tapBar(4);
    EXPECT_EQ(s.router->location(), "/profile");
    // This back also proves the console is really gone: had it been left in the stack, the back
    // would pop it and the tab would stay 4.
    s.mouseBack();
    EXPECT_EQ(s.tab(), 0) << "one back from the tab's first page goes to the tab before";
  }
}

TEST(MainShell, AShellThatReplacesAnotherKeepsTheRail) {
  Shell s(1280);
  s.tapRail("railItem:2");
  // The shell goes and a new one comes in the same turn: the old one's late withdrawal must not
  // take the new one's tab away, and the rail must switch the new shell's tabs.
  s.router->go("/signed-out");
  s.router->go("/walls");
  s.settle();
  ASSERT_TRUE(s.container().read(shellNavProvider).has_value());
  EXPECT_EQ(s.frame->railWidth(), AppNavRail::kWidth);
  // A tap tests more than the rail's width: if the rail still held the old shell, the new one's
  // tab would not change.
  s.tapRail("railItem:4");
  EXPECT_EQ(s.tab(), 4);
  EXPECT_EQ(s.container().read(shellNavProvider)->currentIndex, 4);
  EXPECT_EQ(s.rail->litEntry(), 4);
}

TEST(MainShell, StartTasksRunOncePerShell) {
  Shell s(800);
  // Both tasks have already run by the time the fixture's constructor returns, as it settles
  // before returning.
  EXPECT_EQ(s.services->calls.count("uploadDeviceFlags u1"), 1);
  EXPECT_EQ(s.services->calls.count("checkForUpdate"), 1);
  s.tapBar(1);
  s.tapBar(0);
  EXPECT_EQ(s.services->calls.count("uploadDeviceFlags u1"), 1);
  EXPECT_EQ(s.services->calls.count("checkForUpdate"), 1);

  // A second application beside the first, with its own services, so its calls start empty. With
  // no uid there is nothing to upload flags for.
  Shell signedOut(800, false, std::nullopt);
  EXPECT_EQ(signedOut.services->calls.filter("uploadDeviceFlags").size(), 0);
}

TEST(MainShell, ANewFriendShowsTheBannerOnce) {
  Shell s(800);
  const QDateTime t1 = kStart.addDays(-2);
  // Later than both the first notice and the start, so Ben's notice counts as new.
  const QDateTime t2 = kStart.addSecs(30);
  s.notices.add(FriendNotice{"Ada", std::nullopt, t1});
  s.settle();
  EXPECT_TRUE(s.services->calls.filter("showFriendsToast").isEmpty()) << "not for the notice already there";
  s.notices.add(FriendNotice{"Ben", std::nullopt, t2});
  s.settle();
  // The same notice delivered again, with the same time. The comparison of the whole filtered list
  // below fails on a second banner as well as on one for Ada.
  s.notices.add(FriendNotice{"Ben", std::nullopt, t2});
  s.settle();
  EXPECT_EQ(s.services->calls.filter("showFriendsToast"), QStringList{"showFriendsToast Ben"});
}

TEST(MainShell, Screenshots) {
  // The bundle's assets, so that the rail shows the application's logo.
  const QString assets = core::assetDirectory();
  core::setAssetDirectory(QStringLiteral(DORV_SOURCE_DIR "/assets"));
  for (const bool dark : {false, true}) {
    // One width on each side of 900: 800 pictures the bottom bar, 1360 the rail.
    for (const int width : {800, 1360}) {
      Shell s(width, dark);
      s.scope->resize(width, 860);
      s.settle();
      const QString name = QStringLiteral("main_shell_%1_%2").arg(width).arg(dark ? "dark" : "light");
      EXPECT_FALSE(test::renderToPng(s.scope, name).isEmpty()) << name.toStdString();
      if (width == 800) {
        // On home with an empty tab history a back opens the leave question, which gives the
        // second picture.
        s.mouseBack();
        EXPECT_FALSE(test::renderToPng(s.scope, name + "_leave").isEmpty());
      }
    }
  }
  // The walls icon large enough to judge the drawing, with a badge above nine.
  QWidget board;
  board.setStyleSheet("background: white;");
  auto* row = new QHBoxLayout(&board);
  for (const int size : {24, 48, 96}) {
    // Only the largest icon gets the badge of 12; the other two have 0. The board is their parent
    // and lives on the stack, so it deletes the icons and the layout when the test ends.
    auto* icon = new AppNavIcon(AppNavDestination{"Walls", QString(), size == 96 ? 12 : 0}, QColor(0x17, 0x69, 0xCC),
                                size, &board);
    icon->setFixedSize(size + 24, size + 24);
    row->addWidget(icon);
  }
  // The icon boxes are 48, 72 and 120 wide, 240 together, so they fit the 360 by 160 picture with
  // room for the layout's spacing.
  EXPECT_FALSE(test::renderToPng(&board, "main_shell_walls_icon", 360, 160).isEmpty());
  core::setAssetDirectory(assets);
}

}  // namespace
}  // namespace dorv::home
