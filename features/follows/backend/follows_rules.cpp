/*
 * Decides who may read and write the follow documents. addFollowsRules ties followWrite to the
 * path of a single document, and followWrite splits requests by what they leave behind: no
 * document means a deletion, a document means a create or an overwrite. The checks run in turn and
 * the first that fails refuses the request.
 */
#include "features/follows/backend/follows_rules.h"

#include "core/backend/field_checks.h"
#include "core/backend/rule_helpers.h"
#include "platform/backend/access_rules.h"

namespace dorv::follows {

namespace {

using platform::backend::WriteRequest;
using platform::docdb::Value;

bool followWrite(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const Value me(r.caller.uid);
  if (!r.after) {
    // Either user of the pair may end it; ending one that is not there changes nothing.
    if (!r.before) return core::idNamesCaller(r.caller, r.params.value(QStringLiteral("id")));
    return r.before->data.value(QStringLiteral("followerId")) == me ||
           r.before->data.value(QStringLiteral("followedId")) == me;
  }
  // A document someone else wrote is theirs; the pair's follower writes it whole.
  if (r.before && r.before->data.value(QStringLiteral("followerId")) != me) return false;
  static const core::FieldTable table = {{QStringLiteral("followerId"), core::field::text(1, 128)},
                                         {QStringLiteral("followedId"), core::field::text(1, 128)},
                                         {QStringLiteral("createdAt"), core::field::timestamp()}};
  const platform::docdb::Map& data = r.after->data;
  // The size check bars extra fields: the three listed ones plus a fourth make 4, not 3, and the
  // write is refused.
  if (data.size() != table.size() || !core::allFieldsValid(table, data)) return false;
  if (data.value(QStringLiteral("followerId")) != me) return false;
  const QString followed = data.value(QStringLiteral("followedId")).toString();
  if (followed == r.caller.uid) return false;
  // If user a follows b, the id must be "a_b"; "b_a" is refused, so a pair cannot have a second
  // document in the same direction.
  if (r.params.value(QStringLiteral("id")) != r.caller.uid + QLatin1Char('_') + followed) return false;
  return core::isServerTime(data.value(QStringLiteral("createdAt")), r.time);
}

}  // namespace

void addFollowsRules(platform::backend::AccessRules& rules) {
  rules.allowReadCollection(QStringLiteral("follows"), &core::isSignedIn);
  rules.allowWrite(QStringLiteral("follows/{id}"), &followWrite);
}

}  // namespace dorv::follows
