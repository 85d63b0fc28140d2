#include "core/backend/rule_helpers.h"

namespace dorv::core {

using platform::backend::AccessRules;
using platform::backend::Caller;
using platform::backend::PathParams;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;
using platform::docdb::Document;
using platform::docdb::Value;
using platform::docdb::ValueType;

bool isSignedIn(const Caller& caller, const PathParams&) { return caller.signedIn(); }

bool isOwner(const Caller& caller, const PathParams& params) {
  return caller.signedIn() && caller.uid == params.value(QStringLiteral("uid"));
}

bool isServerTime(const Value& value, platform::docdb::Timestamp time) {
  return value.type() == ValueType::Timestamp && value.toTimestamp() == time;
}

bool isAdministrator(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const std::optional<Document> role = r.getBefore(QStringLiteral("roles/") + r.caller.uid);
  return role && role->data.value(QStringLiteral("role")) == Value(QStringLiteral("admin"));
}

AccessRules::WriteRule requireRateLimitStamp(const QString& action, AccessRules::WriteRule rule) {
  return [action, rule = std::move(rule)](const WriteRequest& r) {
    if (r.op == WriteOp::Create) {
      if (!r.caller.signedIn()) return false;
      const QString stampPath = QStringLiteral("rateLimits/") + r.caller.uid;
      const std::optional<Document> after = r.getAfter(stampPath);
      if (!after || !isServerTime(after->data.value(action), r.time)) return false;
      // The stamp must be this batch's own, not one left by an earlier commit at the same time.
      const std::optional<Document> before = r.getBefore(stampPath);
      if (before && isServerTime(before->data.value(action), r.time)) return false;
    }
    return rule(r);
  };
}

}  // namespace dorv::core
