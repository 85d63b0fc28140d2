// Two climbers over the embedded backend: Ada tries and sends the routes Ben made from the route
// page, and her overview, projects and sends follow; Ben renames a route and Ada's row follows;
// once Ada blocks Ben his routes leave her sends without a gap; Ben's profile, seen by Ada, lists
// his routes as route cards under the scope bar.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/backend/auth_token_source.h"
#include "core/data/database_provider.h"
#include "core/providers/outdoor_switch.h"
#include "platform/auth/auth_client.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "features/auth/presentation/auth_providers.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/dismissed_routes_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/constants/grade_scales.h"
#include "core/theme/app_colors.h"
#include "core/widgets/interaction.h"
#include "core/widgets/list_sort_bar.h"
#include "features/profile/presentation/profile_charts.h"
#include "features/profile/presentation/profile_overview.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/profile/presentation/route_lists.h"
#include "features/profile/presentation/sent_route_item.h"
#include "features/roles/register_roles.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/users/presentation/screens/user_profile_screen.h"
#include "platform/async/completer.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/tab_bar.h"
#include "tests/platform/async/capture.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"
#include "tests/features/profile/profile_screen_fixture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::profile {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using platform::state::ProviderContainer;

class ProfileTwoClimbersTest : public test::ProfileScreenTest {};

using test::showsText;

// Gives the route ids in the order the list shows them, so a test can check sorting as well as
// membership. Without a FilteredSentList under root the answer is empty, the same as for a list
// that shows nothing.
QStringList shownSendIds(QWidget* root) {
  QStringList ids;
  auto* list = root->findChild<FilteredSentList*>();
  if (!list) return ids;
  for (const routes::RouteStat& s : list->shown()) ids << s.routeId;
  return ids;
}

