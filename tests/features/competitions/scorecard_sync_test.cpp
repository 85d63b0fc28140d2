// The scorecard sync over a repository whose writes the test confirms or fails and whose document
// snapshots the test sends, on the fake scheduler: when writes go out (debounce, longest wait,
// spacing, backoff), what survives snapshots, when the status says synced, the backup, the last
// send after closing, creating the document, and the rescue of backups left by an earlier run.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <vector>

#include "core/auth/auth_state.h"
#include "core/data/quiet_task.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/upload/leave_reasons.h"
#include "core/utils/server_clock.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/providers/scorecard_sync.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/error.h"
#include "platform/state/provider_container.h"
#include "tests/features/competitions/silent_competition_repository.h"
#include "tests/support/settle.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::async::Completer;
using platform::async::FakeScheduler;
using platform::async::StreamController;
using platform::docdb::DocdbError;
using platform::docdb::ErrorCode;
using platform::state::ProviderContainer;
using platform::state::ProviderSubscription;
using std::chrono::milliseconds;

// The id also picks the stream in watchScorecard: this competition is served from docs, while
// other ids get their own controller in others.
const QString kComp = QStringLiteral("c1");
const QString kUid = QStringLiteral("u1");

// Holds the scorecard document as the server has it. Each write waits until the test confirms or
// fails it; a confirmed write is applied as the database would (the changed boulders and the
// totals), stamped with the server's time.
class ScorecardServer final : public test::SilentCompetitionRepository {
 public:
  // One call of saveScorecard, kept as it was made. The sync counts the write as under way until
  // done is completed by confirm, by fail or directly by a test.
  struct Write {
    Scorecard local;
    std::optional<Scorecard> remote;
    QSet<QString> boulders;
    milliseconds at;
    Completer<void> done;
  };

  explicit ScorecardServer(FakeScheduler& fake) : fake_(fake) {}

  StreamController<ScorecardSnapshot> docs = StreamController<ScorecardSnapshot>::broadcast();
  // Empty means that the server has no document, and sendStored then sends exactly that. applied
  // and correct start from an empty card in that case.
  std::optional<Scorecard> stored;
  // Entries stay after they complete, so a failed write and its repetition have different indexes
  // and the size is the number of sends so far. A later save can reallocate the vector, so keep no
  // reference to an entry across one.
  std::vector<Write> writes;
  // A QMap gives its keys in sorted order, which lets the rescue test compare them with a plain
  // list.
  QMap<QString, int> watched;  // competition id -> watches
  // How far the server's clock is ahead of the device's.
  milliseconds serverAhead{0};

  // The documents of other competitions (the rescue's).
  QMap<QString, StreamController<ScorecardSnapshot>> others;

  // The controller of another competition is made at its first watch. A test has to let the sync
  // watch before it sends through others[id], because operator[] on an absent id would insert a
  // default controller instead of this broadcast one.
  Stream<ScorecardSnapshot> watchScorecard(const QString& compId, const QString&) override {
    ++watched[compId];
    if (compId == kComp) return docs.stream();
    if (!others.contains(compId)) others.insert(compId, StreamController<ScorecardSnapshot>::broadcast());
    return others[compId].stream();
  }
  // The boulders are worked out at the time of the call, from the card and the server copy that
  // the sync passes in. They therefore show what the sync believed was unsent, even if stored has
  // changed since.
  Task<void> saveScorecard(const Scorecard& local, const std::optional<Scorecard>& remote) override {
    writes.push_back({local, remote, Scorecard::changedBoulders(local, remote), fake_.monotonic(), {}});
    return writes.back().done.future();
  }

  QDateTime serverNow() const { return fake_.now().addMSecs(serverAhead.count()); }

