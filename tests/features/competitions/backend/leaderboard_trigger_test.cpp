// The live leaderboard trigger on the fake scheduler: writes within one step of server time give
// one rebuild at the step's end; the ranking comes from the stored results of existing boulders,
// not from the totals a client wrote; hidden, final and deleted competitions.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/competitions/backend/leaderboard_trigger.h"
#include "features/competitions/domain/scoring.h"
#include "platform/async/fake_scheduler.h"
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

class LeaderboardTriggerTest : public ::testing::Test {
 protected:
  LeaderboardTriggerTest()
      : store_(dir_.filePath(QStringLiteral("store.db")), test::programRules(),
               [this] { return Timestamp::fromDateTime(fake_.now()); }) {
    addCompetitionTriggers(store_, &fake_);
    store_.subscribe([this](const platform::backend::ChangeBatch& batch) {
      for (const auto& change : batch.changes)
        if (change.path.endsWith(QStringLiteral("/leaderboard/live"))) ++liveWrites_;
    });
  }

  void write(const QList<Write>& writes) { store_.commit(Caller::backendService(), writes); }
  Map live() {
    const auto d = store_.get(Caller::backendService(), QStringLiteral("competitions/c1/leaderboard/live"));
    return d ? d->data : Map();
  }
  Write card(const char* uid, const Map& results, const Map& forged = {}) const {
    Map data{{"uid", uid}, {"competitionId", "c1"}, {"climberName", uid}, {"results", results}};
    for (auto it = forged.constBegin(); it != forged.constEnd(); ++it) data.insert(it.key(), it.value());
    return Write::set(QStringLiteral("competitions/c1/scorecards/") + QString::fromLatin1(uid), data);
  }
  static Map top(qint64 tries) { return {{"f", tries - 1}, {"z", 1}, {"t", 1}, {"at", tries}, {"az", 1}}; }

  // Starts mid-step, so that the writes below share one step.
  platform::async::FakeScheduler fake_{QDateTime(QDate(2026, 3, 1), QTime(12, 0, 1), Qt::UTC)};
  QTemporaryDir dir_;
  ServerStore store_;
  int liveWrites_ = 0;
};

TEST_F(LeaderboardTriggerTest, WritesWithinAStepGiveOneRebuild) {
  write({Write::set("competitions/c1", {{"status", "running"}, {"creatorId", "u1"}}),
         Write::set("competitions/c1/boulders/b1", {{"name", "B1"}})});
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
  write({card("b", {})});
  fake_.advance(5s);
  EXPECT_EQ(liveWrites_, 2);
}

TEST_F(LeaderboardTriggerTest, RanksOnStoredResultsOfExistingBouldersNotOnForgedTotals) {
  write({Write::set("competitions/c1", {{"status", "running"}}), Write::set("competitions/c1/boulders/b1", {}),
         Write::set("competitions/c1/boulders/b2", {}), card("honest", {{"b1", top(1)}, {"b2", top(2)}}),
         card("forger", {{"b1", top(1)}, {"gone", top(1)}},
              {{"tops", 40}, {"zones", 40}, {"rankKey", 990'000'000'000LL}}),
         card("tied", {{"b1", top(1)}}), card("idle", {})});
  fake_.advance(5s);
  const Leaderboard board = Leaderboard::fromMap(live(), QStringLiteral("Climber"));
  ASSERT_EQ(board.entries.size(), 4);
  EXPECT_EQ(board.entries[0].uid, QStringLiteral("honest"));
  EXPECT_EQ(board.entries[0].tops, 2);
  EXPECT_EQ(board.entries[1].tops, 1) << "a deleted boulder does not count";
  EXPECT_EQ(board.entries[1].rank, 2);
  EXPECT_EQ(board.entries[2].rank, 2);
  EXPECT_EQ(board.entries[3].uid, QStringLiteral("idle"));
  EXPECT_EQ(board.entries[3].rank, 4);
  EXPECT_FALSE(board.isFinal);
}

TEST_F(LeaderboardTriggerTest, HiddenFinalAndDeleted) {
  write({Write::set("competitions/c1", {{"status", "running"}, {"showLiveLeaderboard", false}}),
         Write::set("competitions/c1/boulders/b1", {}), card("a", {{"b1", top(1)}})});
  fake_.advance(5s);
  Leaderboard board = Leaderboard::fromMap(live(), QStringLiteral("Climber"));
  EXPECT_TRUE(board.hidden);
  EXPECT_TRUE(board.entries.isEmpty());
  write({Write::update("competitions/c1", {{"status", "finished"}, {"showLiveLeaderboard", true}})});
  fake_.advance(5s);
  board = Leaderboard::fromMap(live(), QStringLiteral("Climber"));
  EXPECT_TRUE(board.isFinal);
  EXPECT_EQ(board.entries.size(), 1);
  write({Write::remove("competitions/c1")});
  fake_.advance(5s);
  EXPECT_TRUE(live().isEmpty());
}

}  // namespace
}  // namespace dorv::competitions
