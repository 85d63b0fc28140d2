#include "core/backend/data_services_rules.h"

#include <QSet>

#include "core/backend/rule_helpers.h"
#include "platform/docdb/value_codec.h"

namespace dorv::core {

namespace {

namespace docdb = platform::docdb;
using docdb::Value;
using docdb::ValueType;
using platform::backend::AccessRules;
using platform::backend::Document;
using platform::backend::ReadRequest;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

constexpr qint64 kSecond = 1'000'000;

// The document's "uid" and its id's prefix name the caller; "createdAt" is the commit time.
bool ownReport(const WriteRequest& r, const QString& idParam) {
  if (!r.caller.signedIn() || r.op == WriteOp::Delete || !r.after) return false;
  if (!r.params.value(idParam).startsWith(r.caller.uid + QLatin1Char('_'))) return false;
  const docdb::Map& data = r.after->data;
  if (data.value(QStringLiteral("uid")) != Value(r.caller.uid)) return false;
  if (!isServerTime(data.value(QStringLiteral("createdAt")), r.time)) return false;
  // Replacing a report is allowed only for its own author.
  if (r.before && r.before->data.value(QStringLiteral("uid")) != Value(r.caller.uid)) return false;
  return true;
}

bool validStamps(const WriteRequest& r) {
  if (!isOwner(r.caller, r.params)) return false;
  if (r.op == WriteOp::Delete || !r.after) return false;
  const docdb::Map before = r.before ? r.before->data : docdb::Map();
  const docdb::Map& after = r.after->data;
  // A write that drops a stamp would reset its interval.
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    if (!after.contains(it.key())) return false;
  for (auto it = after.cbegin(); it != after.cend(); ++it) {
    const std::optional<qint64> interval = rateLimitIntervalMicros(it.key());
    if (!interval) return false;
    const auto previous = before.constFind(it.key());
    if (previous != before.cend() && previous.value().identical(it.value())) continue;
    if (!isServerTime(it.value(), r.time)) return false;
    if (previous != before.cend() && previous.value().type() == ValueType::Timestamp &&
        r.time.micros - previous.value().toTimestamp().micros < *interval)
      return false;
  }
  return true;
}

bool presenceUpdate(const WriteRequest& r) {
  if (!isOwner(r.caller, r.params)) return false;
  if (r.op != WriteOp::Update || !r.before || !r.after) return false;
  static const QSet<QString> presenceFields = {QStringLiteral("isOnline"), QStringLiteral("lastSeenAt")};
  const docdb::Map& before = r.before->data;
  const docdb::Map& after = r.after->data;
  QSet<QString> keys;
  for (auto it = before.cbegin(); it != before.cend(); ++it) keys.insert(it.key());
  for (auto it = after.cbegin(); it != after.cend(); ++it) keys.insert(it.key());
  for (const QString& key : keys) {
    const bool same = before.contains(key) && after.contains(key) && before.value(key).identical(after.value(key));
    if (same) continue;
    if (!presenceFields.contains(key) || !after.contains(key)) return false;
  }
  const Value online = after.value(QStringLiteral("isOnline"));
  if (after.contains(QStringLiteral("isOnline")) && online.type() != ValueType::Boolean) return false;
  const Value seen = after.value(QStringLiteral("lastSeenAt"));
  const bool seenChanged = !before.value(QStringLiteral("lastSeenAt")).identical(seen);
  if (seenChanged && !isServerTime(seen, r.time)) return false;
  return true;
}

}  // namespace

std::optional<qint64> rateLimitIntervalMicros(const QString& action) {
  static const QHash<QString, qint64> intervals = {
      {QStringLiteral("comment"), 5 * kSecond},
      {QStringLiteral("route"), 10 * kSecond},
      {QStringLiteral("wall"), 60 * kSecond},
      {QStringLiteral("report"), 30 * kSecond},
      {QStringLiteral("invite"), 30 * kSecond},
      {QStringLiteral("contactClick"), 2 * kSecond},
      {QStringLiteral("feedback"), 60 * kSecond},
      // Stamped by the backend itself at each community edit of another's wall (walls_triggers.h).
      {QStringLiteral("wallEdit"), kWallEditIntervalMicros},
  };
  const auto it = intervals.constFind(action);
  if (it == intervals.constEnd()) return std::nullopt;
  return it.value();
}

void addDataServicesRules(AccessRules& rules) {
  // Crash reports and analytics batches hold one user's routes, screens and breadcrumbs: no client
  // reads them back. Rate-limit stamps are read by their owner only.
  rules.keepPrivate(QStringLiteral("crashReports"));
  rules.keepPrivate(QStringLiteral("analyticsBatches"));
  rules.keepPrivate(QStringLiteral("rateLimits"));
  rules.allowRead(QStringLiteral("rateLimits/{uid}"), [](const ReadRequest& r) { return isOwner(r.caller, r.params); });
  rules.allowWrite(QStringLiteral("crashReports/{reportId}"), [](const WriteRequest& r) {
    // One write carries one report: a flood of reports takes as many requests.
    return ownReport(r, QStringLiteral("reportId")) &&
           docdb::documentSize(r.path, r.after->data) <= kMaxCrashReportSize && r.pattern &&
           r.batchWritesTo(*r.pattern).size() == 1;
  });
  rules.allowWrite(QStringLiteral("analyticsBatches/{batchId}"), [](const WriteRequest& r) {
    return ownReport(r, QStringLiteral("batchId")) && r.pattern && r.batchWritesTo(*r.pattern).size() == 1;
  });
  rules.allowWrite(QStringLiteral("rateLimits/{uid}"), validStamps);
  rules.allowWrite(QStringLiteral("users/{uid}"), presenceUpdate);
  // The published version (`config/app_version`) is read by every caller, also before signing in;
  // only the backend writes it: no write rule lets a client touch `config/`.
  rules.allowReadCollection(QStringLiteral("config"), [](const platform::backend::Caller&,
                                                         const platform::backend::PathParams&) { return true; });
}

}  // namespace dorv::core
