#include "features/routes/backend/routes_rules.h"

#include <QSet>

#include "core/backend/rule_helpers.h"
#include "features/routes/backend/route_fields.h"

namespace dorv::routes {

namespace {

namespace docdb = platform::docdb;
using core::isServerTime;
using docdb::Document;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;
using platform::backend::AccessRules;
using platform::backend::PathParams;
using platform::backend::ReadRequest;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

constexpr qint64 kHour = 3'600'000'000;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kGradeWindow = 72 * kHour;

QString routePattern() { return QStringLiteral("walls/{wallId}/routes/{routeId}"); }
QString wallPath(const PathParams& p) { return QStringLiteral("walls/") + p.value(QStringLiteral("wallId")); }
QString routePath(const PathParams& p) {
  return wallPath(p) + QStringLiteral("/routes/") + p.value(QStringLiteral("routeId"));
}

bool isHidden(const Map& route) {
  const Value v = route.value(QStringLiteral("hidden"));
  return v.type() == ValueType::Boolean && v.toBool();
}

QList<QString> coAuthorsOf(const Map& route) {
  QList<QString> ids;
  const Value v = route.value(QStringLiteral("coAuthorIds"));
  if (v.type() != ValueType::Array) return ids;
  for (const Value& id : v.toArray())
    if (id.type() == ValueType::String && !id.toString().isEmpty()) ids.append(id.toString());
  return ids;
}

bool isCreator(const Map& route, const QString& uid) {
  return !uid.isEmpty() && core::fieldText(route, QStringLiteral("creatorId")) == uid;
}
bool isCoAuthor(const Map& route, const QString& uid) { return !uid.isEmpty() && coAuthorsOf(route).contains(uid); }
bool isAuthor(const Map& route, const QString& uid) { return isCreator(route, uid) || isCoAuthor(route, uid); }

bool createdWall(const std::optional<Document>& wall, const QString& uid) {
  return wall && !uid.isEmpty() && core::fieldText(wall->data, QStringLiteral("creatorId")) == uid;
}

bool isHiddenWall(const Map& wall) {
  const Value v = wall.value(QStringLiteral("hidden"));
  return v.type() == ValueType::Boolean && v.toBool();
}

// ---- reads ----

// The wall's own read rule: a hidden wall, and all that hangs below it, is its creator's and the
// administrators'. A missing wall tells nothing.
bool mayReadWall(const ReadRequest& r, const std::optional<Document>& wall) {
  if (!wall || !isHiddenWall(wall->data)) return true;
  return createdWall(wall, r.caller.uid) || core::readerIsAdministrator(r);
}

// A route is read by whoever may read its wall; a hidden one (and what hangs below it) only by its
// authors and whoever may delete its wall.
bool mayReadRoute(const ReadRequest& r, const QString& wall, const Map& route) {
  const std::optional<Document>& stored = r.get(wall);
  if (!mayReadWall(r, stored)) return false;
  if (!isHidden(route) || isAuthor(route, r.caller.uid)) return true;
  if (createdWall(stored, r.caller.uid)) return true;
  return core::readerIsAdministrator(r);
}

bool routeReadable(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  if (!r.resource) return mayReadWall(r, r.get(wallPath(r.params)));
  return mayReadRoute(r, wallPath(r.params), r.resource->data);
}

bool commentReadable(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  const std::optional<Document>& route = r.get(routePath(r.params));
  if (!route) return mayReadWall(r, r.get(wallPath(r.params)));
  return mayReadRoute(r, wallPath(r.params), route->data);
}

// A climber's statistics record of a route is theirs to read, and everyone else's only while they
// may read the route it names (and its wall): a hidden route's sends and grades are not listed.
bool statsReadable(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  if (!r.resource) return true;
  const Map& d = r.resource->data;
  if (core::fieldText(d, QStringLiteral("uid")) == r.caller.uid && !r.caller.uid.isEmpty()) return true;
  const QString wallId = core::fieldText(d, QStringLiteral("wallId"));
  const QString routeId = core::fieldText(d, QStringLiteral("routeId"));
  // A record that names no route (older ones) hides none.
  if (wallId.isEmpty() || routeId.isEmpty()) return true;
  if (wallId.contains(QLatin1Char('/')) || routeId.contains(QLatin1Char('/'))) return false;
  const QString wall = QStringLiteral("walls/") + wallId;
  const std::optional<Document>& route = r.get(wall + QStringLiteral("/routes/") + routeId);
  if (!route) return mayReadWall(r, r.get(wall));
  return mayReadRoute(r, wall, route->data);
}

// ---- what a writer may see ----

// The read rules applied to a write: the wall as stored before the batch (a hidden one is its
// creator's and the administrators'), and the route below it (a hidden one is its authors', the
// wall's creator's and the administrators'). A write never reaches what its caller may not read.
bool wallReadableBy(const WriteRequest& r, const std::optional<Document>& wall) {
  if (!wall || !isHiddenWall(wall->data)) return true;
  return createdWall(wall, r.caller.uid) || core::isAdministrator(r);
}

bool routeReadableBy(const WriteRequest& r, const Map& route, const QString& wall) {
  if (!isHidden(route) || isAuthor(route, r.caller.uid)) return true;
  return createdWall(r.getBefore(wall), r.caller.uid) || core::isAdministrator(r);
}
bool routeReadableBy(const WriteRequest& r, const Map& route) { return routeReadableBy(r, route, wallPath(r.params)); }

// ---- what an update changes ----

// Absent, null and an empty list all say "nothing": the route's reader takes them alike, and a
// full update writes the co-author lists (empty ones too) and null for an unset description.
bool saysNothing(const Map& data, const QString& key) {
  const auto it = data.constFind(key);
  return it == data.cend() || it->isNull() || (it->type() == ValueType::Array && it->toArray().isEmpty());
}

bool sameField(const Map& before, const Map& after, const QString& key) {
  if (saysNothing(before, key) && saysNothing(after, key)) return true;
  const auto a = before.constFind(key);
  const auto b = after.constFind(key);
  return a != before.cend() && b != after.cend() && a->identical(*b);
}

QSet<QString> changedFields(const Map& before, const Map& after) {
  return core::changedKeys(before, after, &sameField);
}

// Every write that sets them names its caller as the editor and the commit as its time.
bool editorFieldsValid(const WriteRequest& r, const QSet<QString>& changed) {
  const Map& after = r.after->data;
  if (changed.contains(QStringLiteral("updatedBy")) && after.value(QStringLiteral("updatedBy")) != Value(r.caller.uid))
    return false;
  if (changed.contains(QStringLiteral("updatedAt")) && !isServerTime(after.value(QStringLiteral("updatedAt")), r.time))
    return false;
  return true;
}

// The bookkeeping an edit of the route page writes with its one change (the map position goes
// through the route's merging update, the grade through its own update).
const QSet<QString>& syncFields() {
  static const QSet<QString> fields = {QStringLiteral("updatedAt"),          QStringLiteral("updatedAtClientMs"),
                                       QStringLiteral("updatedBy"),          QStringLiteral("syncRevision"),
                                       QStringLiteral("lastConflictFields"), QStringLiteral("lastConflictCount")};
  return fields;
}

bool isInteger(const Value& v) { return v.type() == ValueType::Integer; }

// A narrow change by any climber: only `content` and the bookkeeping change, the bookkeeping in
// its forms.
bool changesOnly(const WriteRequest& r, const QSet<QString>& changed, const QSet<QString>& content) {
  for (const QString& key : changed)
    if (!content.contains(key) && !syncFields().contains(key)) return false;
  if (!editorFieldsValid(r, changed)) return false;
  const Map& before = r.before->data;
  const Map& after = r.after->data;
  if (changed.contains(QStringLiteral("syncRevision"))) {
    const Value was = before.value(QStringLiteral("syncRevision"));
    const Value is = after.value(QStringLiteral("syncRevision"));
    if (!isInteger(is) || is.toInt() != (isInteger(was) ? was.toInt() : 0) + 1) return false;
  }
  if (changed.contains(QStringLiteral("updatedAtClientMs")) &&
      !isInteger(after.value(QStringLiteral("updatedAtClientMs"))))
    return false;
  if (changed.contains(QStringLiteral("lastConflictCount")) &&
      !isInteger(after.value(QStringLiteral("lastConflictCount"))))
    return false;
  if (changed.contains(QStringLiteral("lastConflictFields")) &&
      !saysNothing(after, QStringLiteral("lastConflictFields")) &&
      after.value(QStringLiteral("lastConflictFields")).type() != ValueType::Array)
    return false;
  return true;
}

// ---- co-authors ----

// No one becomes a co-author of a creator they have refused (`coAuthorBlocks/{them}_{creator}`).
// The entries a route already had under the same creator were judged when they were added.
bool coAuthorsAccepted(const WriteRequest& r) {
  const Map& after = r.after->data;
  const QString creator = core::fieldText(after, QStringLiteral("creatorId"));
  if (creator.isEmpty()) return true;
  QList<QString> known;
  if (r.before && core::fieldText(r.before->data, QStringLiteral("creatorId")) == creator)
    known = coAuthorsOf(r.before->data);
  for (const QString& id : coAuthorsOf(after)) {
    if (known.contains(id)) continue;
    if (r.getAfter(QStringLiteral("coAuthorBlocks/") + id + QLatin1Char('_') + creator)) return false;
  }
  return true;
}

// ---- route writes ----

// Routes created in the caller's current day before this batch, and this batch's routes, stay
// within the daily limit. A day 24 hours old or more is over, as is one that never started (as a
// wall's week): it counts as none, and the counters trigger starts a new one with this route.
bool withinDailyLimit(const WriteRequest& r) {
  qint64 count = 0;
  if (const std::optional<Document> counters = core::creationCountsBefore(r, r.caller.uid)) {
    const Value stored = counters->data.value(QStringLiteral("routesCount"));
    if (stored.isNumber()) count = stored.toInt();
    const Value start = counters->data.value(QStringLiteral("routesDayStart"));
    if (start.type() != ValueType::Timestamp || r.time.micros - start.toTimestamp().micros >= kDay) count = 0;
  }
  return count + core::creationsInBatch(r, routePattern()) <= kDailyRouteLimit;
}

bool validCreation(const WriteRequest& r) {
  if (!r.caller.signedIn() || !r.after) return false;
  const Map& d = r.after->data;
  const Value me(r.caller.uid);
  if (d.value(QStringLiteral("creatorId")) != me) return false;
  if (d.contains(QStringLiteral("updatedBy")) && d.value(QStringLiteral("updatedBy")) != me) return false;
  if (d.contains(QStringLiteral("updatedAt")) && !isServerTime(d.value(QStringLiteral("updatedAt")), r.time))
    return false;
  const Value revision = d.value(QStringLiteral("syncRevision"));
  if (!isInteger(revision) || revision.toInt() != 1) return false;
  if (!core::allFieldsValid(routeFields(), d)) return false;
  if (d.value(QStringLiteral("wallId")) != Value(r.params.value(QStringLiteral("wallId")))) return false;
  if (!d.contains(QStringLiteral("name")) || !d.contains(QStringLiteral("grade"))) return false;
  const Value hidden = d.value(QStringLiteral("hidden"));
  if (hidden.type() != ValueType::Boolean) return false;
  if (hidden.toBool() ? d.contains(QStringLiteral("visibleSince"))
                      : !isServerTime(d.value(QStringLiteral("visibleSince")), r.time))
    return false;
  // Routes of a finished competition are not counted against their creator's day; a route the
  // route editor creates never claims that origin.
  if (d.contains(QStringLiteral("sourceCompetitionId"))) return false;
  // On an existing wall the caller may read: a hidden wall takes routes from its creator alone.
  const std::optional<Document> wallBefore = r.getBefore(wallPath(r.params));
  const std::optional<Document> wall = wallBefore ? wallBefore : r.getAfter(wallPath(r.params));
  if (!wall || !r.getAfter(wallPath(r.params)) || !wallReadableBy(r, wall)) return false;
  return coAuthorsAccepted(r) && withinDailyLimit(r);
}

// The route form of a finished competition's boulder: the route's fields and its origin.
const core::FieldTable& migratedRouteFields() {
  static const core::FieldTable table = [] {
    core::FieldTable t = routeFields();
    t.insert(QStringLiteral("sourceCompetitionId"), core::field::text(1, 128));
    return t;
  }();
  return table;
}

// A finished competition's boulder made a route of a wall: by its author, a member of that
// competition's team (creator or co-organizer), on a wall the author may read. These routes do
// not count against the author's day, so they need no stamp; the counters trigger leaves them out.
bool migratedRouteCreate(const WriteRequest& r) {
  if (r.op != WriteOp::Create || !r.caller.signedIn() || !r.after) return false;
  const Map& d = r.after->data;
  const QString compId = core::fieldText(d, QStringLiteral("sourceCompetitionId"));
  if (compId.isEmpty() || compId.contains(QLatin1Char('/'))) return false;
  if (d.value(QStringLiteral("creatorId")) != Value(r.caller.uid)) return false;
  if (!core::allFieldsValid(migratedRouteFields(), d)) return false;
  if (d.value(QStringLiteral("wallId")) != Value(r.params.value(QStringLiteral("wallId")))) return false;
  if (!d.contains(QStringLiteral("name")) || !d.contains(QStringLiteral("grade"))) return false;
  for (const char* own : {"hidden", "visibleSince", "syncRevision", "updatedBy", "updatedAt"})
    if (d.contains(QString::fromLatin1(own))) return false;
  const std::optional<Document> comp = r.getBefore(QStringLiteral("competitions/") + compId);
  if (!comp || core::fieldText(comp->data, QStringLiteral("status")) != QLatin1String("finished")) return false;
  const bool inTeam = core::fieldText(comp->data, QStringLiteral("creatorId")) == r.caller.uid ||
                      coAuthorsOf(comp->data).contains(r.caller.uid);
  if (!inTeam) return false;
  const std::optional<Document> wall = r.getBefore(wallPath(r.params));
  if (!wall || !r.getAfter(wallPath(r.params)) || !wallReadableBy(r, wall)) return false;
  return coAuthorsAccepted(r);
}

// The edit screen's whole-route update, by the route's authors or an administrator.
bool fullUpdate(const WriteRequest& r, const QSet<QString>& changed) {
  const Map& before = r.before->data;
  const bool authored = isAuthor(before, r.caller.uid);
  if (!authored && !core::isAdministrator(r)) return false;
  // Handing the route to another creator is the creator's (or an administrator's) decision.
  if (changed.contains(QStringLiteral("creatorId")) && !isCreator(before, r.caller.uid) && !core::isAdministrator(r))
    return false;
  // Visibility has writes of its own; the competition origin decides what the counters count.
  for (const char* kept : {"hidden", "visibleSince", "sourceCompetitionId"})
    if (changed.contains(QString::fromLatin1(kept))) return false;
  return editorFieldsValid(r, changed) && coAuthorsAccepted(r);
}

// Any climber may put a route on the wall's map while it has no position there.
bool mapPositionSet(const WriteRequest& r, const QSet<QString>& changed) {
  const Map& before = r.before->data;
  const Map& after = r.after->data;
  if (!saysNothing(before, QStringLiteral("mapX")) && !saysNothing(before, QStringLiteral("mapY"))) return false;
  if (!after.value(QStringLiteral("mapX")).isNumber() || !after.value(QStringLiteral("mapY")).isNumber()) return false;
  return changesOnly(r, changed, {QStringLiteral("mapX"), QStringLiteral("mapY")});
}

// Any climber may grade a route without a grade, and change a grade within 72 hours of its
// setting, by the server's clock. A first grade opens the window at the commit; a change inside
// it keeps its start or restarts it; going back to "?" closes it.
bool gradeSet(const WriteRequest& r, const QSet<QString>& changed) {
  const Map& before = r.before->data;
  const Map& after = r.after->data;
  const QString unknown = QStringLiteral("?");
  if (!changed.contains(QStringLiteral("grade"))) return false;
  const Value grade = after.value(QStringLiteral("grade"));
  if (grade.type() != ValueType::String || grade.toString().isEmpty()) return false;
  const bool wasUnknown = core::fieldText(before, QStringLiteral("grade")) == unknown;
  const Value setAt = before.value(QStringLiteral("gradeSetAt"));
  const bool windowOpen =
      setAt.type() == ValueType::Timestamp && r.time.micros - setAt.toTimestamp().micros < kGradeWindow;
  if (!wasUnknown && !windowOpen) return false;
  const QString setAtKey = QStringLiteral("gradeSetAt");
  if (grade.toString() == unknown) {
    if (after.contains(setAtKey)) return false;
  } else if (wasUnknown || changed.contains(setAtKey)) {
    if (!isServerTime(after.value(setAtKey), r.time)) return false;
  }
  return changesOnly(r, changed, {QStringLiteral("grade"), setAtKey});
}

// Publishing: "hidden" false and visible since the commit, by the creator or by a co-author who
// has a statistics record of the route. Hiding again (keeping the old visible-since) is the
// creator's.
bool visibilitySet(const WriteRequest& r, const QSet<QString>& changed) {
  const Map& before = r.before->data;
  const Map& after = r.after->data;
  if (changed.isEmpty()) return false;
  for (const QString& key : changed)
    if (key != QStringLiteral("hidden") && key != QStringLiteral("visibleSince")) return false;
  const Value hidden = after.value(QStringLiteral("hidden"));
  if (hidden.type() != ValueType::Boolean) return false;
  const QString me = r.caller.uid;
  if (hidden.toBool()) return isCreator(before, me) && !changed.contains(QStringLiteral("visibleSince"));
  if (!isServerTime(after.value(QStringLiteral("visibleSince")), r.time)) return false;
  if (isCreator(before, me)) return true;
  return isHidden(before) && isCoAuthor(before, me) &&
         r.getBefore(QStringLiteral("userRouteStats/") + me + QLatin1Char('_') +
                     r.params.value(QStringLiteral("routeId")))
             .has_value();
}

// The route's creator, the wall's creator and administrators delete it; a route already gone
// takes no harm from another delete.
bool mayDeleteRoute(const WriteRequest& r) {
  if (!r.before) return true;
  if (isCreator(r.before->data, r.caller.uid)) return true;
  if (createdWall(r.getBefore(wallPath(r.params)), r.caller.uid)) return true;
  return core::isAdministrator(r);
}

bool routeWrite(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  if (r.op != WriteOp::Create) {
    if (!wallReadableBy(r, r.getBefore(wallPath(r.params)))) return false;
    if (r.before && !routeReadableBy(r, r.before->data)) return false;
  }
  switch (r.op) {
    case WriteOp::Create:
      return validCreation(r);
    case WriteOp::Delete:
      return mayDeleteRoute(r);
    case WriteOp::Update:
      break;
  }
  if (!r.before || !r.after) return false;
  const QSet<QString> changed = changedFields(r.before->data, r.after->data);
  // Whoever writes, what they write has the route's forms; what every route shows stays.
  if (!core::changedFieldsValid(routeFields(), r.after->data, changed)) return false;
  for (const char* kept : {"name", "grade", "creatorId", "wallId"})
    if (changed.contains(QString::fromLatin1(kept)) && !r.after->data.contains(QString::fromLatin1(kept))) return false;
  return fullUpdate(r, changed) || visibilitySet(r, changed) || mapPositionSet(r, changed) || gradeSet(r, changed);
}

// A new comment: none under its id before, on a route that exists before and after the batch,
// exactly the comment's fields with the caller's uid, a trimmed text of 1 to 200 UTF-16 units and
// the commit's time. commentWrite has checked that the caller may read the wall and the route;
// the comment rate-limit stamp of the same batch is checked around the whole rule.
bool commentCreate(const WriteRequest& r) {
  if (r.before || !r.after) return false;
  if (!r.getBefore(routePath(r.params)) || !r.getAfter(routePath(r.params))) return false;
  const Map& d = r.after->data;
  // Exactly the comment's fields, each in its form.
  if (d.size() != commentFields().size() || !core::allFieldsValid(commentFields(), d)) return false;
  if (core::fieldText(d, QStringLiteral("uid")) != r.caller.uid) return false;
  const QString body = core::fieldText(d, QStringLiteral("text"));
  if (body != body.trimmed() || body.isEmpty() || body.size() > 200) return false;
  return isServerTime(d.value(QStringLiteral("createdAt")), r.time);
}

// A comment is created by its author (commentCreate), never changed, and deleted by its author,
// the route's creator, the wall's creator or an administrator.
bool commentWrite(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  // The comment's route and wall as they were: what the caller may not read, they do not write below.
  if (!wallReadableBy(r, r.getBefore(wallPath(r.params)))) return false;
  if (const std::optional<Document> route = r.getBefore(routePath(r.params)); route && !routeReadableBy(r, route->data))
    return false;
  if (r.op == WriteOp::Create) return commentCreate(r);
  if (r.op != WriteOp::Delete) return false;
  if (r.before && core::fieldText(r.before->data, QStringLiteral("uid")) == r.caller.uid) return true;
  if (const std::optional<Document> route = r.getBefore(routePath(r.params));
      route && isCreator(route->data, r.caller.uid))
    return true;
  if (createdWall(r.getBefore(wallPath(r.params)), r.caller.uid)) return true;
  return core::isAdministrator(r);
}

// ---- statistics records and co-author blocks ----

// A climber's record of one route: under "{uid}_{routeId}", naming them, a route of the wall it
// names that exists and that they may read, and its counts in their bounds. Deleting their own
// record needs no route (the orphan clean-up removes those of deleted routes).
bool ownStatsRecord(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const Value me(r.caller.uid);
  if (r.before && r.before->data.value(QStringLiteral("uid")) != me) return false;
  if (!r.after) return r.before || core::idNamesCaller(r.caller, r.params.value(QStringLiteral("id")));
  const Map& d = r.after->data;
  if (d.value(QStringLiteral("uid")) != me || !core::allFieldsValid(statsFields(), d)) return false;
  const QString routeId = core::fieldText(d, QStringLiteral("routeId"));
  const QString wallId = core::fieldText(d, QStringLiteral("wallId"));
  if (routeId.isEmpty() || wallId.isEmpty()) return false;
  if (r.params.value(QStringLiteral("id")) != r.caller.uid + QLatin1Char('_') + routeId) return false;
  const QString wall = QStringLiteral("walls/") + wallId;
  const std::optional<Document> route = r.getAfter(wall + QStringLiteral("/routes/") + routeId);
  if (!route || !r.getBefore(wall) || !wallReadableBy(r, r.getBefore(wall))) return false;
  return routeReadableBy(r, route->data, wall);
}

bool blockReadable(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  const QString& me = r.caller.uid;
  if (r.resource)
    return core::fieldText(r.resource->data, QStringLiteral("blockerId")) == me ||
           core::fieldText(r.resource->data, QStringLiteral("blockedId")) == me;
  // Whether a block exists is asked by either side before there is one.
  const QString id = r.params.value(QStringLiteral("blockId"));
  return id.startsWith(me + QLatin1Char('_')) || id.endsWith(QLatin1Char('_') + me);
}

bool blockWrite(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const QString& me = r.caller.uid;
  const QString id = r.params.value(QStringLiteral("blockId"));
  if (r.before && core::fieldText(r.before->data, QStringLiteral("blockerId")) != me) return false;
  if (r.op == WriteOp::Delete) return r.before || core::idNamesCaller(r.caller, id);
  const Map& d = r.after->data;
  if (d.size() != 3 || core::fieldText(d, QStringLiteral("blockerId")) != me) return false;
  const QString blocked = core::fieldText(d, QStringLiteral("blockedId"));
  return !blocked.isEmpty() && id == me + QLatin1Char('_') + blocked &&
         isServerTime(d.value(QStringLiteral("createdAt")), r.time);
}

}  // namespace

void addRoutesRules(AccessRules& rules) {
  rules.allowRead(routePattern(), &routeReadable);
  rules.allowWrite(routePattern(), core::requireRateLimitStamp(QStringLiteral("route"), &routeWrite));
  rules.allowWrite(routePattern(), &migratedRouteCreate);

  const QString comments = routePattern() + QStringLiteral("/comments/{commentId}");
  rules.allowRead(comments, &commentReadable);
  rules.allowWrite(comments, core::requireRateLimitStamp(QStringLiteral("comment"), &commentWrite));

  rules.allowRead(QStringLiteral("userRouteStats/{id}"), &statsReadable);
  rules.allowWrite(QStringLiteral("userRouteStats/{id}"), &ownStatsRecord);
  // Outdoor records are only read here: signed-in climbers see them, nobody writes them.
  rules.allowReadCollection(QStringLiteral("outdoorStats"), &core::isSignedIn);
  // The backend keeps each route's grade tally; the application only reads it.
  rules.allowReadCollection(QStringLiteral("gradeVotes"), &core::isSignedIn);

  rules.allowRead(QStringLiteral("coAuthorBlocks/{blockId}"), &blockReadable);
  rules.allowWrite(QStringLiteral("coAuthorBlocks/{blockId}"), &blockWrite);
}

}  // namespace dorv::routes
