// Two climbers on two computers through a gym's shared `dorv-backend` process (started by the
// test on 127.0.0.1 with the program's rules and triggers), each with their own client stack over
// their own sockets. Ben's wall and routes are the gym's; Ada tries and sends them from the route
// page, and her overview and sends follow; Ben renames a route from his computer and Ada's row
// follows; Ben's profile on Ada's computer lists his routes as route cards under the scope bar;
// once Ada blocks Ben his route's row takes no room.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>

#include "core/constants/grade_scales.h"
#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/widgets/interaction.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/profile_overview.h"
#include "features/profile/presentation/route_lists.h"
#include "features/profile/presentation/sent_route_item.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "platform/ui/tab_bar.h"
#include "tests/features/shared_backend/gym_screen_test.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/features/shared_backend/program_on.h"
#include "tests/platform/async/capture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::profile {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;
using test::ProgramOn;
using test::ProgramWindow;

QString valueOf(QWidget* root, const char* name) {
  QWidget* w = root->findChild<QWidget*>(QString::fromLatin1(name));
  QLabel* v = w ? w->findChild<QLabel*>("statValue") : nullptr;
  return v ? v->text() : QStringLiteral("<none>");
}

QStringList shownSendIds(QWidget* root) {
  QStringList ids;
  auto* list = root->findChild<FilteredSentList*>();
  if (!list) return ids;
  for (const routes::RouteStat& s : list->shown()) ids << s.routeId;
  std::sort(ids.begin(), ids.end());
  return ids;
}

