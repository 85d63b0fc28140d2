/*
 * Drives an Analytics object against a fake clock, a fake data backend and in-memory preferences,
 * and checks what it queues, stores and writes. A test sets consent and a user, tracks events or
 * moves the clock, and then reads either the pending queue or the documents that the fake writer
 * recorded. Flush moments can be checked to the second because the tests advance the clock by
 * hand. Order matters: consent stored before the sign-in yields a session_start event, consent
 * stored after it does not. A restart replaces the Analytics object while clock, preferences and
 * backend live on.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>

#include "core/analytics/analytics.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/preferences_store.h"
#include "tests/core/data/fake_data_backend.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using namespace std::chrono_literals;
using platform::async::FakeScheduler;
using platform::async::ScopedDefaultScheduler;
using platform::async::test::capture;
using platform::device::AppLifecycleState;
using platform::device::MemoryPreferencesStore;
using platform::docdb::ErrorCode;
using test::FakeDataBackend;
using test::FakeDocumentWriter;
using test::userOf;

// Hashes the exact bytes of the address, so capitals and spaces change the digest here; whatever
// normalising an address needs has to happen before Analytics compares it.
QString digestOf(const QString& email) {
  return QString::fromLatin1(QCryptographicHash::hash(email.toUtf8(), QCryptographicHash::Sha256).toHex());
}

class AnalyticsTest : public ::testing::Test {
 protected:
  // The constructor body runs after all members are built, including those declared further down,
  // so restart() can already use clock_, fake_ and prefs_.
  AnalyticsTest() { restart(); }

  Analytics::Settings settings() const {
    Analytics::Settings s;
    s.excludedEmailDigests = {digestOf(QStringLiteral("owner@example.com"))};
    // iw is the deprecated code for Hebrew; the test of the batch contents expects he in the
    // written document.
    s.languageCode = [] { return QStringLiteral("iw"); };
    return s;
  }
  // A new process on the same preferences.
  void restart() {
    // The old object goes first: the assignment alone would build the new one while the old one
    // still lived, both on the same backend.
    analytics_.reset();
    analytics_ = std::make_unique<Analytics>(fake_.backend, settings(), clock_);
    analytics_->init(&prefs_);
  }
  // Writes the preference directly instead of calling grantConsent(), so this alone starts no
  // session for a user who is already signed in; a later sign-in finds the consent and starts one.
  void consent() { capture(prefs_.setBool(QStringLiteral("analytics_consent_v1"), true)); }
  void signIn(const QString& uid, const QString& email = {}) { fake_.auth->setUser(userOf(uid, email)); }
  // Events already moved into the batch in flight are not part of pending(), so this list shows
  // what no write has taken yet.
  QStringList pendingNames() const {
    QStringList out;
    for (const AnalyticsEvent& e : analytics_->queue().pending()) out.append(e.name);
    return out;
  }
  // Events of each written batch, in order.
  std::vector<qsizetype> batchSizes() const {
    std::vector<qsizetype> out;
    // One entry per write attempt, whatever its answer, so a batch written twice counts twice.
    for (const auto& c : fake_.documents->calls) out.push_back(c->data.value("events").toArray().size());
    return out;
  }
  void trackMany(int n) {
    for (int i = 0; i < n; ++i) analytics_->track(QStringLiteral("route_try"));
  }

  // The order of these members matters: they are destroyed from the bottom up, so analytics_ goes
  // while the preferences, the backend and the clock it was given still exist.
  FakeScheduler clock_;
  ScopedDefaultScheduler use_{clock_};
  FakeDataBackend fake_;
  MemoryPreferencesStore prefs_;
  std::unique_ptr<Analytics> analytics_;
};

TEST_F(AnalyticsTest, WithoutConsentNothingIsRecordedThenGrantConsentStartsASession) {
  signIn(QStringLiteral("alice"));
  // An event tracked without consent is discarded, not held back: after grantConsent() only
  // session_start is pending.
  analytics_->track(QStringLiteral("wall_create"));
  EXPECT_TRUE(analytics_->queue().isEmpty());
  EXPECT_FALSE(analytics_->enabled());
  capture(analytics_->grantConsent());
  EXPECT_TRUE(analytics_->enabled());
  EXPECT_EQ(pendingNames(), QStringList{"session_start"});
}

TEST_F(AnalyticsTest, SignedOutNothingThenTheFirstSignInStartsASessionWithThePendingStartUpTime) {
  consent();
  // The two calls differ before a sign-in: the start-up time is remembered for the session to
  // come, the search event is lost.
  analytics_->markReady(1234);
  analytics_->track(QStringLiteral("search"), QStringLiteral("walls"));
  EXPECT_TRUE(analytics_->queue().isEmpty());
  signIn(QStringLiteral("alice"));
  EXPECT_EQ(pendingNames(), (QStringList{"session_start", "app_ready"}));
  // The comparison includes the variant's alternative, so the same number held as a double would
  // fail.
  EXPECT_EQ(analytics_->queue().pending()[1].value, (std::optional<std::variant<qint64, double>>(qint64(1234))));
  EXPECT_EQ(analytics_->queue().owner(), QStringLiteral("alice"));
  analytics_->markReady(99);
  EXPECT_EQ(pendingNames().last(), QStringLiteral("app_ready")) << "recorded at once while active";
}

TEST_F(AnalyticsTest, TheStartUpTimeIsKeptForTheUserItWasMeasuredFor) {
  struct Case {
    const char* name;
    QString measuredFor;  // empty: measured while signed out
    QString next;
    bool recorded;
  } cases[] = {
      {"measured signed out, the first sign-in gets it", "", "bob", true},
      {"measured for alice, alice again", "alice", "alice", true},
      {"measured for alice, bob is not given it", "alice", "bob", false},
  };
  for (const Case& c : cases) {
    // Signing out before the preferences are cleared leaves the new object with neither user nor
    // consent, so nothing carries over from the previous case.
    fake_.auth->setUser(std::nullopt);
    capture(prefs_.clear());  // a fresh device for each case
    restart();
    if (!c.measuredFor.isEmpty()) signIn(c.measuredFor);
    analytics_->markReady(777);  // no consent yet: kept
    // Passing through signed out makes alice after alice a real sign-in too, not just an unchanged
    // user.
    fake_.auth->setUser(std::nullopt);
    consent();
    signIn(c.next);
    EXPECT_EQ(pendingNames().contains(QStringLiteral("app_ready")), c.recorded) << c.name;
  }
}

TEST_F(AnalyticsTest, KeysAreCutToFortyCharacters) {
  consent();
  signIn(QStringLiteral("alice"));
  analytics_->track(QStringLiteral("training_done"), QString(50, QLatin1Char('k')), 2.5);
  EXPECT_EQ(analytics_->queue().pending().last().key, QString(40, QLatin1Char('k')));
}

TEST_F(AnalyticsTest, FlushesAt45SecondsThenEvery180) {
  consent();
  signIn(QStringLiteral("alice"));
  clock_.advance(44s);
  EXPECT_TRUE(fake_.documents->calls.empty());
  clock_.advance(1s);
  ASSERT_EQ(fake_.documents->calls.size(), 1u);
  analytics_->track(QStringLiteral("follow"));
  // The 180 s count from the start of the session, not from the first flush: 45 + 134 = 179 s is
  // still too early, and one second more writes.
  clock_.advance(134s);
  EXPECT_EQ(fake_.documents->calls.size(), 1u);
  clock_.advance(1s);
  EXPECT_EQ(fake_.documents->calls.size(), 2u) << "the periodic flush at 180 s";
  analytics_->track(QStringLiteral("unfollow"));
  clock_.advance(180s);
  EXPECT_EQ(fake_.documents->calls.size(), 3u);
  clock_.advance(180s);
  EXPECT_EQ(fake_.documents->calls.size(), 3u) << "nothing pending, nothing written";
}

TEST_F(AnalyticsTest, SixtyPendingEventsFlushTwentySecondsLater) {
  consent();
  signIn(QStringLiteral("alice"));  // session_start
  // session_start and these 58 make 59, one short of the threshold. The 60th event comes at 20 s,
  // so its flush is due at 40 s.
  trackMany(58);
  clock_.advance(20s);
  EXPECT_TRUE(fake_.documents->calls.empty()) << "59 pending: no early flush";
  trackMany(1);
  clock_.advance(19s);
  EXPECT_TRUE(fake_.documents->calls.empty());
  clock_.advance(1s);
  EXPECT_EQ(batchSizes(), (std::vector<qsizetype>{60})) << "20 s after the 60th event, before the 45-second flush";
}

TEST_F(AnalyticsTest, TwoHundredFiftyEventsGoAsHundredHundredFiftyTheSecondTwentySecondsAfterTheFirst) {
  // Signing in before the consent is stored queues no session_start, so the total is exactly 250
  // and the first written event is a route_try.
  signIn(QStringLiteral("alice"));
  consent();
  trackMany(250);
  // All events arrive at 0 s and a batch takes at most 100 of them, so the writes fall at 20, 40
  // and 60 s with 100, 100 and 50 events.
  clock_.advance(20s);
  EXPECT_EQ(batchSizes(), (std::vector<qsizetype>{100}));
  clock_.advance(19s);
  EXPECT_EQ(batchSizes().size(), 1u);
  clock_.advance(1s);
  EXPECT_EQ(batchSizes(), (std::vector<qsizetype>{100, 100}));
  clock_.advance(20s);
  EXPECT_EQ(batchSizes(), (std::vector<qsizetype>{100, 100, 50}));
  EXPECT_TRUE(analytics_->queue().isEmpty());

  const auto& first = fake_.documents->calls.front();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^analyticsBatches/alice_[0-9a-z]+_[0-9a-z]{4}$"))
                  .match(first->path)
                  .hasMatch())
      << first->path.toStdString();
  EXPECT_EQ(first->kind, QStringLiteral("set"));
  EXPECT_EQ(first->data.value("uid").toString(), QStringLiteral("alice"));
  EXPECT_EQ(first->data.value("sessionId").toString(), analytics_->sessionId());
  EXPECT_EQ(first->data.value("appVersion").toString(), QStringLiteral("1.12.25"));
  EXPECT_EQ(first->data.value("locale").toString(), QStringLiteral("he")) << "deprecated codes are replaced";
  EXPECT_FALSE(first->data.value("platform").toString().isEmpty());
  EXPECT_TRUE(first->data.value("createdAt").isTransform());
  // The batch carries the time of its write, 20 s after the clock's start, not the time at which
  // the events were tracked.
  EXPECT_EQ(first->data.value("clientTime").toString(), QStringLiteral("2026-01-01T00:00:20.000Z"));
  EXPECT_EQ(first->data.value("events").toArray()[0].toMap().value("n").toString(), QStringLiteral("route_try"));
}

TEST_F(AnalyticsTest, ATimedOutBatchIsWrittenAgainWithTheSameIdAndSurvivesARestart) {
  consent();
  signIn(QStringLiteral("alice"));
  // The write gets no answer, so the flush can end only by the clock. After 20 s the batch must
  // still be kept under the id it was written with.
  fake_.documents->script(FakeDocumentWriter::Answer::hang);
  capture(analytics_->flush());
  clock_.advance(20s);
  ASSERT_EQ(fake_.documents->calls.size(), 1u);
  const QString id = fake_.documents->calls[0]->path;
  const QJsonObject stored = QJsonDocument::fromJson(prefs_.getString("an_queue")->toUtf8()).object();
  EXPECT_EQ(QStringLiteral("analyticsBatches/") + stored.value("f").toObject().value("id").toString(), id)
      << "the batch in flight is stored";
  restart();
  // The restored batch goes out under its old id. Both attempts set the same document path, so a
  // first write that did arrive does not become a second document.
  signIn(QStringLiteral("alice"));
  capture(analytics_->flush());
  ASSERT_EQ(fake_.documents->calls.size(), 2u);
  EXPECT_EQ(fake_.documents->calls[1]->path, id);
  EXPECT_FALSE(analytics_->queue().inflight());
}

TEST_F(AnalyticsTest, RefusedBatchesAreDroppedOtherFailuresKeptInFlight) {
  struct Case {
    const char* name;
    ErrorCode code;
    bool dropped;
  };
  // Trying a refused batch again would not help, so it is given up. already-exists belongs here
  // because a retried batch keeps its id and may have been stored the first time.
  const Case cases[] = {
      {"permission-denied", ErrorCode::PermissionDenied, true},
      {"already-exists", ErrorCode::AlreadyExists, true},
      {"unavailable", ErrorCode::Unavailable, false},
      {"deadline-exceeded", ErrorCode::DeadlineExceeded, false},
  };
  consent();
  signIn(QStringLiteral("alice"));
  for (const Case& c : cases) {
    analytics_->track(QStringLiteral("share_image"));
    fake_.documents->script(FakeDocumentWriter::Answer::fail, c.code);
    capture(analytics_->flush());
    EXPECT_EQ(!analytics_->queue().inflight(), c.dropped) << c.name;
    // A batch that was kept is written now, since the scripted failure covers one answer; after a
    // dropped one nothing is left to write. Either way the next case starts with an empty queue.
    capture(analytics_->flush());  // clears what was kept
    EXPECT_TRUE(analytics_->queue().isEmpty()) << c.name;
  }
}

TEST_F(AnalyticsTest, TheQueueBelongsToOneUser) {
  consent();
  signIn(QStringLiteral("alice"));
  analytics_->track(QStringLiteral("route_send"), QStringLiteral("flash"));
  // Five seconds are enough for the queue to reach the preferences and too few for the 45-second
  // flush, so the events are still unsent at the restart.
  clock_.advance(5s);
  ASSERT_TRUE(prefs_.getString("an_queue"));
  restart();
  signIn(QStringLiteral("alice"));
  EXPECT_EQ(pendingNames(), (QStringList{"session_start", "route_send", "session_start"}))
      << "a restart with the same user keeps the stored queue";
  signIn(QStringLiteral("bob"));
  EXPECT_EQ(analytics_->queue().owner(), QStringLiteral("bob"));
  EXPECT_EQ(pendingNames(), QStringList{"session_start"}) << "alice's unsent events are gone";
  fake_.auth->setUser(std::nullopt);
  EXPECT_TRUE(analytics_->queue().isEmpty());
  EXPECT_EQ(analytics_->queue().owner(), QString());
  clock_.advance(5s);
  EXPECT_FALSE(prefs_.containsKey("an_queue")) << "an empty queue is removed from the store";
}

TEST_F(AnalyticsTest, AnExcludedAccountRecordsNothingAndItsQueueIsEmptied) {
  consent();
  // Without an email the account does not match the excluded digest and records as usual. The same
  // uid then gets the address with spaces and capitals, which matches only if it is trimmed and
  // lower-cased before hashing.
  signIn(QStringLiteral("owner"));
  analytics_->track(QStringLiteral("follow"));
  ASSERT_FALSE(analytics_->queue().isEmpty());
  fake_.auth->setUser(userOf(QStringLiteral("owner"), QStringLiteral("  Owner@Example.COM ")));
  EXPECT_TRUE(analytics_->isExcluded());
  EXPECT_TRUE(analytics_->queue().isEmpty());
  analytics_->track(QStringLiteral("follow"));
  EXPECT_TRUE(analytics_->queue().isEmpty());
  // Goes past both the 45-second and the 180-second flush, so a leftover event would have been
  // written by now.
  clock_.advance(200s);
  EXPECT_TRUE(fake_.documents->calls.empty());
}

TEST_F(AnalyticsTest, ForegroundPeriods) {
  consent();
  signIn(QStringLiteral("alice"));
  // The last event of the last written batch: leaving the application flushes at once.
  auto lastWritten = [this] { return fake_.documents->calls.back()->data.value("events").toArray().last().toMap(); };
  // session_start is written at 45 s, so nothing is pending here and leaving adds exactly one
  // batch. Its session_end carries the period in seconds: 10 min = 600.
  clock_.advance(10min);
  const size_t before = fake_.documents->calls.size();
  fake_.lifecycle->set(AppLifecycleState::paused);
  ASSERT_EQ(fake_.documents->calls.size(), before + 1) << "leaving flushes";
  EXPECT_EQ(lastWritten().value("n").toString(), QStringLiteral("session_end"));
  EXPECT_EQ(lastWritten().value("v").toInt(), 600);
  // The time away decides about a new session: 31 minutes here and 29 minutes below lie on either
  // side of the limit.
  clock_.advance(31min);
  fake_.lifecycle->set(AppLifecycleState::resumed);
  EXPECT_EQ(pendingNames(), QStringList{"session_start"}) << "back after 31 minutes";
  // 5 h would be 18000 s, but the recorded value stops at 4 h = 14400 s.
  clock_.advance(5h);
  fake_.lifecycle->set(AppLifecycleState::hidden);
  EXPECT_EQ(lastWritten().value("v").toInt(), 14400) << "capped at 4 hours";
  clock_.advance(29min);
  fake_.lifecycle->set(AppLifecycleState::resumed);
  EXPECT_TRUE(pendingNames().isEmpty()) << "back after 29 minutes: no new session";
  fake_.lifecycle->set(AppLifecycleState::inactive);
  EXPECT_TRUE(pendingNames().isEmpty()) << "inactive changes nothing";
}

TEST_F(AnalyticsTest, ScreensAndTheirKeys) {
  struct Case {
    const char* location;
    const char* key;
  };
  // Query and fragment are cut, at most five segments stay, and an empty path becomes home.
  // Segments such as ab12cd34ef turn into :id, so different walls share one key, while shorter
  // ones such as abcdef, abc12 and ab-12cd stay as they are.
  const Case cases[] = {
      {"/walls/ab12cd34ef/routes?sort=new", "walls/:id/routes"},
      {"/settings/language", "settings/language"},
      {"/", "home"},
      {"", "home"},
      {"/users/aVeryLongUserIdentifier/x#top", "users/:id/x"},
      {"/walls/abcdef", "walls/abcdef"},
      {"/walls/abc12", "walls/abc12"},
      {"/a/b/c/d/e/f/g", "a/b/c/d/e"},
      {"/walls/ab-12cd", "walls/ab-12cd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Analytics::screenKeyOf(QString::fromLatin1(c.location)), QString::fromLatin1(c.key)) << c.location;

  consent();
  signIn(QStringLiteral("alice"));
  // Both walls give the key walls/:id, so the second call adds nothing; /home changes the key and
  // adds the second screen event.
  analytics_->screen(QStringLiteral("/walls/ab12cd34ef"));
  analytics_->screen(QStringLiteral("/walls/zz99yy88xx"));
  analytics_->screen(QStringLiteral("/home"));
  EXPECT_EQ(pendingNames(), (QStringList{"session_start", "screen", "screen"})) << "the same key twice is one screen";
}

}  // namespace
}  // namespace dorv::core
