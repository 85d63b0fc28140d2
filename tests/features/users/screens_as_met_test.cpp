// The other users' pages as a user meets them, opened by their locations on a router over the
// embedded backend: never a dead end, taps with the primary button only, layouts that follow the
// window and a users list that builds only the rows in view.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/interaction.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/roles/register_roles.h"
#include "features/users/presentation/blocked_users_screen.h"
#include "features/users/presentation/screens/user_profile_screen.h"
#include "features/users/presentation/users_screen.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "core/theme/app_colors.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/text.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/render.h"

namespace dorv::users {
namespace {

using platform::docdb::Map;
using platform::docdb::Write;
using platform::router::Route;
using platform::router::RouteState;

// Holds one router, scope and window at a time. A test signs in and writes its data once and may
// then call start() repeatedly, for other locations, widths or themes over the same account and
// server data.
class UsersPagesTest : public ::dorv::test::ScreenTest {
 protected:
  // The pages get an accounts backend that shares the fixture's authentication client, so
  // signInAs() in a test also decides who is signed in on the pages.
  UsersPagesTest() {
    roles::registerRoles();
    backend_.auth = auth_.get();
  }
  // Takes things down from the outside in: the subscriptions into the container, the back handler
  // made with the router's pointer, then the scope with its pages. The preferences and backend
  // whose addresses the overrides hold are still alive at that point.
  ~UsersPagesTest() override {
    keep_.clear();
    escape_.reset();
    scope_.reset();
  }

  // The router starts at `location`, as when the page is opened by its address.
  void start(const QString& location, int width, core::ThemeMode mode = core::ThemeMode::light) {
    // The scope owns the old router's navigator: it goes first.
    keep_.clear();
    escape_.reset();
    scope_.reset();
    platform::router::RouterConfig config;
    config.initialLocation = location;
    // Home and profile are bare labels, because the tests ask where a user lands and not what
    // stands there. The three pages under test are the real ones, and the profile takes its user
    // from the path.
    config.routes = {
        Route{"/home", [](const RouteState&) -> QWidget* { return new QLabel("home"); }},
        Route{"/profile", [](const RouteState&) -> QWidget* { return new QLabel("profile"); }},
        Route{"/users", [](const RouteState&) -> QWidget* { return new UsersScreen; }},
        Route{"/users/:userId",
              [](const RouteState& s) -> QWidget* { return new UserProfileScreen(s.pathParameters.value("userId")); }},
        Route{"/blocked-users", [](const RouteState&) -> QWidget* { return new BlockedUsersScreen; }},
    };
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    // The fixture owns the repository. The override wraps this pointer in a shared_ptr with an
    // empty owner, so the container can drop its copy without deleting the repository.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_)});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    // The theme is provided before the navigator becomes the scope's child, so the pages find the
    // chosen mode above them when they are first shown.
    platform::state::Scope<core::ThemeMode>::provide(scope_.get(), mode);
    // The listener does nothing itself; keeping its subscription in keep_ keeps someone listening
    // to the signed-in user for as long as the pages are open.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    scope_->setChild(router_->rootNavigator());
    escape_ = std::make_unique<core::EscapeBack>(router_.get());
    scope_->resize(width, 760);
    scope_->show();
    settleUi();
  }
  // The height stays at 760 as in start(), so a difference between two calls comes from the width
  // alone.
  void resizeTo(int width) {
    scope_->resize(width, 760);
    settleUi();
  }
  QWidget* top() { return router_->rootNavigator()->topPage(); }
  template <typename W>
  W* topAs() {
    // Null when another page is on top, which is why callers assert before they use the result.
    return dynamic_cast<W*>(top());
  }
  // isVisibleTo() asks whether the button would show if the page does, so the answer does not
  // depend on the state of the window. The first visible arrow wins, and null means that the page
  // offers none.
  QAbstractButton* backOf(QWidget* page) {
    for (auto* b : page->findChildren<QAbstractButton*>("appBarBack"))
      if (b->isVisibleTo(page)) return b;
    return nullptr;
  }

