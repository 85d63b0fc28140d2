// The server store on one PostgreSQL database shared by several stores (as several server
// processes share it): commits of one reach the change feed of another, a lost listening
// connection is told as a gap, concurrent commits on one document are each applied once, and a
// query shape reads through its index.
#include <gtest/gtest.h>

#include <poll.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/docdb/error.h"
#include "tests/support/postgres_cluster.h"

namespace dorv::platform::backend {
namespace {

using namespace docdb;

class SharedStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString whyNot;
    cluster_ = dorv::test::PostgresCluster::shared(&whyNot);
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
    location_ = cluster_->newStoreLocation(&schema_);
  }

  // Waits (on the socket, without a timer) until what another store sent has arrived.
  static bool waitForRemote(ServerStore& store) {
    pollfd p{store.remoteCommitSocket(), POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
  }

  dorv::test::PostgresCluster* cluster_ = nullptr;
  QString location_;
  QString schema_;
  const Caller backend_ = Caller::backendService();
};

TEST_F(SharedStoreTest, ACommitOfOneStoreReachesTheChangeFeedOfAnother) {
  ServerStore a(location_), b(location_);
  ASSERT_TRUE(b.sharesDatabase());
  ASSERT_GE(b.remoteCommitSocket(), 0);
  QList<ChangeBatch> heard;
  b.subscribe([&](const ChangeBatch& batch) { heard << batch; });
  QList<ChangeBatch> heardByA;
  a.subscribe([&](const ChangeBatch& batch) { heardByA << batch; });
  a.remoteCommitSocket();

  // A path with a line break of its own stays one path.
  const QString odd = QStringLiteral("walls/w\n2");
  const CommitResult first =
      a.commit(backend_, {Write::set("walls/w1", Map{{"name", "Slab"}}), Write::set(odd, Map{{"name", "Odd"}})});
  ASSERT_TRUE(waitForRemote(b));
  b.takeRemoteCommits();
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].commitTime, first.commitTime);
  ASSERT_EQ(heard[0].changes.size(), 2);
  EXPECT_EQ(heard[0].changes[0].path, "walls/w1");
  ASSERT_TRUE(heard[0].changes[0].after);
  EXPECT_EQ(heard[0].changes[0].after->data.value("name"), Value("Slab"));
  EXPECT_EQ(heard[0].changes[1].path, odd);

  // A delete arrives as a change without a document; B's next commit comes after A's.
  a.commit(backend_, {Write::remove("walls/w1")});
  ASSERT_TRUE(waitForRemote(b));
  b.takeRemoteCommits();
  ASSERT_EQ(heard.size(), 2);
  EXPECT_FALSE(heard[1].changes[0].after);
  EXPECT_GT(b.commit(backend_, {Write::set("walls/w3", Map{})}).commitTime, heard[1].commitTime);
  ASSERT_EQ(heard.size(), 3) << "B's own commit, told as it is made";

  // A hears B's commit, and not its own commits again (they also come back to its socket).
  while (heardByA.size() < 3) {
    ASSERT_TRUE(waitForRemote(a));
    a.takeRemoteCommits();
  }
  ASSERT_EQ(heardByA.size(), 3);
  EXPECT_EQ(heardByA[2].changes[0].path, "walls/w3");

  // The listening connection is lost: B's listeners are told of a gap, and B listens again.
  ASSERT_TRUE(cluster_->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                            "WHERE query = 'LISTEN %1'")
                                 .arg(dorv::test::PostgresCluster::commitChannel(schema_))));
  // (B's own commit came back to its socket first, and is passed over.)
  while (heard.size() < 4) {
    ASSERT_TRUE(waitForRemote(b));
    b.takeRemoteCommits();
  }
  ASSERT_EQ(heard.size(), 4) << "B's own commit does not come back";
  EXPECT_TRUE(heard[3].gap);
  EXPECT_TRUE(heard[3].changes.isEmpty());
  a.commit(backend_, {Write::set("walls/w4", Map{})});
  // The same socket number may come back: waited for until the commit is there.
  while (heard.size() < 5) {
    ASSERT_TRUE(waitForRemote(b));
    b.takeRemoteCommits();
  }
  EXPECT_FALSE(heard[4].gap);
  EXPECT_EQ(heard[4].changes[0].path, "walls/w4");
}

