/*
 * Holds the supporter tiers as constants and picks the one a user has earned. The tiers are built
 * on first use and handed out by reference, while the lookups return copies. An amount can reach
 * only purchasable tiers; the two special ones are found by id and carry amounts near 2^30, so the
 * plain comparison of cents in supportTierForUser ranks them on top.
 */
#include "core/support/support_tiers.h"

namespace dorv::core {

const QList<SupportTier>& purchasableSupportTiers() {
  // Keep these in ascending order of cents: supportTierByCents takes the last match, not the
  // largest.
  static const QList<SupportTier> tiers = {
      {"magnesium_day",
       "support_magnesium_day_099",
       99,
       QString::fromUtf8("0,99€"),
       QString::fromUtf8("Magnézium"),
       "grain",
       QColor(0xFF, 0xB7, 0x4D),
       true,
       {}},
      {"toothbrush",
       "support_toothbrush_299",
       299,
       QString::fromUtf8("2,99€"),
       "Kefka",
       "cleaning_services",
       QColor(0xFF, 0x98, 0x00),
       true,
       {}},
      {"quickdraw",
       "support_quickdraw_999",
       999,
       QString::fromUtf8("9,99€"),
       "Expresska",
       "link",
       QColor(0xFF, 0x70, 0x43),
       true,
       {}},
      {"chalk_bag",
       "support_chalk_bag_1999",
       1999,
       QString::fromUtf8("19,99€"),
       QString::fromUtf8("Vrecko na madžo"),
       "backpack",
       QColor(0xFF, 0x6B, 0x35),
       true,
       {}},
      {"rope",
       "support_rope_9999",
       9999,
       QString::fromUtf8("99,99€"),
       "Lano",
       "all_inclusive",
       QColor(0x9B, 0x2A, 0x00),
       true,
       {}},
  };
  return tiers;
}

const SupportTier& dorvSupportTier() {
  // Its amount places it above every purchasable tier and above "heart".
  static const SupportTier tier{"dorv",
                                {},
                                1 << 30,
                                {},
                                "Dorv",
                                "landscape",
                                QColor(0x2F, 0x6F, 0xCF),
                                false,
                                "assets/images/logo-dorv-blue.png"};
  return tier;
}

const SupportTier& heartSupportTier() {
  // One less than "dorv", so it ranks just below that tier and above every purchasable one.
  static const SupportTier tier{"heart", {}, (1 << 30) - 1, {}, "Srdce", "favorite", QColor(0xE5, 0x48, 0x4D),
                                false,   {}};
  return tier;
}

std::optional<SupportTier> supportTierByCents(int cents) {
  if (cents < 1) return std::nullopt;
  std::optional<SupportTier> best;
  for (const SupportTier& tier : purchasableSupportTiers()) {
    // Later matches overwrite earlier ones: 500 cents passes 99 and 299 and ends as "toothbrush",
    // while 98 matches nothing.
    if (tier.cents <= cents) best = tier;
  }
  return best;
}

std::optional<SupportTier> supportTierById(const QString& id) {
  // Ids must match exactly, including case; surrounding blanks are trimmed by supportTierForUser,
  // not here.
  if (id == dorvSupportTier().id) return dorvSupportTier();
  if (id == heartSupportTier().id) return heartSupportTier();
  for (const SupportTier& tier : purchasableSupportTiers()) {
    if (tier.id == id) return tier;
  }
  return std::nullopt;
}

std::optional<SupportTier> supportTierForUser(std::optional<int> cents, std::optional<QString> tierId) {
  const std::optional<SupportTier> byId =
      tierId && !tierId->trimmed().isEmpty() ? supportTierById(tierId->trimmed()) : std::nullopt;
  // A missing amount becomes 0, which gives no tier, so the id alone decides.
  const std::optional<SupportTier> byCents = supportTierByCents(cents.value_or(0));
  if (!byId) return byCents;
  if (!byCents) return byId;
  // With 1999 cents and the id "toothbrush" the amount wins and gives "chalk_bag"; with 99 cents
  // and "rope" the id wins. An unknown id has already fallen back to the amount above.
  return byCents->cents > byId->cents ? byCents : byId;
}

}  // namespace dorv::core