// A tap on a visible button of the window, found by name; false when none shows.
bool click(const ::dorv::test::ProgramWindow& window, const char* name) {
  auto* button = window.find<QAbstractButton>(QString::fromLatin1(name));
  if (!button) return false;
  // The guard is static state shared by the windows of the test, so it is cleared before the click
  // and an earlier tap on another page has no effect on this one.
  core::TapGuard::reset();
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

// Two sessions run side by side: Ada's is the fixture's own, Ben's has its own AuthClient and
// later its own database client. What Ben changes therefore reaches Ada's widgets through the
// backend and not through shared memory.
TEST_F(ProfileTwoClimbersTest, AdasRecordFollowsBensRoutesUntilSheBlocksHim) {
  // Ben's device: his own sign-in.
  platform::auth::AuthClient benAuth(*accounts_, testBackend_.filePath("ben-session.json"));
  // Ben signs in against the same accounts as Ada but keeps his session in a separate file, so her
  // sign-in below does not replace his.
  auto signingIn =
      platform::async::test::capture(benAuth.signInWithCredential(googleCredentialFor("Ben", "ben@example.com")));
  settle();
  ASSERT_TRUE(signingIn->done && !signingIn->error);
  const QString ben = benAuth.currentUser()->uid;
  const QString a = signInAs("Ada", "ada@example.com");
  // route() takes a plain char pointer for the creator, so these bytes must stay alive until the
  // writes below are built.
  const QByteArray b = ben.toUtf8();
  // Slab and Roof belong to Ben and Crack to a third climber, C. Crack is the control: it has to
  // stay when Ben is blocked.
  serverWrite({Write::set("users/" + a, Map{{"uid", a}, {"displayName", "Ada"}}),
               Write::set("users/" + ben, Map{{"uid", ben}, {"displayName", "Ben"}}),
               Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", ben}, {"hidden", false}}),
               Write::set("walls/w1/routes/r1", route("Slab", b.constData(), {"Crimp"})),
               Write::set("walls/w1/routes/r2", route("Roof", b.constData(), {"Pinch"})),
               Write::set("walls/w1/routes/r3", route("Crack", "C"))});
  auto* overview = new ProfileOverviewTab(me());
  show(overview);
  EXPECT_NE(overview->findChild<QWidget*>("noActivityCard"), nullptr);

  // Ada, on the route page: one try on Roof; a flash of Crack; later two tries on Slab and its send.
  const auto climb = [&](const char* routeId, int tries, bool send) {
    ::dorv::test::ProgramWindow page(*this, QStringLiteral("/walls/w1/route/") + routeId, 420);
    // The page settles after each tap, so one try is dealt with before the next. A failed ASSERT
    // in here leaves just this lambda, and the test goes on after the call.
    for (int i = 0; i < tries; ++i) {
      ASSERT_TRUE(click(page, "attemptsPlus")) << routeId;
      settleUi();
    }
    // A send with tries at 0 is a flash; that is how Crack is climbed below.
    if (send) {
      ASSERT_TRUE(click(page, "attemptsSend")) << routeId;
      settleUi();
      ASSERT_TRUE(click(page, "sendConfirm")) << routeId;
      settleUi();
    }
  };
  // One try without a send: the overview leaves its empty state and counts Roof as in progress,
  // while the sends stay at 0.
  climb("r2", 1, false);
  settleUi();
  EXPECT_EQ(overview->findChild<QWidget*>("noActivityCard"), nullptr);
  EXPECT_EQ(value(overview, "statSends"), "0");
  EXPECT_TRUE(showsText(overview, l().profileInProgressCount(1)));
  climb("r3", 0, true);
  // The clock moves on between sends so that their times differ; the order checked later, newest
  // first, depends on it.
  advanceUi(std::chrono::seconds(5));
  climb("r1", 2, true);
  settleUi();
  // The sends are Crack and Slab, and the flash is Crack. The tries add up to 1 on Roof, 0 on
  // Crack and 2 on Slab, which makes 3. Roof alone is still in progress.
  EXPECT_EQ(value(overview, "statSends"), "2");
  EXPECT_EQ(value(overview, "statFlashes"), "1");
  EXPECT_EQ(value(overview, "statAttempts"), "3") << "a flash adds no try";
  EXPECT_TRUE(showsText(overview, l().profileInProgressCount(1)));

  // Her sends tab lists both; Ben renames Slab and her row follows.
  auto* sends = new ProfileSentRoutesTab;
  show(sends);
  ASSERT_EQ(shownSendIds(sends).size(), 2);
  EXPECT_TRUE(shownSendIds(sends).contains("r1"));
  auto* slab = sends->findChild<SentRouteListItem*>("sentRoute_r1");
  ASSERT_NE(slab, nullptr);
  EXPECT_EQ(slab->shownInput().routeName, "Slab");
  // The rename is written with Ben's tokens and from his own local database, so it is made as the
  // route's author. The token source is declared before the client that uses it and so outlives
  // it.
  core::AuthTokenSource benTokens(benAuth);
  auto benClient = testBackend_.makeClient(benTokens, "ben.db");
  auto renaming =
      platform::async::test::capture(benClient->db->doc("walls/w1/routes/r1").update(Map{{"name", "Big Slab"}}));
  settleUi();
  ASSERT_TRUE(renaming->done && !renaming->error) << platform::async::describeError(renaming->error).toStdString();
  // The row is looked up again instead of reusing slab, so the check holds whether the list
  // updates its row or builds a new one.
  EXPECT_EQ(sends->findChild<SentRouteListItem*>("sentRoute_r1")->shownInput().routeName, "Big Slab");

  // With the tab open, Ada goes back to Roof and sends it: it comes first at once.
  advanceUi(std::chrono::seconds(5));
  // This is the second try on Roof. Sent after Slab and Crack, it goes ahead of both, which gives
  // the order r2, r1, r3.
  climb("r2", 1, true);
  settleUi();
  EXPECT_EQ(shownSendIds(sends), (QStringList{"r2", "r1", "r3"}));
  // Measures a row's top edge in the coordinates of the whole tab, so that rows can be compared
  // whatever their parents are. A row that isn't there gives -1.
  const auto topOf = [&](const char* name) {
    auto* row = sends->findChild<SentRouteListItem*>(name);
    return row ? row->mapTo(sends, QPoint(0, 0)).y() : -1;
  };
  // Taken before the block, while Roof is the first row: this is the height at which Crack must
  // stand at the end.
  const int roofTop = topOf("sentRoute_r2");
  ASSERT_LT(roofTop, topOf("sentRoute_r3"));

  // Ada blocks Ben: his two routes' rows take no room and Crack moves up to the top.
  auto blocking = platform::async::test::capture(
      db_->doc("users/" + a + "/blocks/" + ben).set(Map{{"createdAt", platform::docdb::Value::serverTimestamp()}}));
  settleUi();
  ASSERT_TRUE(blocking->done && !blocking->error) << platform::async::describeError(blocking->error).toStdString();
  // The blocked rows are still in the widget tree, so the test looks for the shield and a height
  // of 0 rather than for missing rows.
  for (const char* name : {"sentRoute_r1", "sentRoute_r2"}) {
    auto* row = sends->findChild<SentRouteListItem*>(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_TRUE(row->isHiddenByShield()) << name;
    EXPECT_EQ(row->height(), 0) << name;
  }
  auto* crack = sends->findChild<SentRouteListItem*>("sentRoute_r3");
  ASSERT_NE(crack, nullptr);
  EXPECT_FALSE(crack->isHiddenByShield());
  EXPECT_EQ(topOf("sentRoute_r3"), roofTop) << "no gap where Ben's routes were";
}

// Ben never signs in here. He exists as a user document with the id B, which is enough for Ada to
// open his profile by its path.
TEST_F(ProfileTwoClimbersTest, BensProfileSeenByAdaListsHisRoutesAsRouteCards) {
  const QString a = signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("users/" + a, Map{{"uid", a}, {"displayName", "Ada"}}),
               Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Ben"}}),
               Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "B"}, {"hidden", false}}),
               Write::set("walls/w1/routes/r1", route("Slab", "B")),
               Write::set("walls/w1/routes/r2", route("Roof", "B")),
               Write::set("walls/w1/routes/r3", route("Crack", "C"))});
  // With outdoor areas on, as the scope bar only shows then.
  std::vector<platform::state::Override> overrides = deviceOverrides();
  // Added on top of the fixture's device overrides, which the window needs as well.
  overrides.push_back(core::outdoorAllowedProvider.overrideWithValue(true));
  ::dorv::test::ProgramWindow window(
      "/users/B", 420, [this] { settleUi(); }, overrides);
  auto* tabs = window.find<platform::ui::TabBar>("profileTabBar");
  ASSERT_NE(tabs, nullptr);
  // Tabs count from 0, so this is the third one. Its content is looked up after the switch has
  // settled.
  tabs->setCurrentIndex(2);
  settleUi();
  QWidget* created = window.find<QWidget>("profileCreatedTab");
  ASSERT_NE(created, nullptr);
  EXPECT_NE(created->findChild<QWidget*>("createdRoute_r1"), nullptr);
  EXPECT_NE(created->findChild<QWidget*>("createdRoute_r2"), nullptr);
  // Crack lies on Ben's wall but was made by C: the tab goes by the route's author, not by the
  // wall's.
  EXPECT_EQ(created->findChild<QWidget*>("createdRoute_r3"), nullptr);
  EXPECT_EQ(created->findChild<FilteredCreatedList*>()->shownCount(), 2);
  auto* bar = created->findChild<QWidget*>("climbScopeBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  // Both tops are mapped into the tab's coordinates, since y values taken from different parents
  // can't be compared.
  EXPECT_LT(bar->mapTo(created, QPoint(0, 0)).y(),
            created->findChild<FilteredCreatedList*>()->mapTo(created, QPoint(0, 0)).y())
      << "the scope bar stands above the list";
}

}  // namespace
}  // namespace dorv::profile
