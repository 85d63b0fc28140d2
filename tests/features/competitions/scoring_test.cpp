// Results and ranking: normalizing an attempt, the totals and rank key, the device's ranking
// with shared places, the points text, the scorecard's codec, merge and write map, and the live
// leaderboard as read.
#include <gtest/gtest.h>

#include "features/competitions/domain/scoring.h"
#include "platform/docdb/timestamp.h"

namespace dorv::competitions {
namespace {

using platform::docdb::Timestamp;
using platform::docdb::ValueType;

// Follows a climber's tries until they become a place: raw attempts go through normalized(), the
// totals are added up from that form, and the rank key and shared places order the totals. The
// scorecard tests then take a card along its path: read from a database map, merged with a local
// copy, turned into a map of changes, kept as local JSON. Small builders fill the plain value
// types, so that a test spells out just the numbers it is about. Times are fixed milliseconds, so
// no result depends on the clock. The name below is what a blank name must turn into.
const QString kUnnamed = QStringLiteral("Climber");

// Stores the numbers exactly as given, even when they contradict each other, because the tests
// need raw attempts that normalized() still has to put right. The last two arguments stay empty
// unless a test sets them, which means "try not recorded" and not "try 0".
BoulderAttempt attempt(qint64 failed, qint64 zone, qint64 top, std::optional<qint64> at = std::nullopt,
                       std::optional<qint64> az = std::nullopt) {
  BoulderAttempt a;
  a.failedAttempts = failed;
  a.zoneAttempts = zone;
  a.tops = top;
  a.attemptsToTop = at;
  a.attemptsToZone = az;
  return a;
}

TEST(ScoringTest, NormalizingGivesTheConsistentFormOnce) {
  // One row holds the raw attempt and the five values expected after normalizing; the name is
  // printed on failure, since the rows share the same checks.
  struct Case {
    const char* name;
    BoulderAttempt in;
    qint64 failed, zone, top;
    std::optional<qint64> at, az;
  };
  // The rows show the derivation. A top without its try falls on the try after the failed ones (3
  // failed gives 4) and brings the zone along. A zone without a top can be no later than the last
  // failed try, so 9 becomes 5 after 5 failed, and with no try at all the flag is cleared. With a
  // top on 2, a zone try of 5 is pulled down to 2. Failed tries stop at 999, and negative ones
  // count as 0.
  const Case cases[] = {
      {"3 failed and topped", attempt(3, 0, 1), 3, 1, 1, 4, 4},
      {"topped without a failed try", attempt(0, 0, 1), 0, 1, 1, 1, 1},
      {"2 failed, zone without its try", attempt(2, 1, 0), 2, 1, 0, std::nullopt, 2},
      {"0 failed with the zone flag", attempt(0, 1, 0), 0, 0, 0, std::nullopt, std::nullopt},
      {"5 failed, zone try 9", attempt(5, 0, 0, std::nullopt, 9), 5, 1, 0, std::nullopt, 5},
      {"top on 2, zone try 5", attempt(1, 1, 1, 2, 5), 1, 1, 1, 2, 2},
      {"1200 failed", attempt(1200, 0, 0), 999, 0, 0, std::nullopt, std::nullopt},
      {"negative tries", attempt(-4, 0, 1, -3, std::nullopt), 0, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    const BoulderAttempt n = c.in.normalized();
    EXPECT_EQ(n.failedAttempts, c.failed) << c.name;
    EXPECT_EQ(n.zoneAttempts, c.zone) << c.name;
    EXPECT_EQ(n.tops, c.top) << c.name;
    EXPECT_EQ(n.attemptsToTop, c.at) << c.name;
    EXPECT_EQ(n.attemptsToZone, c.az) << c.name;
    // Normalizing a normalized attempt must change nothing, so callers may apply it again without
    // knowing whether it was done before.
    const BoulderAttempt twice = n.normalized();
    EXPECT_EQ(twice.failedAttempts, n.failedAttempts) << c.name;
    EXPECT_EQ(twice.zoneAttempts, n.zoneAttempts) << c.name;
    EXPECT_EQ(twice.tops, n.tops) << c.name;
    EXPECT_EQ(twice.attemptsToTop, n.attemptsToTop) << c.name;
    EXPECT_EQ(twice.attemptsToZone, n.attemptsToZone) << c.name;
  }
}

TEST(ScoringTest, RankKeyOrdersAndCaps) {
  // The key packs four numbers into one integer, with the attempts inverted so that fewer give a
  // larger key: 3 x 10,000,000,000 + 4 x 100,000,000 + (9999 - 5) x 10,000 + (9999 - 7) =
  // 30,499,949,992.
  EXPECT_EQ((ClimberTotals{3, 4, 5, 7}.rankKey()), 30'499'949'992LL);
  // With nothing reached both inverted attempt parts are at their largest, 9999 and 9999, so an
  // empty result still has a positive key.
  EXPECT_EQ(ClimberTotals{}.rankKey(), 99'999'999LL);
  // Each part is capped to the digits it has, 99 for the first two and 9999 for the attempts.
  // Without the cap, 150 zones would spill into the digits of the tops and outrank a climber with
  // one top more.
  EXPECT_EQ((ClimberTotals{150, 4, 5, 7}.rankKey()), (ClimberTotals{99, 4, 5, 7}.rankKey()));
  EXPECT_EQ((ClimberTotals{1, 150, 20000, 5}.rankKey()), (ClimberTotals{1, 99, 9999, 5}.rankKey()));
  // One attempt fewer in the third place outweighs six more in the last, since the parts are
  // compared from left to right.
  EXPECT_GT((ClimberTotals{3, 4, 5, 7}.rankKey()), (ClimberTotals{3, 4, 6, 1}.rankKey()));
}

TEST(ScoringTest, TotalsCountOnlyNormalizedZonesAndTops) {
  // The first attempt becomes a top and a zone on try 4, the second loses its zone flag for want
  // of a try, and the third is a zone on try 2. That makes 1 top, 2 zones, 4 attempts to top and 4
  // + 2 = 6 to zone.
  const ClimberTotals t = ClimberTotals::fromAttempts({attempt(3, 0, 1), attempt(0, 1, 0), attempt(2, 1, 0)});
  EXPECT_EQ(t.tops, 1);
  EXPECT_EQ(t.zones, 2);
  EXPECT_EQ(t.attemptsToTop, 4);
  EXPECT_EQ(t.attemptsToZone, 6);
}

// Builds a ranking row with an empty name and no photo, because the tests that use it look at the
// results alone.
CompScore score(const char* uid, qint64 tops, qint64 zones = 0, qint64 at = 0, qint64 az = 0) {
  return CompScore{QString::fromLatin1(uid), QString(), std::nullopt, tops, zones, at, az};
}

TEST(ScoringTest, EqualResultsShareAPlace) {
  // A tie takes up places: after two climbers on 1 the next is on 3, not on 2. The lists are given
  // best first, and the places come back in the same order.
  EXPECT_EQ(sharedRanks({score("a", 3), score("b", 3), score("c", 2), score("d", 2), score("e", 1)}),
            (QList<int>{1, 1, 3, 3, 5}));
  // The third climber differs only by one attempt to zone, which is enough to end the tie.
  EXPECT_EQ(sharedRanks({score("a", 2, 2, 3, 3), score("b", 2, 2, 3, 3), score("c", 2, 2, 3, 4)}),
            (QList<int>{1, 1, 3}));
  EXPECT_TRUE(sharedRanks({}).isEmpty());
}

TEST(ScoringTest, RankClimbersSumsEachClimbersAttemptsAndSortsBestFirst) {
  // Takes the attempt by value, so each row gets its own copy with the climber's uid and name
  // filled in.
  const auto of = [](const char* uid, const char* name, BoulderAttempt a) {
    a.climberUid = QString::fromLatin1(uid);
    a.climberName = QString::fromLatin1(name);
    return a;
  };
  // Rows of one climber need not be adjacent; they are gathered by uid. Ann and Bob both end with
  // one top and two zones, and Ann leads with 1 attempt to top against 2.
  const QList<CompScore> ranking = rankClimbers({
      of("a", "Ann", attempt(0, 0, 1)),         // top on 1
      of("b", "Bob", attempt(1, 0, 1)),         // top on 2
      of("b", "Bobby", attempt(2, 1, 0)),       // zone on 2
      of("c", "Cid", attempt(0, 1, 0)),         // nothing counts
      of("a", "Ann", attempt(4, 0, 0, {}, 2)),  // zone on 2
  });
  ASSERT_EQ(ranking.size(), 3);
  EXPECT_EQ(ranking[0].uid, QStringLiteral("a"));
  EXPECT_EQ(ranking[0].attemptsToTop, 1);
  // Her top on try 1 also counts as a zone on try 1, and the other boulder adds 2.
  EXPECT_EQ(ranking[0].attemptsToZone, 3);
  EXPECT_EQ(ranking[1].uid, QStringLiteral("b"));
  // The two rows of this uid carry different names, and the later one is shown.
  EXPECT_EQ(ranking[1].name, QStringLiteral("Bobby"));
  EXPECT_EQ(ranking[1].zones, 2);
  // A climber whose attempts count for nothing still appears, at the end, rather than being left
  // out.
  EXPECT_EQ(ranking[2].uid, QStringLiteral("c"));
  EXPECT_EQ(ranking[2].zones, 0);
  EXPECT_TRUE(rankClimbers({}).isEmpty());
}

TEST(ScoringTest, BackendPointsSpellTheirFormula) {
  const BackendPoints p = calculateBackendPoints(score("a", 3, 4, 5, 7));
  // 3,000,000 + 40,000 - 500 - 7 = 3,039,493. The text groups the digits of the weights but not
  // those of the total.
  EXPECT_EQ(p.total, 3'039'493);
  EXPECT_EQ(p.formula, QStringLiteral("(3 \u00D7 1 000 000) + (4 \u00D7 10 000) - (5 \u00D7 100) - 7 = 3039493"));
}

Scorecard card(const Map& data) {
  return Scorecard::fromFirestore(QStringLiteral("c1"), QStringLiteral("u1"), data, kUnnamed);
}

TEST(ScorecardTest, ResultsAreClampedAndTolerant) {
  const QDateTime written(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  // Every field here is odd in its own way, to show that a bad value costs only itself and never
  // the whole card.
  const Scorecard c = card({{"climberName", "  ann lee "},
                            {"updatedAt", Timestamp::fromDateTime(written)},
                            {"results", Map{{"b1", Map{{"f", 1500}, {"z", 3}, {"t", 1}, {"at", 0}, {"u", 1000}}},
                                            {"b2", Map{{"f", 2}, {"z", 1}, {"t", 0}}},
                                            {"b3", Map{{"f", true}, {"z", true}, {"t", true}}},
                                            {"b4", "junk"}}},
                            {"manual", "true"},
                            {"finished", true}});
  // The name is trimmed and each word gets a capital.
  EXPECT_EQ(c.climberName, QStringLiteral("Ann Lee"));
  // Three of four: an entry that is no map is dropped.
  ASSERT_EQ(c.results.size(), 3);
  const BoulderAttempt& b1 = c.results[QStringLiteral("b1")];
  EXPECT_EQ(b1.failedAttempts, 999);
  EXPECT_EQ(b1.zoneAttempts, 1);
  EXPECT_EQ(b1.attemptsToTop, 1);
  EXPECT_EQ(b1.updatedAt.toMSecsSinceEpoch(), 1000);
  // The id is put together from competition, boulder and climber, in that order.
  EXPECT_EQ(b1.id, QStringLiteral("c1_b1_u1"));
  const BoulderAttempt& b2 = c.results[QStringLiteral("b2")];
  // Reading leaves a missing zone try missing; only normalized() derives it, here 2 from the two
  // failed tries.
  EXPECT_FALSE(b2.attemptsToZone);
  EXPECT_EQ(b2.normalized().attemptsToZone, 2);
  // A result without its own time takes the time of the document.
  EXPECT_EQ(b2.updatedAt, written);
  const BoulderAttempt& b3 = c.results[QStringLiteral("b3")];
  // Booleans are not taken for numbers, so each count falls back to 0.
  EXPECT_TRUE(b3.isEmpty());
  // The reverse holds too: the text "true" does not count as a boolean.
  EXPECT_FALSE(c.manual);
  EXPECT_TRUE(c.finished);
  EXPECT_EQ(card({{"climberName", "   "}}).climberName, kUnnamed);
  // With neither a result time nor a document time the epoch is used, so such a result loses
  // against one with a real time.
  EXPECT_EQ(card({{"results", Map{{"b1", Map{}}}}}).results[QStringLiteral("b1")].updatedAt.toMSecsSinceEpoch(), 0);
}

// The top count is passed for the zone as well, so a topped boulder has both flags and an attempt
// with 0 and 0 is empty.
BoulderAttempt at(const char* boulder, qint64 failed, qint64 top, qint64 millis) {
  BoulderAttempt a = attempt(failed, top, top);
  a.boulderId = QString::fromLatin1(boulder);
  a.updatedAt = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
  return a;
}

// Leaving out the time gives a card without a document time, as the local side has in these tests.
// Results are keyed by their boulder, so each boulder may appear once in the list.
Scorecard withResults(const QList<BoulderAttempt>& results, std::optional<qint64> updatedMillis = std::nullopt) {
  Scorecard c;
  c.competitionId = QStringLiteral("c1");
  c.uid = QStringLiteral("u1");
  c.climberName = QStringLiteral("Ann");
  for (const BoulderAttempt& a : results) c.results.insert(a.boulderId, a);
  if (updatedMillis) c.updatedAt = QDateTime::fromMSecsSinceEpoch(*updatedMillis, Qt::UTC);
  return c;
}

TEST(ScorecardTest, MergeKeepsTheLaterResultByWholeMilliseconds) {
  Scorecard remote = withResults({at("b1", 1, 0, 5000), at("b2", 2, 0, 5000)}, 6000);
  // Within the same millisecond: the remote stays, and nothing counts as changed.
  remote.results[QStringLiteral("b1")].updatedAt = QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC);
  // Each boulder tries one rule. b2 wins by a single millisecond over the remote result, although
  // 5001 lies before the remote document's 6000: where both sides have a result, their own times
  // decide. The document's time counts only for boulders the remote lacks, such as b3 and b4.
  const Scorecard local = withResults(
      {at("b1", 9, 1, 5000), at("b2", 3, 1, 5001), at("b3", 1, 0, 5500), at("b4", 2, 0, 7000), at("b5", 0, 0, 8000)});
  const Scorecard merged = Scorecard::merge(local, remote);
  EXPECT_EQ(merged.results[QStringLiteral("b1")].failedAttempts, 1);
  EXPECT_EQ(merged.results[QStringLiteral("b2")].failedAttempts, 3);
  EXPECT_FALSE(merged.results.contains(QStringLiteral("b3")));  // older than the remote document
  EXPECT_TRUE(merged.results.contains(QStringLiteral("b4")));
  EXPECT_FALSE(merged.results.contains(QStringLiteral("b5")));  // empty
  // The changed set agrees with the merge: just those boulders where the local result won.
  EXPECT_EQ(Scorecard::changedBoulders(local, remote), (QSet<QString>{QStringLiteral("b2"), QStringLiteral("b4")}));
  EXPECT_TRUE(Scorecard::hasUnsyncedChanges(local, remote));
  EXPECT_FALSE(Scorecard::hasUnsyncedChanges(remote, remote));
  // An empty card that was never stored has nothing to send.
  EXPECT_FALSE(Scorecard::hasUnsyncedChanges(withResults({}), std::nullopt));
}

TEST(ScorecardTest, TheLocalFinishWinsOnlyWhenNewerThanTheRemoteDocument) {
  const Scorecard remote = withResults({}, 6000);
  Scorecard local = withResults({});
  local.finished = true;
  // The finish has its own time, compared with the remote document's 6000: at 5000 the remote
  // state stands, at 7000 the local one does.
  local.finishedChangedAt = QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC);
  EXPECT_FALSE(Scorecard::merge(local, remote).finished);
  EXPECT_FALSE(Scorecard::hasUnsyncedChanges(local, remote));
  local.finishedChangedAt = QDateTime::fromMSecsSinceEpoch(7000, Qt::UTC);
  EXPECT_TRUE(Scorecard::merge(local, remote).finished);
  EXPECT_TRUE(Scorecard::hasUnsyncedChanges(local, remote));
}

TEST(ScorecardTest, TheWriteMapSendsChangedBouldersAndAllTotals) {
  const Scorecard remote = withResults({at("b1", 1, 1, 5000)}, 6000);
  Scorecard local = withResults({at("b1", 1, 1, 5000), at("b2", 2, 0, 7000)});
  Map changes = local.toFirestoreChanges(remote, QStringLiteral("1.12.25"), kUnnamed);
  const Map results = changes.value(QStringLiteral("results")).toMap();
  // b1 has the same time on both sides and is not sent again. The test stops here on a mismatch,
  // because the lines below read b2.
  ASSERT_EQ(results.keys(), QStringList{QStringLiteral("b2")});
  const Map b2 = results.value(QStringLiteral("b2")).toMap();
  // b2 has neither top nor zone, so its two tries are sent as transforms instead of plain numbers.
  EXPECT_TRUE(b2.value(QStringLiteral("at")).isTransform());
  EXPECT_TRUE(b2.value(QStringLiteral("az")).isTransform());
  // The one top comes from b1, which is not in the results sent: totals are computed over the
  // whole card, not over the changes.
  EXPECT_EQ(changes.value(QStringLiteral("tops")), Value(1));
  EXPECT_EQ(changes.value(QStringLiteral("rankKey")), Value(local.totals().rankKey()));
  EXPECT_TRUE(changes.value(QStringLiteral("updatedAt")).isTransform());
  EXPECT_EQ(changes.value(QStringLiteral("clientVersion")), Value("1.12.25"));

  // Finishing without a changed result leaves the stored results alone.
  Scorecard finishing = remote;
  finishing.finished = true;
  changes = finishing.toFirestoreChanges(remote, QStringLiteral("1.12.25"), kUnnamed);
  EXPECT_FALSE(changes.contains(QStringLiteral("results")));
  EXPECT_EQ(changes.value(QStringLiteral("finished")), Value(true));
  EXPECT_EQ(changes.value(QStringLiteral("tops")), Value(1));
  // The first write creates the document with an empty results map.
  EXPECT_EQ(
      withResults({}).toFirestoreChanges(std::nullopt, QString(), kUnnamed).value(QStringLiteral("results")).type(),
      ValueType::Map);

  Scorecard named = withResults({});
  // One character past the limit, so the name must be cut to 80.
  named.climberName = QString(81, QLatin1Char('a'));
  EXPECT_EQ(named.toFirestoreChanges(std::nullopt, QString(), kUnnamed)
                .value(QStringLiteral("climberName"))
                .toString()
                .size(),
            80);
  // Blanks alone count as no name, and the fallback passed in is written.
  named.climberName = QStringLiteral("   ");
  EXPECT_EQ(named.toFirestoreChanges(std::nullopt, QString(), kUnnamed).value(QStringLiteral("climberName")),
            Value(kUnnamed));
}

TEST(ScorecardTest, TheLocalBackupRoundTrips) {
  Scorecard c = withResults({at("b1", 2, 1, 5000)});
  c.finished = true;
  c.finishedChangedAt = QDateTime::fromMSecsSinceEpoch(9000, Qt::UTC);
  c.manual = true;
  const QJsonObject json = c.toLocalJson();
  // A card that is no guest's leaves the key out, while a missing photo is written as an explicit
  // null.
  EXPECT_FALSE(json.contains(QStringLiteral("guest")));
  EXPECT_TRUE(json.value(QStringLiteral("climberPhotoUrl")).isNull());
  const std::optional<Scorecard> back = Scorecard::fromLocalJson(json, kUnnamed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->results[QStringLiteral("b1")].failedAttempts, 2);
  EXPECT_EQ(back->results[QStringLiteral("b1")].updatedAt.toMSecsSinceEpoch(), 5000);
  EXPECT_EQ(back->finishedChangedAt->toMSecsSinceEpoch(), 9000);
  EXPECT_TRUE(back->manual);
  // A backup without its competition cannot be placed, so nothing is returned; a blank id is
  // treated like a missing one.
  EXPECT_FALSE(Scorecard::fromLocalJson(QJsonObject{{QStringLiteral("uid"), QStringLiteral("u1")}}, kUnnamed));
  EXPECT_FALSE(Scorecard::fromLocalJson(QJsonObject{{QStringLiteral("uid"), QStringLiteral("u1")},
                                                    {QStringLiteral("competitionId"), QStringLiteral(" ")}},
                                        kUnnamed));
}

TEST(LeaderboardTest, EntriesWithoutAUidAreDropped) {
  const Leaderboard board = Leaderboard::fromMap(
      {{"entries", platform::docdb::Array{Map{{"u", "a"}, {"n", " "}, {"r", 1}, {"tops", 2}, {"f", true}},
                                          Map{{"n", "nobody"}}, Map{{"u", "b"}, {"p", "  "}}, "junk"}},
       {"final", true},
       {"hidden", "true"}},
      kUnnamed);
  // Two of four remain: the map without a uid and the plain text are left out, and the rest keep
  // their order.
  ASSERT_EQ(board.entries.size(), 2);
  EXPECT_EQ(board.entries[0].name, kUnnamed);
  EXPECT_EQ(board.entries[0].tops, 2);
  EXPECT_TRUE(board.entries[0].finished);
  // An entry without a rank reads as 0, which is below the first real place.
  EXPECT_EQ(board.entries[1].rank, 0);
  EXPECT_FALSE(board.entries[1].photoUrl);
  EXPECT_TRUE(board.isFinal);
  // Only a real boolean hides the board; the text "true" does not.
  EXPECT_FALSE(board.hidden);
  EXPECT_EQ(board.entryFor(QStringLiteral("b"))->uid, QStringLiteral("b"));
  EXPECT_FALSE(board.entryFor(QStringLiteral("z")));
}

}  // namespace
}  // namespace dorv::competitions
