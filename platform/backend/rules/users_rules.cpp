/*
 * Registers who may read and write the documents of users, userCounters and roles. Any signed-in
 * caller reads profiles and roles, while counters are read by their owner alone. Writes are judged
 * by comparing the document before and after: a profile must keep its backend-only fields as they
 * were, and counters may be created in one starting state only.
 */
#include "platform/backend/rules/users_rules.h"

namespace dorv::platform::backend {

namespace {

using docdb::Value;
using docdb::ValueType;

// The pattern of a rule that calls this must capture "{uid}", as the parameter is looked up by
// that name.
bool isOwner(const Caller& caller, const PathParams& params) {
  return caller.signedIn() && caller.uid == params.value(QStringLiteral("uid"));
}

// A missing document counts as one without the field, so creating a profile that holds the field
// is a change, and so is adding or dropping it later.
bool sameField(const std::optional<Document>& before, const std::optional<Document>& after, const QString& key) {
  const bool had = before && before->data.contains(key);
  const bool has = after && after->data.contains(key);
  if (had != has) return false;
  return !had || before->data.value(key).identical(after->data.value(key));
}

bool isServerTime(const Value& value, Timestamp time) {
  return value.type() == ValueType::Timestamp && value.toTimestamp() == time;
}

// The type is part of the test: a zero stored as another type than Integer does not pass.
bool isZero(const Value& value) { return value.type() == ValueType::Integer && value.toInt() == 0; }

}  // namespace

// The list is built on the first call and shared after that. A key added here is at once closed to
// client writes by the users rule.
const QStringList& userBackendOnlyFields() {
  static const QStringList fields = {QStringLiteral("supportTierId"), QStringLiteral("supportTierCents"),
                                     QStringLiteral("supportTierUpdatedAt"), QStringLiteral("supportBadgeIds"),
                                     QStringLiteral("searchKeys")};
  return fields;
}

void addUsersRules(AccessRules& rules) {
  auto signedIn = [](const Caller& caller, const PathParams&) { return caller.signedIn(); };
  rules.allowReadCollection(QStringLiteral("users"), signedIn);
  rules.allowRead(QStringLiteral("users/{uid}"), [](const ReadRequest& r) { return r.caller.signedIn(); });
  rules.allowWrite(QStringLiteral("users/{uid}"), [](const WriteRequest& r) {
    if (!isOwner(r.caller, r.params)) return false;
    // Deletes must pass before the comparison: nothing is left afterwards, so a profile that holds
    // "searchKeys" would count as changed.
    if (r.op == WriteOp::Delete) return true;
    for (const QString& key : userBackendOnlyFields())
      if (!sameField(r.before, r.after, key)) return false;
    return true;
  });

  rules.allowRead(QStringLiteral("userCounters/{uid}"), [](const ReadRequest& r) { return isOwner(r.caller, r.params); });
  rules.allowWrite(QStringLiteral("userCounters/{uid}"), [](const WriteRequest& r) {
    if (!isOwner(r.caller, r.params)) return false;
    if (r.op == WriteOp::Delete) return true;
    // An update is refused whatever it changes, even for the owner.
    if (r.op != WriteOp::Create || !r.after) return false;
    const docdb::Map& d = r.after->data;
    // The size check shuts out extra fields: the four named ones plus a fifth make five and fail.
    return d.size() == 4 && isZero(d.value(QStringLiteral("wallsCount"))) && isZero(d.value(QStringLiteral("routesCount"))) &&
           isServerTime(d.value(QStringLiteral("wallsWeekStart")), r.time) &&
           isServerTime(d.value(QStringLiteral("routesDayStart")), r.time);
  });

  rules.allowReadCollection(QStringLiteral("roles"), signedIn);
  rules.allowRead(QStringLiteral("roles/{uid}"), [](const ReadRequest& r) { return r.caller.signedIn(); });
}

}  // namespace dorv::platform::backend
