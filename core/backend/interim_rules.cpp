#include "core/backend/interim_rules.h"

#include "core/backend/rule_helpers.h"
#include "platform/backend/access_rules.h"
#include "platform/backend/files/storage_rules.h"

namespace dorv::core {

using namespace dorv::platform;

namespace {

// The user's own documents of a per-user collection whose ids name their owner ("{uid}_..."):
// read by the signed-in, written while the document names the caller in `ownerField` before and
// after the write, and created or changed only under an id that begins with the caller's uid, so
// that nobody can take the id another user's document will have.
void allowOwnedBy(backend::AccessRules& rules, const QString& collection, const QString& ownerField) {
  rules.allowReadCollection(collection, &isSignedIn);
  rules.allowWrite(collection + QStringLiteral("/{id}"), [ownerField](const backend::WriteRequest& r) {
    if (!r.caller.signedIn()) return false;
    const docdb::Value me(r.caller.uid);
    if (r.before && r.before->data.value(ownerField) != me) return false;
    if (r.after && r.after->data.value(ownerField) != me) return false;
    if (r.after && !idNamesCaller(r.caller, r.params.value(QStringLiteral("id")))) return false;
    return true;
  });
}

}  // namespace

void addInterimAccessRules(backend::AccessRules& rules) {
  // community (notifications): the sub-collections of a user are the owner's.
  rules.allowReadCollection(QStringLiteral("users/{uid}/{sub}"), &isOwner);
  rules.allowWrite(QStringLiteral("users/{uid}/{sub}/{id}"),
                   [](const backend::WriteRequest& r) { return isOwner(r.caller, r.params); });
  // community (meetups): the invites.
  allowOwnedBy(rules, QStringLiteral("invites"), QStringLiteral("ownerId"));
}

void addInterimStorageRules(backend::files::StorageRules& rules) {
  // community (meetups): meetup photos below invites/{uid}/.
  rules.allowWrite(QStringLiteral("invites"), backend::files::StorageRules::ownFolder());
  // community (feedback): feedback photos below feedback/{uid}/.
  rules.allowWrite(QStringLiteral("feedback"), backend::files::StorageRules::ownFolder());
}

}  // namespace dorv::core
