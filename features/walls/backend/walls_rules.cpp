#include "features/walls/backend/walls_rules.h"

#include <QSet>

#include "core/backend/data_services_rules.h"
#include "core/backend/rule_helpers.h"
#include "features/walls/backend/wall_fields.h"

namespace dorv::walls {

namespace {

namespace docdb = platform::docdb;
using core::idNamesCaller;
using core::isAdministrator;
using core::isServerTime;
using core::readerIsAdministrator;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;
using docdb::ValueType;
using platform::backend::AccessRules;
using platform::backend::Caller;
using platform::backend::Document;
using platform::backend::ReadRequest;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

constexpr qint64 kAuthorWindowMicros = 72LL * 3600 * 1'000'000;
constexpr qsizetype kReasonMaxLength = 500;

const QString kCreatorId = QStringLiteral("creatorId");
const QString kHidden = QStringLiteral("hidden");
const QString kVisibleSince = QStringLiteral("visibleSince");
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kRouteCount = QStringLiteral("routeCount");
const QString kPlaceId = QStringLiteral("placeId");
const QString kMapImageUrl = QStringLiteral("mapImageUrl");

// What the wall's edit page lets anybody signed in change.
const QSet<QString>& communityFields() {
  static const QSet<QString> fields = {
      QStringLiteral("name"),      QStringLiteral("description"),  QStringLiteral("imageUrl"),
      QStringLiteral("photoUrls"), QStringLiteral("openingHours"), QStringLiteral("location"),
      QStringLiteral("country"),   QStringLiteral("lat"),          QStringLiteral("lng")};
  return fields;
}

// Keys of older documents that every edit removes; nobody sets them again.
const QSet<QString>& removedOnEdit() {
  static const QSet<QString> fields = {QStringLiteral("wallType"), QStringLiteral("sectorName"),
                                       QStringLiteral("rockBio")};
  return fields;
}

// The creator's and the administrators': who made the wall, when, and whether others see it.
const QSet<QString>& creatorFields() {
  static const QSet<QString> fields = {kCreatorId, QStringLiteral("creatorName"), kCreatedAt, kHidden, kVisibleSince};
  return fields;
}

// Keys only the backend writes (a new wall carries none of them).
const QSet<QString>& readOnlyFields() {
  static const QSet<QString> fields = {QStringLiteral("competitionId"),  QStringLiteral("sectors"),
                                       QStringLiteral("rock"),           QStringLiteral("district"),
                                       QStringLiteral("tint"),           QStringLiteral("autoImageUrl"),
                                       QStringLiteral("sectorCovers"),   QStringLiteral("communityImageUrl"),
                                       QStringLiteral("sectorCommunity")};
  return fields;
}

bool isHidden(const Map& wall) {
  const Value v = wall.value(kHidden);
  return v.type() == ValueType::Boolean && v.toBool();
}

bool isCreator(const Caller& caller, const Map& wall) {
  return caller.signedIn() && wall.value(kCreatorId) == Value(caller.uid);
}

// A stored text that is not blank: a place link or wall map is "set" only then.
bool hasText(const Map& data, const QString& key) {
  const Value v = data.value(key);
  return v.type() == ValueType::String && !v.toString().trimmed().isEmpty();
}

bool isText(const Map& data, const QString& key) {
  const auto it = data.constFind(key);
  return it != data.constEnd() && it->type() == ValueType::String;
}

bool sameField(const Map& before, const Map& after, const QString& key) {
  return core::identicalField(before, after, key);
}

using core::changedKeys;

bool isZero(const Value& v) { return v.type() == ValueType::Integer && v.toInt() == 0; }

bool mayReadWall(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  // A missing wall tells nothing: its get answers "not found", which the orphan clean-up relies on.
  if (!r.resource || !isHidden(r.resource->data)) return true;
  return isCreator(r.caller, r.resource->data) || readerIsAdministrator(r);
}

bool mayCreateWall(const WriteRequest& r) {
  const Map& wall = r.after->data;
  if (!isCreator(r.caller, wall)) return false;
  if (!isZero(wall.value(kRouteCount))) return false;
  const Value hidden = wall.value(kHidden);
  if (hidden.type() != ValueType::Boolean) return false;
  if (hidden.toBool() ? wall.contains(kVisibleSince) : !isServerTime(wall.value(kVisibleSince), r.time)) return false;
  // The creating device's clock: a timestamp, not held to the server's time.
  if (wall.value(kCreatedAt).type() != ValueType::Timestamp) return false;
  for (const QString& key : readOnlyFields())
    if (wall.contains(key)) return false;
  if (!core::allFieldsValid(wallFields(), wall)) return false;
  // The backend counts each wall in its commit (the walls trigger); this batch's walls count here.
  const qint64 earlier = wallsCreatedThisWeek(core::creationCountsBefore(r, r.caller.uid), r.time);
  return earlier + core::creationsInBatch(r, QStringLiteral("walls/{wallId}")) <= kWallsPerWeek;
}

// The creator or an administrator changes who made the wall and whether it is seen; the creator
// hides only within 72 hours of its becoming visible, publishes at any time.
bool visibilityChangeAllowed(const WriteRequest& r, const Map& before, const Map& after, bool administrator) {
  const bool wasHidden = isHidden(before);
  const bool hidden = isHidden(after);
  if (!sameField(before, after, kHidden) && after.value(kHidden).type() != ValueType::Boolean) return false;
  const bool publishing = wasHidden && !hidden;
  if (publishing != !sameField(before, after, kVisibleSince)) return false;
  if (publishing && !isServerTime(after.value(kVisibleSince), r.time)) return false;
  if (!wasHidden && hidden && !administrator) {
    // A wall that became visible before "visibleSince" was kept has been visible since its creation.
    const Value since = before.value(kVisibleSince);
    const qint64 start =
        since.type() == ValueType::Timestamp ? since.toTimestamp().micros : r.before->createTime.micros;
    if (r.time.micros - start >= kAuthorWindowMicros) return false;
  }
  if (!sameField(before, after, kCreatedAt) && after.value(kCreatedAt).type() != ValueType::Timestamp) return false;
  return true;
}

bool mayUpdateWall(const WriteRequest& r) {
  const Map& before = r.before->data;
  const Map& after = r.after->data;
  const QSet<QString> changed = changedKeys(before, after);
  if (!core::changedFieldsValid(wallFields(), after, changed)) return false;
  // What every wall shows stays: an edit replaces these, never removes them.
  static const QSet<QString> kept = {QStringLiteral("name"),
                                     QStringLiteral("country"),
                                     kCreatorId,
                                     QStringLiteral("creatorName"),
                                     kCreatedAt,
                                     kHidden};
  for (const QString& key : kept)
    if (changed.contains(key) && !after.contains(key)) return false;
  // Community edits of another's wall are spaced out by the stamp the backend leaves at each.
  if (!isCreator(r.caller, before) && !isAdministrator(r)) {
    const std::optional<Document> stamps = r.getBefore(QStringLiteral("rateLimits/") + r.caller.uid);
    const Value last = stamps ? stamps->data.value(QStringLiteral("wallEdit")) : Value();
    if (last.type() == ValueType::Timestamp &&
        r.time.micros - last.toTimestamp().micros < core::kWallEditIntervalMicros)
      return false;
  }
  bool needsOwner = false;
  for (const QString& key : changed) {
    if (communityFields().contains(key)) continue;
    if (removedOnEdit().contains(key)) {
      if (after.contains(key)) return false;
      continue;
    }
    // A place link or a wall map may be added by anybody; once set, it is the owner's.
    if (key == kPlaceId || key == kMapImageUrl) {
      if (hasText(before, key)) needsOwner = true;
      continue;
    }
    if (creatorFields().contains(key)) {
      needsOwner = true;
      continue;
    }
    // "routeCount", the read-only keys and anything unknown are the backend's.
    return false;
  }
  if (!needsOwner) return true;
  const bool administrator = isAdministrator(r);
  if (!administrator && !isCreator(r.caller, before)) return false;
  return visibilityChangeAllowed(r, before, after, administrator);
}

bool mayDeleteWall(const WriteRequest& r) {
  if (isAdministrator(r)) return true;
  if (!isCreator(r.caller, r.before->data)) return false;
  return isHidden(r.before->data) || r.time.micros - r.before->createTime.micros < kAuthorWindowMicros;
}

// The read rule applied to a write: a hidden wall, as stored, is changed and deleted by those
// who may read it only.
bool readableBeforeWrite(const WriteRequest& r) {
  if (!r.before || !isHidden(r.before->data)) return true;
  return isCreator(r.caller, r.before->data) || isAdministrator(r);
}

bool mayWriteWall(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  if (!readableBeforeWrite(r)) return false;
  switch (r.op) {
    case WriteOp::Create:
      return r.after && mayCreateWall(r);
    case WriteOp::Update:
      return r.before && r.after && mayUpdateWall(r);
    case WriteOp::Delete:
      return r.before && mayDeleteWall(r);
  }
  return false;
}

// The wall's creator or an administrator, for the deletion request of a wall.
bool ownsWall(const WriteRequest& r, const std::optional<Document>& wall) {
  return (wall && isCreator(r.caller, wall->data)) || isAdministrator(r);
}

bool mayReadDeletionRequest(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  if (r.resource && r.resource->data.value(QStringLiteral("requesterId")) == Value(r.caller.uid)) return true;
  if (readerIsAdministrator(r)) return true;
  // That no request exists is the wall owner's to learn, as the request itself would be.
  if (!r.resource) {
    const std::optional<Document>& wall = r.get(QStringLiteral("walls/") + r.params.value(QStringLiteral("wallId")));
    return wall && isCreator(r.caller, wall->data);
  }
  return false;
}

bool validDeletionRequest(const WriteRequest& r) {
  const Map& d = r.after->data;
  static const QStringList keys = {QStringLiteral("wallId"),
                                   QStringLiteral("wallName"),
                                   QStringLiteral("requesterId"),
                                   QStringLiteral("requesterName"),
                                   QStringLiteral("reason"),
                                   QStringLiteral("status"),
                                   kCreatedAt};
  if (d.size() != keys.size()) return false;
  for (const QString& key : keys)
    if (!d.contains(key)) return false;
  return d.value(QStringLiteral("wallId")) == Value(r.params.value(QStringLiteral("wallId"))) &&
         d.value(QStringLiteral("requesterId")) == Value(r.caller.uid) && isText(d, QStringLiteral("wallName")) &&
         isText(d, QStringLiteral("requesterName")) && isText(d, QStringLiteral("reason")) &&
         d.value(QStringLiteral("reason")).toString().size() <= kReasonMaxLength &&
         d.value(QStringLiteral("status")) == Value(QStringLiteral("pending")) &&
         isServerTime(d.value(kCreatedAt), r.time);
}

bool mayWriteDeletionRequest(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const QString wallPath = QStringLiteral("walls/") + r.params.value(QStringLiteral("wallId"));
  const bool requester = r.before && r.before->data.value(QStringLiteral("requesterId")) == Value(r.caller.uid);
  if (r.op == WriteOp::Delete) return requester || isAdministrator(r);
  // A request replaces another only when it is the caller's own (or an administrator's to change).
  if (r.before && !requester && !isAdministrator(r)) return false;
  return validDeletionRequest(r) && ownsWall(r, r.getBefore(wallPath));
}

// A favourite of `ownerField`'s user, under the id "{uid}_{target}", with exactly `keys`.
struct FavoriteForm {
  QString targetField;   // "wallId" or "routeId": the id's part after the uid
  QStringList keys;      // every key of the document
  QString nullableText;  // a key that may also be null (the wall's picture)
};

bool ownedByCaller(const Caller& caller, const std::optional<Document>& d) {
  return d && d->data.value(QStringLiteral("userId")) == Value(caller.uid);
}

bool validFavorite(const WriteRequest& r, const FavoriteForm& form) {
  const QString id = r.params.value(QStringLiteral("id"));
  if (r.op == WriteOp::Delete) return r.before ? ownedByCaller(r.caller, r.before) : idNamesCaller(r.caller, id);
  if (!r.after || !idNamesCaller(r.caller, id)) return false;
  if (r.before && !ownedByCaller(r.caller, r.before)) return false;
  const Map& d = r.after->data;
  if (d.size() != form.keys.size()) return false;
  for (const QString& key : form.keys) {
    if (!d.contains(key)) return false;
    if (key == kCreatedAt) continue;
    if (key == form.nullableText && d.value(key).isNull()) continue;
    if (!isText(d, key)) return false;
  }
  const QString target = d.value(form.targetField).toString();
  return !target.isEmpty() && id == r.caller.uid + QLatin1Char('_') + target && ownedByCaller(r.caller, r.after) &&
         isServerTime(d.value(kCreatedAt), r.time);
}

bool mayReadRouteFavorite(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  if (r.resource) return r.resource->data.value(QStringLiteral("userId")) == Value(r.caller.uid);
  return idNamesCaller(r.caller, r.params.value(QStringLiteral("id")));
}

}  // namespace

bool wallsWeekIsOver(const Map& counters, Timestamp at) {
  const Value start = counters.value(QStringLiteral("wallsWeekStart"));
  return start.type() != ValueType::Timestamp || at.micros - start.toTimestamp().micros >= kWallsWeekMicros;
}

qint64 wallsCreatedThisWeek(const std::optional<Document>& counters, Timestamp at) {
  if (!counters || wallsWeekIsOver(counters->data, at)) return 0;
  return counters->data.value(QStringLiteral("wallsCount")).toInt();
}

void addWallsRules(AccessRules& rules) {
  rules.allowRead(QStringLiteral("walls/{wallId}"), &mayReadWall);
  rules.allowWrite(QStringLiteral("walls/{wallId}"),
                   core::requireRateLimitStamp(QStringLiteral("wall"), &mayWriteWall));

  rules.allowRead(QStringLiteral("deleteRequests/{wallId}"), &mayReadDeletionRequest);
  rules.allowWrite(QStringLiteral("deleteRequests/{wallId}"), &mayWriteDeletionRequest);

  // The pin count of a wall is a count of everyone's favourites of it, and a count sees only what
  // its caller may read: every signed-in user reads the wall favourites (who likes which wall is
  // public, as the count itself nearly is). The whole-collection rule lets the store count in SQL.
  rules.allowReadCollection(QStringLiteral("favorites"), &core::isSignedIn);
  rules.allowWrite(QStringLiteral("favorites/{id}"), [](const WriteRequest& r) {
    static const FavoriteForm form{QStringLiteral("wallId"),
                                   {QStringLiteral("userId"), QStringLiteral("wallId"), QStringLiteral("wallName"),
                                    QStringLiteral("wallImageUrl"), kCreatedAt},
                                   QStringLiteral("wallImageUrl")};
    return r.caller.signedIn() && validFavorite(r, form);
  });

  rules.allowRead(QStringLiteral("routeFavorites/{id}"), &mayReadRouteFavorite);
  rules.allowWrite(QStringLiteral("routeFavorites/{id}"), [](const WriteRequest& r) {
    static const FavoriteForm form{QStringLiteral("routeId"),
                                   {QStringLiteral("userId"), QStringLiteral("routeId"), QStringLiteral("wallId"),
                                    QStringLiteral("routeName"), kCreatedAt},
                                   QString()};
    return r.caller.signedIn() && validFavorite(r, form);
  });
}

}  // namespace dorv::walls