// Runs the event loop until `done`, at most ten seconds (what is awaited comes from the database).
bool runUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// Two servers on one database, as two server processes: a watch on one hears the commits made
// through the other, and starts again from what is there (a Reset) after its server lost the
// database's listening connection.
TEST_F(SharedStoreTest, AWatchOnOneServerHearsCommitsThroughAnother) {
  InProcessServer a(std::make_unique<ServerStore>(location_), {}, InProcessServer::Threading::CallerThread);
  auto write = [&](const QString& path, int n) {
    a.runAndWait([&](ServerStore& store) { store.commit(backend_, {Write::set(path, Map{{"n", n}})}); });
  };
  // Made before B listens: B's watch starts with it.
  write("walls/w1", 1);
  InProcessServer b(std::make_unique<ServerStore>(location_), {}, InProcessServer::Threading::CallerThread);
  std::vector<WatchEvent> heard;
  b.addWatch(backend_, WatchTarget{{}, Query::collection("walls")}, [&](const WatchEvent& e) { heard.push_back(e); });
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].kind, WatchEvent::Kind::Reset);
  ASSERT_EQ(heard[0].documents.size(), 1u);

  write("walls/w2", 2);
  ASSERT_TRUE(runUntil([&] { return heard.size() >= 2; }));
  EXPECT_EQ(heard[1].kind, WatchEvent::Kind::Changes);
  ASSERT_EQ(heard[1].documents.size(), 1u);
  EXPECT_EQ(heard[1].documents[0].path, "walls/w2");

  ASSERT_TRUE(cluster_->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                            "WHERE query = 'LISTEN %1'")
                                 .arg(dorv::test::PostgresCluster::commitChannel(schema_))));
  ASSERT_TRUE(runUntil([&] { return heard.size() >= 3; }));
  EXPECT_EQ(heard[2].kind, WatchEvent::Kind::Reset);
  EXPECT_EQ(heard[2].documents.size(), 2u) << "everything there now";
  write("walls/w3", 3);
  ASSERT_TRUE(runUntil([&] { return heard.size() >= 4; })) << "listening again";
  EXPECT_EQ(heard[3].documents[0].path, "walls/w3");
}

// Two stores (on threads of their own, as two processes) add to one counter at once: every commit
// that returned is there once, the ones that met each other having run again.
TEST_F(SharedStoreTest, ConcurrentCommitsOnOneDocumentAreEachAppliedOnce) {
  {
    ServerStore setup(location_);
    setup.commit(backend_, {Write::set("counters/c", Map{{"n", Value(qint64(0))}})});
  }
  constexpr int kEach = 60;
  std::atomic<int> acknowledged{0};
  auto work = [&](int who) {
    ServerStore store(location_);
    for (int i = 0; i < kEach; ++i) {
      store.commit(backend_, {Write::setMerge("counters/c", Map{{"n", Value::increment(qint64(1))}}),
                              Write::set(QStringLiteral("log/%1_%2").arg(who).arg(i), Map{{"who", who}})});
      ++acknowledged;
    }
  };
  std::thread first(work, 1), second(work, 2);
  first.join();
  second.join();
  ServerStore check(location_);
  EXPECT_EQ(acknowledged.load(), 2 * kEach);
  EXPECT_EQ(check.get(backend_, "counters/c")->data.value("n"), Value(qint64(2 * kEach)));
  EXPECT_EQ(check.count(backend_, Query::collection("log")), 2 * kEach);
}