  // These two are declared before scope_ because the overrides in start() hold their addresses;
  // members go in reverse order, so they outlive the container.
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::unique_ptr<core::EscapeBack> escape_;
  std::vector<platform::state::ProviderSubscription> keep_;
};

TEST_F(UsersPagesTest, PagesOpenedByTheirLocationGoHomeFromTheirBackArrow) {
  const QString a = signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea"}})});
  // The server has a record for B and none for "nobody", so the page for a missing user has to
  // offer a way out too.
  const char* locations[] = {"/users", "/users/B", "/users/nobody", "/blocked-users"};
  for (const char* location : locations) {
    // Each location is the router's first page, so there is no earlier page to return to and the
    // arrow has to lead to /home by itself.
    start(QString::fromLatin1(location), 800);
    ASSERT_EQ(router_->location(), QString::fromLatin1(location));
    QAbstractButton* back = backOf(top());
    ASSERT_NE(back, nullptr) << location << " is a dead end";
    back->click();
    settleUi();
    EXPECT_EQ(router_->location(), "/home") << location;
  }
}

TEST_F(UsersPagesTest, ATileOpensWithThePrimaryButtonOnlyAndBackReturnsToTheList) {
  signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea"}})});
  start("/users", 800);
  auto* screen = topAs<UsersScreen>();
  ASSERT_NE(screen, nullptr);
  // Tiles carry the user's uid in their object name, here B.
  QWidget* tile = screen->findChild<QWidget*>("userTile_B");
  ASSERT_NE(tile, nullptr);
  // The two other buttons are tried first, while the list is still on top; a profile opened by one
  // of them would show up as a changed location.
  for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
    QTest::mouseClick(tile, other, {}, tile->rect().center());
    settleUi();
    EXPECT_EQ(router_->location(), "/users") << "button " << int(other) << " opened the profile";
  }
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  settleUi();
  EXPECT_EQ(router_->location(), "/users/B");
  // The mouse's back button (no main shell here) goes back to the list, the arrow likewise.
  QTest::mouseClick(top(), Qt::BackButton, {}, QPoint(10, 10));
  settleUi();
  EXPECT_EQ(router_->location(), "/users");
  // The same object is on top again: the list stayed under the profile and was not built anew.
  EXPECT_EQ(top(), screen);
}

TEST_F(UsersPagesTest, TheListMeasuresItsSidesOnEveryLayoutAndCutsLongNames) {
  signInAs("Ada", "ada@example.com");
  // Longer than a narrow tile can show, and ending in a character that takes two UTF-16 units, so
  // the cut has to deal with more than plain letters.
  const QString longName = QStringLiteral(
      "Bartholomew Maximilian Alexander Ferdinand von Hohenzollern-Sigmaringen und Habsburg-Lothringen the Younger 😀");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", longName}})});
  start("/users", 1360);
  auto* screen = topAs<UsersScreen>();
  ASSERT_NE(screen, nullptr);
  auto* list = screen->findChild<platform::ui::LazyList*>("usersList");
  ASSERT_NE(list, nullptr);
  auto* search = screen->findChild<QLineEdit*>("usersSearch");
  struct Case {
    int width;
  } cases[] = {{1360}, {800}, {1360}, {420}};
  // The width goes down, up again and then to a phone's, so the margins must be measured again on
  // each change and not just at the first layout.
  for (const Case& c : cases) {
    resizeTo(c.width);
    // Taken from the same function the pages share, so the test holds the list to the common inset
    // and not to a number of its own.
    const int side = int(core::contentSidePadding(double(c.width)));
    QWidget* tile = screen->findChild<QWidget*>("userTile_B");
    ASSERT_NE(tile, nullptr) << c.width;
    const QRect inList(tile->mapTo(list, QPoint(0, 0)), tile->size());
    EXPECT_EQ(inList.left(), side) << c.width;
    // QRect::right() is the last pixel inside, hence the extra 1: in a list 800 wide a tile from
    // 16 with a width of 768 has its right at 783, and 800 - 783 - 1 = 16.
    EXPECT_EQ(list->width() - inList.right() - 1, side) << c.width << ": the tile runs off the edge";
    EXPECT_EQ(search->mapTo(screen, QPoint(0, 0)).x(), side)
        << c.width << ": the search band keeps the content's inset";
    auto* name = tile->findChild<platform::ui::TextView*>("userName");
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->displayedText().contains('\n')) << c.width;
    // The name's right edge, seen from the tile, must lie within the tile; a label that kept its
    // full text width would stick out.
    EXPECT_LE(name->mapTo(tile, QPoint(name->width(), 0)).x(), tile->width()) << c.width;
    // At 1360 the name may fit whole, so the ellipsis is asked for at 800 and below.
    if (c.width <= 800) {
      EXPECT_TRUE(name->displayedText().endsWith(QStringLiteral("…"))) << c.width;
    }
    dorv::test::renderToPng(scope_.get(), QStringLiteral("users_screen_long_name_%1").arg(c.width));
  }
  EXPECT_EQ(search->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, search), 20) << "a 20 px search icon";
}

