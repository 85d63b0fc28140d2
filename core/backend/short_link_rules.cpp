#include "core/backend/short_link_rules.h"

#include <QRegularExpression>
#include <QSet>

#include "core/backend/rule_helpers.h"
#include "core/backend/short_slug.h"

namespace dorv::core {

namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

bool isSafeId(const Value& value) {
  return value.type() == ValueType::String && shortLinkIdRegex().match(value.toString()).hasMatch();
}

bool isOptionalText(const Map& data, const QString& key, qsizetype maxLength) {
  const auto it = data.constFind(key);
  return it == data.constEnd() || (it->type() == ValueType::String && it->toString().size() <= maxLength);
}

bool validShortLink(const WriteRequest& r) {
  if (!r.caller.signedIn() || r.op == WriteOp::Delete || !r.after) return false;
  static const QSet<QString> fields = {QStringLiteral("wallId"), QStringLiteral("routeId"), QStringLiteral("updatedAt"),
                                       QStringLiteral("routeName"), QStringLiteral("routeGrade")};
  const Map& d = r.after->data;
  for (auto it = d.cbegin(); it != d.cend(); ++it)
    if (!fields.contains(it.key())) return false;
  const Value wallId = d.value(QStringLiteral("wallId"));
  const Value routeId = d.value(QStringLiteral("routeId"));
  if (!isSafeId(wallId) || !isSafeId(routeId)) return false;
  // The document of a slug names the route the slug is made of ...
  if (r.params.value(QStringLiteral("slug")) != ShortSlugUtils::forRoute(routeId.toString(), wallId.toString()))
    return false;
  // ... and, should two routes share a slug, the first one keeps it.
  if (r.before && (r.before->data.value(QStringLiteral("wallId")) != wallId ||
                   r.before->data.value(QStringLiteral("routeId")) != routeId))
    return false;
  return isServerTime(d.value(QStringLiteral("updatedAt")), r.time) &&
         isOptionalText(d, QStringLiteral("routeName"), 200) && isOptionalText(d, QStringLiteral("routeGrade"), 32);
}

}  // namespace

void addShortLinkRules(platform::backend::AccessRules& rules) {
  rules.allowReadCollection(QStringLiteral("shortLinks"), &isSignedIn);
  rules.allowWrite(QStringLiteral("shortLinks/{slug}"), &validShortLink);
}

}  // namespace dorv::core
