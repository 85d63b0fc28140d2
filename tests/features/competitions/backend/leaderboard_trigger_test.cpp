// The live leaderboard trigger on the fake scheduler: writes within one step of server time give
// one rebuild at the step's end; the ranking comes from the stored results of existing boulders,
// not from the totals a client wrote, and lists the climbers with results under cleaned names;
// hidden, final and deleted competitions; a step reads only the scorecards that changed; a rebuild
// pending when the server stops comes when it starts again.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/utils/name_utils.h"
#include "features/competitions/backend/leaderboard_trigger.h"
#include "features/competitions/domain/scoring.h"
#include "platform/async/fake_scheduler.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"
#include "tests/support/rules_fixture.h"

namespace dorv::competitions {
namespace {

namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::ServerStore;
using namespace std::chrono_literals;

// Drives the triggers by hand: write() commits, advancing fake_ lets a step end, and live() shows
// what was written. Nothing depends on real time, so a rebuild that has not come after an advance
// is really missing.
class LeaderboardTriggerTest : public ::testing::Test {
 protected:
  LeaderboardTriggerTest()
      : store_(dir_.filePath(QStringLiteral("store.db")), test::programRules(),
               [this] { return Timestamp::fromDateTime(fake_.now()); }) {
    // The triggers are registered before a test commits anything, so they see its first write. The
    // returned function gives the running number of reads, which tests compare as differences.
    reads_ = addCompetitionTriggers(store_, &fake_);
    // Counts commits to the live document from outside the trigger, so a rebuild that writes the
    // same content again would still be noticed.
    store_.subscribe([this](const platform::backend::ChangeBatch& batch) {
      for (const auto& change : batch.changes)
        if (change.path.endsWith(QStringLiteral("/leaderboard/live"))) ++liveWrites_;
    });
  }

  void write(const QList<Write>& writes) { store_.commit(Caller::backendService(), writes); }
  // An absent document and an empty one both come back as an empty map.
  Map live() {
    const auto d = store_.get(Caller::backendService(), QStringLiteral("competitions/c1/leaderboard/live"));
    return d ? d->data : Map();
  }
  // The forged fields go in after the regular ones and so can override them; the commit runs as
  // the backend service, not as a climber.
  static Write card(const char* uid, const Map& results, const Map& forged = {}) {
    Map data{{"uid", uid}, {"competitionId", "c1"}, {"climberName", uid}, {"results", results}};
    for (auto it = forged.constBegin(); it != forged.constEnd(); ++it) data.insert(it.key(), it.value());
    return Write::set(QStringLiteral("competitions/c1/scorecards/") + QString::fromLatin1(uid), data);
  }
  // A top on the given try with the zone on the first: top(3) gives f 2, z 1, t 1, at 3, az 1.
  static Map top(qint64 tries) { return {{"f", tries - 1}, {"z", 1}, {"t", 1}, {"at", tries}, {"az", 1}}; }

