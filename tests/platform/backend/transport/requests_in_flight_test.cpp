// What a network transport still waits on from the server: its connection until the server's
// hello, each request until its answer, each watch until its first event; nothing once all came,
// and nothing owed by a server that went away.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/async/fake_scheduler.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/network_server.h"
#include "platform/backend/transport/network_transport.h"
#include "tests/platform/async/capture.h"

namespace dorv::platform::backend {
namespace {

using namespace docdb;
using async::test::capture;
using async::test::processEventsUntil;

TEST(RequestsInFlightTest, CountsTheConnectionRequestsAndWatchesUntilTheirAnswers) {
  QTemporaryDir dir;
  async::FakeScheduler clock{QDateTime::currentDateTimeUtc()};
  AccessRules rules = AccessRules::defaults();
  rules.allowWrite(QStringLiteral("items/{id}"), [](const WriteRequest& r) { return r.caller.signedIn(); });
  InProcessServer server{std::make_unique<ServerStore>(dir.filePath("server.db"), std::move(rules)),
                         [](const QString& token) -> std::optional<Caller> {
                           if (!token.startsWith(QLatin1String("token-"))) return std::nullopt;
                           return Caller::user(token.mid(6));
                         }};
  NetworkServer::Options serverOptions;
  serverOptions.scheduler = &clock;
  auto network = std::make_unique<NetworkServer>(server, serverOptions);
  ASSERT_TRUE(network->listen());

  NetworkTransport::Options o;
  o.url = QUrl(network->url());
  o.scheduler = &clock;
  NetworkTransport transport(o);
  EXPECT_EQ(transport.requestsInFlight(), 1) << "the connection is being made";
  ASSERT_TRUE(processEventsUntil([&] { return transport.isConnected(); }));
  EXPECT_EQ(transport.requestsInFlight(), 0);

  auto first = capture(transport.commit("token-alice", {Write::set("items/a", {{"n", 1}})}, QString()));
  auto second = capture(transport.getDocument("token-alice", "items/a"));
  EXPECT_EQ(transport.requestsInFlight(), 2);
  ASSERT_TRUE(processEventsUntil([&] { return first->done && second->done; }));
  EXPECT_EQ(transport.requestsInFlight(), 0);

  int events = 0;
  const WatchId watch = transport.watch("token-alice", WatchTarget{QStringLiteral("items/a"), std::nullopt},
                                        [&events](const std::shared_ptr<const WatchEvent>&) { ++events; });
  EXPECT_EQ(transport.requestsInFlight(), 1) << "a watch until its first event";
  ASSERT_TRUE(processEventsUntil([&] { return events > 0; }));
  EXPECT_EQ(transport.requestsInFlight(), 0);
  transport.unwatch(watch);

  // A request the server never answers, because it goes away: owed no more.
  auto lost = capture(transport.getDocument("token-alice", "items/a"));
  EXPECT_EQ(transport.requestsInFlight(), 1);
  network.reset();
  ASSERT_TRUE(processEventsUntil([&] { return lost->done; }));
  EXPECT_TRUE(lost->error);
  EXPECT_EQ(transport.requestsInFlight(), 0);
}

}  // namespace
}  // namespace dorv::platform::backend
