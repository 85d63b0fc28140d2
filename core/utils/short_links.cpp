#include "core/utils/short_links.h"

#include "core/config/app_hosts.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <stdexcept>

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
    slug.append(QLatin1Char(kConsonants[c % 17]));
    slug.append(QLatin1Char(kVowels[v % 5]));
  }
  return slug;
}

platform::async::Task<std::optional<ShortLinkTarget>> MemoryShortLinkStore::read(const QString& slug) {
  if (failReads) throw std::runtime_error("unavailable");
  const auto it = documents.constFind(slug);
  if (it == documents.constEnd()) co_return std::nullopt;
  co_return ShortLinkTarget{it->fields.wallId, it->fields.routeId};
}

platform::async::Task<void> MemoryShortLinkStore::merge(const QString& slug, const ShortLinkFields& fields) {
  Document& doc = documents[slug];
  doc.fields.wallId = fields.wallId;
  doc.fields.routeId = fields.routeId;
  if (fields.routeName) doc.fields.routeName = fields.routeName;
  if (fields.routeGrade) doc.fields.routeGrade = fields.routeGrade;
  ++doc.writes;
  co_return;
}

const QRegularExpression& ShortLinkService::safeDocIdRegex() {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
  return re;
}

QString ShortLinkService::routeUrl(const QString& routeId, const QString& wallId) {
  return QStringLiteral("https://") + routeDisplayUrl(routeId, wallId);
}

QString ShortLinkService::routeDisplayUrl(const QString& routeId, const QString& wallId) {
  return AppConfig::webHost() + QStringLiteral("/r/") + ShortSlugUtils::forRoute(routeId, wallId);
}

platform::async::Task<void> ShortLinkService::ensureRouteShortLink(const QString& routeGrade, const QString& routeId,
                                                                   const QString& routeName, const QString& wallId) {
  const QString wall = wallId.trimmed();
  const QString route = routeId.trimmed();
  if (!safeDocIdRegex().match(wall).hasMatch() || !safeDocIdRegex().match(route).hasMatch()) co_return;
  const QString slug = ShortSlugUtils::forRoute(route, wall);

  ShortLinkFields fields{wall, route, std::nullopt, std::nullopt};
  const QString name = routeName.trimmed();
  if (!name.isEmpty()) fields.routeName = name.left(200);
  const QString grade = routeGrade.trimmed();
  if (!grade.isEmpty()) fields.routeGrade = grade.left(32);

  const std::optional<ShortLinkTarget> existing = co_await store_->read(slug);
  if (existing && !(*existing == ShortLinkTarget{wall, route})) co_return;  // another route owns the slug
  co_await store_->merge(slug, fields);
}

}  // namespace dorv::core