  // Starts mid-step, so that the writes below share one step.
  platform::async::FakeScheduler fake_{QDateTime(QDate(2026, 3, 1), QTime(12, 0, 1), Qt::UTC)};
  QTemporaryDir dir_;
  // Declared after fake_ and dir_ because its constructor uses the folder's path and its clock
  // reads the scheduler. Members are built in this order and destroyed in reverse, so both outlive
  // the store.
  ServerStore store_;
  int liveWrites_ = 0;
  LeaderboardReads reads_;
};

TEST_F(LeaderboardTriggerTest, WritesWithinAStepGiveOneRebuild) {
  write({Write::set("competitions/c1", {{"status", "running"}, {"creatorId", "u1"}}),
         Write::set("competitions/c1/boulders/b1", {{"name", "B1"}})});
  // Ten writes to one card, 100 ms apart, take the clock from 12:00:01 to 12:00:02, still inside
  // the step. The last one stores top(10), hence the 10 attempts expected below.
  for (int i = 0; i < 10; ++i) {
    write({card("a", {{"b1", top(i + 1)}})});
    fake_.advance(100ms);
  }
  EXPECT_EQ(liveWrites_, 0) << "nothing inside the commit";
  fake_.advance(3s);
  EXPECT_EQ(liveWrites_, 1);
  fake_.advance(20s);
  EXPECT_EQ(liveWrites_, 1) << "no change, no run";
  const Leaderboard board = Leaderboard::fromMap(live(), QStringLiteral("Climber"));
  ASSERT_EQ(board.entries.size(), 1);
  EXPECT_EQ(board.entries[0].attemptsToTop, 10) << "the last write's results";
  // A card without results ranks nobody, but it is a change and still causes a rebuild.
  write({card("b", {})});
  fake_.advance(5s);
  EXPECT_EQ(liveWrites_, 2);
}

TEST_F(LeaderboardTriggerTest, RanksOnStoredResultsOfExistingBouldersNotOnForgedTotals) {
  write({Write::set("competitions/c1", {{"status", "running"}}), Write::set("competitions/c1/boulders/b1", {}),
         Write::set("competitions/c1/boulders/b2", {}), card("honest", {{"b1", top(1)}, {"b2", top(2)}}),
         card("forger", {{"b1", top(1)}, {"gone", top(1)}},
              {{"tops", 40}, {"zones", 40}, {"rankKey", 990'000'000'000LL}}),
         card("tied", {{"b1", top(1)}}), card("idle", {}), card("elsewhere", {{"gone", top(1)}}),
         card("raw", {{"b2", Map{{"f", 2}}}}, {{"climberName", "  marek novák "}})});
  fake_.advance(5s);
  const Leaderboard board = Leaderboard::fromMap(live(), QStringLiteral("Climber"));
  // honest has two tops. forger and tied have one each, as the result on "gone" does not count,
  // and share rank 2; raw has no top and follows at rank 4. idle and elsewhere have nothing on an
  // existing boulder, which leaves four entries.
  ASSERT_EQ(board.entries.size(), 4) << "climbers without a result on an existing boulder are not ranked";
  EXPECT_EQ(board.entries[0].uid, QStringLiteral("honest"));
  EXPECT_EQ(board.entries[0].tops, 2);
  EXPECT_EQ(board.entries[1].tops, 1) << "a deleted boulder does not count";
  // Checks ranks and not uids here, because the order of the two tied climbers is not part of the
  // test.
  EXPECT_EQ(board.entries[1].rank, 2);
  EXPECT_EQ(board.entries[2].rank, 2);
  EXPECT_EQ(board.entries[3].uid, QStringLiteral("raw"));
  EXPECT_EQ(board.entries[3].rank, 4);
  EXPECT_EQ(board.entries[3].name, QString::fromUtf8("Marek Novák")) << "the name cleaned as the device does";
  EXPECT_FALSE(board.isFinal);
}

TEST(LiveRankingNamesTest, TheBackendCleansNamesAsTheApplicationDoes) {
  // Two separate functions have to agree on the same input. The samples include blank and empty
  // names and four-byte UTF-8 characters, which a QString holds as surrogate pairs.
  for (const char* name :
       {"  marek   novák ", "ľubo", "\t", "", "Ann-Marie o'neil", "\xF0\x9D\x90\x9A\xF0\x9D\x90\x9B x"})
    EXPECT_EQ(cleanClimberName(QString::fromUtf8(name)), core::capitalizeName(QString::fromUtf8(name))) << name;
}

TEST_F(LeaderboardTriggerTest, AStepReadsOnlyTheScorecardsThatChanged) {
  QList<Write> seed{Write::set("competitions/c1", {{"status", "running"}}),
                    Write::set("competitions/c1/boulders/b1", {})};
  for (int i = 0; i < 50; ++i)
    seed.append(card(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), {{"b1", top(2)}}));
  write(seed);
  fake_.advance(5s);
  const qint64 first = reads_();
  // The first rebuild has to read the competition and all 50 cards, so at least 51 documents.
  EXPECT_GE(first, 51);
  write({card("c07", {{"b1", top(1)}})});
  fake_.advance(5s);
  EXPECT_EQ(reads_() - first, 2) << "the competition and the one scorecard";
  const Leaderboard board = Leaderboard::fromMap(live(), QStringLiteral("Climber"));
  ASSERT_EQ(board.entries.size(), 50);
  // c07 now needs one try where the other 49 need two, so it leads and the rest share rank 2.
  EXPECT_EQ(board.entries[0].uid, QStringLiteral("c07"));
  EXPECT_EQ(board.entries[1].rank, 2);
  EXPECT_EQ(live().value("entries"), liveLeaderboardOf(QStringLiteral("c1"), store_)->value("entries"))
      << "the same as a rebuild from every card";
  // A boulder's change counts every card again.
  write({Write::set("competitions/c1/boulders/b2", {}), card("c20", {{"b1", top(3)}, {"b2", top(1)}})});
  fake_.advance(5s);
  // Takes off the first rebuild and the 2 reads of the second, leaving those of this step: the 50
  // cards again and at least two more documents.
  EXPECT_GE(reads_() - first - 2, 52);
  EXPECT_EQ(Leaderboard::fromMap(live(), QStringLiteral("Climber")).entries[0].uid, QStringLiteral("c20"));
  write({Write::remove("competitions/c1/scorecards/c20")});
  fake_.advance(5s);
  EXPECT_EQ(Leaderboard::fromMap(live(), QStringLiteral("Climber")).entries.size(), 49) << "a removed card leaves";
}

// The server stops inside a step, after a result came in: the rebuild comes when it starts again.
TEST_F(LeaderboardTriggerTest, ARebuildPendingWhenTheServerStopsComesAfterItsStart) {
  // Uses a file of its own, as the fixture's store stays open for the whole test and could not be
  // stopped. The scheduler is shared, so time goes on while no server runs on this file.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("kept.db"));
  const auto clock = [this] { return Timestamp::fromDateTime(fake_.now()); };
  {
    ServerStore first(file, test::programRules(), clock);
    addCompetitionTriggers(first, &fake_);
    first.commit(Caller::backendService(),
                 {Write::set("competitions/c1", {{"status", "running"}}), Write::set("competitions/c1/boulders/b1", {}),
                  card("a", {{"b1", top(1)}})});
    fake_.advance(1s);
  }
  // The step's end passes with the first store gone. The check below shows that nothing was
  // written in the meantime and that opening the file alone does not rebuild.
  fake_.advance(10s);
  ServerStore again(file, test::programRules(), clock);
  EXPECT_FALSE(again.get(Caller::backendService(), QStringLiteral("competitions/c1/leaderboard/live")));
  addCompetitionTriggers(again, &fake_);
  // The step ended long ago, so the rebuild is overdue and one millisecond is enough; no new step
  // has to pass.
  fake_.advance(1ms);
  const auto board = again.get(Caller::backendService(), QStringLiteral("competitions/c1/leaderboard/live"));
  ASSERT_TRUE(board) << "the pending rebuild was lost with the stopped server";
  EXPECT_EQ(Leaderboard::fromMap(board->data, QStringLiteral("Climber")).entries.size(), 1);
  fake_.advance(20s);
  EXPECT_TRUE(again.runQuery(Caller::backendService(), docdb::Query::collection("leaderboardRuns")).documents.empty())
      << "nothing left pending";
}

TEST_F(LeaderboardTriggerTest, HiddenFinalAndDeleted) {
  write({Write::set("competitions/c1", {{"status", "running"}, {"showLiveLeaderboard", false}}),
         Write::set("competitions/c1/boulders/b1", {}), card("a", {{"b1", top(1)}})});
  // A switched-off ranking is still written, as a board marked hidden with no entries, so readers
  // can tell it from a missing one.
  fake_.advance(5s);
  Leaderboard board = Leaderboard::fromMap(live(), QStringLiteral("Climber"));
  EXPECT_TRUE(board.hidden);
  EXPECT_TRUE(board.entries.isEmpty());
  // The live ranking stays switched off: the results of an ended competition show all the same.
  write({Write::update("competitions/c1", {{"status", "finished"}})});
  fake_.advance(5s);
  board = Leaderboard::fromMap(live(), QStringLiteral("Climber"));
  EXPECT_TRUE(board.isFinal);
  EXPECT_FALSE(board.hidden);
  EXPECT_EQ(board.entries.size(), 1);
  write({Write::remove("competitions/c1")});
  fake_.advance(5s);
  // Deleting the competition must clear the ranking as well, or the last final board would stay
  // readable under the deleted competition's path.
  EXPECT_TRUE(live().isEmpty());
}

}  // namespace
}  // namespace dorv::competitions
