// The generator's options and results, and the tuning curves with the values they are tuned to.
#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>

#include "features/generator/domain/generator_options.h"
#include "features/generator/domain/route_generator.h"

namespace dorv::generator {
namespace {

using G = HoldGrip;
using R = RouteGenerator;

// copyWith takes a set of changes: a field left out keeps the base's value and a given one
// replaces it. The fine level is optional, so leaving it out cannot mean "remove it", and
// clearFineLevel exists for that.
TEST(GeneratorOptions, CopyWithReplacesWhatIsGivenAndClearsTheFineLevel) {
  GeneratorOptions base;
  base.fineLevel = 3.0;
  // The clear flag wins even when a new fine level comes with it: 4.5 is ignored and the result is
  // empty.
  EXPECT_EQ(base.copyWith({.clearFineLevel = true, .fineLevel = 4.5}).fineLevel, std::nullopt);
  EXPECT_EQ(base.copyWith({.fineLevel = 4.5}).fineLevel, 4.5);
  EXPECT_EQ(base.copyWith({.level = 7}).fineLevel, 3.0);
  // Designated initializers must follow the order in which the fields are declared, so a field
  // added here has to stand at its declared place or the call does not compile.
  const GeneratorOptions changed = base.copyWith({.bulge = 0.3,
                                                  .campus = true,
                                                  .corridor = 0.5,
                                                  .customPath = QList<QPointF>{{0, 0}, {1, 2}},
                                                  .density = 0.8,
                                                  .dyno = true,
                                                  .feet = FeetRule::allFeet,
                                                  .feetAngle = 70,
                                                  .level = 9,
                                                  .shape = RouteShape::zigzag,
                                                  .startFeet = 2,
                                                  .startHands = 1,
                                                  .tops = 2,
                                                  .zone = true});
  EXPECT_EQ(changed.bulge, 0.3);
  EXPECT_TRUE(changed.campus);
  EXPECT_EQ(changed.corridor, 0.5);
  EXPECT_EQ(changed.customPath.size(), 2);
  EXPECT_EQ(changed.density, 0.8);
  EXPECT_TRUE(changed.dyno);
  EXPECT_EQ(changed.feet, FeetRule::allFeet);
  EXPECT_EQ(changed.feetAngle, 70);
  EXPECT_EQ(changed.level, 9);
  EXPECT_EQ(changed.shape, RouteShape::zigzag);
  EXPECT_EQ(changed.startFeet, 2);
  EXPECT_EQ(changed.startHands, 1);
  EXPECT_EQ(changed.tops, 2);
  EXPECT_TRUE(changed.zone);
  // An empty change set must give back an equal object, and that includes the fine level of 3.0
  // set at the top.
  EXPECT_EQ(base.copyWith({}), base);
}

TEST(GeneratorOptions, DifficultyFractionAndFeet) {
  struct Case {
    int level;
    std::optional<double> fineLevel;
    double t;
  };
  // The fraction is the fine level if there is one, otherwise the level, divided by 15 and clamped
  // to 0..1. Level 3 with fine level 7.5 gives 7.5 / 15 = 0.5, so the level plays no part; -2 is
  // raised to 0 and level 20 is cut to 1.
  for (const Case& c : {Case{15, {}, 1}, Case{3, 7.5, 0.5}, Case{9, -2, 0}, Case{0, {}, 0}, Case{20, {}, 1}}) {
    GeneratorOptions o;
    o.level = c.level;
    o.fineLevel = c.fineLevel;
    EXPECT_DOUBLE_EQ(o.t(), c.t) << c.level;
  }
  GeneratorOptions o;
  EXPECT_TRUE(o.usesFeet());
  // Campus and allFeet each switch the feet off alone, without help from the other.
  EXPECT_FALSE(o.copyWith({.campus = true}).usesFeet());
  EXPECT_FALSE(o.copyWith({.feet = FeetRule::allFeet}).usesFeet());
}

TEST(GeneratorOptions, EqualityComparesPathsPointByPointWhileTheHashCountsThem) {
  const GeneratorOptions a = GeneratorOptions().copyWith({.customPath = QList<QPointF>{{0, 0}, {1, 1}}});
  const GeneratorOptions b = GeneratorOptions().copyWith({.customPath = QList<QPointF>{{0, 0}, {1, 2}}});
  const GeneratorOptions c = GeneratorOptions().copyWith({.customPath = QList<QPointF>{{0, 0}, {1, 1}}});
  // Both paths have two points and differ only in the last one. The hash takes in the path's
  // length but not its points, so the two collide and only equality can tell them apart.
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_NE(a, b);
  EXPECT_EQ(a, c);
  EXPECT_NE(a, GeneratorOptions());
  EXPECT_NE(GeneratorOptions(), GeneratorOptions().copyWith({.fineLevel = 3.0}));
  EXPECT_NE(qHash(GeneratorOptions()), qHash(GeneratorOptions().copyWith({.density = 0.6})));
  // 0.0 == -0.0 holds although their bits differ, and equal keys must have equal hashes, so a hash
  // over the raw bits would break lookups in the set.
  EXPECT_EQ(qHash(GeneratorOptions().copyWith({.fineLevel = 0.0})),
            qHash(GeneratorOptions().copyWith({.fineLevel = -0.0})));
  // c equals a and is dropped as a duplicate, while b stays despite sharing a's hash, which leaves
  // two.
  QSet<GeneratorOptions> set{a, b, c};
  EXPECT_EQ(set.size(), 2);
}

TEST(GeneratorOptions, ResultsAndTextForms) {
  const GeneratedRoute failed = GeneratedRoute::failedWith(GenFailure::cannotBuild, 42, GeneratorOptions());
  EXPECT_EQ(failed.handMoves(), 0);
  // Minus infinity ranks a failed route below every finite score when results are compared.
  EXPECT_EQ(failed.score, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(failed.seed, 42);
  EXPECT_TRUE(failed.points.isEmpty() && failed.notes.isEmpty() && failed.areas.isEmpty() && !failed.dyno);
  GeneratedRoute route;
  route.failure.reset();
  for (GenRole role : {GenRole::start, GenRole::move, GenRole::zone, GenRole::move, GenRole::top, GenRole::foot})
    route.points.append(GenPoint{0.5, 0.5, role, std::nullopt, 1});
  // The six points give three hand moves, so the roles decide the count and not the number of
  // points.
  EXPECT_EQ(route.handMoves(), 3);
  EXPECT_EQ(toString(FeetRule::tracking), "FeetRule.tracking");
  EXPECT_EQ(toString(RouteShape::reverseArc), "RouteShape.reverseArc");
  EXPECT_EQ(toString(GenRole::dynoFoot), "GenRole.dynoFoot");
  EXPECT_EQ(toString(GenNote::secondFootMissing), "GenNote.secondFootMissing");
  EXPECT_EQ(toString(GenFailure::fewHolds), "GenFailure.fewHolds");
  // nameOf gives the bare enumerator, toString puts the enum's name and a dot before it.
  EXPECT_EQ(nameOf(RouteShape::custom), "custom");
}

TEST(TuningCurves, GiveTheTunedValues) {
  GeneratorOptions band;
  band.corridor = 0.44;
  GeneratorOptions narrow;
  narrow.corridor = 0.02;
  GeneratorOptions bulging;
  bulging.corridor = 0.2;
  bulging.bulge = 0.6;
  // Picks one grip's share: 0 is easy, 1 medium, 2 hard. Each share has a floor of 0.01 that is
  // applied without scaling the others back, so the three may add up to slightly more than 1, as
  // at t = 1 with 0.01 + 0.01 + 0.9949.
  const auto mix = [](double t, int i) { return R::gripMix(t)[std::size_t(i)]; };
  struct Case {
    const char* name;
    double value;
    double expected;
  };
  // Several rows can be checked by hand. maxGap is 0.45 + 0.55 t, densityScale is exp(0.5 -
  // density), and holdsPerSpan at density 0.5 is one over the medium gap: 1 / 0.3273 = 3.055.
  // bandHalf is 0.625 × reach × corridor, 0.625 × 1.8 × 0.44 = 0.495, with a floor that lifts the
  // narrow band to 0.09; the bulge adds its full 0.675 in the middle and nothing at the end.
  const Case cases[] = {
      {"targetGap medium 0", R::targetGap(G::medium, G::medium, 0, 0), 0.2},
      {"targetGap medium 0.2", R::targetGap(G::medium, G::medium, 0.2, 0), 0.3273},
      {"targetGap medium 1", R::targetGap(G::medium, G::medium, 1, 0), 0.7},
      {"targetGap easy 0.2", R::targetGap(G::easy, G::easy, 0.2, 0), 0.3812},
      {"targetGap hard 0.2", R::targetGap(G::hard, G::hard, 0.2, 0), 0.2650},
      {"targetGap load capped", R::targetGap(G::medium, G::medium, 0.2, 1.4), 0.2016},
      {"targetGap slab", R::targetGap(G::medium, G::medium, 0.2, -0.5), 0.3469},
      {"targetGap lower clamp", R::targetGap(G::hard, G::hard, 0, 1.2), 0.12},
      {"load vertical", R::load(0, 3.3), 0},
      {"load 30 high", R::load(30, 2.0), 0.5118},
      {"load 30 low", R::load(30, 0.5), 0.0841},
      {"maxGap 0", R::maxGap(0), 0.45},
      {"maxGap 0.5", R::maxGap(0.5), 0.725},
      {"maxGap 1", R::maxGap(1), 1.0},
      {"densityScale 0", R::densityScale(0), 1.6487},
      {"densityScale 0.5", R::densityScale(0.5), 1},
      {"densityScale 1", R::densityScale(1), 0.6065},
      {"holdsPerSpan 0", R::holdsPerSpan(0, 0.5), 5.0},
      {"holdsPerSpan 0.2", R::holdsPerSpan(0.2, 0.5), 3.055},
      {"holdsPerSpan 1", R::holdsPerSpan(1, 0.5), 1.429},
      {"gripMix 0 easy", mix(0, 0), 0.8758},
      {"gripMix 0 medium", mix(0, 1), 0.1208},
      {"gripMix 0 hard", mix(0, 2), 0.01},
      {"gripMix 0.2 easy", mix(0.2, 0), 0.3931},
      {"gripMix 0.2 medium", mix(0.2, 1), 0.5760},
      {"gripMix 0.2 hard", mix(0.2, 2), 0.0309},
      {"gripMix 0.5 easy", mix(0.5, 0), 0.01},
      {"gripMix 0.5 medium", mix(0.5, 1), 0.6188},
      {"gripMix 0.5 hard", mix(0.5, 2), 0.3769},
      {"gripMix 1 easy", mix(1, 0), 0.01},
      {"gripMix 1 medium", mix(1, 1), 0.01},
      {"gripMix 1 hard", mix(1, 2), 0.9949},
      {"bandHalf start", R::bandHalf(band, 1.8, 0), 0.495},
      {"bandHalf middle", R::bandHalf(band, 1.8, 0.5), 0.495},
      {"bandHalf end", R::bandHalf(band, 1.8, 1), 0.495},
      {"bandHalf narrow", R::bandHalf(narrow, 1.8, 0.5), 0.09},
      {"bandHalf bulging middle", R::bandHalf(bulging, 1.8, 0.5), 0.9},
      {"bandHalf bulging end", R::bandHalf(bulging, 1.8, 1), 0.225},
  };
  // Each value as precisely as it is given: to four decimals, the hold counts to three.
  for (const Case& c : cases)
    EXPECT_NEAR(c.value, c.expected, QString::fromLatin1(c.name).startsWith("holdsPerSpan") ? 5e-4 : 5e-5) << c.name;
  struct Chances {
    double level;
    double first;
    double second;
  };
  // The first chance follows 1.3 - level / 10, held between 0.05 and 1: level 8 gives 0.5 and
  // level 15 stops at the floor. The second is 0.5 up to level 5 and then falls in a straight line
  // to 0 at level 12, so level 8 gives 4 / 14 = 0.2857.
  for (const Chances& c : {Chances{3, 1, 0.5}, Chances{5, 0.8, 0.5}, Chances{8, 0.5, 0.2857}, Chances{10, 0.3, 0.1429},
                           Chances{12, 0.1, 0}, Chances{15, 0.05, 0}, Chances{0, 1, 0.5}}) {
    // The argument is the level itself and not the fraction t that the other curves take.
    const auto [first, second] = R::trackingFootChances(c.level);
    EXPECT_NEAR(first, c.first, 5e-5) << c.level;
    EXPECT_NEAR(second, c.second, 5e-5) << c.level;
  }
}

}  // namespace
}  // namespace dorv::generator
