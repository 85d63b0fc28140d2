#include "core/backend/short_link_rules.h"

#include <QRegularExpression>
#include <QSet>
#include <optional>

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

bool isHidden(const Map& data) {
  const Value v = data.value(QStringLiteral("hidden"));
  return v.type() == ValueType::Boolean && v.toBool();
}

bool names(const Map& data, const QString& key, const QString& uid) {
  return data.value(key).type() == ValueType::String && data.value(key).toString() == uid;
}

// The route the link names, as the caller may read it before the batch: a hidden wall is its
// creator's and the administrators', a hidden route its authors', its wall creator's and the
// administrators'. None when it does not exist or the caller may not see it.
std::optional<platform::backend::Document> readableRoute(const WriteRequest& r, const QString& wallId,
                                                         const QString& routeId) {
  const QString wallPath = QStringLiteral("walls/") + wallId;
  const std::optional<platform::backend::Document> wall = r.getBefore(wallPath);
  std::optional<platform::backend::Document> route = r.getBefore(wallPath + QStringLiteral("/routes/") + routeId);
  if (!wall || !route) return std::nullopt;
  const QString& me = r.caller.uid;
  const bool wallCreator = names(wall->data, QStringLiteral("creatorId"), me);
  if (isHidden(wall->data) && !wallCreator && !isAdministrator(r)) return std::nullopt;
  if (isHidden(route->data) && !names(route->data, QStringLiteral("creatorId"), me) && !wallCreator) {
    bool coAuthor = false;
    const Value ids = route->data.value(QStringLiteral("coAuthorIds"));
    if (ids.type() == ValueType::Array)
      for (const Value& id : ids.toArray())
        coAuthor = coAuthor || (id.type() == ValueType::String && id.toString() == me);
    if (!coAuthor && !isAdministrator(r)) return std::nullopt;
  }
  return route;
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
  if (!isServerTime(d.value(QStringLiteral("updatedAt")), r.time) ||
      !isOptionalText(d, QStringLiteral("routeName"), 200) || !isOptionalText(d, QStringLiteral("routeGrade"), 32))
    return false;
  // A link is made for a route the caller sees, under that route's own name: whoever writes it
  // again can only restate what the route says.
  const std::optional<platform::backend::Document> route = readableRoute(r, wallId.toString(), routeId.toString());
  if (!route) return false;
  // The name as the share sheet writes it: trimmed, at most 200 characters.
  const auto name = d.constFind(QStringLiteral("routeName"));
  if (name == d.cend()) return true;
  const Value routeName = route->data.value(QStringLiteral("name"));
  return routeName.type() == ValueType::String && *name == Value(routeName.toString().trimmed().left(200));
}

}  // namespace

void addShortLinkRules(platform::backend::AccessRules& rules) {
  rules.allowReadCollection(QStringLiteral("shortLinks"), &isSignedIn);
  rules.allowWrite(QStringLiteral("shortLinks/{slug}"), &validShortLink);
}

}  // namespace dorv::core
