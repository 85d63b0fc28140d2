// Supporter tiers as the badges read them. A small stand-in: the account display sync replaces the
// table and the look-ups with the real ones.
#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace dorv::core {

struct SupportTier {
  QString id;
  int cents = 0;      // the amount that earns the tier; ranks tiers
  QString icon;       // icon-font name, used when there is no asset
  QColor color;
  QString asset;      // image resource, or empty
  bool operator==(const SupportTier&) const = default;
};

// The tier of an id, or none for ids that name no tier.
std::optional<SupportTier> supportTierById(const QString& id);
// The tier of a user's support: the tier of the id when it names one, else the highest tier the
// amount reaches; none without support.
std::optional<SupportTier> supportTierForUser(int cents, const QString& tierId);

}  // namespace dorv::core
