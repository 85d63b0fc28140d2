// The security-event log under a flood of reports without sign-in: they get a budget per window of
// the backend's clock and a pool of their own, so the events of signed-in users stay.
#include "platform/backend/web/embedded_services.h"
#include "platform/backend/web/security_event_log.h"
#include "tests/platform/backend/web/http_test_client.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dorv::platform::backend::web {
namespace {

constexpr qint64 kStartMs = 1'767'225'600'000;  // 2026-01-01

struct Counts {
  int signedIn = 0;
  int anonymous = 0;
  QStringList signedInTypes;  // newest first
};

Counts countsOf(const SecurityEventLog& log) {
  Counts counts;
  for (const SecurityEvent& e : log.recent(100000)) {
    if (e.uid.isEmpty()) {
      ++counts.anonymous;
    } else {
      ++counts.signedIn;
      counts.signedInTypes << e.type;
    }
  }
  return counts;
}

TEST(SecurityEventLogTest, TenThousandEventsWithoutSignInLeaveTheSignedInOnesAndStoreOnlyTheBudget) {
  QTemporaryDir dir;
  SecurityEventLog log(dir.path());
  const SecurityEventLimits limits;
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(log.record({kStartMs, QStringLiteral("u%1").arg(i), QStringLiteral("signed.%1").arg(i), "real"}));
  int kept = 0;
  // Ten thousand within one window (one a millisecond: ten seconds of the clock).
  for (int i = 0; i < 10000; ++i)
    if (log.record({kStartMs + i, {}, QStringLiteral("flood"), QStringLiteral("x")})) ++kept;
  EXPECT_EQ(kept, limits.anonymousBudget);
  EXPECT_TRUE(log.record({kStartMs + 10000, QStringLiteral("u3"), QStringLiteral("signed.3"), "real"}))
      << "a signed-in user's event is no part of the budget";

  Counts counts = countsOf(log);
  EXPECT_EQ(counts.anonymous, limits.anonymousBudget);
  EXPECT_EQ(counts.signedInTypes, QStringList({"signed.3", "signed.2", "signed.1", "signed.0"}));

  // The next window has a budget again.
  EXPECT_TRUE(log.record({kStartMs + limits.anonymousWindowMs, {}, QStringLiteral("later"), {}}));
  EXPECT_EQ(countsOf(log).anonymous, limits.anonymousBudget + 1);
}

// The file is made with the first event, not when the backend starts; a later log finds it.
TEST(SecurityEventLogTest, TheFileIsMadeWithTheFirstEventAndKeptForTheNext) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath("events/security_events.sqlite");
  {
    SecurityEventLog log(QDir(dir.path()).filePath("events"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(log.record({kStartMs, "u1", "login.success", "{}"}));
    EXPECT_TRUE(QFileInfo::exists(file));
  }
  SecurityEventLog again(QDir(dir.path()).filePath("events"));
  const QList<SecurityEvent> kept = again.recent(10);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept.front().type, "login.success");
}

TEST(SecurityEventLogTest, EachPoolKeepsItsNewestEventsApart) {
  QTemporaryDir dir;
  const SecurityEventLimits limits{
      .anonymousBudget = 2, .anonymousWindowMs = 10, .keptSignedIn = 3, .keptAnonymous = 4};
  SecurityEventLog log(dir.path(), limits);
  for (int i = 0; i < 5; ++i) log.record({kStartMs, QStringLiteral("u"), QStringLiteral("signed.%1").arg(i), {}});
  // Over many windows the budget lets many through; they only ever push out their own kind.
  int kept = 0;
  for (int i = 0; i < 100; ++i)
    if (log.record({kStartMs + i, {}, QStringLiteral("anonymous.%1").arg(i), {}})) ++kept;
  EXPECT_EQ(kept, 20);
  const Counts counts = countsOf(log);
  EXPECT_EQ(counts.anonymous, limits.keptAnonymous);
  EXPECT_EQ(counts.signedInTypes, QStringList({"signed.4", "signed.3", "signed.2"}));
  EXPECT_EQ(log.recent(1).value(0).type, QStringLiteral("anonymous.91")) << "the newest of the last window";

  // A clock set back opens a new window rather than locking reports out.
  EXPECT_TRUE(log.record({kStartMs - 1000, {}, QStringLiteral("earlier"), {}}));
}

// One account reporting 1,500 events keeps its newest hundred; the events of the other accounts stay.
TEST(SecurityEventLogTest, OneAccountsFloodKeepsItsOwnNewestAndPushesOutNoOneElse) {
  QTemporaryDir dir;
  const SecurityEventLimits limits{.keptSignedIn = 200, .keptPerUser = 100};
  SecurityEventLog log(dir.path(), limits);
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(log.record({kStartMs, QStringLiteral("u%1").arg(i), QStringLiteral("real"), {}}));
  for (int i = 0; i < 1500; ++i)
    ASSERT_TRUE(log.record({kStartMs + i, QStringLiteral("mallory"), QStringLiteral("flood.%1").arg(i), {}}));
  int others = 0, flood = 0;
  for (const SecurityEvent& e : log.recent(100000)) (e.uid == QLatin1String("mallory") ? flood : others) += 1;
  EXPECT_EQ(others, 50) << "every other account's event is still there";
  EXPECT_EQ(flood, limits.keptPerUser);
  EXPECT_EQ(log.recent(1).value(0).type, QStringLiteral("flood.1499")) << "the flooder keeps its newest";
}

TEST(SecurityEventLogTest, TheRecorderAnswersTooManyRequestsOnceTheBudgetIsSpent) {
  QTemporaryDir dir;
  qint64 nowMs = kStartMs;
  EmbeddedServices services(dir.path(), {"dorv-test", "bucket", [&nowMs] { return nowMs; }});
  const QUrl url(services.baseUrl() + QStringLiteral("/recordSecurityEvent"));
  const QByteArray body = R"({"type":"app.login_suspicious","details":"flood"})";
  const QList<QPair<QByteArray, QByteArray>> json{{"Content-Type", "application/json"}, {"X-Dorv-Client", "1"}};
  const SecurityEventLimits limits;
  for (int i = 0; i < limits.anonymousBudget; ++i)
    ASSERT_EQ(test::httpRequest("POST", url, body, json).status, 200) << i;
  EXPECT_EQ(test::httpRequest("POST", url, body, json).status, 429);
  nowMs += limits.anonymousWindowMs;
  EXPECT_EQ(test::httpRequest("POST", url, body, json).status, 200);
  EXPECT_EQ(services.securityEvents().recent(100).size(), limits.anonymousBudget + 1);
}

}  // namespace
}  // namespace dorv::platform::backend::web
