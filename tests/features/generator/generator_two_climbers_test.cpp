// Two climbers and a wall's seeded template, end to end: Ada opens the wall's template library and
// the template, saves a generated route, finds it on the wall page on the template photo with its
// holds, while Ben sees neither the route nor edit and delete on Ada's card, and the template counts
// the route. Once in the program's embedded backend, once over a gym's `dorv-backend` process with
// each climber on their own client stack, where Ben's library is read over his own client.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "core/data/database_provider.h"
#include "features/auth/accounts_backend.h"
#include "features/generator/presentation/screens/generator_screen.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/write.h"
#include "tests/features/generator/screen_templates.h"
#include "tests/features/shared_backend/gym_screen_test.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/features/shared_backend/program_on.h"
#include "tests/platform/async/capture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using dorv::test::ProgramOn;
using dorv::test::ProgramWindow;
using platform::docdb::Map;
using platform::docdb::Write;

// What Ada does: from the library to a saved route; its id (empty when a step failed).
QString saveFromTheLibrary(ProgramWindow& window, const std::function<bool(const std::function<bool()>&)>& wait) {
  QString id;
  [&] {
    ASSERT_TRUE(wait([&] { return window.find("genTemplateCard_t1") != nullptr; }));
    EXPECT_NE(window.find("genCardDelete"), nullptr) << "the author's card";
    QWidget* title = window.find("genTemplateTitle");
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    ASSERT_TRUE(wait([&] {
      auto* screen = window.find<GeneratorScreen>("generatorScreen");
      return screen && screen->state() && screen->state()->current() && screen->state()->current()->ready();
    }));
    EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t1"));
    GeneratorScreen* screen = window.find<GeneratorScreen>("generatorScreen");
    const EntryPtr entry = screen->state()->current();
    ASSERT_TRUE(window.press("genSaveButton"));
    ASSERT_TRUE(wait([&] { return entry->savedId.has_value() || entry->saveFailed; }));
    ASSERT_TRUE(entry->savedId);
    id = *entry->savedId;
  }();
  return id;
}

class GeneratorTwoClimbersTest : public dorv::test::ScreenTest {};

TEST_F(GeneratorTwoClimbersTest, AdasSavedRouteIsOnTheWallForHerAloneAndTheTemplateCountsIt) {
  const QString ada = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "carol"}}),
               Write::set("wallTemplates/t1", test::readyScreenTemplate(ada).toMap())});
  QString id;
  {
    ProgramWindow window(*this, "/walls/w1", 800);
    window.router()->push(QStringLiteral("/walls/w1/generator"));
    settleUi();
    id = saveFromTheLibrary(window, [this](const std::function<bool()>& done) {
      settleUi();
      return done();
    });
    ASSERT_FALSE(id.isEmpty());
    window.router()->go(QStringLiteral("/walls/w1"));
    settleUi();
    EXPECT_NE(window.find("routeCard_" + id), nullptr) << "on Ada's wall page";
    window.router()->push(QStringLiteral("/walls/w1/route/") + id);
    settleUi();
    const auto doc = serverDocument("walls/w1/routes/" + id);
    ASSERT_TRUE(doc);
    const routes::ClimbingRoute route = routes::ClimbingRoute::fromMap(id, doc->data);
    EXPECT_EQ(route.imageUrls, QStringList{test::readyScreenTemplate(ada).photoUrl});
    EXPECT_FALSE(route.points.isEmpty());
    for (const routes::RoutePoint& p : route.points) EXPECT_EQ(p.photoIndex, 0);
  }
  EXPECT_EQ(serverDocument("wallTemplates/t1")->data.value("routeCount").toInt(), 1);

  signInAs("Ben", "ben@example.org");
  ProgramWindow window(*this, "/walls/w1", 800);
  settleUi();
  EXPECT_EQ(window.find("routeCard_" + id), nullptr) << "hidden from Ben";
  window.router()->push(QStringLiteral("/walls/w1/generator"));
  settleUi();
  EXPECT_NE(window.find("genTemplateCard_t1"), nullptr);
  EXPECT_EQ(window.find("genCardEdit"), nullptr);
  EXPECT_EQ(window.find("genCardDelete"), nullptr);
}

class GeneratorOverNetworkTest : public dorv::test::GymScreenTest {};

TEST_F(GeneratorOverNetworkTest, AdasSavedRouteReachesTheServerHiddenFromBenAndCounted) {
  auto adaClient = signedIn(QStringLiteral("Ada"));
  auto benClient = signedIn(QStringLiteral("Ben"));
  const QString ada = adaClient->uid();
  ASSERT_FALSE(ada.isEmpty());

  // The gym's wall and Ada's template, as the administrator puts them.
  ASSERT_TRUE(
      writeWhileStopped({adaClient.get(), benClient.get()},
                        {Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "carol"}, {"hidden", false}}),
                         Write::set("wallTemplates/t1", test::readyScreenTemplate(ada).toMap())}));

  QString id;
  {
    ProgramOn program(*adaClient);
    ProgramWindow window(
        "/walls/w1", 800, [this] { settleUi(); }, deviceOverrides());
    window.router()->push(QStringLiteral("/walls/w1/generator"));
    id = saveFromTheLibrary(window, [this](const std::function<bool()>& done) { return waitUi(done); });
    ASSERT_FALSE(id.isEmpty());
  }
  // On the server: Ada reads her hidden route; Ben is refused it and his wall's list leaves it out.
  auto mine = platform::async::test::capture(adaClient->db->doc("walls/w1/routes/" + id).get());
  ASSERT_TRUE(waitUi([&] { return mine->done; }));
  ASSERT_FALSE(mine->error) << platform::async::describeError(mine->error).toStdString();
  ASSERT_TRUE(mine->value && mine->value->exists());
  EXPECT_EQ(mine->value->data().value("hidden").toBool(), true);
  EXPECT_EQ(mine->value->data().value("generator").toBool(), true);
  EXPECT_EQ(mine->value->data().value("templateId").toString(), QStringLiteral("t1"));
  auto theirs = platform::async::test::capture(benClient->db->doc("walls/w1/routes/" + id).get());
  ASSERT_TRUE(waitUi([&] { return theirs->done; }));
  EXPECT_TRUE(theirs->error || !theirs->value->exists()) << "Ben may not read Ada's hidden route";
  auto counted = platform::async::test::capture(adaClient->db->doc("wallTemplates/t1").get());
  EXPECT_TRUE(waitUi([&] {
    if (!counted->done) return false;
    if (counted->value && counted->value->data().value("routeCount").toInt() == 1) return true;
    counted = platform::async::test::capture(adaClient->db->doc("wallTemplates/t1").get());
    return false;
  })) << "the template counts the route";

  // Ben's program over his own client: Ada's card in the library, without edit or delete.
  ProgramOn program(*benClient);
  ProgramWindow window(
      "/walls/w1", 800, [this] { settleUi(); }, deviceOverrides());
  window.router()->push(QStringLiteral("/walls/w1/generator"));
  ASSERT_TRUE(waitUi([&] { return window.find("genTemplateCard_t1") != nullptr; }));
  EXPECT_EQ(window.find("genCardEdit"), nullptr);
  EXPECT_EQ(window.find("genCardDelete"), nullptr);
}

}  // namespace
}  // namespace dorv::generator
