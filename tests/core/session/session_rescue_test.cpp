// The session rescue's facts and their description, and that it never starts here.
#include <gtest/gtest.h>

#include "core/session/session_rescue.h"
#include "platform/device/preferences_store.h"

namespace dorv::core::test {
namespace {

// A fixed present moment, passed to the functions under test, keeps the ages independent of the
// real clock.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL, Qt::UTC);

// Negative minutes give a time in the future, which the fresh install test uses.
qint64 ago(qint64 minutes) { return kNow.toMSecsSinceEpoch() - minutes * 60'000; }

// Ages are rounded down: minutes below 120, hours below 72, then days, so 71 h 59 min still reads
// "71 h". Zero, negative and missing times give "?", and so does a text, even one made of digits.
TEST(SessionRescueTest, AgesReadInMinutesHoursAndDays) {
  const struct {
    QVariant time;
    const char* expected;
  } cases[] = {
      {ago(0), "0 min"},           {ago(119), "119 min"}, {ago(120), "2 h"},  {ago(71 * 60), "71 h"},
      {ago(71 * 60 + 59), "71 h"}, {ago(72 * 60), "3 d"}, {QVariant(0), "?"}, {QVariant(-5), "?"},
      {QVariant("12"), "?"},       {QVariant(), "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(sessionFactAge(c.time, kNow), c.expected) << c.time.toString().toStdString();
}

TEST(SessionRescueTest, DescribesTheFactsInOneLine) {
  // 86400000 ms is one day after the epoch, hence the 1970 date. The entry "odd" does not have the
  // three parts split by colons and is shown as it stands. 3 * 24 * 60 minutes is exactly 72 h,
  // the first age told in days.
  QVariantMap facts{
      {"authFiles", QStringList{"a:session.json:86400000", "b:token.bin:" + QString::number(ago(5)), "odd"}},
      {"signSha1", QString::fromLatin1(kUploadSigningSha1)},
      {"storeRepaired", 2},
      {"firstInstall", ago(3 * 24 * 60)},
      {"lastUpdate", ago(90)},
      {"maker", "Acme"},
      {"model", "Phone 9"},
      {"sdk", 34}};
  EXPECT_EQ(
      describeSessionFacts(facts, kNow),
      "auth store: session.json written with a 1970 date (restored from a backup), token.bin written 5 min ago, odd; "
      "stale store files removed: 2; installer: none (sideloaded); signed: upload key (APK outside Google Play); "
      "installed 3 d ago, updated 90 min ago; Acme Phone 9 sdk 34");
  // An error fact replaces the whole description.
  EXPECT_EQ(describeSessionFacts({{"error", "no access"}}, kNow), "facts: no access");
  // Absent facts still show as MISSING or "?", except the removed store files and the phone's
  // name, which are left out.
  EXPECT_EQ(
      describeSessionFacts({{"installer", "com.store"}, {"signSha1", QString::fromLatin1(kStoreSigningSha1)}}, kNow),
      "auth store: MISSING; installer: com.store; signed: Google Play key; installed ? ago, updated ? ago; sdk ?");
  EXPECT_EQ(sessionFactsText(std::nullopt), "facts: n/a");
}

TEST(SessionRescueTest, FreshInstallMeansAtMostThirtyMinutesAgo) {
  EXPECT_TRUE(isFreshInstall({{"firstInstall", ago(30)}}, kNow));
  EXPECT_FALSE(isFreshInstall({{"firstInstall", ago(31)}}, kNow));
  EXPECT_FALSE(isFreshInstall({{"firstInstall", ago(-1)}}, kNow)) << "in the future";
  EXPECT_FALSE(isFreshInstall({{"firstInstall", 0}}, kNow));
  EXPECT_FALSE(installedJustNow({}, kNow));
}

TEST(SessionRescueTest, NeverStartsOnThisPlatform) {
  // The store holds a last uid, so the rescue's staying inactive is not just the result of an
  // empty store.
  platform::device::MemoryPreferencesStore store({{"cr_last_uid", QStringLiteral("u1")}});
  SessionRescue::start(&store, std::nullopt);
  EXPECT_FALSE(SessionRescue::active().value());
  EXPECT_FALSE(SessionRescue::sessionLost(std::nullopt, QStringLiteral("u1"), false));
  // The one case that counts as lost: no current uid, a last uid that is not empty, and true as
  // the last argument. The other calls each change one of these.
  EXPECT_TRUE(SessionRescue::sessionLost(std::nullopt, QStringLiteral("u1"), true));
  EXPECT_FALSE(SessionRescue::sessionLost(QStringLiteral("u1"), QStringLiteral("u1"), true));
  EXPECT_FALSE(SessionRescue::sessionLost(std::nullopt, QString(), true));
}

}  // namespace
}  // namespace dorv::core::test
