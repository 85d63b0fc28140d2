/*
 * Builds the web link of a route from a slug of its ids and stores the document that leads from
 * the slug back to the route. The link functions only compute text; the service's write checks the
 * ids, derives the same kind of slug and hands the fields to the store. The in-memory store keeps
 * the documents in a map and refuses to point a taken slug at another route.
 */
#include "core/utils/short_links.h"

#include "core/config/app_hosts.h"

#include <QRegularExpression>

#include <stdexcept>

namespace dorv::core {

platform::async::Task<std::optional<ShortLinkTarget>> MemoryShortLinkStore::read(const QString& slug) {
  if (failReads) throw std::runtime_error("unavailable");
  const auto it = documents.constFind(slug);
  if (it == documents.constEnd()) co_return std::nullopt;
  co_return ShortLinkTarget{it->fields.wallId, it->fields.routeId};
}

platform::async::Task<void> MemoryShortLinkStore::merge(const QString& slug, const ShortLinkFields& fields) {
  const auto existing = documents.constFind(slug);
  // Only the two ids are compared, so writing the same route again with a new name or grade passes
  // and updates the document.
  if (existing != documents.constEnd() && !(ShortLinkTarget{existing->fields.wallId, existing->fields.routeId} ==
                                            ShortLinkTarget{fields.wallId, fields.routeId}))
    throw std::runtime_error("permission-denied: the slug names another route");
  // Creates the document on the first write; the refusal above comes first, so a refused merge
  // changes nothing and is not counted in writes.
  Document& doc = documents[slug];
  doc.fields.wallId = fields.wallId;
  doc.fields.routeId = fields.routeId;
  if (fields.routeName) doc.fields.routeName = fields.routeName;
  if (fields.routeGrade) doc.fields.routeGrade = fields.routeGrade;
  ++doc.writes;
  co_return;
}

const QRegularExpression& ShortLinkService::safeDocIdRegex() { return shortLinkIdRegex(); }

QString ShortLinkService::routeUrl(const QString& routeId, const QString& wallId) {
  return QStringLiteral("https://") + routeDisplayUrl(routeId, wallId);
}

QString ShortLinkService::routeDisplayUrl(const QString& routeId, const QString& wallId) {
  return AppConfig::webHost() + QStringLiteral("/r/") + ShortSlugUtils::forRoute(routeId, wallId);
}

platform::async::Task<void> ShortLinkService::ensureRouteShortLink(const QString& routeGrade, const QString& routeId,
                                                                   const QString& routeName, const QString& wallId) {
  // Trimmed before the check and the slug, so that the stored ids are the very ones the slug was
  // made from.
  const QString wall = wallId.trimmed();
  const QString route = routeId.trimmed();
  if (!safeDocIdRegex().match(wall).hasMatch() || !safeDocIdRegex().match(route).hasMatch()) co_return;
  const QString slug = ShortSlugUtils::forRoute(route, wall);

  ShortLinkFields fields{wall, route, std::nullopt, std::nullopt};
  // A blank name or grade stays unset rather than becoming an empty text, which would overwrite
  // the stored one.
  const QString name = routeName.trimmed();
  if (!name.isEmpty()) fields.routeName = name.left(200);
  const QString grade = routeGrade.trimmed();
  if (!grade.isEmpty()) fields.routeGrade = grade.left(32);

  co_await store_->merge(slug, fields);
}

}  // namespace dorv::core
