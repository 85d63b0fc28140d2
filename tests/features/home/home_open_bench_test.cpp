// A yardstick, run by hand (it is disabled in the suite's runs):
//   build/ci/tests/features_tests --gtest_also_run_disabled_tests --gtest_filter='HomeOpenBench.*'
// Opens home for a climber over a backend holding 5,000 routes and 2,000 records of climbers
// (200 of them the climber's own): the time until home's first complete frame (every section
// settled), and the rows the store read for the feed's page and for the latest sends.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "features/home/presentation/home_feeds.h"
#include "features/home/presentation/home_screen.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/write.h"
#include "tests/support/screen_fixture.h"

namespace dorv::home {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// Fills the backend with walls, routes and climbers' records, opens the program at "/home" and
// measures two things apart from each other. The elapsed time covers building the window and
// settling its UI. The rows read come afterwards, when the test runs two queries directly on the
// server's store and asks it what they cost. Seeding goes through serverWrite in batches before
// the clock starts, so its cost stays out of the time. The time is printed without a limit, while
// the rows read are held to fixed bounds.
class HomeOpenBench : public test::ScreenTest {};

TEST_F(HomeOpenBench, DISABLED_OpeningHomeOverFiveThousandRoutes) {
  const QString uid = signInAs("Ada Horváth", "ada@example.org");
  constexpr int kRoutes = 5000, kStats = 2000, kWalls = 50;
  QList<Write> writes;
  for (int w = 0; w < kWalls; ++w)
    writes << Write::set(QStringLiteral("walls/w%1").arg(w),
                         Map{{"name", QStringLiteral("Wall %1").arg(w)}, {"creatorId", "setter"}, {"hidden", false}});
  // Route i is i minutes old, so r0 is the newest, and a route with i divisible by 10 is hidden:
  // 500 of 5,000, r0 among them.
  for (int i = 0; i < kRoutes; ++i) {
    writes << Write::set(QStringLiteral("walls/w%1/routes/r%2").arg(i % kWalls).arg(i),
                         Map{{"name", QStringLiteral("Route %1").arg(i)},
                             {"grade", "6B"},
                             {"wallId", QStringLiteral("w%1").arg(i % kWalls)},
                             {"creatorId", "setter"},
                             {"creatorName", "Setter"},
                             {"hidden", i % 10 == 0},
                             {"createdAt", Timestamp::fromDateTime(fake_.now().addSecs(-i * 60))}});
    // The 50 wall writes are still in the list here, so the first batch leaves after 350 routes.
    if (writes.size() >= 400) {
      serverWrite(writes);
      writes.clear();
    }
  }
  // Record i belongs to route r(2i) on wall (2i) % 50, the wall that route was written under; the
  // highest, r3998, exists.
  for (int i = 0; i < kStats; ++i) {
    const QString who = i % 10 == 0 ? uid : QStringLiteral("c%1").arg(i % 97);
    const QString route = QStringLiteral("r%1").arg(i * 2);
    writes << Write::set(QStringLiteral("userRouteStats/%1_%2").arg(who, route),
                         Map{{"uid", who},
                             {"routeId", route},
                             {"wallId", QStringLiteral("w%1").arg((i * 2) % kWalls)},
                             {"attempts", i % 4},
                             {"sent", i % 3 == 0},
                             {"userName", "Climber"},
                             {"sentAt", Timestamp::fromDateTime(fake_.now().addSecs(-i * 300))},
                             {"lastTryAt", Timestamp::fromDateTime(fake_.now().addSecs(-i * 300))}});
    if (writes.size() >= 400) {
      serverWrite(writes);
      writes.clear();
    }
  }
  // The loops send full batches of 400. The 7,050 writes make 17 of those, and the last 250 go out
  // here.
  serverWrite(writes);

  QElapsedTimer clock;
  clock.start();
  test::ProgramWindow window(*this, "/home", 1360);
  settleUi();
  const qint64 firstFrameMs = clock.elapsed();
  auto* feed = window.find<InfiniteRoutesFeed>(QStringLiteral("homeRoutesFeed"));
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(feed->shownRouteIds().size(), 3);

  // The statistics describe the store's last query, so they are read in the same runAndWait call
  // as the query.
  const auto rowsOf = [&](const platform::docdb::QueryReference& query) {
    qint64 rows = 0;
    server_->runAndWait([&](platform::backend::ServerStore& store) {
      store.runQuery(platform::backend::Caller::backendService(), query.query());
      rows = store.lastQueryStats().rowsRead;
    });
    return rows;
  };
  // The group spans the routes of all 50 walls, so this page has to be found across them without
  // reading 5,000 rows.
  const qint64 feedRows =
      rowsOf(db_->collectionGroup("routes").orderBy("createdAt", platform::docdb::Direction::Descending).limit(10));
  const qint64 sendsRows =
      rowsOf(db_->collection("userRouteStats").orderBy("sentAt", platform::docdb::Direction::Descending).limit(8));
  std::printf(
      "home opened over %d routes and %d records: first complete frame after %lld ms; the feed's page "
      "read %lld rows, the latest sends %lld rows\n",
      kRoutes, kStats, static_cast<long long>(firstFrameMs), static_cast<long long>(feedRows),
      static_cast<long long>(sendsRows));
  // Both bounds are twice the query's limit: 20 rows for 10 routes, 16 for 8 sends. A scan of the
  // collection would go far past them.
  EXPECT_LE(feedRows, 20);
  EXPECT_LE(sendsRows, 16);
}

}  // namespace
}  // namespace dorv::home