  // The server's copy with write i applied (not yet stored).
  Scorecard applied(size_t i) const {
    const Write& w = writes.at(i);
    // Starting from the present stored card, not from the one the sync knew, keeps what an
    // organizer corrected while the write was waiting.
    Scorecard card = stored.value_or(Scorecard{});
    card.competitionId = w.local.competitionId;
    card.uid = w.local.uid;
    card.climberName = w.local.climberName;
    // Only the changed boulders are copied. With b1 stored and a write whose set is {b2}, the
    // outcome holds both. The copied results keep the time stamped on the device; just the card
    // below gets the server's time, and the clock cases depend on that difference.
    for (const QString& id : w.boulders) card.results.insert(id, w.local.results.value(id));
    card.finished = w.local.finished;
    card.updatedAt = serverNow();
    return card;
  }
  // The client's echo of write i before the server saw it: no server time yet.
  void echo(size_t i) {
    // Builds the card as if the write had gone through but leaves stored alone, so the server
    // still knows nothing of it.
    Scorecard card = applied(i);
    card.updatedAt.reset();
    docs.add({card, true});
  }
  // The server stores write i; its snapshot comes before or after the write's completion.
  void confirm(size_t i, bool snapshotFirst = false) {
    // Stored before anything is announced, so the snapshot carries the write in either order. The
    // server's time is that of the confirmation, not that of the save.
    stored = applied(i);
    if (snapshotFirst) docs.add({stored, false});
    writes.at(i).done.complete();
    if (!snapshotFirst) docs.add({stored, false});
  }
  // Neither stored nor docs is touched: a failed write produces no snapshot, and the sync learns
  // of it from the error alone.
  void fail(size_t i, ErrorCode code) {
    writes.at(i).done.completeError(std::make_exception_ptr(DocdbError(code, QStringLiteral("refused"))));
  }
  // Another writer (an organizer) changes the stored document.
  void correct(const std::function<void(Scorecard&)>& change) {
    // Only the card gets a new server time here. A change that should also count as a newer result
    // must set that result's updatedAt itself, as the finished case does.
    Scorecard card = stored.value_or(Scorecard{});
    change(card);
    card.updatedAt = serverNow();
    stored = card;
    docs.add({stored, false});
  }
  void sendStored() { docs.add({stored, false}); }

 private:
  FakeScheduler& fake_;
};

// The count is the total of failed attempts, not an increment. No updatedAt is set here;
// storedCard adds one for results that are meant to have a past.
BoulderAttempt tried(const QString& boulderId, qint64 failed) {
  BoulderAttempt a;
  a.competitionId = kComp;
  a.boulderId = boulderId;
  a.climberUid = kUid;
  a.failedAttempts = failed;
  return a;
}

// The card and its results share one time, so the age of a backup made from it is a single number.
Scorecard storedCard(const QMap<QString, qint64>& failedByBoulder, const QDateTime& at) {
  Scorecard card;
  card.competitionId = kComp;
  card.uid = kUid;
  card.climberName = QStringLiteral("Ada");
  for (auto it = failedByBoulder.constBegin(); it != failedByBoulder.constEnd(); ++it) {
    BoulderAttempt a = tried(it.key(), it.value());
    a.updatedAt = at;
    card.results.insert(it.key(), a);
  }
  card.updatedAt = at;
  return card;
}

