/*
 * Finds a supporter's tier in a fixed list, either by its id or by the amount given. Results are
 * copies, and no match gives an empty optional.
 */
#include "core/widgets/support_tier.h"

#include <QList>

namespace dorv::core {

namespace {
const QList<SupportTier>& tiers() {
  static const QList<SupportTier> list = {
      {QStringLiteral("rope"), 300, QStringLiteral("link"), QColor::fromRgba(0xFF8D6E63), {}},
      {QStringLiteral("heart"), 1000, QStringLiteral("favorite"), QColor::fromRgba(0xFFE91E63), {}},
      {QStringLiteral("dorv"), 100000, QStringLiteral("verified"), QColor::fromRgba(0xFF1769CC), {}},
  };
  return list;
}
}  // namespace

std::optional<SupportTier> supportTierById(const QString& id) {
  for (const SupportTier& t : tiers())
    if (t.id == id) return t;
  return std::nullopt;
}

std::optional<SupportTier> supportTierForUser(int cents, const QString& tierId) {
  if (auto t = supportTierById(tierId)) return t;
  std::optional<SupportTier> best;
  // The list rises by amount, so the last match is the highest tier reached: 1500 cents give
  // "heart", 299 give none. The "dorv" tier is granted by its id alone, whatever the amount.
  for (const SupportTier& t : tiers())
    if (t.id != QLatin1String("dorv") && cents >= t.cents && cents > 0) best = t;
  return best;
}

}  // namespace dorv::core
