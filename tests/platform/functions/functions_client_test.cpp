/*
 * Sends JSON posts over local HTTP and checks how each ending reaches the caller. The first test
 * talks to the embedded services and looks into their event log; the second uses a server that
 * stays silent, a closed port and an unusable address. An HTTP answer arrives as a value whatever
 * its status, while a request without an answer ends in a FunctionsException.
 */
#include "platform/async/fake_scheduler.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/backend/web/security_event_log.h"
#include "platform/functions/endpoints.h"
#include "platform/functions/functions_client.h"
#include "tests/platform/async/capture.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dorv::platform::functions {
namespace {

using async::test::capture;
using async::test::processEventsUntil;
using namespace std::chrono_literals;

TEST(FunctionsClientTest, PostsToTheEmbeddedSecurityEventRecorder) {
  QTemporaryDir dir;
  backend::web::EmbeddedServices services(dir.filePath("backend"), {"dorv-test", "bucket", {}});
  const QUrl endpoint = securityEventsEndpoint(services.baseUrl());
  EXPECT_EQ(endpoint.toString(), services.baseUrl() + "/recordSecurityEvent");
  FunctionsClient client;
  auto out = capture(client.postJson(endpoint,
                                     {{"type", "app.login_suspicious"}, {"details", "Auth failure (X), consecutive=3"}},
                                     {{"X-Dorv-Client", "1"}}, 5s));
  ASSERT_TRUE(processEventsUntil([&] { return out->done; }));
  ASSERT_TRUE(out->value) << async::describeError(out->error).toStdString();
  EXPECT_EQ(out->value->status, 200);
  // A 200 only shows that the request was answered; the log shows that the event was recorded, and
  // once only.
  ASSERT_EQ(services.securityEvents().recent(5).size(), 1);

  // A refused request is still a response.
  auto refused = capture(client.postJson(endpoint, {{"type", 1}}, {{"X-Dorv-Client", "1"}}, 5s));
  ASSERT_TRUE(processEventsUntil([&] { return refused->done; }));
  ASSERT_TRUE(refused->value);
  EXPECT_EQ(refused->value->status, 400);
}

TEST(FunctionsClientTest, TimeLimitAndUnreachableEndpoints) {
  // Only the time limit runs on this clock. The sockets still need the real event loop, hence
  // processEventsUntil next to advance.
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  QTcpServer silent;  // accepts the connection and never answers
  ASSERT_TRUE(silent.listen(QHostAddress(QHostAddress::LocalHost), 0));
  FunctionsClient client;
  auto slow =
      capture(client.postJson(QUrl("http://127.0.0.1:" + QString::number(silent.serverPort()) + "/f"), {}, {}, 5s));
  // Makes sure the request is under way before time moves, so the limit is met by a connected
  // request. 4999 ms is just short of the 5 s limit and one more millisecond reaches it.
  ASSERT_TRUE(processEventsUntil([&] { return silent.hasPendingConnections(); }));
  fake.advance(4999ms);
  EXPECT_FALSE(slow->done);
  fake.advance(1ms);  // the limit aborts the request; its end arrives as an event
  ASSERT_TRUE(processEventsUntil([&] { return slow->done; }));
  try {
    std::rethrow_exception(slow->error);
  } catch (const FunctionsException& e) {
    EXPECT_EQ(e.code(), "deadline-exceeded");
  }

  // Read before closing, because a server that no longer listens reports port 0.
  const quint16 closedPort = silent.serverPort();
  silent.close();
  auto closed = capture(client.postJson(QUrl("http://127.0.0.1:" + QString::number(closedPort) + "/f"), {}, {}, 5s));
  ASSERT_TRUE(processEventsUntil([&] { return closed->done; }));
  EXPECT_TRUE(closed->failedWith<FunctionsException>())
      << (closed->value ? "status " + std::to_string(closed->value->status)
                        : async::describeError(closed->error).toStdString());

  // A URL without scheme and host fails at once, so there is no wait before the check.
  auto bad = capture(client.postJson(QUrl("embedded"), {}, {}, 5s));
  EXPECT_TRUE(bad->failedWith<FunctionsException>());
  // An empty variable counts as no endpoint. The setting stays in the process for tests that run
  // later.
  qputenv("DORV_PLACES_PROXY_URL", "");
  EXPECT_EQ(placesProxyEndpoint(), std::nullopt);
}

}  // namespace
}  // namespace dorv::platform::functions
