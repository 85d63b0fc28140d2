// The result logic of a boulder's live tile: what each control makes of a result, the tap filter,
// the top's confirmation and its undo, which stored result the tile takes over, the state of a
// result and the summary's counts, the author line and the holds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "core/utils/server_clock.h"
#include "features/competitions/presentation/widgets/boulder_tile_model.h"
#include "features/competitions/presentation/widgets/comp_status.h"
#include "platform/async/fake_scheduler.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;

// The result is left as given, without normalizing, and the top's attempt is passed separately. A
// case can therefore start from exactly the numbers it names.
BoulderAttempt result(qint64 failed, std::optional<qint64> zone = std::nullopt, bool top = false,
                      std::optional<qint64> topAt = std::nullopt) {
  BoulderAttempt a;
  a.competitionId = QStringLiteral("c1");
  a.boulderId = QStringLiteral("b1");
  a.climberUid = QStringLiteral("u1");
  a.failedAttempts = failed;
  a.attemptsToZone = zone;
  a.zoneAttempts = zone || top ? 1 : 0;
  a.tops = top ? 1 : 0;
  a.attemptsToTop = topAt;
  return a;
}

// The part of a result that the cases compare. An absent zone or top attempt is kept apart from 0.
struct Shown {
  qint64 failed;
  std::optional<qint64> zone;
  bool top;
  std::optional<qint64> topAt;
  bool operator==(const Shown&) const = default;
};
// Lets a failed comparison print readable numbers. Absent values print as 0 here, although the
// comparison itself tells them apart.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "failed " << s.failed << " zone " << s.zone.value_or(0) << " top " << s.top << " at "
            << s.topAt.value_or(0);
}
Shown shown(const BoulderAttempt& a) { return {a.failedAttempts, a.attemptsToZone, a.tops > 0, a.attemptsToTop}; }

class BoulderTileModelTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ServerClock::reset(); }
  QDateTime now() const { return fake_.now(); }

  platform::async::FakeScheduler fake_;
  platform::async::ScopedDefaultScheduler useFake_{fake_};
};

