/*
 * Drives NetworkHttpClient against a local HTTP server over real sockets, with a FakeScheduler in
 * place of the clock. Answers arrive through Qt's event loop, while a time limit runs out only
 * when a test calls advance(). The fixture gives each test a new server, manager and scheduler,
 * but the resolver of the shared manager outlives a test and has to be cleared. The parsing of
 * response headers and the fake client are checked without a server.
 */
#include "platform/async/errors.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/http_client.h"
#include "tests/platform/device/await_task.h"
#include "tests/platform/device/test_http_server.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using test::awaitValue;

class HttpClientTest : public ::testing::Test {
 protected:
  test::TestHttpServer server_;
  QNetworkAccessManager manager_;
  async::FakeScheduler scheduler_;
  // Declared last because it is built from the manager and the scheduler; it is also destroyed
  // before them.
  NetworkHttpClient http_{manager_, scheduler_};
};

TEST_F(HttpClientTest, GetReturnsStatusHeadersAndBody) {
  server_.answer("/search?q=stena", {200, {{"Content-Type", "application/json; charset=UTF-8"}}, R"({"ok":true})"});
  const HttpResponse r =
      awaitValue(http_.get(QUrl(server_.url("/search?q=stena")), {{"User-Agent", "dorv test (com.dorv.sk)"}}, 45s));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"ok":true})");
  EXPECT_EQ(r.contentType(), "application/json");
  EXPECT_EQ(r.charset(), "utf-8");
  ASSERT_EQ(server_.requests().size(), 1);
  EXPECT_EQ(server_.requests()[0].method, "GET");
  EXPECT_EQ(server_.requests()[0].header("User-Agent"), "dorv test (com.dorv.sk)");
  EXPECT_EQ(scheduler_.pendingCount(), 0) << "the time limit is cancelled once answered";
}

// The program's shared manager sends every request (GET and POST alike) where its resolver says;
// without one, to the address named.
TEST_F(HttpClientTest, TheSharedManagerSendsRequestsWhereItsResolverSays) {
  server_.answer("/photo.jpg?token=t", {200, {}, "bytes"});
  QUrl stored(server_.url("/photo.jpg?token=t"));
  const int current = stored.port();
  stored.setPort(1);  // an older run's port
  NetworkHttpClient shared(sharedNetworkAccessManager(), scheduler_);
  // Only the port changes, so the path and query still match the answer set above. The port is
  // captured by value because the resolver is kept after this call.
  setSharedAddressResolver([current](const QUrl& url) {
    QUrl out = url;
    out.setPort(current);
    return out;
  });
  EXPECT_EQ(awaitValue(shared.get(stored)).body, "bytes");
  EXPECT_EQ(awaitValue(shared.post(stored, "x")).status, 200) << "POSTs go there too";
  ASSERT_EQ(server_.requests().size(), 2);
  EXPECT_EQ(server_.requests()[1].method, "POST");
  // An empty resolver brings back the address as named, port 1, and keeps this test's port from
  // reaching later users of the shared manager.
  setSharedAddressResolver({});
  EXPECT_TRUE(awaitTask(shared.get(stored))->failedWith<HttpError>()) << "nothing listens on the named port";
}

TEST_F(HttpClientTest, PostSendsTheBodyAndHeaders) {
  server_.answer("/placesProxy", {200, {{"Content-Type", "application/json"}}, "{}"});
  const HttpResponse r = awaitValue(http_.post(QUrl(server_.url("/placesProxy")), R"({"action":"search"})",
                                               {{"Content-Type", "application/json"}, {"X-Dorv-Client", "desktop"}}));
  EXPECT_EQ(r.status, 200);
  ASSERT_EQ(server_.requests().size(), 1);
  const auto& received = server_.requests()[0];
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.body, R"({"action":"search"})");
  EXPECT_EQ(received.header("X-Dorv-Client"), "desktop");
  EXPECT_EQ(r.charset(), "");
}

TEST_F(HttpClientTest, ErrorStatusesAreResponsesNotFailures) {
  // The single byte BE is ž in ISO 8859-2 but is not valid UTF-8 on its own, so the right letter
  // proves that the charset was used.
  server_.answer("/gone", {404, {{"Content-Type", "text/plain; charset=iso-8859-2"}}, "\xBE"});
  const HttpResponse r = awaitValue(http_.get(QUrl(server_.url("/gone"))));
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.text(), QStringLiteral("ž")) << "the body is decoded by its charset";
}

TEST_F(HttpClientTest, ARequestThatOutlastsItsLimitFailsWithTheTimeoutError) {
  server_.answer("/slow", {200, {}, {}, /*hang=*/true});
  // The task is only captured here, since awaitTask would sit in the event loop while the test
  // itself has to move the clock.
  auto outcome = async::test::capture(http_.get(QUrl(server_.url("/slow")), {}, 45s));
  // The clock moves only after the server has the request, so the limit is tested on a request
  // that is really under way.
  ASSERT_TRUE(async::test::processEventsUntil([&] { return server_.countFor("/slow") == 1; }));
  // One millisecond short of the 45 s limit the request must still be open; the next step of 1 ms
  // reaches 45000 ms and ends it.
  scheduler_.advance(44999ms);
  EXPECT_FALSE(outcome->done);
  scheduler_.advance(1ms);
  ASSERT_TRUE(async::test::processEventsUntil([&] { return outcome->done; }));
  EXPECT_TRUE(outcome->failedWith<async::TimeoutError>());
}

TEST_F(HttpClientTest, NoAnswerAtAllIsAnHttpError) {
  // The address is taken while the server still listens; after stop() it names a port that no
  // longer answers.
  const QUrl url(server_.url("/x"));
  server_.stop();
  auto outcome = awaitTask(http_.get(url));
  EXPECT_TRUE(outcome->failedWith<HttpError>());
}

TEST(HttpResponse, ReadsTheContentTypeAndCharset) {
  struct Case {
    QByteArray header;
    const char* type;
    const char* charset;
  };
  // The second case has no space after the semicolon, mixed case and a quoted value, and must
  // still give text/html and utf-8. A missing charset or an empty header gives empty strings, not
  // an error.
  const Case cases[] = {
      {"text/html; charset=utf-8", "text/html", "utf-8"},
      {"Text/HTML;Charset=\"UTF-8\"", "text/html", "utf-8"},
      {"image/png", "image/png", ""},
      {"", "", ""},
      {"application/json; boundary=x; charset=windows-1250", "application/json", "windows-1250"},
  };
  for (const Case& c : cases) {
    HttpResponse r;
    r.headers = {{"content-type", c.header}};
    EXPECT_EQ(r.contentType(), c.type) << c.header.constData();
    EXPECT_EQ(r.charset(), c.charset) << c.header.constData();
  }
}

TEST(FakeHttpClient, AnswersFromItsHandlerAndRecords) {
  FakeHttpClient http;
  http.handler = [](const HttpRequest& r) { return HttpResponse{r.url.path() == "/a" ? 200 : 500, {}, "b"}; };
  EXPECT_EQ(awaitValue(http.get(QUrl("https://x/a"))).status, 200);
  EXPECT_EQ(http.requests.size(), 1);
}

}  // namespace
}  // namespace dorv::platform::device
