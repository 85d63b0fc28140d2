/*
 * Decides which client reads and writes of friend codes and scan requests pass. A write is judged
 * by the document before and after it: no document before means creation, none after means
 * deletion. Stored fields must match a table in number and form, so a client cannot slip in fields
 * that belong to the backend.
 */
#include "features/friends/backend/friends_rules.h"

#include "core/backend/field_checks.h"
#include "core/backend/rule_helpers.h"
#include "platform/backend/access_rules.h"

namespace dorv::friends {

namespace {

using platform::backend::ReadRequest;
using platform::backend::WriteRequest;
using platform::docdb::Map;
using platform::docdb::Value;

const QString kLastFriend = QStringLiteral("lastFriend");

bool codeWrite(const WriteRequest& r) {
  if (!core::isOwner(r.caller, r.params)) return false;
  if (!r.after) return true;
  Map data = r.after->data;
  // The notice stays as the backend wrote it or goes; the owner never makes one.
  if (data.contains(kLastFriend)) {
    // Without an earlier document there is no notice to keep, so a first write that brings one is
    // refused.
    if (!r.before || r.before->data.value(kLastFriend) != data.value(kLastFriend)) return false;
    // Taken out of the copy so that the count below sees the owner's own two fields.
    data.remove(kLastFriend);
  }
  static const core::FieldTable table = {{QStringLiteral("code"), core::field::text(16, 64)},
                                         {QStringLiteral("updatedAt"), core::field::timestamp()}};
  if (data.size() != table.size() || !core::allFieldsValid(table, data)) return false;
  // An unchanged code may keep its older time; only a new or different code needs the server's
  // time.
  const bool remade = !r.before || r.before->data.value(QStringLiteral("code")) != data.value(QStringLiteral("code"));
  // A new code carries the time it was made.
  return !remade || core::isServerTime(data.value(QStringLiteral("updatedAt")), r.time);
}

bool scanRead(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  // With no document there is no scannerId to compare, so the id has to name the caller.
  if (!r.resource) return core::idNamesCaller(r.caller, r.params.value(QStringLiteral("id")));
  return r.resource->data.value(QStringLiteral("scannerId")) == Value(r.caller.uid);
}

bool scanWrite(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const Value me(r.caller.uid);
  // Checked on the stored document too, or a caller could take over another scanner's request by
  // writing their own uid into it.
  if (r.before && r.before->data.value(QStringLiteral("scannerId")) != me) return false;
  // Deleting needs an existing document, whose scanner was checked just above.
  if (!r.after) return r.before.has_value();
  static const core::FieldTable table = {{QStringLiteral("scannerId"), core::field::text(1, 128)},
                                         {QStringLiteral("ownerId"), core::field::text(1, 128)},
                                         {QStringLiteral("code"), core::field::text(1, 64)},
                                         {QStringLiteral("createdAt"), core::field::timestamp()}};
  const Map& data = r.after->data;
  // Exactly four fields: writing over an answered request must therefore drop its status and the
  // rest of the answer.
  if (data.size() != table.size() || !core::allFieldsValid(table, data)) return false;
  if (data.value(QStringLiteral("scannerId")) != me) return false;
  const QString owner = data.value(QStringLiteral("ownerId")).toString();
  // Scanner u1 asking owner u2 must use the id u1_u2, which leaves one request per ordered pair.
  if (r.params.value(QStringLiteral("id")) != r.caller.uid + QLatin1Char('_') + owner) return false;
  return core::isServerTime(data.value(QStringLiteral("createdAt")), r.time);
}

}  // namespace

void addFriendsRules(platform::backend::AccessRules& rules) {
  rules.keepPrivate(QStringLiteral("friendCodes"));
  rules.allowRead(QStringLiteral("friendCodes/{uid}"),
                  [](const ReadRequest& r) { return core::isOwner(r.caller, r.params); });
  rules.allowWrite(QStringLiteral("friendCodes/{uid}"), &codeWrite);
  rules.keepPrivate(QStringLiteral("friendScans"));
  rules.allowRead(QStringLiteral("friendScans/{id}"), &scanRead);
  rules.allowWrite(QStringLiteral("friendScans/{id}"), &scanWrite);
}

}  // namespace dorv::friends
