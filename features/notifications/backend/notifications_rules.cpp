/*
 * Lets owners read their notifications and limits their writes to deleting one or marking it as
 * read. A creation is neither an update nor a deletion, so it is refused even for the owner.
 */
#include "features/notifications/backend/notifications_rules.h"

#include "core/backend/rule_helpers.h"
#include "platform/backend/access_rules.h"

namespace dorv::notifications {

namespace {

using platform::backend::WriteOp;
using platform::backend::WriteRequest;
using platform::docdb::Value;

bool notificationWrite(const WriteRequest& r) {
  if (!core::isOwner(r.caller, r.params)) return false;
  if (r.op == WriteOp::Delete) return true;
  if (r.op != WriteOp::Update || !r.before || !r.after) return false;
  const QSet<QString> changed = core::changedKeys(r.before->data, r.after->data);
  // An update that changes nothing passes, so marking a read notification as read again is no
  // error.
  if (changed.isEmpty()) return true;
  // Only the boolean true is accepted, so a notification cannot be set back to unread.
  return changed == QSet<QString>{QStringLiteral("read")} &&
         r.after->data.value(QStringLiteral("read")).identical(Value(true));
}

}  // namespace

void addNotificationsRules(platform::backend::AccessRules& rules) {
  rules.allowReadCollection(QStringLiteral("users/{uid}/notifications"), &core::isOwner);
  rules.allowWrite(QStringLiteral("users/{uid}/notifications/{id}"), &notificationWrite);
}

}  // namespace dorv::notifications
