// The supporter tiers: the badge a user's avatar and profile show for their support of the
// application, from the support fields of the user document.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace dorv::core {

struct SupportTier {
  QString id;
  QString productId;  // store product; empty for the special tiers
  int cents = 0;      // the amount that reaches the tier; ranks tiers
  QString priceLabel;
  QString label;  // fixed Slovak display name
  QString icon;   // Material icon ligature (rounded set)
  QColor color;
  bool purchasable = false;
  QString asset;  // image drawn instead of the icon, or empty
  bool operator==(const SupportTier&) const = default;
};

// The five purchasable tiers, cheapest first.
const QList<SupportTier>& purchasableSupportTiers();
// The tiers granted by id only: "dorv" and "heart".
const SupportTier& dorvSupportTier();
const SupportTier& heartSupportTier();

// The highest purchasable tier the amount reaches; none below 1 cent or below the cheapest.
std::optional<SupportTier> supportTierByCents(int cents);
// The special tiers by id, else the purchasable tier of that id; none for other ids.
std::optional<SupportTier> supportTierById(const QString& id);
// The tier a user document's `supportTierCents` and `supportTierId` give: the higher of the tier
// by id and the tier by amount, the one by id when both rank equal.
std::optional<SupportTier> supportTierForUser(std::optional<int> cents, std::optional<QString> tierId);

}  // namespace dorv::core