// Writes a backup in the form the sync reads back: the card's local JSON plus the ids not yet
// sent. The unsent list may be shorter than the results, as with a card of b1 and b2 where only b2
// is unsent.
QString backupText(const Scorecard& card, const QStringList& unsent) {
  QJsonObject json = card.toLocalJson();
  QJsonArray ids;
  for (const QString& id : unsent) ids.append(id);
  json.insert(QStringLiteral("unsent"), ids);
  return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Holds one sync with its server, preferences and fake time. A test fills server_ and prefs_ first
// and then opens, because the container takes the server it finds when it is built.
class ScorecardSyncTest : public ::testing::Test {
 public:
  // The offset learnt from server times is shared by the whole process, so one left over from
  // another test would shift the stamps in this one.
  void SetUp() override { core::ServerClock::reset(); }
  // The subscriptions close and settle while the container still exists, so that work started by
  // closing can run. The case loop calls this by hand and the framework calls it again at the end,
  // so it must also work with nothing open.
  void TearDown() override {
    listening_.close();
    rescue_.close();
    settle();
    container_.reset();
    core::ServerClock::reset();
  }

  void openContainer() {
    auth::AppUser user;
    user.uid = kUid;
    user.displayName = QStringLiteral("Ada");
    const std::optional<auth::AppUser> signedIn = user;
    container_ = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        competitionRepositoryProvider.overrideWithValue(std::shared_ptr<CompetitionRepository>(server_)),
        core::sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs_)),
        auth::currentUserProvider.overrideWithValue(signedIn)});
  }
  // Opens the live screen's listening on the scorecard.
  void open() {
    // An existing container is kept, so opening again after close() meets the same providers.
    if (!container_) openContainer();
    // This subscription is what keeps the sync alive; the callback is empty because the tests read
    // the state themselves.
    listening_ = container_->listen(scorecardSyncProvider(args_), [](const auto*, const auto&) {});
    settle();
  }
  // Opens and receives the document as stored.
  void openSynced(const QMap<QString, qint64>& failedByBoulder = {}) {
    // The stored time lies an hour back, so a tap made now is clearly newer. An empty map still
    // gives a document without results, which is different from no document at all.
    server_->stored = storedCard(failedByBoulder, fake_.now().addSecs(-3600));
    open();
    server_->sendStored();
    settle();
  }
  // Ends the listening but keeps the container, so a last send can still go out and be observed.
  void close() {
    listening_.close();
    settle();
  }

  ScorecardSyncNotifier& sync() { return container_->notifier(scorecardSyncProvider(args_)); }
  ScorecardSyncState state() { return container_->read(scorecardSyncProvider(args_)); }
  void tap(const QString& boulderId, qint64 failed) {
    sync().updateResult(tried(boulderId, failed));
    settle();
  }
  void advance(milliseconds span) {
    fake_.advance(span);
    settle();
  }
  // Moves on to the given time since the case began.
  void at(milliseconds time) {
    // Time cannot run backwards, so a case must name its moments in rising order. A failed ASSERT
    // returns from this helper only, and the case itself goes on.
    ASSERT_GE(base_ + time, fake_.monotonic());
    advance(base_ + time - fake_.monotonic());
  }
  void settle() { dorv::test::settleUntilIdle({.scheduler = &fake_}); }
  size_t writes() const { return server_->writes.size(); }
  bool hasBackup() const { return prefs_.containsKey(scorecardBackupKey(kComp, kUid)); }
  // Gives -1 for a boulder without a result, to tell a removed result from one with 0 failed
  // attempts.
  qint64 failedOn(const QString& boulderId) {
    const ScorecardSyncState s = state();
    return s.scorecard.results.contains(boulderId) ? s.scorecard.results.value(boulderId).failedAttempts : -1;
  }

  // Declared first because useFake_ and server_ are built from it. Members are destroyed in
  // reverse order, so the container goes before the preferences, the server and the scheduler it
  // uses.
  FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
  std::shared_ptr<ScorecardServer> server_ = std::make_shared<ScorecardServer>(fake_);
  platform::device::MemoryPreferencesStore prefs_;
  ClimberAttemptsArgs args_{kComp, kUid};
  std::unique_ptr<ProviderContainer> container_;
  ProviderSubscription listening_;
  ProviderSubscription rescue_;
  // Monotonic time at which the present case began; at() adds to it, so a case can count from 0
  // although the cases share one running clock.
  milliseconds base_{0};
};

