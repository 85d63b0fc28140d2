// The seeded route search: single builder steps on hand-made walls (the zone, the tracking feet,
// the second top, the grip filter at V0, the strict jump), the driver's rounds, counted through
// its stats, and properties every generated route keeps over many walls, options and seeds.
#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/utils/random_source.h"
#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/prepared_wall.h"
#include "features/generator/domain/route_builder.h"
#include "features/generator/domain/route_generator.h"
#include "features/generator/domain/route_path.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/worker.h"
#include "tests/features/generator/synthetic_wall.h"
#include "tests/platform/async/capture.h"
#include "tests/support/settle.h"

namespace dorv::generator {
namespace {

using test::scatteredWall;
using test::SyntheticWall;
using test::Zone;
using Hold = RouteBuilder::Hold;
using Holds = RouteBuilder::Holds;

// Tests the route search from the inside out. Single RouteBuilder steps run first on walls of a
// few holds, placed so that one rule decides the result; then RouteGenerator::generate is measured
// through GenerationStats, which counts attempts and rounds; last, many scattered walls, options
// and seeds go through expectSound. Holds are passed around as pointers into the PreparedWall, so
// each test keeps its wall in a named variable that outlives the builder. Random choices are tied
// to fixed seeds, so a count over many seeds gives the same result on each run.
GeneratorOptions optionsAt(int level) {
  GeneratorOptions o;
  o.level = level;
  return o;
}

// Looks the hold up by its index and not by its position, and returns null when the wall lacks it.
// The pointer refers to the wall's own list, so it holds only while that list is neither changed
// nor destroyed.
const PreparedHold* holdAt(const PreparedWall& wall, int index) {
  for (const PreparedHold& h : wall.holds)
    if (h.index == index) return &h;
  return nullptr;
}

// ---- builder steps ----

// A straight path 10 m up the wall, so a hold's progress is its height / 10.
const RoutePath kUpward({{0, 0}, {0, 10}});

TEST(RouteBuilderSteps, TheZoneLiesBetweenThirtyAndEightyPercentOrInTheMiddleOfALongEnoughRoute) {
  struct Case {
    QList<double> heights;
    int zoneAt;  // index among the moves, -1 for none
    bool tooShort;
  };
  const Case cases[] = {
      {{1, 9}, -1, true},    {{1, 9.5}, -1, true},    {{1, 1.5, 2, 8.5, 9}, 2, false},
      {{1, 2, 9}, 1, false}, {{1, 5.5, 9}, 1, false},
  };
  for (const Case& c : cases) {
    SyntheticWall wall;
    for (double h : c.heights) wall.add(0, h);
    const PreparedWall built = wall.build();
    const GeneratorOptions options = optionsAt(3);
    core::RandomSource random(1);
    RouteBuilder builder(built, options, kUpward, random, 0, options.t());
    Holds moves;
    // The builder works with addresses, so the moves must point into the same wall it was given
    // and not at copies.
    for (const PreparedHold& h : built.holds) moves.push_back(&h);
    const Hold zone = builder._pickZone(moves);
    if (c.zoneAt < 0) {
      EXPECT_EQ(zone, nullptr) << c.heights.size();
    } else {
      EXPECT_EQ(zone, moves[size_t(c.zoneAt)]) << c.heights.size();
    }
    // The note goes with a missing zone; taking the middle move leaves no note.
    EXPECT_EQ(builder.notes().contains(GenNote::zoneTooShort), c.tooShort) << c.heights.size();
  }
}

TEST(RouteBuilderSteps, WithoutStartHoldsTheStartComesFromLowHandHoldsOrTheLowestThirtyPercent) {
  struct Case {
    const char* what;
    QList<double> heights;  // of the hand holds, in the wall's order
    QList<int> want;
  };
  const Case cases[] = {
      {"two within 0.45..1.8 m", {2.5, 0.45, 3.0, 1.8, 0.3}, {1, 3}},
      {"one within: the lowest three", {2.5, 1.0, 3.0, 2.2, 1.9}, {1, 4, 3}},
      // 30 % of 15 is 4.5, rounded away from zero.
      {"fifteen above 1.8 m",
       {3.4, 3.3, 3.2, 3.1, 3.0, 2.9, 2.8, 2.7, 2.6, 2.5, 2.4, 2.3, 2.2, 2.1, 2.0},
       {14, 13, 12, 11, 10}},
  };
  for (const Case& c : cases) {
    SyntheticWall w;
    for (double h : c.heights) w.add(0, h);
    w.add(0, 3.8, HoldGrip::medium, Zone::top);
    const PreparedWall wall = w.build();
    const GeneratorOptions options = optionsAt(3);
    core::RandomSource random(1);
    const RouteBuilder builder(wall, options, kUpward, random, 0, options.t());
    QList<int> got;
    for (Hold h : builder.startCandidates()) got.append(h->index);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

// Four hands: two with feet below them, one whose triangle already holds a placed foot, and one
// with nothing below it.
struct FeetWall {
  PreparedWall wall;
  Holds hands;
  Hold placed = nullptr;
  QSet<int> underFirst;
  QSet<int> underSecond;

  FeetWall() {
    SyntheticWall w;
    w.add(0, 2.0).add(1.5, 2.5).add(-1.5, 2.2).add(3.5, 2.0);      // hands 0..3
    w.add(-1.5, 1.4, HoldGrip::medium, Zone::feet);                // 4: placed below hand 2
    // Hold 6 is given no feet zone and is an ordinary hand hold, yet it can serve as a foot for
    // hand 0.
    w.add(-0.3, 1.2, HoldGrip::medium, Zone::feet).add(0.3, 1.2);  // 5, 6: below hand 0
    w.add(1.5, 1.6, HoldGrip::medium, Zone::feet);                 // 7: below hand 1
    wall = w.build();
    // holdAt takes the wall by const reference; a loop over the non-const list could detach a
    // shared QList and move the holds.
    for (int i = 0; i < 4; ++i) hands.push_back(holdAt(wall, i));
    placed = holdAt(wall, 4);
    underFirst = {5, 6};
    underSecond = {7};
  }
};

TEST(RouteBuilderSteps, TrackingFeetAtEasyLevelsGoUnderEveryHandThatHasACandidate) {
  const FeetWall f;
  bool sawSecondFoot = false;
  for (quint64 seed = 1; seed <= 40; ++seed) {
    GeneratorOptions options = optionsAt(3);
    core::RandomSource random(seed);
    RouteBuilder builder(f.wall, options, kUpward, random, 0, options.t());
    // Hands and the placed foot are taken before the step runs, as they would be while a route is
    // built.
    for (Hold h : f.hands) builder.take(h);
    builder.take(f.placed);
    // The first argument is the feet already on the route, the second the hands to look below.
    const Holds feet = builder._trackingFeet({f.placed}, f.hands);
    int first = 0;
    int second = 0;
    for (Hold h : feet) {
      if (f.underFirst.contains(h->index)) ++first;
      if (f.underSecond.contains(h->index)) ++second;
    }
    EXPECT_GE(first, 1) << seed;
    // Hand 1 has one candidate, so a second foot cannot appear there whatever is drawn.
    EXPECT_EQ(second, 1) << seed;
    EXPECT_EQ(qsizetype(feet.size()), first + second) << "nothing under the other hands, seed " << seed;
    if (first == 2) sawSecondFoot = true;
    ASSERT_EQ(builder.areas().size(), 4);
    const QList<bool> used{builder.areas()[0].used, builder.areas()[1].used, builder.areas()[2].used,
                           builder.areas()[3].used};
    // One area for each hand, in the order of the hands, marked used only if this call put a foot
    // in it. Hand 2 was served before by the placed foot and hand 3 has no candidate, so both stay
    // unused.
    EXPECT_EQ(used, (QList<bool>{true, true, false, false})) << seed;
  }
  // The luck of one seed cannot show this; over 40 seeds at one half, missing it each time would
  // be a chance of 1 in 2 to the 40th.
  EXPECT_TRUE(sawSecondFoot) << "a second foot comes half of the time at easy levels";
}

TEST(RouteBuilderSteps, FromLevelTwelveNoHandGetsASecondFootAndAtFifteenFewGetOne) {
  const FeetWall f;
  for (double level : {12.0, 13.5, 15.0}) {
    int placed = 0;
    constexpr int kRuns = 200;
    for (quint64 seed = 1; seed <= kRuns; ++seed) {
      GeneratorOptions options;
      options.level = 12;
      // The fine level is what varies here; the whole level stays at 12.
      options.fineLevel = level;
      core::RandomSource random(seed);
      RouteBuilder builder(f.wall, options, kUpward, random, 0, options.t());
      for (Hold h : f.hands) builder.take(h);
      // Hand 0 has two free candidates and no foot placed yet, so a second foot would be possible
      // if the level allowed it.
      const Holds feet = builder._trackingFeet({}, {f.hands[0]});
      EXPECT_LE(feet.size(), 1u) << level << " seed " << seed;
      placed += int(feet.size());
    }
    if (level == 15.0) {
      // One hand in twenty on average.
      EXPECT_GT(placed, 2);
      EXPECT_LT(placed, 25);
    }
  }
}

TEST(RouteBuilderSteps, TheSecondTopFallsBackToTheNearestTopThenToAHandHoldNotTooLow) {
  struct Case {
    const char* what;
    QList<QPointF> otherTops;
    QList<QPointF> hands;
    int want;  // index of the second top among all holds, -1 for none
  };
  // The current hold is 0 at (0, 2.2), the first top 1 at (0, 3); then the other tops, then hands.
  const Case cases[] = {
      {"a top beside the first", {{0.25, 3.0}, {1.5, 3.0}}, {}, 2},
      {"the nearest top at any distance", {{1.5, 3.0}, {-2.0, 3.0}}, {{0.2, 2.9}}, 2},
      {"a hand hold at most 0.4 m lower", {}, {{0.2, 2.5}, {0.9, 2.7}}, 3},
      {"none", {}, {{0.2, 2.5}}, -1},
  };
  for (const Case& c : cases) {
    SyntheticWall w;
    w.add(0, 2.2).add(0, 3.0, HoldGrip::medium, Zone::top);
    for (QPointF p : c.otherTops) w.add(p.x(), p.y(), HoldGrip::medium, Zone::top);
    for (QPointF p : c.hands) w.add(p.x(), p.y());
    const PreparedWall wall = w.build();
    GeneratorOptions options = optionsAt(3);
    options.tops = 2;
    core::RandomSource random(1);
    RouteBuilder builder(wall, options, kUpward, random, 0, options.t());
    const Hold c0 = holdAt(wall, 0);
    builder.take(c0);
    // The list of candidates holds one top, so the first pick is forced and the case decides the
    // second alone.
    const Holds tops = builder._pickTops(c0, {holdAt(wall, 1)});
    ASSERT_GE(tops.size(), 1u) << c.what;
    EXPECT_EQ(tops[0]->index, 1) << c.what;
    if (c.want < 0) {
      EXPECT_EQ(tops.size(), 1u) << c.what;
    } else {
      ASSERT_EQ(tops.size(), 2u) << c.what;
      EXPECT_EQ(tops[1]->index, c.want) << c.what;
    }
  }
}

TEST(RouteBuilderSteps, AtVZeroTheGripFilterKeepsEasyHoldsOrNotesTheCompromise) {
  SyntheticWall w;
  w.add(0, 1, HoldGrip::easy).add(0, 2, HoldGrip::medium).add(0, 3, HoldGrip::hard).add(0, 4, HoldGrip::hard);
  const PreparedWall wall = w.build();
  struct Case {
    double level;
    QList<int> given;
    QList<int> kept;
    bool noted;
  };
  const Case cases[] = {
      {0, {0, 1, 2}, {0}, false}, {0, {1, 2}, {1}, true},       {0, {2, 3}, {2, 3}, true},
      {0, {}, {}, false},         {0.5, {1, 2}, {1, 2}, false},
  };
  for (const Case& c : cases) {
    GeneratorOptions options;
    // The whole level is 0 in each case, so the last one shows that the fine level decides: at 0.5
    // the filter lets the list through.
    options.level = 0;
    options.fineLevel = c.level;
    core::RandomSource random(1);
    RouteBuilder builder(wall, options, kUpward, random, 0, options.t());
    Holds given;
    for (int i : c.given) given.push_back(holdAt(wall, i));
    QList<int> kept;
    for (Hold h : builder._gripFilter(given)) kept.append(h->index);
    EXPECT_EQ(kept, c.kept) << c.level << " " << c.given.size();
    EXPECT_EQ(builder.mediumUsed(), c.noted) << c.level << " " << c.given.size();
  }
}

TEST(RouteBuilderSteps, AtVZeroAHoldTakenByNearnessAloneIsNotedWhenItIsNotEasy) {
  for (HoldGrip other : {HoldGrip::easy, HoldGrip::medium, HoldGrip::hard}) {
    // The second top is too far for the near pick, so it is the nearest other top.
    SyntheticWall w;
    // The start and the first top are easy, so the note can come only from the second top, 1.5 m
    // to the side. The fallback looks at distance alone, so the grip has to be checked after the
    // pick.
    w.add(0, 2.2, HoldGrip::easy).add(0, 3.0, HoldGrip::easy, Zone::top).add(1.5, 3.0, other, Zone::top);
    const PreparedWall wall = w.build();
    GeneratorOptions options = optionsAt(0);
    options.tops = 2;
    core::RandomSource random(1);
    RouteBuilder builder(wall, options, kUpward, random, 0, options.t());
    builder.take(holdAt(wall, 0));
    const Holds tops = builder._pickTops(holdAt(wall, 0), {holdAt(wall, 1)});
    ASSERT_EQ(tops.size(), 2u) << int(other);
    EXPECT_EQ(builder.mediumUsed(), other != HoldGrip::easy) << int(other);
  }
}

TEST(RouteBuilderSteps, AStrictJumpNeedsAnEasyLaunchHoldAndAMainFoot) {
  // Launch at (0, 1.6), the target 1.2 m higher on the path; a second foot at 1 m and, or not, a
  // main foot three quarters of the reach below the launch.
  for (bool easyLaunch : {false, true}) {
    for (bool mainFoot : {false, true}) {
      SCOPED_TRACE(testing::Message() << "easy launch " << easyLaunch << ", main foot " << mainFoot);
      SyntheticWall w;
      w.add(0, 1.6, easyLaunch ? HoldGrip::easy : HoldGrip::medium).add(0, 2.8, HoldGrip::easy);
      w.add(0, 1.0, HoldGrip::medium, Zone::feet);
      // 1.3 m below the launch, close to three quarters of the 1.75 m reach (1.3125). The other
      // foot is just 0.6 m below and cannot replace it.
      if (mainFoot) w.add(0.05, 0.3, HoldGrip::medium, Zone::feet);
      const PreparedWall wall = w.build();
      GeneratorOptions options = optionsAt(3);
      options.dyno = true;
      core::RandomSource random(2);
      RouteBuilder builder(wall, options, kUpward, random, 0, options.t());
      const Hold c = holdAt(wall, 0);
      builder.take(c);
      const std::optional<RouteBuilder::Jump> jump = builder._dynoMove(c, nullptr, builder.progress(c));
      if (!easyLaunch) {
        EXPECT_FALSE(jump) << "a strict jump starts only from an easy hold";
        // The launch grip is checked before the first draw, so a refused jump does not shift the
        // random numbers of the later steps.
        EXPECT_EQ(random.draws(), 0u);
      } else if (!mainFoot) {
        EXPECT_FALSE(jump);
      } else {
        ASSERT_TRUE(jump);
        EXPECT_EQ(jump->target->index, 1);
        EXPECT_EQ(jump->info.relax, 0);
        // The length of the jump in reaches: 1.2 m over a reach of 1.75 m, about 0.69.
        EXPECT_NEAR(jump->info.spans, 1.2 / 1.75, 1e-9);
        EXPECT_FALSE(jump->info.otherHand);
        ASSERT_EQ(jump->feet.size(), 2u);
        // The main foot has the higher index because it was added later, so this order comes from
        // its part in the jump and not from the wall.
        EXPECT_EQ(jump->feet[0]->index, 3) << "the main foot first";
        EXPECT_EQ(jump->feet[1]->index, 2);
        // The returned jump has already claimed its feet; a caller must not offer them to a later
        // step.
        EXPECT_TRUE(builder.isUsed(jump->feet[0]) && builder.isUsed(jump->feet[1]));
      }
    }
  }
}

// ---- the driver ----

// One easy start hold 0.6 m below a medium top and only a hand hold lower down beside them: every
// attempt goes straight from the start to the top.
PreparedWall startAndTop() {
  SyntheticWall w;
  w.add(0, 1.0, HoldGrip::easy, Zone::start).add(0.1, 1.6, HoldGrip::medium, Zone::top);
  // Too far away to be climbed to, but it brings the hand and top holds to three, the fewest a
  // search accepts; the start hold counts as one of them.
  w.add(2.5, 0.6, HoldGrip::hard);
  w.add(-0.5, 0.3, HoldGrip::medium, Zone::feet);
  return w.build();
}

TEST(RouteGeneratorSearch, TooFewHandAndTopHoldsFailAtOnceButTopsAloneAreEnough) {
  struct Case {
    int hands;
    int tops;
    bool campusHard;  // three hard hand holds, on a campus request
    bool fewHolds;
  };
  // Hands and tops are counted together and three are enough: 1 + 1 fails, while 0 + 3 and 3 + 0
  // pass. A campus route cannot use hard holds, so three hard hands count as none.
  for (const Case& c : {Case{2, 0, false, true}, Case{0, 3, false, false}, Case{1, 1, false, true},
                        Case{3, 0, true, true}, Case{3, 0, false, false}}) {
    SyntheticWall w;
    for (int i = 0; i < c.hands; ++i) w.add(0.3 * i, 1 + 0.3 * i, c.campusHard ? HoldGrip::hard : HoldGrip::easy);
    for (int i = 0; i < c.tops; ++i) w.add(0.3 * i, 3.5, HoldGrip::easy, Zone::top);
    GeneratorOptions options = optionsAt(4);
    options.campus = c.campusHard;
    GenerationStats stats;
    const GeneratedRoute route = RouteGenerator::generate(w.build(), options, 17, &stats);
    SCOPED_TRACE(testing::Message() << c.hands << " hands, " << c.tops << " tops");
    if (c.fewHolds) {
      EXPECT_EQ(route.failure, GenFailure::fewHolds);
      EXPECT_EQ(stats.attempts, 0);
      // Minus infinity loses against each real score, so a failed route cannot be taken for the
      // better one.
      EXPECT_EQ(route.score, -std::numeric_limits<double>::infinity());
      // The seed is reported on failure too.
      EXPECT_EQ(route.seed, 17);
      EXPECT_TRUE(route.points.isEmpty());
      EXPECT_TRUE(route.pathPoints.isEmpty());
    } else {
      EXPECT_NE(route.failure, GenFailure::fewHolds);
      EXPECT_GT(stats.attempts, 0);
    }
  }
}

TEST(RouteGeneratorSearch, SixSuccessesEndARoundAndARouteWithoutMovesHasItsFixedPenalties) {
  GeneratorOptions options = optionsAt(3);
  // Free feet take the foot search out of the picture, so neither feet nor areas can change the
  // score.
  options.feet = FeetRule::allFeet;
  options.startHands = 1;
  GenerationStats stats;
  const GeneratedRoute route = RouteGenerator::generate(startAndTop(), options, 5, &stats);
  ASSERT_FALSE(route.failure);
  // A round may take 70 attempts, but it ends early at the sixth success.
  EXPECT_EQ(stats.attempts, 6) << "no seventh attempt after six successes";
  EXPECT_EQ(stats.rounds, 1);
  ASSERT_EQ(route.points.size(), 2);
  EXPECT_EQ(route.points[0].role, GenRole::start);
  EXPECT_EQ(route.points[1].role, GenRole::top);
  EXPECT_EQ(route.handMoves(), 0);
  const std::array<double, 3> mix = RouteGenerator::gripMix(options.t());
  // The route has one easy and one medium hold, so its shares are 0.5, 0.5 and 0; the penalty sums
  // how far each share is from the wanted mix. The last term needs no abs because its share is 0.
  const double mixPenalty = std::abs(0.5 - mix[0]) + std::abs(0.5 - mix[1]) + mix[2];
  EXPECT_NEAR(route.score, -(2.085 + 1.2 * mixPenalty), 1e-9);
  EXPECT_TRUE(route.areas.isEmpty());
  EXPECT_TRUE(route.notes.isEmpty());
}

TEST(RouteGeneratorSearch, AHopelessWallRunsEveryRoundAndFails) {
  // The top is far out of reach of the only start hold.
  SyntheticWall w;
  // The top is 2.9 m above the start and 2.7 m above the hand hold, while three holds are enough
  // to let the search begin.
  w.add(0, 1.0, HoldGrip::easy, Zone::start).add(0.2, 1.2).add(0, 3.9, HoldGrip::easy, Zone::top);
  const PreparedWall wall = w.build();
  struct Case {
    bool dyno;
    int rounds;
  };
  // Without a jump there is one round; with one there are four, which makes 4 * 70 = 280 attempts.
  for (const Case& c : {Case{false, 1}, Case{true, 4}}) {
    GeneratorOptions options = optionsAt(5);
    options.dyno = c.dyno;
    GenerationStats stats;
    const GeneratedRoute route = RouteGenerator::generate(wall, options, 3, &stats);
    EXPECT_EQ(route.failure, GenFailure::cannotBuild) << c.dyno;
    EXPECT_EQ(stats.rounds, c.rounds) << c.dyno;
    EXPECT_EQ(stats.attempts, 70 * c.rounds) << c.dyno;
    EXPECT_EQ(route.score, -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(route.points.isEmpty() && route.notes.isEmpty() && route.areas.isEmpty() && !route.dyno);
    // A failed route is empty but still carries the options it was asked for.
    EXPECT_EQ(route.options, options);
  }
}

TEST(RouteGeneratorSearch, AJumpThatFitsNowhereIsDroppedWithANote) {
  GeneratorOptions options = optionsAt(3);
  options.dyno = true;
  options.feet = FeetRule::allFeet;
  options.startHands = 1;
  GenerationStats stats;
  const GeneratedRoute route = RouteGenerator::generate(startAndTop(), options, 8, &stats);
  ASSERT_FALSE(route.failure);
  EXPECT_EQ(stats.rounds, 4);
  // Three rounds insist on a jump and use up their 70 attempts; the fourth goes without it and
  // stops after six successes: 216.
  EXPECT_EQ(stats.attempts, 3 * 70 + 6);
  EXPECT_EQ(route.notes, QList<GenNote>{GenNote::dynoMissing});
  EXPECT_FALSE(route.dyno);
  // The options keep the request although the route has no jump, so the two must be read
  // separately: the option for what was asked, route.dyno for what was built.
  EXPECT_TRUE(route.options.dyno);
}

TEST(RouteGeneratorSearch, GenerationsOnWorkersGiveWhatTheCallGivesInline) {
  platform::async::FakeScheduler fake;
  const PreparedWall wall = scatteredWall(3);
  GeneratorOptions options = optionsAt(5);
  options.dyno = true;
  using Out = std::shared_ptr<platform::async::test::Outcome<GeneratedRoute>>;
  QList<Out> outs;
  for (qint64 seed : {1, 2, 3})
    outs.append(platform::async::test::capture(
        platform::async::runOnWorker([wall, options, seed] { return RouteGenerator::generate(wall, options, seed); })));
  // The outcomes are filled only once the workers have finished and their results were delivered,
  // so nothing in outs may be read before this.
  ASSERT_TRUE(::dorv::test::settleUntilIdle({.scheduler = &fake}));
  for (qint64 seed : {1, 2, 3}) {
    // Works because the seeds start at 1 and were appended in order.
    const Out& out = outs[seed - 1];
    ASSERT_TRUE(out->done && out->value);
    const GeneratedRoute inline_ = RouteGenerator::generate(wall, options, seed);
    EXPECT_EQ(out->value->points, inline_.points) << seed;
    EXPECT_EQ(out->value->notes, inline_.notes) << seed;
    // Compared for exact equality: running on another thread must not change even the last bit.
    EXPECT_EQ(out->value->score, inline_.score) << seed;
  }
}

// ---- properties over many walls, options and seeds ----

struct OptionCase {
  const char* what;
  GeneratorOptions options;
};

QList<OptionCase> optionCases() {
  QList<OptionCase> out;
  // Starts from the defaults and applies one change, so each case names just the options that
  // differ.
  const auto with = [](auto change) {
    GeneratorOptions o;
    change(o);
    return o;
  };
  out.append({"defaults", GeneratorOptions{}});
  out.append({"V0 zone arc two feet", with([](GeneratorOptions& o) {
                o.level = 0;
                o.zone = true;
                o.shape = RouteShape::arc;
                o.startFeet = 2;
              })});
  out.append({"V0 jump", with([](GeneratorOptions& o) {
                o.level = 0;
                o.dyno = true;
                o.density = 0.2;
              })});
  out.append({"V5 jump two tops zigzag", with([](GeneratorOptions& o) {
                o.level = 5;
                o.dyno = true;
                o.tops = 2;
                o.shape = RouteShape::zigzag;
              })});
  out.append({"V11.5 jump random", with([](GeneratorOptions& o) {
                o.level = 12;
                o.fineLevel = 11.5;
                o.dyno = true;
                o.shape = RouteShape::random;
                o.corridor = 0.5;
              })});
  // Campus and jump exclude each other; this case asks for both to see the jump dropped from the
  // options.
  out.append({"campus with a jump", with([](GeneratorOptions& o) {
                o.level = 6;
                o.campus = true;
                o.dyno = true;
                o.shape = RouteShape::diagonalLeft;
              })});
  out.append({"V8 free feet one hand zone", with([](GeneratorOptions& o) {
                o.level = 8;
                o.feet = FeetRule::allFeet;
                o.startHands = 1;
                o.zone = true;
                o.shape = RouteShape::reverseArc;
                o.density = 0.9;
                o.bulge = 0.4;
              })});
  return out;
}

// Gives the place of a role in the route's list of points. Zone shares the rank of move because it
// stands among the moves, and ranks up to 2 are held by hands, from 3 on by feet.
int rank(GenRole role) {
  switch (role) {
    case GenRole::start:
      return 0;
    case GenRole::move:
    case GenRole::zone:
      return 1;
    case GenRole::top:
      return 2;
    case GenRole::foot:
      return 3;
    case GenRole::dynoFoot:
      return 4;
  }
  // Reached only by a value outside the enum. It would fail the order check, where the lowest rank
  // is 0.
  return -1;
}

double dist(const PreparedHold* a, const PreparedHold* b) { return std::hypot(a->mx - b->mx, a->my - b->my); }

// Everything a route keeps, whatever the wall and the seed.
void expectSound(const GeneratedRoute& route, const PreparedWall& wall, const GeneratorOptions& asked) {
  if (route.failure) {
    EXPECT_TRUE(route.points.isEmpty() && route.notes.isEmpty() && route.areas.isEmpty() && route.pathPoints.isEmpty());
    EXPECT_FALSE(route.dyno);
    EXPECT_EQ(route.score, -std::numeric_limits<double>::infinity());
    return;
  }
  const GeneratorOptions& o = route.options;
  // The route carries the options the search worked with, and these may differ from the ones asked
  // for: campus switches the jump off.
  EXPECT_EQ(o.dyno, asked.dyno && !asked.campus);
  EXPECT_FALSE(route.pathPoints.isEmpty());
  // The score is the negated sum of the penalties, so 0 is the best possible.
  EXPECT_LE(route.score, 0);

  QHash<int, const PreparedHold*> byIndex;
  for (const PreparedHold& h : wall.holds) byIndex.insert(h.index, &h);
  QSet<int> seen;
  int lastRank = 0;
  QList<const PreparedHold*> starts, moves;
  int tops = 0;
  for (const GenPoint& p : route.points) {
    // A route point is traced back to its hold through its x, from which the synthetic wall can
    // read the index. ASSERT in this helper needs it to return void.
    const int index = SyntheticWall::indexOfX(p.x);
    ASSERT_TRUE(byIndex.contains(index));
    EXPECT_FALSE(seen.contains(index)) << "hold " << index << " twice";
    seen.insert(index);
    EXPECT_GE(rank(p.role), lastRank) << "points in the order start, moves, tops, feet, jump feet";
    lastRank = rank(p.role);
    if (p.role == GenRole::start) starts.append(byIndex[index]);
    if (p.role == GenRole::move || p.role == GenRole::zone) moves.append(byIndex[index]);
    if (p.role == GenRole::top) ++tops;
  }
  EXPECT_GE(starts.size(), 1);
  // An upper limit, not an exact count: a route may start on fewer holds than asked for.
  EXPECT_LE(starts.size(), o.startHands);
  EXPECT_GE(tops, 1);
  EXPECT_LE(tops, o.tops);

  // Without a jump the value is -1, which matches no hold, so the comparisons below need no
  // special case.
  const int jumpTarget = route.dyno ? SyntheticWall::indexOfX(route.dyno->to.x()) : -1;
  const double moveCap = o.campus ? 0.75 * wall.reachM : wall.reachM;
  for (qsizetype i = 0; i < moves.size(); ++i) {
    // The move that lands the jump may be longer than the reach. The next move is measured from
    // the landing hold again.
    if (moves[i]->index == jumpTarget) continue;
    double from = std::numeric_limits<double>::infinity();
    if (i == 0) {
      // Either starting hand can make the first move, so the nearest start hold counts.
      for (const PreparedHold* s : starts) from = std::min(from, dist(s, moves[0]));
    } else {
      from = dist(moves[i - 1], moves[i]);
    }
    EXPECT_LE(from, moveCap + 1e-9) << "move " << i;
  }

  // Notes: each at most once; a jump dropped for good is the last note.
  QSet<GenNote> notes(route.notes.begin(), route.notes.end());
  EXPECT_EQ(notes.size(), route.notes.size());
  if (route.notes.contains(GenNote::dynoMissing)) {
    EXPECT_EQ(route.notes.last(), GenNote::dynoMissing);
    EXPECT_TRUE(o.dyno);
    EXPECT_FALSE(route.dyno);
  } else if (o.dyno) {
    EXPECT_TRUE(route.dyno);
  }

  if (o.effectiveLevel() < 0.5) {
    bool hardOrMedium = false;
    for (const GenPoint& p : route.points) {
      const int index = SyntheticWall::indexOfX(p.x);
      // Feet may have any grip, and the target of a jump is left out as well; the note speaks of
      // the other holds for hands.
      if (rank(p.role) <= 2 && index != jumpTarget && byIndex[index]->grip != HoldGrip::easy) hardOrMedium = true;
    }
    if (hardOrMedium) {
      // Checked in one direction only: a compromise must be noted, but a note on a route of easy
      // holds would pass here.
      EXPECT_TRUE(route.notes.contains(GenNote::mediumGripUsed));
    }
  }
  // Relax 0 is the strict form of the jump. Its launch hold must be easy up to level 6, its target
  // only while t is below 0.55.
  if (route.dyno && route.dyno->relax == 0 && o.effectiveLevel() <= 6) {
    const PreparedHold* from = byIndex[SyntheticWall::indexOfX(route.dyno->from.x())];
    EXPECT_EQ(from->grip, HoldGrip::easy) << "a strict jump starts on an easy hold";
    if (o.t() < 0.55) {
      EXPECT_EQ(byIndex[jumpTarget]->grip, HoldGrip::easy);
    }
  }
  if (o.campus) {
    EXPECT_FALSE(route.dyno);
    EXPECT_FALSE(route.notes.contains(GenNote::dynoMissing));
    EXPECT_TRUE(route.areas.isEmpty());
    for (const GenPoint& p : route.points) {
      EXPECT_NE(byIndex[SyntheticWall::indexOfX(p.x)]->grip, HoldGrip::hard);
      EXPECT_LT(rank(p.role), 3) << "no feet on a campus route";
    }
  }
  if (!o.usesFeet()) {
    EXPECT_TRUE(route.areas.isEmpty());
    // Only ordinary feet are ruled out; a jump may still bring its own dynoFoot points.
    for (const GenPoint& p : route.points) EXPECT_NE(p.role, GenRole::foot);
  }
}

TEST(RouteGeneratorProperties, EveryRouteKeepsItsConstraintsAndTheSeedFixesIt) {
  int routes = 0;
  int jumps = 0;
  int zones = 0;
  int feet = 0;
  int runs = 0;
  for (const OptionCase& c : optionCases()) {
    for (int seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
      const PreparedWall wall = scatteredWall(seed);
      const GeneratedRoute route = RouteGenerator::generate(wall, c.options, seed);
      ++runs;
      expectSound(route, wall, c.options);
      // The second run gets a fresh random source from the same seed, so state left over from the
      // first run would show as a difference.
      const GeneratedRoute again = RouteGenerator::generate(wall, c.options, seed);
      EXPECT_EQ(again.points, route.points);
      EXPECT_EQ(again.notes, route.notes);
      EXPECT_EQ(again.areas, route.areas);
      EXPECT_TRUE(again.score == route.score || (std::isinf(again.score) && std::isinf(route.score)));
      // Failed runs count in runs but not in routes, so too many failures break the three-quarter
      // limit below.
      if (route.failure) continue;
      ++routes;
      if (route.dyno) ++jumps;
      for (const GenPoint& p : route.points) {
        if (p.role == GenRole::zone) ++zones;
        if (p.role == GenRole::foot) ++feet;
      }
    }
  }
  // The properties above were seen on real routes, with jumps, zones and feet among them.
  EXPECT_GT(routes, runs * 3 / 4);
  EXPECT_GT(jumps, 5);
  EXPECT_GT(zones, 5);
  EXPECT_GT(feet, 20);
}

TEST(RouteGeneratorProperties, TheRouteIsTheBestScoredOfItsRound) {
  int compared = 0;
  for (int seed = 1; seed <= 10; ++seed) {
    const PreparedWall wall = scatteredWall(seed);
    GenerationStats stats;
    const GeneratedRoute route = RouteGenerator::generate(wall, GeneratorOptions{}, seed, &stats);
    if (route.failure) continue;
    ASSERT_FALSE(stats.kept.isEmpty());
    EXPECT_LE(stats.kept.size(), 6);
    // The default options ask for no jump, so there is one round and its kept scores are the ones
    // the winner was chosen from.
    EXPECT_EQ(route.score, *std::max_element(stats.kept.begin(), stats.kept.end())) << seed;
    // Searches for two neighbours that differ. Rounds with equal scores do not count, since there
    // the best one proves nothing.
    if (std::adjacent_find(stats.kept.begin(), stats.kept.end(), std::not_equal_to<>()) != stats.kept.end()) ++compared;
  }
  EXPECT_GT(compared, 5) << "rounds whose attempts scored differently";
}

TEST(RouteGeneratorProperties, AnotherSeedGivesAnotherRoute) {
  const PreparedWall wall = scatteredWall(4);
  QSet<QString> shapes;
  for (int seed = 1; seed <= 8; ++seed) {
    QString key;
    // The route is a temporary, but binding its points member to the loop keeps the whole object
    // alive until the loop ends. The comma after each index keeps 1, 12 apart from 11, 2.
    for (const GenPoint& p : RouteGenerator::generate(wall, GeneratorOptions{}, seed).points)
      key += QString::number(SyntheticWall::indexOfX(p.x)) + QLatin1Char(',');
    shapes.insert(key);
  }
  // Eight seeds need at least five different routes and not eight, since two seeds may find the
  // same one. Failed runs share the empty key and count once together.
  EXPECT_GT(shapes.size(), 4);
}

}  // namespace
}  // namespace dorv::generator
