/*
 * Turns a pair of ids into a pronounceable slug with no stored state. The key format and both
 * letter tables decide the result, so changing one of them would give existing routes other slugs.
 */
#include "core/backend/short_slug.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace dorv::core {

QString ShortSlugUtils::forRoute(const QString& routeId, const QString& wallId) {
  static const char kConsonants[] = "bcdfghjklmnprstvz";  // 17, no q, w, x or y
  static const char kVowels[] = "aeiou";
  const QString key = wallId.isEmpty() ? routeId : wallId + QLatin1Char('/') + routeId;
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
  QString slug;
  slug.reserve(10);
  for (int i = 0; i < 5; ++i) {
    const auto c = static_cast<unsigned char>(digest[2 * i]);
    const auto v = static_cast<unsigned char>(digest[2 * i + 1]);
    // Byte 200 gives index 200 % 17 = 13, "s"; as a vowel byte, 200 % 5 = 0 gives "a".
    slug.append(QLatin1Char(kConsonants[c % 17]));
    slug.append(QLatin1Char(kVowels[v % 5]));
  }
  return slug;
}

const QRegularExpression& shortLinkIdRegex() {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
  return re;
}

}  // namespace dorv::core