TEST_F(BoulderTileModelTest, EachControlMovesTheResultConsistently) {
  using Step = std::function<std::optional<BoulderAttempt>(BoulderTileModel&, const QDateTime&)>;
  const Step incFailed = [](BoulderTileModel& m, const QDateTime& t) { return m.incFailed(t); };
  const Step decFailed = [](BoulderTileModel& m, const QDateTime& t) { return m.decFailed(t); };
  const Step incZone = [](BoulderTileModel& m, const QDateTime& t) { return m.incZone(t); };
  const Step decZone = [](BoulderTileModel& m, const QDateTime& t) { return m.decZone(t); };
  const Step undoTop = [](BoulderTileModel& m, const QDateTime& t) { return m.undoTop(t); };
  // Runs the whole confirmation in one step: opens it, then answers yes with the tile still
  // enabled. A refused opening gives no result, just as the other steps do when they have nothing
  // to change.
  const Step top = [](BoulderTileModel& m, const QDateTime& t) -> std::optional<BoulderAttempt> {
    if (!m.beginTop(t)) return std::nullopt;
    return m.finishTop(true, true);
  };
  struct Case {
    const char* name;
    std::optional<BoulderAttempt> from;
    std::vector<Step> steps;        // 200 ms apart
    std::optional<Shown> expected;  // none: the last step does nothing
    CompBoulderStatus status;
  };
  // Zone plus and minus move the failed count along: 3 failed becomes 4 with zone 1, and 5 with
  // zone 3 becomes 4 with zone 2. Failed minus pulls the zone down when it would exceed the count,
  // so 2 with zone 2 becomes 1 with zone 1. A zone that drops to 0 becomes absent. A top without
  // an earlier zone puts both on the same attempt, 3 after 2 failed, and its undo removes both.
  const Case cases[] = {
      {"failed plus from nothing", std::nullopt, {incFailed}, Shown{1, {}, false, {}}, CompBoulderStatus::tried},
      {"zone plus from 3 failed", result(3), {incZone}, Shown{4, 1, false, {}}, CompBoulderStatus::zone},
      {"zone minus from zone 1 with 1 failed",
       result(1, 1),
       {decZone},
       Shown{0, {}, false, {}},
       CompBoulderStatus::none},
      {"zone minus from zone 3 with 5 failed",
       result(5, 3),
       {decZone},
       Shown{4, 2, false, {}},
       CompBoulderStatus::zone},
      {"failed minus from 2 with zone 2", result(2, 2), {decFailed}, Shown{1, 1, false, {}}, CompBoulderStatus::zone},
      {"failed minus from 1 with zone 1", result(1, 1), {decFailed}, Shown{0, {}, false, {}}, CompBoulderStatus::none},
      {"failed minus at 0 does nothing", result(0), {decFailed}, std::nullopt, CompBoulderStatus::none},
      {"top from nothing is a flash", std::nullopt, {top}, Shown{0, 1, true, 1}, CompBoulderStatus::flash},
      {"top after 2 failed with zone 1", result(2, 1), {top}, Shown{2, 1, true, 3}, CompBoulderStatus::top},
      {"... and its undo keeps the zone",
       result(2, 1),
       {top, undoTop},
       Shown{2, 1, false, {}},
       CompBoulderStatus::zone},
      {"top after 2 failed without a zone", result(2), {top}, Shown{2, 3, true, 3}, CompBoulderStatus::top},
      {"... and its undo takes the zone away",
       result(2),
       {top, undoTop},
       Shown{2, {}, false, {}},
       CompBoulderStatus::tried},
      {"topped: failed plus does nothing", result(1, 1, true, 2), {incFailed}, std::nullopt, CompBoulderStatus::top},
      {"topped: zone plus does nothing", result(1, 1, true, 2), {incZone}, std::nullopt, CompBoulderStatus::top},
      {"topped: a second top does nothing", result(1, 1, true, 2), {top}, std::nullopt, CompBoulderStatus::top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoulderTileModel model("c1", "u1", "Ada", "b1", c.from);
    std::optional<BoulderAttempt> last;
    for (const Step& step : c.steps) {
      // Far enough apart that the tap filter never swallows a step; a case that does nothing does
      // so because of its result.
      fake_.advance(200ms);
      last = step(model, now());
      // Each step returns a result without the test assuming it is already in place. Accepting it
      // lets the next step build on it, as the undo cases need the top from the step before.
      if (last) model.accept(*last);
    }
    if (!c.expected) {
      EXPECT_FALSE(last);
    } else {
      ASSERT_TRUE(last);
      EXPECT_EQ(shown(last->normalized()), *c.expected);
      // No time passes between the last step and this check, so the stamp can be compared exactly.
      EXPECT_EQ(last->updatedAt, core::ServerClock::now());
    }
    // Checked for the cases that do nothing too, where the status must still be that of the
    // starting result.
    EXPECT_EQ(compStatusOf(model.local()), c.status);
  }
}

TEST_F(BoulderTileModelTest, RepeatedTapsAndTheTopConfirmation) {
  struct Case {
    const char* name;
    std::chrono::milliseconds gap;
    // The two close gaps pin the filter's limit: 100 ms is still too soon and 110 ms is enough. A
    // negative gap counts as well, so a clock set back by 5 s does not block taps until it has
    // caught up.
    int counted;
  } cases[] = {{"100 ms apart: the second is ignored", 100ms, 1},
               {"110 ms apart: both count", 110ms, 2},
               {"the clock went back: both count", -5s, 2}};
  for (const Case& c : cases) {
    // A new model for each gap, so no earlier tap weighs on the first one.
    BoulderTileModel model("c1", "u1", "Ada", "b1", std::nullopt);
    const QDateTime first = now();
    if (auto r = model.incFailed(first)) model.accept(*r);
    if (auto r = model.incFailed(first.addMSecs(c.gap.count()))) model.accept(*r);
    EXPECT_EQ(model.current().failedAttempts, c.counted) << c.name;
  }

  BoulderTileModel model("c1", "u1", "Ada", "b1", result(1));
  ASSERT_TRUE(model.beginTop(now()));
  // A full second is well past the tap filter, so it is the open confirmation that refuses this
  // tap.
  EXPECT_FALSE(model.beginTop(now().addSecs(1))) << "a second top tap while the dialog is open";
  EXPECT_FALSE(model.finishTop(false, true)) << "cancelled";
  EXPECT_FALSE(model.isConfirming());
  ASSERT_TRUE(model.beginTop(now().addSecs(2)));
  // A yes gives no result if the tile was disabled while the dialog was open. The confirmation is
  // closed all the same, or the next beginTop would be refused.
  EXPECT_FALSE(model.finishTop(true, false)) << "disabled meanwhile";
  ASSERT_TRUE(model.beginTop(now().addSecs(3)));
  const auto topped = model.finishTop(true, true);
  ASSERT_TRUE(topped);
  // One failed attempt before it puts the top on attempt 2.
  EXPECT_EQ(BoulderTileModel::topAttempt(*topped), 2);
}

TEST_F(BoulderTileModelTest, StoredResultsAreTakenOverOnlyWhenNewer) {
  BoulderAttempt stored = result(1);
  stored.updatedAt = now();
  BoulderTileModel model("c1", "u1", "Ada", "b1", stored);
  // The result can be read without a check because the first tap on a new model is not filtered
  // and nothing is topped.
  BoulderAttempt local = model.accept(*model.incFailed(now()));
  EXPECT_EQ(local.failedAttempts, 2);

  // The numbers 7 and 5 differ from the local 2, so a wrong takeover would show at once. The later
  // stamp is 1 ms ahead, the smallest step the clock type can hold.
  BoulderAttempt same = result(7);
  same.updatedAt = local.updatedAt;
  model.adopt(same);
  EXPECT_EQ(model.current().failedAttempts, 2) << "an equal stamp";
  BoulderAttempt later = result(5);
  later.updatedAt = local.updatedAt.addMSecs(1);
  model.adopt(later);
  EXPECT_EQ(model.current().failedAttempts, 5) << "a later stamp";
  // A stored result was known before, so its absence now means it was removed, and the local one
  // goes with it.
  model.adopt(std::nullopt);
  EXPECT_FALSE(model.local()) << "the stored result went";

  // With no stored result so far, an empty one is no news of a removal. Without this difference
  // the first tap would vanish before it had been stored.
  BoulderTileModel fresh("c1", "u1", "Ada", "b1", std::nullopt);
  fresh.accept(*fresh.incFailed(now()));
  fresh.adopt(std::nullopt);
  EXPECT_EQ(fresh.current().failedAttempts, 1) << "nothing was stored before: the local result stays";
}

TEST_F(BoulderTileModelTest, SummaryCountsAuthorsAndHolds) {
  const auto zero = CompStatusSummary::count({}, {});
  ASSERT_EQ(zero.size(), 5);
  // The default of -1 tells a status missing from the map apart from one that is there with 0.
  for (CompBoulderStatus s : kCompBoulderStatuses) EXPECT_EQ(zero.value(s, -1), 0);
  // Boulder c has a result without attempts and d has none at all, so both count as none. The
  // result for x belongs to no listed boulder and is left out; otherwise tried would be 2.
  const auto counts = CompStatusSummary::count(
      {"a", "b", "c", "d"}, {{"a", result(0, {}, true)}, {"b", result(2)}, {"c", result(0)}, {"x", result(3)}});
  EXPECT_EQ(counts.value(CompBoulderStatus::flash), 1);
  EXPECT_EQ(counts.value(CompBoulderStatus::tried), 1);
  EXPECT_EQ(counts.value(CompBoulderStatus::none), 2);

  // The blank creator gives way to the fallback, which is trimmed and capitalized. The blank
  // co-author is dropped, and the second spelling of Jana Novák is folded into the first, keeping
  // the order of first appearance.
  CompetitionBoulder b;
  b.creatorName = QStringLiteral("  ");
  b.coAuthorNames = {QStringLiteral("jana novák"), QStringLiteral(" "), QStringLiteral("JANA NOVÁK"),
                     QStringLiteral("eva")};
  EXPECT_EQ(BoulderTileModel::authorNames(b, QStringLiteral(" peter ")),
            (QStringList{QStringLiteral("Peter"), QStringLiteral("Jana Novák"), QStringLiteral("Eva")}));

  CompetitionBoulderPoint known;
  known.type = QStringLiteral("zone");
  known.size = QStringLiteral("large");
  known.x = 0.25;
  known.photoIndex = 1;
  // Type and size names the model does not know fall back to movement and medium, so the point is
  // kept rather than dropped.
  CompetitionBoulderPoint unknown;
  unknown.type = QStringLiteral("crimp");
  unknown.size = QStringLiteral("huge");
  b.points = {known, unknown};
  const QList<routes::RoutePoint> points = BoulderTileModel::routePoints(b);
  ASSERT_EQ(points.size(), 2);
  EXPECT_EQ(points[0].type, routes::HoldType::zone);
  EXPECT_EQ(points[0].size, routes::HoldMarkerSize::large);
  EXPECT_EQ(points[0].x, 0.25);
  EXPECT_EQ(points[0].photoIndex, 1);
  EXPECT_EQ(points[1].type, routes::HoldType::movement);
  EXPECT_EQ(points[1].size, routes::HoldMarkerSize::medium);
}

}  // namespace
}  // namespace dorv::competitions