Map route(const char* name, const QString& creator) {
  return Map{{"name", name},    {"creatorId", creator},   {"grade", "6A"},
             {"hidden", false}, {"tags", Array{"Crimp"}}, {"createdAt", Timestamp::fromMicros(1'767'000'000'000'000)}};
}

class ProfileOverNetworkTest : public test::GymScreenTest {
 protected:
  // A tap on a visible button of the window; false when none shows.
  bool click(const ProgramWindow& window, const QString& name) {
    auto* button = window.find<QAbstractButton>(name);
    if (!button) return false;
    core::TapGuard::reset();
    QTest::mouseClick(button, Qt::LeftButton);
    settleUi();
    return true;
  }
};

TEST_F(ProfileOverNetworkTest, AdasRecordFollowsBensRoutesOverTheServerUntilSheBlocksHim) {
  auto adaClient = signedIn(QStringLiteral("Ada"));
  auto benClient = signedIn(QStringLiteral("Ben"));
  const QString ada = adaClient->uid();
  const QString ben = benClient->uid();
  ASSERT_FALSE(ada.isEmpty());
  ASSERT_FALSE(ben.isEmpty());

  // The gym's wall with Ben's routes (and one of somebody else's), as its administrator puts them.
  ASSERT_TRUE(writeWhileStopped(
      {adaClient.get(), benClient.get()},
      {Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", ben}, {"hidden", false}}),
       Write::set("walls/w1/routes/r1", route("Slab", ben)), Write::set("walls/w1/routes/r2", route("Roof", ben)),
       Write::set("walls/w1/routes/r3", route("Crack", "someone"))}));

  // Ada's computer: her overview and sends in a session of their own.
  auth::AppUser adaUser;
  adaUser.uid = ada;
  adaUser.displayName = QStringLiteral("Ada");
  platform::device::MemoryPreferencesStore prefs;
  std::vector<platform::state::Override> overrides = deviceOverrides();
  overrides.push_back(core::databaseProvider.overrideWithValue(adaClient->db.get()));
  overrides.push_back(auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>(adaUser)));
  overrides.push_back(core::sharedPreferencesProvider.overrideWithValue(&prefs));
  platform::state::ProviderScope adaScreen(std::make_unique<platform::state::ProviderContainer>(overrides));
  platform::state::Scope<core::GradeScale>::provide(&adaScreen, core::GradeScale::font);
  adaScreen.resize(420, 1400);
  adaScreen.show();
  auto* overview = new ProfileOverviewTab(adaUser);
  adaScreen.setChild(overview);
  ASSERT_TRUE(waitUi([&] { return overview->findChild<QWidget*>("noActivityCard") != nullptr; }));

  // On the route page: one try on Roof, a flash of Crack, then two tries on Slab and its send.
  {
    ProgramOn program(*adaClient);
    const auto climb = [&](const char* routeId, int tries, bool send) {
      ProgramWindow page(
          QStringLiteral("/walls/w1/route/") + routeId, 420, [this] { settleUi(); }, deviceOverrides());
      ASSERT_TRUE(waitUi([&] {
        auto* plus = page.find<QAbstractButton>("attemptsPlus");
        return plus && plus->isEnabled();
      })) << routeId;
      for (int i = 0; i < tries; ++i) ASSERT_TRUE(click(page, "attemptsPlus")) << routeId;
      if (send) {
        ASSERT_TRUE(click(page, "attemptsSend")) << routeId;
        ASSERT_TRUE(waitUi([&] { return page.find<QAbstractButton>("sendConfirm") != nullptr; })) << routeId;
        ASSERT_TRUE(click(page, "sendConfirm")) << routeId;
        ASSERT_TRUE(waitUi([&] { return page.find<QAbstractButton>("attemptsCancelSend") != nullptr; })) << routeId;
      }
      auto written = platform::async::test::capture(adaClient->db->waitForPendingWrites());
      ASSERT_TRUE(waitUi([&] { return written->done; })) << routeId;
    };
    climb("r2", 1, false);
    climb("r3", 0, true);
    climb("r1", 2, true);
  }
  EXPECT_TRUE(waitUi([&] { return valueOf(overview, "statSends") == "2"; }))
      << valueOf(overview, "statSends").toStdString();
  EXPECT_EQ(valueOf(overview, "statFlashes"), "1");
  EXPECT_EQ(valueOf(overview, "statAttempts"), "3") << "a flash adds no try";

  auto* sends = new ProfileSentRoutesTab;
  adaScreen.setChild(sends);
  ASSERT_TRUE(waitUi([&] { return shownSendIds(sends) == QStringList({"r1", "r3"}); }));
  const auto slabName = [&] {
    auto* row = sends->findChild<SentRouteListItem*>("sentRoute_r1");
    return row ? row->shownInput().routeName : QString();
  };
  EXPECT_TRUE(waitUi([&] { return slabName() == "Slab"; }));
  const auto topOf = [&](const char* name) {
    auto* row = sends->findChild<SentRouteListItem*>(name);
    return row ? row->mapTo(sends, QPoint(0, 0)).y() : -1;
  };
  const int slabTop = topOf("sentRoute_r1");
  ASSERT_LT(slabTop, topOf("sentRoute_r3")) << "the newer send comes first";

  // Ben renames Slab on his computer; Ada's row follows.
  auto renaming =
      platform::async::test::capture(benClient->db->doc("walls/w1/routes/r1").update(Map{{"name", "Big Slab"}}));
  ASSERT_TRUE(waitUi([&] { return renaming->done; }));
  ASSERT_FALSE(renaming->error) << platform::async::describeError(renaming->error).toStdString();
  EXPECT_TRUE(waitUi([&] { return slabName() == "Big Slab"; })) << slabName().toStdString();

  // Ben's profile on Ada's computer: his two routes as route cards under the scope bar (which shows
  // only with outdoor areas on).
  {
    ProgramOn program(*adaClient);
    ProgramWindow window(
        "/users/" + ben, 420, [this] { settleUi(); }, deviceOverrides());
    platform::ui::TabBar* tabs = nullptr;
    ASSERT_TRUE(waitUi([&] { return (tabs = window.find<platform::ui::TabBar>("profileTabBar")) != nullptr; }))
        << window.router()->location().toStdString() << " "
        << (window.topPage() ? window.topPage()->metaObject()->className() : "none");
    tabs->setCurrentIndex(2);
    QWidget* created = nullptr;
    ASSERT_TRUE(waitUi([&] {
      created = window.find<QWidget>("profileCreatedTab");
      auto* list = created ? created->findChild<FilteredCreatedList*>() : nullptr;
      return list && list->shownCount() == 2;
    }));
    EXPECT_NE(created->findChild<QWidget*>("createdRoute_r1"), nullptr);
    EXPECT_NE(created->findChild<QWidget*>("createdRoute_r2"), nullptr);
    EXPECT_EQ(created->findChild<QWidget*>("createdRoute_r3"), nullptr);
    EXPECT_NE(created->findChild<QWidget*>("climbScopeBar"), nullptr);
  }

  // Ada blocks Ben: his route's row takes no room.
  auto blocking =
      platform::async::test::capture(adaClient->db->doc("users/" + ada + "/blocks/" + ben)
                                         .set(Map{{"createdAt", platform::docdb::Value::serverTimestamp()}}));
  ASSERT_TRUE(waitUi([&] { return blocking->done; }));
  ASSERT_FALSE(blocking->error) << platform::async::describeError(blocking->error).toStdString();
  EXPECT_TRUE(waitUi([&] {
    auto* row = sends->findChild<SentRouteListItem*>("sentRoute_r1");
    return row && row->isHiddenByShield() && row->height() == 0;
  }));
  auto* crack = sends->findChild<SentRouteListItem*>("sentRoute_r3");
  ASSERT_NE(crack, nullptr);
  EXPECT_GT(crack->height(), 0);
  EXPECT_EQ(topOf("sentRoute_r3"), slabTop) << "no gap where the blocked route was";
}

}  // namespace
}  // namespace dorv::profile
