/*
 * Measures how much work a commit causes in an InProcessServer: how many documents it builds for
 * its report, and how many watches it visits. Both tests run the server with CallerThread over a
 * store in a temporary directory, so they check results right after a call, without running an
 * event loop. Test data is written through runAndWait on the store, and one case uses the server's
 * own commit to get a writer's answer. The counters of store and server are then held against what
 * the watch callbacks heard.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

#include <memory>
#include <utility>

#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"

namespace dorv::platform::backend {
namespace {

using namespace docdb;

// The server's watches and a writer's answer read only what a commit left: a write nobody watches
// builds no report, a watched one builds only the documents after it.
TEST(InProcessServerTest, ACommitBuildsTheDocumentsOfItsReportOnlyWhileSomeoneWatches) {
  QTemporaryDir dir;
  InProcessServer server(std::make_unique<ServerStore>(dir.filePath("store.db")), {},
                         InProcessServer::Threading::CallerThread);
  const Caller backend = Caller::backendService();
  auto writeBoth = [&](int n) {
    // Starts at -1, so a callback that never ran can't pass for a commit that reported 0
    // documents.
    qint64 reported = -1;
    server.runAndWait([&](ServerStore& store) {
      store.commit(backend, {Write::set("walls/w1", Map{{"n", n}}), Write::set("walls/w2", Map{{"n", n}})});
      // Read in the same callback as the commit, because the figure describes only the store's
      // last commit.
      reported = store.lastCommitStats().reportedDocuments;
    });
    return reported;
  };
  EXPECT_EQ(writeBoth(1), 0) << "nothing watches";

  std::vector<WatchEvent> heard;
  const quint64 watch = server.addWatch(backend, WatchTarget{{}, Query::collection("walls")},
                                        [&](const WatchEvent& e) { heard.push_back(e); });
  // Adding the watch already delivered its starting state; dropping that leaves only the event of
  // the next commit to be counted.
  heard.clear();
  EXPECT_EQ(writeBoth(2), 2) << "a watch reads the two documents after the write, never before it";
  ASSERT_EQ(heard.size(), 1u);
  ASSERT_EQ(heard[0].documents.size(), 2u);
  EXPECT_EQ(heard[0].documents[0].data.value("n"), Value(2));

  server.removeWatch(watch);
  EXPECT_EQ(writeBoth(3), 0) << "the watch is gone";

  // The writer's own answer carries what its commit left, with nothing watching.
  std::optional<CommitResponse> answer;
  // The answer is checked without waiting, which relies on CallerThread: the callback has to run
  // before commit returns.
  server.commit(backend, {Write::set("walls/w1", Map{{"n", 4}})}, {},
                [&](std::exception_ptr error, const CommitResponse& r) {
                  EXPECT_FALSE(error);
                  answer = r;
                });
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->documents.size(), 1u);
  EXPECT_EQ(answer->documents[0].second->data.value("n"), Value(4));
}

// A commit visits only the watches one of its documents concerns: the watched document, a query
// of its collection or collection group, or a watch whose read rule looked the document up.
TEST(InProcessServerTest, ACommitVisitsOnlyTheWatchesItsDocumentsConcern) {
  QTemporaryDir dir;
  AccessRules rules = AccessRules::defaults();
  rules.keepPrivate("private");
  // The rule looks up a second document, grants/<uid>, so whether private/p1 may be read depends
  // on grants/alice as well. The last case below removes that grant.
  rules.allowRead("private/{id}", [](const ReadRequest& r) { return r.get("grants/" + r.caller.uid).has_value(); });
  InProcessServer server(std::make_unique<ServerStore>(dir.filePath("store.db"), rules), {},
                         InProcessServer::Threading::CallerThread);
  const Caller backend = Caller::backendService();
  const Caller alice = Caller::user("alice");
  auto commit = [&](const Write& w) { server.runAndWait([&](ServerStore& store) { store.commit(backend, {w}); }); };
  commit(Write::set("grants/alice", Map{{"on", true}}));
  commit(Write::set("private/p1", Map{{"n", 1}}));

  QMap<QString, int> heard;  // events after the first, by watch
  auto watch = [&](const Caller& caller, const WatchTarget& target, const QString& name) {
    // Shared because the callback outlives this lambda. The exchange returns true for the first
    // event, which is skipped, and false from then on, so only later events are counted.
    auto first = std::make_shared<bool>(true);
    server.addWatch(caller, target, [&heard, name, first](const WatchEvent&) {
      if (!std::exchange(*first, false)) ++heard[name];
    });
  };
  for (int i = 0; i < 50; ++i) watch(backend, WatchTarget{QStringLiteral("walls/w%1").arg(i), {}}, "wall");
  for (int i = 0; i < 10; ++i)
    watch(backend, WatchTarget{{}, Query::collection(QStringLiteral("walls/w%1/routes").arg(i))}, "routes");
  watch(backend, WatchTarget{{}, Query::collectionGroup("routes")}, "every route");
  watch(alice, WatchTarget{"private/p1", {}}, "private");
  // 50 single walls, 10 routes collections, 1 collection group and 1 private document.
  ASSERT_EQ(server.watchCount(), 62);

  // The visits are exact, so a commit that went through all 62 watches would fail here even if the
  // right ones were told. For example, walls/w3/routes/r1 concerns the collection watch of w3 and
  // the group watch, hence 2, while the other nine routes watches stay untouched.
  const struct {
    const char* what;
    Write write;
    qint64 visits;
    QMap<QString, int> heard;
  } cases[] = {
      {"a watched document", Write::set("walls/w7", Map{{"n", 1}}), 1, {{"wall", 1}}},
      {"a document of a watched collection and group",
       Write::set("walls/w3/routes/r1", Map{{"n", 1}}),
       2,
       {{"routes", 1}, {"every route", 1}}},
      {"a document of the group only", Write::set("gyms/g1/routes/r1", Map{{"n", 1}}), 1, {{"every route", 1}}},
      {"a document nobody follows", Write::set("other/x", Map{{"n", 1}}), 0, {}},
      {"a document a read rule looked up", Write::remove("grants/alice"), 1, {{"private", 1}}},
  };
  for (const auto& c : cases) {
    heard.clear();
    // The counter runs on across commits, so each case is judged by its difference.
    const qint64 before = server.watchVisits();
    commit(c.write);
    EXPECT_EQ(server.watchVisits() - before, c.visits) << c.what;
    EXPECT_EQ(heard, c.heard) << c.what;
  }
  EXPECT_EQ(server.watchCount(), 61) << "the watch that may no longer read its document ended";
}

}  // namespace
}  // namespace dorv::platform::backend
