/*
 * Decides who may read polls and votes and checks a new vote against its poll before it is stored.
 * voteWrite goes from the kind of write and its owner to the poll and its opening time, then to
 * the fields one by one, and last to the indices against the poll's type and option count. A
 * failed check returns false at once, so later lines may rely on the earlier ones.
 */
#include "features/polls/backend/polls_rules.h"

#include "core/backend/field_checks.h"
#include "core/backend/rule_helpers.h"
#include "features/polls/backend/poll_shape.h"
#include "platform/backend/access_rules.h"

namespace dorv::polls {

namespace {

using platform::backend::ReadRequest;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;
using platform::docdb::Document;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::ValueType;

// The longest answer a vote stores, in UTF-16 units (the application cuts to the poll's limit).
constexpr qsizetype kMaxAnswer = 2000;
constexpr qsizetype kMaxOptions = 100;

// Needs a stored boolean true; a missing active or the text "true" keeps the poll closed. A bound
// that is not a timestamp sets no limit.
bool openAt(const Map& poll, platform::docdb::Timestamp at) {
  if (!poll.value(QStringLiteral("active")).identical(Value(true))) return false;
  const Value start = poll.value(QStringLiteral("scheduledStart"));
  const Value end = poll.value(QStringLiteral("scheduledEnd"));
  if (start.type() == ValueType::Timestamp && at.micros < start.toTimestamp().micros) return false;
  if (end.type() == ValueType::Timestamp && at.micros > end.toTimestamp().micros) return false;
  return true;
}

bool voteWrite(const WriteRequest& r) {
  // Created once by its voter; never changed or removed by a client.
  if (r.op != WriteOp::Create || r.before || !r.after || !core::isOwner(r.caller, r.params)) return false;
  const std::optional<Document> poll = r.getBefore(QStringLiteral("polls/") + r.params.value(QStringLiteral("pollId")));
  if (!poll || !openAt(poll->data, r.time)) return false;
  static const core::FieldTable table = {
      {QStringLiteral("userId"), core::field::text(1, 128)},
      {QStringLiteral("optionIndices"), core::field::arrayOf(core::field::integer(0, kMaxOptions - 1), kMaxOptions)},
      {QStringLiteral("selectedLabels"), core::field::arrayOf(core::field::text(0, 500), kMaxOptions)},
      {QStringLiteral("textResponse"), core::field::text(1, kMaxAnswer)},
      {QStringLiteral("platform"), core::field::text(1, 32)},
      {QStringLiteral("createdAt"), core::field::timestamp()}};
  const Map& d = r.after->data;
  // Runs before the values are read below, because toArray and the index checks rely on the kinds
  // it establishes. A field may still be absent after it, hence the separate list of required
  // ones.
  if (!core::allFieldsValid(table, d)) return false;
  for (const char* required : {"userId", "optionIndices", "selectedLabels", "platform", "createdAt"})
    if (!d.contains(QLatin1String(required))) return false;
  if (d.value(QStringLiteral("userId")) != Value(r.caller.uid)) return false;
  if (!core::isServerTime(d.value(QStringLiteral("createdAt")), r.time)) return false;
  const platform::docdb::Array& indices = d.value(QStringLiteral("optionIndices")).toArray();
  if (d.value(QStringLiteral("selectedLabels")).toArray().size() != indices.size()) return false;
  const QString type = storedPollType(poll->data);
  const int options = pollOptionCount(poll->data);
  // A text poll takes no index, and by the size check above no label either, but it needs an
  // answer.
  if (type == QLatin1String("text")) return indices.isEmpty() && d.contains(QStringLiteral("textResponse"));
  if (indices.isEmpty()) return false;
  if (type != QLatin1String("multiple") && indices.size() != 1) return false;
  // Starting at -1 lets index 0 pass. With three options [0, 2] is accepted; [2, 0] and [1, 1]
  // fail as not rising, and [3] fails because the indices end at 2.
  qint64 previous = -1;
  for (const Value& index : indices) {
    // Distinct and ascending, each an option of the poll.
    if (index.toInt() <= previous || index.toInt() >= options) return false;
    previous = index.toInt();
  }
  return true;
}

}  // namespace

void addPollsRules(platform::backend::AccessRules& rules) {
  rules.allowReadCollection(QStringLiteral("polls"), &core::isSignedIn);
  // A vote is its voter's: the transaction reads it (also while missing) before writing it.
  rules.allowRead(QStringLiteral("polls/{pollId}/votes/{uid}"),
                  [](const ReadRequest& r) { return core::isOwner(r.caller, r.params); });
  rules.allowWrite(QStringLiteral("polls/{pollId}/votes/{uid}"), &voteWrite);
}

}  // namespace dorv::polls
