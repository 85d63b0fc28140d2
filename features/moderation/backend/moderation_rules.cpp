/*
 * Decides which client requests on reports, the block index and private block lists are accepted.
 * addModerationRules() ties each path pattern to a predicate that sees the caller, the path
 * parameters and the documents involved, and answers true to allow. Predicates for new content
 * also fix the number of fields, so an extra field is refused whatever its value.
 */
#include "features/moderation/backend/moderation_rules.h"

#include <QSet>

#include "core/backend/rule_helpers.h"

namespace dorv::moderation {

namespace {

namespace docdb = platform::docdb;
using core::isOwner;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;
using platform::backend::AccessRules;
using platform::backend::Caller;
using platform::backend::PathParams;
using platform::backend::ReadRequest;
using platform::backend::Timestamp;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

bool isText(const Map& data, const QString& key) {
  // The type is tested before the text is read, so a number or a null under this key is refused.
  const auto it = data.constFind(key);
  return it != data.constEnd() && it->type() == ValueType::String && !it->toString().isEmpty();
}

bool isServerTime(const Map& data, const QString& key, Timestamp time) {
  const auto it = data.constFind(key);
  // The value must equal the time of the request itself, which a time taken from the client's own
  // clock would match only by chance.
  return it != data.constEnd() && it->type() == ValueType::Timestamp && it->toTimestamp() == time;
}

bool validReport(const WriteRequest& r) {
  // Any operation but a create is refused here, which keeps a stored report unchanged.
  if (!r.caller.signedIn() || r.op != WriteOp::Create || !r.after) return false;
  static const QSet<QString> targets = {QStringLiteral("route"), QStringLiteral("comment"), QStringLiteral("user"),
                                        QStringLiteral("wall"), QStringLiteral("invite")};
  const Map& d = r.after->data;
  // Five fields in total and five names checked leave no room for a sixth. The reason is measured
  // in UTF-16 units, as QString::size() counts, and exactly 500 still passes.
  return d.size() == 5 && isText(d, QStringLiteral("reporterUid")) &&
         d.value(QStringLiteral("reporterUid")).toString() == r.caller.uid && isText(d, QStringLiteral("targetType")) &&
         targets.contains(d.value(QStringLiteral("targetType")).toString()) &&
         isText(d, QStringLiteral("targetPath")) && isText(d, QStringLiteral("reason")) &&
         d.value(QStringLiteral("reason")).toString().size() <= 500 &&
         isServerTime(d, QStringLiteral("createdAt"), r.time);
}

// The id names the blocked user first and the blocker second.
bool idNames(const QString& id, const QString& blocked, const QString& blocker) {
  // When u1 blocks u2, the id is u2__u1.
  return id == blocked + QStringLiteral("__") + blocker;
}

bool validIndexWrite(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const QString id = r.params.value(QStringLiteral("id"));
  // The stored blocker decides if the document exists. If it does not, the id's ending does, so u1
  // may delete a missing u2__u1 and repeating an unblock is not refused.
  if (r.op == WriteOp::Delete) {
    if (r.before) return r.before->data.value(QStringLiteral("blocker")).toString() == r.caller.uid;
    return id.endsWith(QStringLiteral("__") + r.caller.uid);
  }
  if (!r.after) return false;
  // An earlier document of the same id can only be the caller's own (the id names the blocker).
  if (r.before && r.before->data.value(QStringLiteral("blocker")).toString() != r.caller.uid) return false;
  const Map& d = r.after->data;
  if (d.size() != 3 || !isText(d, QStringLiteral("blocker")) || !isText(d, QStringLiteral("blocked"))) return false;
  const QString blocker = d.value(QStringLiteral("blocker")).toString();
  const QString blocked = d.value(QStringLiteral("blocked")).toString();
  // The id is rebuilt from the two fields, so the fields cannot contradict the path; blocking
  // oneself is refused.
  return blocker == r.caller.uid && blocked != blocker && idNames(id, blocked, blocker) &&
         isServerTime(d, QStringLiteral("createdAt"), r.time);
}

bool mayReadIndex(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  if (r.resource)
    return r.resource->data.value(QStringLiteral("blocked")).toString() == r.caller.uid ||
           r.resource->data.value(QStringLiteral("blocker")).toString() == r.caller.uid;
  // A missing document tells nothing beyond what its id, which names the caller, already says.
  const QString id = r.params.value(QStringLiteral("id"));
  // For caller u1 both u1__u9 and u9__u1 pass, one for each side of a block.
  return id.startsWith(r.caller.uid + QStringLiteral("__")) || id.endsWith(QStringLiteral("__") + r.caller.uid);
}

}  // namespace

void addModerationRules(AccessRules& rules) {
  rules.allowWrite(QStringLiteral("reports/{id}"), core::requireRateLimitStamp(QStringLiteral("report"), &validReport));

  rules.allowRead(QStringLiteral("blockIndex/{id}"), &mayReadIndex);
  rules.allowWrite(QStringLiteral("blockIndex/{id}"), &validIndexWrite);

  rules.allowReadCollection(QStringLiteral("users/{uid}/blocks"),
                            [](const Caller& caller, const PathParams& params) { return isOwner(caller, params); });
  rules.allowWrite(QStringLiteral("users/{uid}/blocks/{blocked}"), [](const WriteRequest& r) {
    // Ownership comes first, so a delete needs no further test. Other writes must leave createdAt
    // as the only field, and the blocked id must not be the owner's own.
    if (!isOwner(r.caller, r.params)) return false;
    if (r.op == WriteOp::Delete) return true;
    return r.after && r.after->data.size() == 1 && isServerTime(r.after->data, QStringLiteral("createdAt"), r.time) &&
           r.params.value(QStringLiteral("blocked")) != r.caller.uid;
  });
}

}  // namespace dorv::moderation
