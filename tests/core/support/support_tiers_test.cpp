/*
 * Checks how a supporter's tier is found from a stored tier id, an amount in cents, or both. The
 * first test runs a table through the combined lookup; the second checks the separate lookups by
 * amount and by id, and the order of the tiers on sale.
 */
#include "core/support/support_tiers.h"

#include <gtest/gtest.h>

namespace dorv::core {
namespace {

TEST(SupportTiers, ForUserTakesTheHigherOfIdAndAmount) {
  struct Case {
    const char* name;
    std::optional<int> cents;
    std::optional<QString> id;
    const char* expected;  // nullptr: no tier
  };
  // Id and amount are looked up apart and the higher tier wins: 2500 cents beat the toothbrush id
  // and give chalk_bag, while 150 cents leave the rope id standing. An unknown or blank id counts
  // as no id.
  const Case cases[] = {
      {"rope id with 150 cents", 150, QString("rope"), "rope"},
      {"150 cents alone", 150, std::nullopt, "magnesium_day"},
      {"0 cents alone", 0, std::nullopt, nullptr},
      {"heart id with 100000 cents", 100000, QString("heart"), "heart"},
      {"unknown id with 300 cents", 300, QString("gold"), "toothbrush"},
      {"padded id", std::nullopt, QString("  dorv "), "dorv"},
      {"blank id, no cents", std::nullopt, QString("   "), nullptr},
      {"amount above the id's tier", 2500, QString("toothbrush"), "chalk_bag"},
      {"equal amount keeps the id", 999, QString("quickdraw"), "quickdraw"},
      {"below the cheapest", 98, std::nullopt, nullptr},
      {"negative", -5, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    const auto tier = supportTierForUser(c.cents, c.id);
    if (!c.expected) {
      EXPECT_FALSE(tier.has_value()) << c.name;
    } else {
      // Stops the test here, because the next line dereferences the optional.
      ASSERT_TRUE(tier.has_value()) << c.name;
      EXPECT_EQ(tier->id.toStdString(), c.expected) << c.name;
    }
  }
}

TEST(SupportTiers, ByCentsAndById) {
  EXPECT_EQ(supportTierByCents(99)->id, "magnesium_day");
  EXPECT_EQ(supportTierByCents(9999)->id, "rope");
  // 1 << 30 is one more than heart's own cents, yet the lookup still answers rope.
  EXPECT_EQ(supportTierByCents(1 << 30)->id, "rope");  // special tiers are never reached by amount
  EXPECT_EQ(supportTierById("heart")->cents, (1 << 30) - 1);
  EXPECT_GT(supportTierById("dorv")->cents, supportTierById("heart")->cents);
  EXPECT_FALSE(supportTierById("Rope").has_value());
  const auto& tiers = purchasableSupportTiers();
  // Strictly rising prices: two tiers at the same amount would fail here.
  for (int i = 1; i < tiers.size(); ++i) EXPECT_LT(tiers[i - 1].cents, tiers[i].cents);
  EXPECT_FALSE(dorvSupportTier().purchasable);
  EXPECT_EQ(dorvSupportTier().asset, "assets/images/logo-dorv-blue.png");
}

}  // namespace
}  // namespace dorv::core