TEST_F(ScorecardSyncTest, WhenChangesAreWrittenAndWhatSurvivesTheSnapshots) {
  struct Case {
    const char* name;
    std::function<void(ScorecardSyncTest&)> run;
  };
  const Case cases[] = {
      {"three taps 200 ms apart: one write, 600 ms after the last",
       [](ScorecardSyncTest& t) {
         t.openSynced();
         t.tap("b1", 1);
         t.at(200ms);
         t.tap("b1", 2);
         t.at(400ms);
         t.tap("b2", 1);
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::pending);
         // The last tap at 400 ms sets the moment: 400 + 600 = 1000. The longest wait, 2500 ms
         // from the first tap, is not reached.
         t.at(999ms);
         EXPECT_EQ(t.writes(), 0u);
         t.at(1000ms);
         ASSERT_EQ(t.writes(), 1u);
         EXPECT_EQ(t.server_->writes[0].boulders, (QSet<QString>{"b1", "b2"}));
         EXPECT_EQ(t.server_->writes[0].local.results.value("b1").failedAttempts, 2);
         t.server_->confirm(0);
         t.settle();
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::synced);
         EXPECT_FALSE(t.state().pendingSince);
         EXPECT_FALSE(t.hasBackup());
       }},
      {"taps every 500 ms: a write 2.5 s after the first, the next 1.3 s after its confirmation",
       [](ScorecardSyncTest& t) {
         t.openSynced();
         // Taps at 0, 500, 1000, 1500 and 2000 ms keep moving the debounce, at last to 2600. The
         // longest wait since the first tap ends at 2500 and wins.
         for (int i = 0; i <= 4; ++i) {
           t.at(milliseconds(i * 500));
           t.tap("b1", i + 1);
         }
         t.at(2499ms);
         EXPECT_EQ(t.writes(), 0u);
         t.at(2500ms);
         ASSERT_EQ(t.writes(), 1u);
         t.tap("b1", 6);  // during the write
         t.at(2600ms);
         // Confirmed at 2600, so the spacing allows the next write at 2600 + 1300 = 3900. The tap
         // at 3000 would be due at 3600 by debounce alone; the later of the two moments counts.
         t.server_->confirm(0);
         t.settle();
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::pending);
         t.at(3000ms);
         t.tap("b1", 7);
         t.at(3899ms);
         EXPECT_EQ(t.writes(), 1u);
         t.at(3900ms);
         ASSERT_EQ(t.writes(), 2u);
         EXPECT_EQ(t.server_->writes[1].local.results.value("b1").failedAttempts, 7);
       }},
      {"after 5 failures the wait is 30 s; retry sends at once and the backoff starts again at 2 s",
       [](ScorecardSyncTest& t) {
         t.openSynced();
         t.tap("b1", 1);
         t.at(600ms);
         // The wait doubles with each failure, which puts the five writes at 0.6, 2.6, 6.6, 14.6
         // and 30.6 s. Checking 1 ms before each moment proves that the wait is not shorter.
         const milliseconds waits[] = {2s, 4s, 8s, 16s};
         for (size_t i = 0; i < 4; ++i) {
           ASSERT_EQ(t.writes(), i + 1);
           t.server_->fail(i, ErrorCode::Unavailable);
           t.settle();
           EXPECT_EQ(t.state().status, ScorecardSyncStatus::pending) << i;
           t.advance(waits[i] - 1ms);
           EXPECT_EQ(t.writes(), i + 1) << i;
           t.advance(1ms);
         }
         ASSERT_EQ(t.writes(), 5u);
         t.server_->fail(4, ErrorCode::Unavailable);
         t.settle();
         // One second short of the 30 s wait, so the sixth write can only come from retry().
         t.advance(29s);
         EXPECT_EQ(t.writes(), 5u);
         t.sync().retry();
         t.settle();
         ASSERT_EQ(t.writes(), 6u);
         t.server_->fail(5, ErrorCode::Unavailable);
         t.settle();
         t.advance(1999ms);
         EXPECT_EQ(t.writes(), 6u);
         t.advance(1ms);
         EXPECT_EQ(t.writes(), 7u);
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::pending);
         EXPECT_TRUE(t.hasBackup());
       }},
      {"refused by the server: error at the fourth refusal, the backup keeps the change",
       [](ScorecardSyncTest& t) {
         t.openSynced();
         t.tap("b1", 3);
         for (size_t i = 0; i < 4; ++i) {
           // 30 s is the longest backoff, so this step reaches the next write whatever the present
           // wait is.
           t.advance(30s);
           ASSERT_EQ(t.writes(), i + 1);
           // A refusal differs from being offline: after four of these the status is error, while
           // Unavailable leaves it pending however often the case above repeats it.
           t.server_->fail(i, ErrorCode::PermissionDenied);
           t.settle();
           EXPECT_EQ(t.state().status, i < 3 ? ScorecardSyncStatus::pending : ScorecardSyncStatus::error) << i;
         }
         ASSERT_TRUE(t.hasBackup());
         const auto backup = Scorecard::fromLocalJson(
             QJsonDocument::fromJson(t.prefs_.getString(scorecardBackupKey(kComp, kUid))->toUtf8()).object());
         ASSERT_TRUE(backup);
         EXPECT_EQ(backup->results.value("b1").failedAttempts, 3);
         EXPECT_EQ(t.failedOn("b1"), 3);
       }},
      {"a change during a write goes 1.3 s after it and survives that write's snapshot",
       [](ScorecardSyncTest& t) {
         t.openSynced();
         t.tap("b1", 1);
         t.at(600ms);
         ASSERT_EQ(t.writes(), 1u);
         t.at(700ms);
         t.tap("b2", 2);
         t.at(800ms);
         // The snapshot arrives while the write is still open and knows only b1. Taking it over as
         // it stands would wipe out the b2 tapped at 700 ms.
         t.server_->confirm(0, /*snapshotFirst=*/true);
         t.settle();
         EXPECT_EQ(t.failedOn("b2"), 2);
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::pending);
         // b2 is past its debounce at 1300 ms, but the write confirmed at 800 holds it back until
         // 800 + 1300 = 2100.
         t.at(2099ms);
         EXPECT_EQ(t.writes(), 1u);
         t.at(2100ms);
         ASSERT_EQ(t.writes(), 2u);
         EXPECT_EQ(t.server_->writes[1].boulders, QSet<QString>{"b2"});
         t.server_->confirm(1);
         t.settle();
         EXPECT_EQ(t.server_->stored->results.value("b2").failedAttempts, 2);
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::synced);
       }},
      {"a first result stamped just before the server's time of a write survives its snapshot",
       [](ScorecardSyncTest& t) {
         t.server_->serverAhead = 200ms;  // below the clock's noise: no offset is learnt
         t.openSynced();
         t.tap("b1", 1);
         t.at(600ms);
         t.at(700ms);
         t.tap("b2", 1);
         t.at(750ms);
         // Completed by hand instead of through confirm, to put 10 ms between the completion and
         // the snapshot.
         t.server_->writes[0].done.complete();  // confirmed; its snapshot comes a little later
         t.settle();
         // The server's time becomes 750 + 200 = 950 ms, while b2 was tapped at 700 by the device.
         // The snapshot looks newer than b2 without containing it, so a merge by time alone would
         // take b2 for removed.
         t.server_->stored = t.server_->applied(0);
         t.at(760ms);
         t.server_->sendStored();
         t.settle();
         EXPECT_EQ(t.failedOn("b2"), 1);
         t.advance(3s);
         ASSERT_EQ(t.writes(), 2u);
         EXPECT_TRUE(t.server_->writes[1].boulders.contains("b2"));
       }},
      {"a result stamped before the server's time of the last snapshot still goes with the next write",
       [](ScorecardSyncTest& t) {
         t.server_->serverAhead = 500ms;
         t.server_->stored = storedCard({}, t.server_->serverNow());
         t.open();
         t.server_->sendStored();
         t.settle();
         // Tapped at 0 ms on a device whose server stamped the document 500 ms ahead. If results
         // older than the snapshot were left out, this write would go without b1.
         t.tap("b1", 1);
         t.at(600ms);
         ASSERT_EQ(t.writes(), 1u);
         EXPECT_EQ(t.server_->writes[0].boulders, QSet<QString>{"b1"});
         t.server_->confirm(0);
         t.settle();
         EXPECT_EQ(t.failedOn("b1"), 1);
         EXPECT_EQ(t.server_->stored->results.value("b1").failedAttempts, 1);
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::synced);
       }},
      {"this device's clock far behind the server's: a confirmed write is synced, not written again",
       [](ScorecardSyncTest& t) {
         t.server_->serverAhead = std::chrono::hours(24 * 300);  // beyond what the clock learns
         t.server_->stored = storedCard({{"b2", 1}}, t.server_->serverNow());
         t.open();
         t.server_->sendStored();
         t.settle();
         // The tap's stamp is 300 days older than the document's. Whether it has been sent must
         // therefore follow from the confirmed write, since by time it would never look newer than
         // the server's copy.
         t.tap("b1", 2);
         t.at(600ms);
         ASSERT_EQ(t.writes(), 1u);
         t.server_->confirm(0, /*snapshotFirst=*/true);
         t.settle();
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::synced);
         // Far beyond the debounce, the longest wait and the spacing, so a repeated write would
         // have shown by now.
         t.advance(20s);
         EXPECT_EQ(t.writes(), 1u);
         EXPECT_EQ(t.server_->stored->results.value("b1").failedAttempts, 2);
       }},
      {"an organizer removes a synced result: gone; a result changed here and not yet sent: kept",
       [](ScorecardSyncTest& t) {
         t.openSynced({{"b1", 1}, {"b2", 1}});
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::synced);
         t.tap("b2", 4);
         t.at(100ms);
         // Comes at 100 ms, before the write due at 600. Both results vanish from the server, but
         // b1 was already synced and follows, while b2 has a change that the server never had.
         t.server_->correct([](Scorecard& card) {
           card.results.remove("b1");
           card.results.remove("b2");
         });
         t.settle();
         EXPECT_EQ(t.failedOn("b1"), -1);
         EXPECT_EQ(t.failedOn("b2"), 4);
         t.advance(3s);
         ASSERT_EQ(t.writes(), 1u);
         EXPECT_EQ(t.server_->writes[0].boulders, QSet<QString>{"b2"});
       }},
      {"finished offline: kept through snapshots that say not finished until the write goes through",
       [](ScorecardSyncTest& t) {
         t.openSynced({{"b1", 1}});
         t.sync().markFinished();
         t.settle();
         ASSERT_EQ(t.writes(), 1u);  // at once
         EXPECT_TRUE(t.state().scorecard.finished);
         // The stored card is still unfinished, so both snapshots contradict the local flag. Their
         // b1 is stamped with the server's time and has to be taken over all the same: keeping
         // finished must not freeze the rest of the card.
         for (int i = 0; i < 2; ++i) {
           t.advance(1s);
           t.server_->correct([&t](Scorecard& card) {
             card.results["b1"].failedAttempts = 2;
             card.results["b1"].updatedAt = t.server_->serverNow();
           });
           t.settle();
           EXPECT_TRUE(t.state().scorecard.finished) << i;
           EXPECT_EQ(t.failedOn("b1"), 2) << i;
         }
         // Applied on top of the corrected document, so b1 stays at 2 and only the flag is new.
         t.server_->confirm(0);
         t.settle();
         EXPECT_TRUE(t.server_->stored->finished);
         EXPECT_TRUE(t.state().scorecard.finished);
         // Changes after finishing are ignored.
         t.tap("b1", 9);
         EXPECT_EQ(t.failedOn("b1"), 2);
       }},
      {"closed 300 ms after a write with a change pending: the change goes 1 s later",
       [](ScorecardSyncTest& t) {
         t.openSynced();
         t.tap("b1", 1);
         t.at(600ms);
         t.at(700ms);
         t.server_->confirm(0);
         t.settle();
         t.at(900ms);
         t.tap("b2", 1);
         t.at(1000ms);
         t.close();
         // The sync is gone from the container before its last change is sent, so that send cannot
         // depend on the provider being alive.
         EXPECT_FALSE(t.container_->exists(scorecardSyncProvider(t.args_)));
         // Closing does not skip the spacing: confirmed at 700 ms, the next write is due at 700 +
         // 1300 = 2000.
         t.at(1999ms);
         EXPECT_EQ(t.writes(), 1u);
         t.at(2000ms);
         ASSERT_EQ(t.writes(), 2u);
         EXPECT_TRUE(t.server_->writes[1].boulders.contains("b2"));
         EXPECT_TRUE(t.hasBackup());
         // No snapshot follows here. After closing, the completion alone has to be enough to
         // remove the backup, and until then the backup must stay.
         t.server_->writes[1].done.complete();
         t.settle();
         EXPECT_FALSE(t.hasBackup());
       }},
      {"no document while creating is not allowed; created at once when it is",
       [](ScorecardSyncTest& t) {
         t.open();
         // An empty document is an answer too: the status leaves loading and becomes synced, with
         // nothing to send.
         t.server_->docs.add({std::nullopt, false});
         t.settle();
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::synced);
         t.advance(10s);
         EXPECT_EQ(t.writes(), 0u);
         t.sync().allowCreate(true);
         t.settle();
         ASSERT_EQ(t.writes(), 1u);
         // No remote card is passed because none exists, and the new document is written even
         // though there are no results yet.
         EXPECT_FALSE(t.server_->writes[0].remote);
         EXPECT_TRUE(t.server_->writes[0].local.results.isEmpty());
       }},
      {"offline: the client's echo of a write is not the server's word",
       [](ScorecardSyncTest& t) {
         t.openSynced();
         const QDateTime tappedAt = t.fake_.now();
         t.tap("b1", 1);
         t.at(600ms);
         ASSERT_EQ(t.writes(), 1u);
         // The echo already contains b1 but has no server time. Counting it as confirmed would
         // drop the backup and the reason to stay while the change exists only on this device.
         t.server_->echo(0);
         t.settle();
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::pending);
         EXPECT_TRUE(t.hasBackup());
         EXPECT_TRUE(core::leaveReasons().contains(QStringLiteral("scorecard-c1")));
         t.at(1000ms);
         t.tap("b2", 1);
         // b2 was due at 1600 ms by debounce and at 3500 at the latest, but the open write blocks
         // both.
         t.at(8000ms);
         EXPECT_EQ(t.writes(), 1u);  // one write at a time
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::pending);
         EXPECT_EQ(t.state().pendingSince, tappedAt);  // the chip shows it waiting offline
         t.server_->confirm(0);
         t.settle();
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::pending);
         // The first write was confirmed at 8000 ms, so b2 goes at 9300.
         t.advance(1300ms);
         ASSERT_EQ(t.writes(), 2u);
         t.server_->confirm(1);
         t.settle();
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::synced);
         EXPECT_FALSE(t.hasBackup());
         EXPECT_FALSE(core::leaveReasons().contains(QStringLiteral("scorecard-c1")));
       }},
      {"a backup of an earlier run shows at once and sends its differences after the first snapshot",
       [](ScorecardSyncTest& t) {
         Scorecard backup = storedCard({{"b1", 2}, {"b2", 5}}, t.fake_.now().addSecs(-60));
         // Stored before open(), since the sync has to find the backup when it is built.
         core::runQuietly(t.prefs_.setString(scorecardBackupKey(kComp, kUid), backupText(backup, {"b2"})));
         t.open();
         EXPECT_EQ(t.state().status, ScorecardSyncStatus::loading);
         EXPECT_EQ(t.failedOn("b2"), 5);
         EXPECT_TRUE(t.state().pendingSince);
         // The server's card is 30 s newer than the backup and lacks b2. The result survives
         // because the backup lists it as unsent; b1 is equal on both sides and stays out of the
         // write.
         t.server_->stored = storedCard({{"b1", 2}}, t.fake_.now().addSecs(-30));
         t.server_->sendStored();
         t.settle();
         EXPECT_EQ(t.failedOn("b2"), 5);
         t.advance(1s);
         ASSERT_EQ(t.writes(), 1u);
         EXPECT_EQ(t.server_->writes[0].boulders, QSet<QString>{"b2"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT inside a case returns from its lambda only, so the remaining cases still
    // run.
    c.run(*this);
    TearDown();
    // A fresh start for the next case: new server, store, container and clock base.
    server_ = std::make_shared<ScorecardServer>(fake_);
    core::runQuietly(prefs_.clear());
    settle();
    // An hour is longer than the waits used in the cases, so timers left by the last case run out
    // before the next one begins.
    fake_.advance(1h);
    settle();
    // Keep the case's own times relative to its start.
    base_ = fake_.monotonic();
  }
}

TEST_F(ScorecardSyncTest, TheRescueTakesUpFourFreshBackupsOfTheClimberAndDropsStaleOnes) {
  core::AuthSession session;
  session.setUser(core::AppUser{kUid, QStringLiteral("Ada")});
  core::AuthStateNotifier::setSource(&session);
  const QDateTime now = fake_.now();
  const auto keep = [this](const QString& compId, const QString& uid, const QString& text) {
    core::runQuietly(prefs_.setString(scorecardBackupKey(compId, uid), text));
  };
  const QStringList fresh = {"a", "b", "c", "d", "e", "f"};
  // 71 hours here and 73 hours for the stale one lie on either side of a limit of three days. Six
  // fresh backups are more than the rescue takes at once.
  for (const QString& id : fresh) keep(id, kUid, backupText(storedCard({{"b1", 1}}, now.addSecs(-71 * 3600)), {"b1"}));
  keep("old", kUid, backupText(storedCard({{"b1", 1}}, now.addSecs(-73 * 3600)), {"b1"}));
  keep("bad", kUid, QStringLiteral("{not json"));
  keep("x", QStringLiteral("someoneElse"), backupText(storedCard({{"b1", 1}}, now), {"b1"}));
  // The place of the competition id in this key is empty. The check of the watched ids below shows
  // that no sync is started for it.
  core::runQuietly(prefs_.setString(QStringLiteral("comp_scorecard__u1"), QStringLiteral("{}")));

  openContainer();
  rescue_ = container_->listen(scorecardRescueProvider, [](const auto*, const auto&) {});
  settle();
  EXPECT_FALSE(prefs_.containsKey(scorecardBackupKey("old", kUid)));
  EXPECT_FALSE(prefs_.containsKey(scorecardBackupKey("bad", kUid)));
  EXPECT_TRUE(prefs_.containsKey(scorecardBackupKey("x", "someoneElse")));
  EXPECT_TRUE(prefs_.containsKey(scorecardBackupKey("e", kUid)));
  // The first four in key order are taken up; e and f are left in the preferences, not dropped.
  EXPECT_EQ(server_->watched.keys(), (QStringList{"a", "b", "c", "d"}));

  // Each sends its backup once it hears the document; three are confirmed, one never is.
  for (const QString id : {"a", "b", "c", "d"}) server_->others[id].add({std::nullopt, false});
  advance(1s);
  ASSERT_EQ(writes(), 4u);
  // The writes come in the order in which the documents were sent, so indexes 0 to 2 belong to a,
  // b and c.
  for (size_t i = 0; i < 3; ++i) server_->writes[i].done.complete();
  settle();
  for (const QString id : {"a", "b", "c"}) {
    // The rescue itself is still being listened to, so it must let go of a sync as soon as that
    // one has nothing left to send.
    EXPECT_FALSE(container_->exists(scorecardSyncProvider({id, kUid}))) << id.toStdString();
    EXPECT_FALSE(prefs_.containsKey(scorecardBackupKey(id, kUid))) << id.toStdString();
  }
  EXPECT_TRUE(container_->exists(scorecardSyncProvider({"d", kUid})));
  // With the second before, this makes 119 s. The unconfirmed sync is let go at 120 s, and its
  // backup stays for a later attempt.
  advance(118s);
  EXPECT_TRUE(container_->exists(scorecardSyncProvider({"d", kUid})));
  advance(1s);
  EXPECT_FALSE(container_->exists(scorecardSyncProvider({"d", kUid})));
  EXPECT_TRUE(prefs_.containsKey(scorecardBackupKey("d", kUid)));

  rescue_.close();
  settle();
  // The source points at the local session, so it is cleared before that object goes out of scope.
  core::AuthStateNotifier::setSource(nullptr);
}

}  // namespace
}  // namespace dorv::competitions
