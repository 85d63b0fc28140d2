// The production arrangement: the server store and the cache on threads of their own, results
// handed back to the test's (UI) thread. The waits below run the event loop until work on those
// threads has answered; no timer is involved.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "tests/platform/async/capture.h"
#include "tests/platform/docdb/client/client_fixture.h"

namespace dorv::platform::docdb::test {
namespace {

using async::test::processEventsUntil;

// Alice's client over a server store on its own thread.
class ThreadedClientTest : public ::testing::Test {
 protected:
  std::unique_ptr<Database> open() {
    DatabaseSettings s;
    s.cacheFile = dir.filePath("alice.cache");
    s.transport = &transport;
    s.tokenSource = &tokens;
    return std::make_unique<Database>(s);
  }

  QTemporaryDir dir;
  std::unique_ptr<backend::InProcessServer> server = std::make_unique<backend::InProcessServer>(
      std::make_unique<backend::ServerStore>(dir.filePath("server.db"), testRules()),
      [](const QString& token) -> std::optional<backend::Caller> { return backend::Caller::user(token.mid(6)); });
  FakeTokenSource tokens{QStringLiteral("alice")};
  backend::InProcessTransport transport{*server};
};

TEST_F(ThreadedClientTest, WritesAndListenersWorkAcrossThreadsAndTheQueueSurvivesARestart) {
  auto db = open();
  auto listener = record(db->collection(QStringLiteral("items")).orderBy("n").snapshots());
  auto write = capture(db->doc(QStringLiteral("items/a")).set({{"n", 1}}));
  ASSERT_TRUE(processEventsUntil([&] { return write->done; }));
  EXPECT_FALSE(write->error);
  ASSERT_TRUE(processEventsUntil([&] {
    return !listener->values.empty() && !listener->last().metadata().hasPendingWrites && listener->last().size() == 1;
  }));

  transport.cutConnection();
  auto offline = capture(db->doc(QStringLiteral("items/b")).set({{"n", 2}}));
  ASSERT_TRUE(processEventsUntil([&] { return listener->last().size() == 2; })) << "shown at once";
  listener.reset();
  db.reset();  // the cache worker finishes storing the queue before it stops

  db = open();
  auto reopened = record(db->doc(QStringLiteral("items/b")).snapshots(true));
  ASSERT_TRUE(processEventsUntil([&] { return !reopened->values.empty(); }));
  EXPECT_TRUE(reopened->last().metadata().hasPendingWrites);
  transport.restoreConnection();
  ASSERT_TRUE(processEventsUntil([&] { return !reopened->last().metadata().hasPendingWrites; }));
  auto read = capture(db->doc(QStringLiteral("items/b")).get(Source::Server));
  ASSERT_TRUE(processEventsUntil([&] { return read->done; }));
  ASSERT_TRUE(read->value);
  EXPECT_EQ(read->value->data().value("n").toInt(), 2);
}

// A database is often opened by its first use: a read from the server asked for on that same turn,
// while the cache is still opening on its thread, is answered by the server, as is a listener's.
TEST_F(ThreadedClientTest, AServerReadOnTheTurnTheDatabaseOpensIsAnsweredByTheServer) {
  {
    auto db = open();
    auto write = capture(db->doc(QStringLiteral("items/a")).set({{"n", 1}}));
    ASSERT_TRUE(processEventsUntil([&] { return write->done; }));
    ASSERT_FALSE(write->error);
  }

  auto db = open();
  auto read = capture(db->doc(QStringLiteral("items/a")).get(Source::Server));
  auto missing = capture(db->doc(QStringLiteral("items/none")).get(Source::Server));
  auto listener = record(db->doc(QStringLiteral("items/a")).snapshots(true));
  ASSERT_TRUE(processEventsUntil([&] { return read->done && missing->done; }));
  ASSERT_TRUE(read->value) << async::describeError(read->error).toStdString();
  EXPECT_EQ(read->value->data().value("n").toInt(), 1);
  ASSERT_TRUE(missing->value) << async::describeError(missing->error).toStdString();
  EXPECT_FALSE(missing->value->exists());
  ASSERT_TRUE(
      processEventsUntil([&] { return !listener->values.empty() && !listener->last().metadata().isFromCache; }));
}

// A small limited read from the cache runs on the calling thread once the worker has nothing to
// run, with the same answer as one on the worker; a write just made shows in the read after it.
TEST_F(ThreadedClientTest, ASmallCacheReadRunsHereWhenTheWorkerIsIdle) {
  auto db = open();
  const CollectionReference items = db->collection(QStringLiteral("items"));
  for (int i = 0; i < 8; ++i) {
    auto write = capture(items.doc(QStringLiteral("d%1").arg(i)).set({{"group", i % 2}, {"n", i}}));
    ASSERT_TRUE(processEventsUntil([&] { return write->done; }));
  }
  auto filled = capture(items.get(Source::Server));
  ASSERT_TRUE(processEventsUntil([&] { return filled->done; }));
  auto readNow = [&](const QueryReference& query) {
    auto got = capture(query.get(Source::Cache));
    EXPECT_TRUE(processEventsUntil([&] { return got->done; }));
    QStringList ids;
    if (got->value)
      for (const DocumentSnapshot& d : got->value->docs()) ids << d.id();
    return ids;
  };
  const QueryReference page = items.where("group", "==", 1).orderBy("n", Direction::Descending).limit(3);
  const qint64 before = db->engine().readsHere();
  // The worker stores the server's answer first; a read asked for meanwhile goes to it.
  for (int attempt = 0; attempt < 100 && db->engine().readsHere() == before; ++attempt)
    EXPECT_EQ(readNow(page), (QStringList{"d7", "d5", "d3"}));
  EXPECT_GT(db->engine().readsHere(), before) << "an idle worker leaves a small read to the calling thread";

  const qint64 small = db->engine().readsHere();
  EXPECT_EQ(readNow(items.orderBy("n")).size(), 8);
  EXPECT_EQ(db->engine().readsHere(), small) << "a read without a limit stays on the worker";

  transport.cutConnection();
  auto pending = capture(items.doc(QStringLiteral("d9")).set({{"group", 1}, {"n", 9}}));
  EXPECT_EQ(readNow(page), (QStringList{"d9", "d7", "d5"}));
}

}  // namespace
}  // namespace dorv::platform::docdb::test
