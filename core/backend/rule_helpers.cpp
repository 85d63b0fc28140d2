/*
 * Small tests from which access rules are composed, judging a request by the caller, the state
 * before the batch, the state after it and the commit time. Rights and earlier counts are read
 * from the state before, so a batch cannot grant them to itself, while a rate-limit stamp must
 * show up only in the state after. None of the functions keeps state between requests.
 */
#include "core/backend/rule_helpers.h"

namespace dorv::core {

using platform::backend::AccessRules;
using platform::backend::BatchWrite;
using platform::backend::Caller;
using platform::backend::PathParams;
using platform::backend::PathPattern;
using platform::backend::ReadRequest;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;
using platform::docdb::Document;
using platform::docdb::Value;
using platform::docdb::ValueType;

namespace {

QString rolePath(const Caller& caller) { return QStringLiteral("roles/") + caller.uid; }

bool grantsAdministrator(const std::optional<Document>& role) {
  return role && role->data.value(QStringLiteral("role")) == Value(QStringLiteral("admin"));
}

// Only creations count: an update or a delete at a matching path in the same batch adds nothing.
qsizetype creationsMatching(const WriteRequest& r, const PathPattern& pattern) {
  qsizetype count = 0;
  for (const BatchWrite* w : r.batchWritesTo(pattern))
    if (w->op == WriteOp::Create) ++count;
  return count;
}

}  // namespace

bool isSignedIn(const Caller& caller, const PathParams&) { return caller.signedIn(); }

QString fieldText(const platform::docdb::Map& data, const QString& key) {
  const platform::docdb::Value value = data.value(key);
  return value.type() == platform::docdb::ValueType::String ? value.toString() : QString();
}

// The loop collects the differing bits of every byte pair and does not stop at the first mismatch.
// For "ab" and "ac" the pairs give 0 and 1, so diff ends as 1 and the texts differ. Lengths are
// compared in UTF-8 bytes.
bool constantTimeEquals(const QString& a, const QString& b) {
  const QByteArray x = a.toUtf8();
  const QByteArray y = b.toUtf8();
  if (x.size() != y.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < x.size(); ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
  return diff == 0;
}

bool isOwner(const Caller& caller, const PathParams& params) {
  return caller.signedIn() && caller.uid == params.value(QStringLiteral("uid"));
}

// The cut is at the first underscore, so a uid must contain none to match. For caller "u1",
// "u1_a_b" passes; "_a" fails because cut is 0, and "u1_" because nothing follows the cut.
bool idNamesCaller(const Caller& caller, const QString& id) {
  if (!caller.signedIn()) return false;
  const qsizetype cut = id.indexOf(QLatin1Char('_'));
  return cut > 0 && cut + 1 < id.size() && QStringView(id).left(cut) == caller.uid;
}

bool isServerTime(const Value& value, platform::docdb::Timestamp time) {
  return value.type() == ValueType::Timestamp && value.toTimestamp() == time;
}

bool readerIsAdministrator(const ReadRequest& r) {
  return r.caller.signedIn() && grantsAdministrator(r.get(rolePath(r.caller)));
}

bool isAdministrator(const WriteRequest& r) {
  return r.caller.signedIn() && grantsAdministrator(r.getBefore(rolePath(r.caller)));
}

std::optional<Document> creationCountsBefore(const WriteRequest& r, const QString& uid) {
  if (std::optional<Document> counters = r.getBefore(QStringLiteral("userCounters/") + uid)) return counters;
  return r.getBefore(kCounterArchive + QLatin1Char('/') + uid);
}

qsizetype creationsInBatch(const WriteRequest& r, const QString& documentPattern) {
  return creationsMatching(r, PathPattern(documentPattern));
}

// Wraps a rule and keeps its own copies of the action and the rule. For "comment", a batch that
// creates one comment and sets the field "comment" of the caller's stamp document to the commit
// time goes on to the rule; with two comments the count is 2 and both creations are refused.
AccessRules::WriteRule requireRateLimitStamp(const QString& action, AccessRules::WriteRule rule) {
  return [action, rule = std::move(rule)](const WriteRequest& r) {
    if (r.op == WriteOp::Create) {
      if (!r.caller.signedIn() || !r.pattern) return false;
      const QString stampPath = QStringLiteral("rateLimits/") + r.caller.uid;
      const std::optional<Document> after = r.getAfter(stampPath);
      if (!after || !isServerTime(after->data.value(action), r.time)) return false;
      // The stamp must be this batch's own, not one left by an earlier commit at the same time.
      const std::optional<Document> before = r.getBefore(stampPath);
      if (before && isServerTime(before->data.value(action), r.time)) return false;
      // One action, one creation: a batch that creates more under the same stamp is refused whole.
      if (creationsMatching(r, *r.pattern) != 1) return false;
    }
    return rule(r);
  };
}

// A missing key and a key that holds null are different states. Once the presence test has passed,
// a value in before means there is one in after too, so both iterators can be dereferenced.
bool identicalField(const platform::docdb::Map& before, const platform::docdb::Map& after, const QString& key) {
  const auto b = before.constFind(key);
  const auto a = after.constFind(key);
  if ((b == before.constEnd()) != (a == after.constEnd())) return false;
  return b == before.constEnd() || b->identical(*a);
}

// The first pass finds removed and altered keys, the second adds the new ones. From {a:1, b:2} to
// {b:3, c:4} the result is a, b and c; b is met twice but the set holds it once.
QSet<QString> changedKeys(const platform::docdb::Map& before, const platform::docdb::Map& after, SameField same) {
  QSet<QString> keys;
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    if (!same(before, after, it.key())) keys.insert(it.key());
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (!same(before, after, it.key())) keys.insert(it.key());
  return keys;
}

}  // namespace dorv::core
