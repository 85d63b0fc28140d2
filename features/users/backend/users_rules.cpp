#include "features/users/backend/users_rules.h"

#include "core/backend/rule_helpers.h"
#include "features/users/backend/user_fields.h"

namespace dorv::users {

namespace {

namespace docdb = platform::docdb;
using core::isOwner;
using core::isServerTime;
using docdb::Value;
using docdb::ValueType;
using platform::backend::AccessRules;
using platform::backend::Document;
using platform::backend::ReadRequest;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

bool sameField(const std::optional<Document>& before, const std::optional<Document>& after, const QString& key) {
  const bool had = before && before->data.contains(key);
  const bool has = after && after->data.contains(key);
  if (had != has) return false;
  return !had || before->data.value(key).identical(after->data.value(key));
}

bool isZero(const Value& value) { return value.type() == ValueType::Integer && value.toInt() == 0; }

// The presence fields keep the presence service's forms, whichever rule lets the write through:
// "isOnline" a boolean, "lastSeenAt" the server's time of the write.
bool presenceFieldsValid(const WriteRequest& r) {
  if (!r.after) return true;
  const docdb::Map& d = r.after->data;
  const QString online = QStringLiteral("isOnline"), seen = QStringLiteral("lastSeenAt");
  if (!sameField(r.before, r.after, online) && d.contains(online) && d.value(online).type() != ValueType::Boolean)
    return false;
  if (!sameField(r.before, r.after, seen) && d.contains(seen) && !isServerTime(d.value(seen), r.time)) return false;
  return true;
}

// The training totals only grow, and by what one write of the training timer adds: a finished
// workout counts 1, a flush of trained time at most a week of seconds. Each is a whole number.
bool trainingTotalsValid(const WriteRequest& r) {
  if (!r.after) return true;
  const struct {
    const char* field;
    qint64 maxStep;
  } totals[] = {{"completedTrainings", 1}, {"trainingDurationSeconds", 7 * 24 * 3600}};
  for (const auto& total : totals) {
    const QString key = QString::fromLatin1(total.field);
    if (sameField(r.before, r.after, key) || !r.after->data.contains(key)) continue;
    const Value& now = r.after->data.value(key);
    if (now.type() != ValueType::Integer) return false;
    qint64 was = 0;
    if (r.before && r.before->data.contains(key)) {
      const Value& before = r.before->data.value(key);
      if (before.type() == ValueType::Integer) was = before.toInt();
    }
    if (now.toInt() < was || now.toInt() - was > total.maxStep) return false;
  }
  return true;
}

}  // namespace

const QStringList& userBackendOnlyFields() {
  static const QStringList fields = {QStringLiteral("supportTierId"), QStringLiteral("supportTierCents"),
                                     QStringLiteral("supportTierUpdatedAt"), QStringLiteral("supportBadgeIds"),
                                     QStringLiteral("searchKeys")};
  return fields;
}

void addUsersRules(AccessRules& rules) {
  rules.allowReadCollection(QStringLiteral("users"), &core::isSignedIn);
  rules.allowRead(QStringLiteral("users/{uid}"), [](const ReadRequest& r) { return r.caller.signedIn(); });
  rules.allowWrite(QStringLiteral("users/{uid}"), [](const WriteRequest& r) {
    if (!isOwner(r.caller, r.params)) return false;
    if (r.op == WriteOp::Delete) return true;
    for (const QString& key : userBackendOnlyFields())
      if (!sameField(r.before, r.after, key)) return false;
    // What the write changes has the user document's forms; keys it does not know are refused.
    if (r.after) {
      const docdb::Map& after = r.after->data;
      if (!core::changedFieldsValid(userFields(), after,
                                    core::changedKeys(r.before ? r.before->data : docdb::Map(), after)))
        return false;
      const QString uid = QStringLiteral("uid");
      if (!sameField(r.before, r.after, uid) && after.contains(uid) && after.value(uid) != Value(r.caller.uid))
        return false;
    }
    return presenceFieldsValid(r) && trainingTotalsValid(r);
  });

  // The counts the backend keeps of deleted counters are its own.
  rules.keepPrivate(core::kCounterArchive);
  rules.allowRead(QStringLiteral("userCounters/{uid}"),
                  [](const ReadRequest& r) { return isOwner(r.caller, r.params); });
  rules.allowWrite(QStringLiteral("userCounters/{uid}"), [](const WriteRequest& r) {
    if (!isOwner(r.caller, r.params)) return false;
    // The counts hold across a delete: the document goes only with the account, in the batch that
    // deletes the user document (deleting and creating it again would start the limits afresh).
    if (r.op == WriteOp::Delete) {
      if (!r.batch) return false;
      const QString user = QStringLiteral("users/") + r.caller.uid;
      for (const platform::backend::BatchWrite& w : *r.batch)
        if (w.path == user && w.op == WriteOp::Delete) return true;
      return false;
    }
    if (r.op != WriteOp::Create || !r.after) return false;
    const docdb::Map& d = r.after->data;
    return d.size() == 4 && isZero(d.value(QStringLiteral("wallsCount"))) &&
           isZero(d.value(QStringLiteral("routesCount"))) &&
           isServerTime(d.value(QStringLiteral("wallsWeekStart")), r.time) &&
           isServerTime(d.value(QStringLiteral("routesDayStart")), r.time);
  });

  rules.allowReadCollection(QStringLiteral("roles"), &core::isSignedIn);
  rules.allowRead(QStringLiteral("roles/{uid}"), [](const ReadRequest& r) { return r.caller.signedIn(); });
}

}  // namespace dorv::users
