#include <gtest/gtest.h>

#include <QTemporaryDir>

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
    qint64 reported = -1;
    server.runAndWait([&](ServerStore& store) {
      store.commit(backend, {Write::set("walls/w1", Map{{"n", n}}), Write::set("walls/w2", Map{{"n", n}})});
      reported = store.lastCommitStats().reportedDocuments;
    });
    return reported;
  };
  EXPECT_EQ(writeBoth(1), 0) << "nothing watches";

  std::vector<WatchEvent> heard;
  const quint64 watch = server.addWatch(backend, WatchTarget{{}, Query::collection("walls")},
                                        [&](const WatchEvent& e) { heard.push_back(e); });
  heard.clear();
  EXPECT_EQ(writeBoth(2), 2) << "a watch reads the two documents after the write, never before it";
  ASSERT_EQ(heard.size(), 1u);
  ASSERT_EQ(heard[0].documents.size(), 2u);
  EXPECT_EQ(heard[0].documents[0].data.value("n"), Value(2));

  server.removeWatch(watch);
  EXPECT_EQ(writeBoth(3), 0) << "the watch is gone";

  // The writer's own answer carries what its commit left, with nothing watching.
  std::optional<CommitResponse> answer;
  server.commit(backend, {Write::set("walls/w1", Map{{"n", 4}})}, {},
                [&](std::exception_ptr error, const CommitResponse& r) {
                  EXPECT_FALSE(error);
                  answer = r;
                });
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->documents.size(), 1u);
  EXPECT_EQ(answer->documents[0].second->data.value("n"), Value(4));
}

}  // namespace
}  // namespace dorv::platform::backend