// Two stores meet the same new query shape at once: its key column and index are made once, and
// a key column added by one is filled in by the other's next commit.
TEST_F(SharedStoreTest, TwoStoresMakeOneShapeOnce) {
  ServerStore a(location_), b(location_);
  a.commit(backend_, {Write::set("routes/r1", Map{{"grade", "6A"}})});
  const Query sixA = Query::collection("routes").where("grade", "==", "6A");
  std::thread other([&] {
    ServerStore c(location_);
    c.prepareIndexes(sixA);
  });
  EXPECT_EQ(a.runQuery(backend_, sixA).documents.size(), 1u);
  other.join();
  // B has not seen the key column; its commit is made with it.
  b.commit(backend_, {Write::set("routes/r2", Map{{"grade", "6A"}})});
  EXPECT_EQ(a.runQuery(backend_, sixA).documents.size(), 2u);
  EXPECT_EQ(b.runQuery(backend_, sixA).documents.size(), 2u);
  const QStringList columns = cluster_->queryText(QStringLiteral("SELECT count(*) FROM %1.key_columns").arg(schema_));
  EXPECT_EQ(columns, QStringList{"1"}) << "one key column for one field";
}

// The rows read per query are counted as on SQLite, and the plan reads the shape's index at
// 100,000 documents (5,000 on each of 20 walls).
TEST_F(SharedStoreTest, AQueryReadsItsLimitThroughTheShapesIndex) {
  constexpr int kRoutes = 100000;
  constexpr int kWalls = 20;
  ServerStore store(location_);
  const Query query =
      Query::collection("routes").where("wall", "==", "w3").orderBy("t", Direction::Descending).limit(5);
  store.prepareIndexes(query);
  QList<Write> writes;
  for (int i = 0; i < kRoutes; ++i) {
    writes << Write::set(QStringLiteral("routes/r%1").arg(i),
                         Map{{"wall", QStringLiteral("w%1").arg(i % kWalls)}, {"t", i}});
    if (writes.size() == kMaxBatchWrites) {
      store.commit(backend_, writes);
      writes.clear();
    }
  }
  ASSERT_TRUE(cluster_->exec(QStringLiteral("ANALYZE")));
  const QueryResult r = store.runQuery(Caller::user("alice"), query);
  ASSERT_EQ(r.documents.size(), 5u);
  EXPECT_EQ(r.documents.front().data.value("t"), Value(kRoutes - kWalls + 3));
  EXPECT_EQ(store.lastQueryStats().rowsRead, 5);
  EXPECT_TRUE(store.lastQueryStats().limitInSql);
  const QString plan = store.queryPlan(query).join(QLatin1Char('\n'));
  EXPECT_TRUE(plan.contains(QLatin1String("Index Scan"))) << plan.toStdString();
  EXPECT_FALSE(plan.contains(QLatin1String("Seq Scan"))) << plan.toStdString();
  EXPECT_FALSE(plan.contains(QLatin1String("Sort"))) << plan.toStdString();
  // The count is answered by the database.
  EXPECT_EQ(store.count(Caller::user("alice"), Query::collection("routes").where("wall", "==", "w3")),
            kRoutes / kWalls);
  EXPECT_TRUE(store.lastQueryStats().countInSql);

  // Documents judged one by one are read a page at a time: the database stops near the limit.
  AccessRules rules;
  rules.allowRead("routes/{id}", [](const ReadRequest& request) {
    return request.resource && request.resource->data.value("t").toInt() % 40 == 3;
  });
  ServerStore judged(location_, rules);
  const QueryResult every40th = judged.runQuery(Caller::user("alice"), query);
  ASSERT_EQ(every40th.documents.size(), 5u);
  EXPECT_EQ(every40th.documents.front().data.value("t"), Value(kRoutes - 40 + 3));
  EXPECT_FALSE(judged.lastQueryStats().limitInSql);
  EXPECT_LE(judged.lastQueryStats().rowsRead, 16) << "one page, not the wall's 5,000 routes";
}

}  // namespace
}  // namespace dorv::platform::backend