TEST_F(UsersPagesTest, RowsAreBuiltOnlyAsTheyComeIntoView) {
  signInAs("Ada", "ada@example.com");
  QList<Write> writes;
  // Numbers are padded to three digits, u000 to u359, so that sorting by text and by number gives
  // the same order.
  for (int i = 0; i < 360; ++i)
    writes.append(Write::set(QStringLiteral("users/u%1").arg(i, 3, 10, QChar('0')),
                             Map{{"uid", QStringLiteral("u%1").arg(i, 3, 10, QChar('0'))},
                                 {"displayName", QStringLiteral("Climber %1").arg(i, 3, 10, QChar('0'))}}));
  serverWrite(writes);
  start("/users", 800);
  auto* screen = topAs<UsersScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_GE(screen->listedUids().size(), 300);
  // The counter adds up over the screen's life, so later checks subtract this first value to see
  // what the typing alone has built.
  const int firstScreenful = screen->rowsBuilt();
  EXPECT_GT(firstScreenful, 5);
  EXPECT_LT(firstScreenful, 40) << "only the rows in view and a little beyond are built";
  // Typing narrows the list; each change builds only what is in view again.
  QTest::keyClicks(screen->findChild<QLineEdit*>("usersSearch"), "climber 1");
  settleUi();
  EXPECT_LT(screen->rowsBuilt() - firstScreenful, 9 * 40) << "a keystroke never rebuilds the whole directory";
  EXPECT_LT(screen->rowsBuilt(), 9 * 40);
}

TEST_F(UsersPagesTest, TheProfileTabBarStandsInTheContentColumn) {
  signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea"}})});
  start("/users/B", 1360);
  auto* screen = topAs<UserProfileScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->shown(), UserProfileScreen::Shown::profile);
  // Wide, narrow, wide: the bar must follow the column in both directions.
  for (int width : {1360, 800, 1200}) {
    resizeTo(width);
    auto* tabs = screen->findChild<platform::ui::TabBar*>("profileTabBar");
    ASSERT_NE(tabs, nullptr);
    const int side = int(core::contentSidePadding(double(width)));
    EXPECT_EQ(tabs->mapTo(screen, QPoint(0, 0)).x(), side) << width;
    // The right margin is the page's width less the bar's left edge and its width; with the line
    // before it this proves that the bar fills the column from side to side.
    EXPECT_EQ(screen->width() - (tabs->mapTo(screen, QPoint(0, 0)).x() + tabs->width()), side) << width;
    dorv::test::renderToPng(scope_.get(), QStringLiteral("user_profile_tabs_%1").arg(width));
  }
}

TEST_F(UsersPagesTest, TheProfilesThreeDotMenuOpensInsideTheWindow) {
  signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea"}})});
  // Each width starts the page afresh, so the menu is placed for that window and not moved along
  // with a resize.
  for (int width : {800, 420}) {
    start("/users/B", width);
    auto* screen = topAs<UserProfileScreen>();
    ASSERT_NE(screen, nullptr);
    auto* more = screen->findChild<QPushButton*>("profileMenu");
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton);
    QCoreApplication::processEvents();
    QMenu* menu = nullptr;
    // A menu is a window of its own, so it is looked for among the application's top-level widgets
    // and not inside the screen.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_NE(menu, nullptr) << width;
    // A top-level widget's geometry is in screen coordinates, so the window's rectangle is brought
    // there too before the two are compared.
    const QRect window(scope_->mapToGlobal(QPoint(0, 0)), scope_->size());
    EXPECT_TRUE(window.contains(menu->geometry())) << width << ": the menu stands outside the window";
    // Closed before the next round, or the search above could find this menu again instead of the
    // new one.
    menu->close();
    QCoreApplication::processEvents();
  }
}

// Not an assertion: the pages at both widths in both themes, for a person to look at.
TEST_F(UsersPagesTest, Screenshots) {
  signInAs("Ada", "ada@example.com");
  // Names with accents and a joined emoji, since both can go wrong in drawing without failing a
  // test.
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea Nováková 🧗‍♀️"}}),
               Write::set("users/C", Map{{"uid", "C"}, {"displayName", "Cyril Horák"}})});
  for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
    for (int width : {800, 1360}) {
      for (const char* location : {"/users", "/users/B", "/blocked-users", "/users/nobody"}) {
        start(QString::fromLatin1(location), width, mode);
        // The leading slash is dropped and the others become underscores: /users/B at 800 in the
        // light theme gives s27_users_B_light_800. Two themes, two widths and four locations make
        // 16 pictures.
        dorv::test::renderToPng(scope_.get(), QStringLiteral("s27_%1_%2_%3")
                                                  .arg(QString::fromLatin1(location).mid(1).replace('/', '_'))
                                                  .arg(mode == core::ThemeMode::dark ? "dark" : "light")
                                                  .arg(width));
      }
    }
  }
}

}  // namespace
}  // namespace dorv::users
