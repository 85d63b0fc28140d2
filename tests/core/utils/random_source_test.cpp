// The seeded random source: the same seed gives the same draws, every draw stays in its range, the
// integers are spread evenly and every kind of draw is counted.
#include "core/utils/random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace dorv::core {
namespace {

TEST(RandomSource, TheSameSeedGivesTheSameDrawsAndNeighbouringSeedsDiffer) {
  RandomSource a(7), b(7), c(8);
  int differ = 0;
  for (int i = 0; i < 100; ++i) {
    const double x = a.nextDouble();
    EXPECT_EQ(x, b.nextDouble());
    if (x != c.nextDouble()) ++differ;
    EXPECT_EQ(a.nextInt(1000), b.nextInt(1000));
    EXPECT_EQ(a.nextBool(), b.nextBool());
  }
  EXPECT_GT(differ, 95);
  // A seed of zero is as good as any other.
  RandomSource zero(0);
  EXPECT_NE(zero.nextBits(), zero.nextBits());
}

TEST(RandomSource, DrawsStayInTheirRangesAndAreSpreadEvenly) {
  RandomSource random(2024);
  constexpr int kDraws = 30000;
  std::array<int, 3> thirds{};
  std::array<int, 3> ints{};
  int trues = 0;
  double lowest = 1;
  double highest = 0;
  for (int i = 0; i < kDraws; ++i) {
    const double r = random.nextDouble();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
    ++thirds[size_t(r * 3)];
    const int k = random.nextInt(3);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 3);
    ++ints[size_t(k)];
    if (random.nextBool()) ++trues;
    EXPECT_EQ(random.nextInt(1), 0);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(thirds[size_t(i)], kDraws / 3, kDraws / 50) << i;
    EXPECT_NEAR(ints[size_t(i)], kDraws / 3, kDraws / 50) << i;
  }
  EXPECT_NEAR(trues, kDraws / 2, kDraws / 50);
  EXPECT_LT(lowest, 0.001);
  EXPECT_GT(highest, 0.999);
}

TEST(RandomSource, CountsEveryDrawAndRefusesAnEmptyRange) {
  RandomSource random(1);
  EXPECT_EQ(random.draws(), 0u);
  random.nextDouble();
  random.nextInt(5);
  random.nextBool();
  random.nextBits();
  EXPECT_EQ(random.draws(), 4u);
  EXPECT_THROW(random.nextInt(0), std::invalid_argument);
  EXPECT_THROW(random.nextInt(-3), std::invalid_argument);
  // A copy goes on from the same point.
  RandomSource copy = random;
  EXPECT_EQ(copy.nextBits(), random.nextBits());
}

}  // namespace
}  // namespace dorv::core
