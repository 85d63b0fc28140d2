/*
 * Checks when failed logins lead to a report, what the request carries, and how a send ends. The
 * reporter is given a sender that stores each request in sent_ and, while answer_ is true, replies
 * with 200 at once, so no network is involved. The fake clock drives both the spacing between
 * reports and the time limit of a send. Tests of counting and spacing go through
 * recordLoginFailure; tests of the request itself call sendEvent directly.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/services/security_event_reporter.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "tests/core/data/fake_data_backend.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using namespace std::chrono_literals;
using platform::async::Completer;
using platform::async::FakeScheduler;
using platform::async::ScopedDefaultScheduler;
using platform::async::test::capture;
using platform::functions::FunctionResponse;
using platform::functions::Headers;
using test::FakeDataBackend;
using test::userOf;

struct Sent {
  QUrl url;
  QJsonObject body;
  Headers headers;
  std::chrono::milliseconds limit;
  // Names are compared exactly, case included. A missing header reads as empty, so callers cannot
  // tell it from one sent without a value.
  QByteArray header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
      if (key == name) return value;
    return {};
  }
};

class SecurityEventReporterTest : public ::testing::Test {
 protected:
  // Runs after reporter_ is built. The address only has to have a scheme and a host for the send
  // to go ahead, as the sender below merely records it.
  SecurityEventReporterTest() { reporter_.setEndpoint(QUrl(QStringLiteral("http://127.0.0.1:9/recordSecurityEvent"))); }

  std::vector<QString> details() const {
    std::vector<QString> out;
    for (const Sent& s : sent_) out.push_back(s.body.value("details").toString());
    return out;
  }

  FakeScheduler clock_;
  ScopedDefaultScheduler use_{clock_};
  FakeDataBackend fake_;
  std::vector<Sent> sent_;
  bool answer_ = true;
  // Declared last because it is built from fake_ and clock_, and because its sender uses sent_ and
  // answer_ through this; all of them must outlive it.
  SecurityEventReporter reporter_{fake_.backend,
                                  [this](QUrl url, QJsonObject body, Headers headers,
                                         std::chrono::milliseconds limit) -> platform::async::Task<FunctionResponse> {
                                    sent_.push_back({url, body, headers, limit});
                                    Completer<FunctionResponse> reply;
                                    // With answer_ false the future stays pending, and only the
                                    // time limit can end the send.
                                    if (answer_) reply.complete(FunctionResponse{200, {}});
                                    return reply.future();
                                  },
                                  clock_};
};

TEST_F(SecurityEventReporterTest, SpacingOfConsecutiveFailures) {
  reporter_.recordLoginFailure(QStringLiteral("wrongPassword"));
  reporter_.recordLoginFailure(QStringLiteral("wrongPassword"));
  EXPECT_TRUE(sent_.empty()) << "silent on the first and second failure";
  reporter_.recordLoginFailure(QStringLiteral("wrongPassword"));
  EXPECT_EQ(details(), (std::vector<QString>{"Auth failure (wrongPassword), consecutive=3"}));
  clock_.advance(60s);
  reporter_.recordLoginFailure(QStringLiteral("wrongPassword"));
  EXPECT_EQ(sent_.size(), 1u) << "silent within 120 s";
  // Exactly 120 s after the first report, which is already enough. The fourth failure was silent
  // but still counted, so this one reports consecutive=5.
  clock_.advance(60s);
  reporter_.recordLoginFailure(QStringLiteral("wrongPassword"));
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(details().back(), QStringLiteral("Auth failure (wrongPassword), consecutive=5"));

  const Sent& s = sent_.front();
  EXPECT_EQ(s.url.path(), QStringLiteral("/recordSecurityEvent"));
  EXPECT_EQ(s.body.value("type").toString(), QStringLiteral("app.login_suspicious"));
  EXPECT_EQ(s.header("Content-Type"), "application/json");
  EXPECT_EQ(s.header("X-Dorv-Client"), "1");
  EXPECT_TRUE(s.header("Authorization").isEmpty()) << "signed out: no token";
  EXPECT_EQ(s.limit, 5s);
}

TEST_F(SecurityEventReporterTest, HighSignalSendsAtOnceAndSuccessResetsTheCount) {
  // The second argument marks a high signal: it reports on the first failure instead of waiting
  // for the third.
  reporter_.recordLoginFailure(QStringLiteral("tooManyRequests"), true);
  EXPECT_EQ(details(), (std::vector<QString>{"Auth failure (tooManyRequests), consecutive=1"}));
  reporter_.recordLoginFailure(QStringLiteral("userDisabled"), true);
  EXPECT_EQ(sent_.size(), 1u) << "a high signal also keeps the 120 s spacing";
  reporter_.recordLoginSuccess();
  EXPECT_EQ(reporter_.consecutiveFailures(), 0);
  // Moves past the 120 s spacing, so that the silence of the next two failures can come only from
  // the count having been reset.
  clock_.advance(121s);
  reporter_.recordLoginFailure(QStringLiteral("wrongPassword"));
  reporter_.recordLoginFailure(QStringLiteral("wrongPassword"));
  EXPECT_EQ(sent_.size(), 1u) << "counting starts again from 0";
  reporter_.recordLoginFailure(QStringLiteral("wrongPassword"));
  EXPECT_EQ(details().back(), QStringLiteral("Auth failure (wrongPassword), consecutive=3"));
}

TEST_F(SecurityEventReporterTest, SignedInRequestsCarryTheIdTokenAndATokenFailureLeavesItOut) {
  fake_.auth->setUser(userOf("alice"));
  fake_.auth->token = QStringLiteral("tok");
  capture(reporter_.sendEvent(QStringLiteral("a")));
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_.back().header("Authorization"), "Bearer tok");
  // The token request now fails. The event still goes out, without the Authorization header, and
  // the caller sees no error.
  fake_.auth->failToken = true;
  auto out = capture(reporter_.sendEvent(QStringLiteral("b")));
  EXPECT_TRUE(out->done && !out->error);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_TRUE(sent_.back().header("Authorization").isEmpty());
  fake_.auth->failToken = false;
  // Guards against a header holding the word Bearer with nothing after it.
  fake_.auth->token = QString();
  capture(reporter_.sendEvent(QStringLiteral("c")));
  EXPECT_TRUE(sent_.back().header("Authorization").isEmpty()) << "an empty token is no token";
}

TEST_F(SecurityEventReporterTest, ANetworkThatNeverAnswersEndsTheSendAfterFiveSecondsQuietly) {
  answer_ = false;
  auto out = capture(reporter_.sendEvent(QStringLiteral("x")));
  // One millisecond short of the 5 s limit; the next step reaches it exactly.
  clock_.advance(4999ms);
  EXPECT_FALSE(out->done);
  clock_.advance(1ms);
  ASSERT_TRUE(out->done);
  // Running into the limit completes the task normally, so a caller needs no handling for a lost
  // report.
  EXPECT_FALSE(out->error);
}

TEST_F(SecurityEventReporterTest, AnEndpointWithoutSchemeOrHostSendsNothing) {
  // In turn: nothing at all, a path without scheme or host, and a scheme with an empty host.
  // Having a scheme alone is not enough.
  for (const char* endpoint : {"", "/recordSecurityEvent", "http:///recordSecurityEvent"}) {
    reporter_.setEndpoint(QUrl(QString::fromLatin1(endpoint)));
    capture(reporter_.sendEvent(QStringLiteral("x")));
  }
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
}  // namespace dorv::core
