/*
 * Decides who may read and write meetups, bans, audit entries and contact clicks. The predicates
 * here are registered per path pattern, and two of them are wrapped in a rate-limit check. Writes
 * are judged on the document before and after the commit and on the commit's time, which proves
 * that a timestamp was set by the server in this very write. Reading a meetup and recording a
 * click on one both end in mayReadInvite, so a user can only record clicks on meetups they could
 * read.
 */
#include "features/invites/backend/invites_rules.h"

#include <QRegularExpression>

#include "core/backend/field_checks.h"
#include "core/backend/rule_helpers.h"
#include "features/invites/backend/invites_fields.h"
#include "platform/backend/access_rules.h"

namespace dorv::invites {

namespace {

namespace docdb = platform::docdb;
using docdb::Document;
using docdb::Map;
using docdb::Value;
using docdb::ValueType;
using platform::backend::ReadRequest;
using platform::backend::WriteOp;
using platform::backend::WriteRequest;

const QString kOwnerId = QStringLiteral("ownerId");

// "{caller}_{0..4}".
bool ownSlotId(const QString& caller, const QString& id) {
  // Whole ids are compared, so for caller u1 "u1_4" passes while "u1_5" and "u1_04" do not.
  for (int slot = 0; slot < 5; ++slot)
    if (id == caller + QLatin1Char('_') + QString::number(slot)) return true;
  return false;
}

// A meetup is still upcoming at `time` unless its expiry says otherwise; an unreadable expiry
// frees the slot rather than holding it for ever.
bool activeAt(const Map& data, docdb::Timestamp time) {
  const Value expires = data.value(QStringLiteral("expiresAt"));
  // The comparison is strict: a meetup whose expiry equals the given time is over.
  return expires.type() == ValueType::Timestamp && expires.toTimestamp() > time;
}

// The batch stamps `action` into the caller's rate limits with this commit's time.
bool stampsNow(const WriteRequest& r, const QString& action) {
  const QString path = QStringLiteral("rateLimits/") + r.caller.uid;
  const std::optional<Document> after = r.getAfter(path);
  if (!after || !core::isServerTime(after->data.value(action), r.time)) return false;
  // If the stored stamp already had this time before the commit, the batch did not set it, so it
  // does not count.
  const std::optional<Document> before = r.getBefore(path);
  return !before || !core::isServerTime(before->data.value(action), r.time);
}

// Checks the content of a meetup after the write, for creations and updates alike; meetupWrite has
// already settled the slot, the previous owner and the ban.
bool validMeetup(const WriteRequest& r) {
  const Map& data = r.after->data;
  if (!core::allFieldsValid(inviteFields(), data)) return false;
  // The table check lets a key be absent, so presence is demanded here. The eight table fields not
  // listed are optional, and they are the ones the repository may delete on an update.
  for (const char* required : {"ownerId", "ownerName", "category", "place", "date", "startsAt", "expiresAt",
                               "visibility", "audience", "updatedAt", "createdAt", "v"})
    if (!data.contains(QString::fromLatin1(required))) return false;
  if (data.value(kOwnerId) != Value(r.caller.uid)) return false;
  if (!core::isServerTime(data.value(QStringLiteral("updatedAt")), r.time)) return false;
  // A photo lies in the owner's own folder (the backend removes it from there once unused).
  const QString photoPath = core::fieldText(data, QStringLiteral("photoPath"));
  if (data.contains(QStringLiteral("photoPath")) && !isOwnPhotoPath(photoPath, r.caller.uid)) return false;
  // Address and path come together or not at all; an address alone would show a photo whose file
  // the trigger could not find.
  return data.contains(QStringLiteral("photoUrl")) == data.contains(QStringLiteral("photoPath"));
}

// Deletions are settled first, so neither a ban nor the content checks keep an owner from removing
// a meetup. The rest passes through slot, previous owner, ban and content before creation and
// update part ways.
bool meetupWrite(const WriteRequest& r) {
  if (!r.caller.signedIn()) return false;
  const QString id = r.params.value(QStringLiteral("id"));
  if (r.op == WriteOp::Delete) {
    // With no document there is no ownerId to compare, so the id itself has to name the caller.
    if (!r.before) return core::idNamesCaller(r.caller, id) || core::isAdministrator(r);
    return r.before->data.value(kOwnerId) == Value(r.caller.uid) || core::isAdministrator(r);
  }
  if (!r.after || !ownSlotId(r.caller.uid, id)) return false;
  if (r.before && r.before->data.value(kOwnerId) != Value(r.caller.uid)) return false;
  // The ban is looked up as it stood before the commit, so a batch that also lifts it is still
  // refused.
  if (r.getBefore(QStringLiteral("inviteBans/") + r.caller.uid)) return false;
  if (!validMeetup(r)) return false;
  const Value created = r.after->data.value(QStringLiteral("createdAt"));
  // The creation time tells the two cases apart: this commit's time means a new meetup, even when
  // the slot already holds a document, and any other value has to match the stored one.
  if (core::isServerTime(created, r.time)) {
    // A creation: never over a meetup that is still upcoming, always with its own stamp. A new
    // document's stamp is checked around this rule (one creation per stamp); a replaced expired
    // one is the only meetup write of its batch.
    if (r.op == WriteOp::Create) return true;
    if (activeAt(r.before->data, r.time) || !stampsNow(r, QStringLiteral("invite"))) return false;
    // Replacing two expired meetups in one batch would let a single stamp pay for both; the batch
    // then writes two documents of this pattern and is refused.
    return r.pattern && r.batchWritesTo(*r.pattern).size() == 1;
  }
  // An update keeps the meetup's creation.
  return r.op == WriteOp::Update && r.before->data.value(QStringLiteral("createdAt")).identical(created);
}

// Runs from the cheapest answer to the dearest: the owner is recognised from the document alone,
// while the last step looks up blocks and follows.
bool meetupRead(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  // Nothing is stored under this id, so there is no owner or audience to judge by, and a signed-in
  // user may learn that it is absent.
  if (!r.resource) return true;
  if (r.resource->data.value(kOwnerId) == Value(r.caller.uid)) return true;
  if (core::readerIsAdministrator(r)) return true;
  return mayReadInvite(r.caller.uid, r.resource->data, [&r](const QString& path) { return r.get(path); });
}

// A ban may be lifted by any administrator, but one that is set has to name the administrator who
// writes it and carry the commit's time. The display name may be left out.
bool banWrite(const WriteRequest& r) {
  if (!core::isAdministrator(r)) return false;
  if (r.op == WriteOp::Delete) return true;
  static const core::FieldTable table = {{QStringLiteral("bannedBy"), core::field::text(1, 128)},
                                         {QStringLiteral("createdAt"), core::field::timestamp()},
                                         {QStringLiteral("displayName"), core::field::text(1, 160)}};
  const Map& data = r.after->data;
  return core::allFieldsValid(table, data) && data.value(QStringLiteral("bannedBy")) == Value(r.caller.uid) &&
         core::isServerTime(data.value(QStringLiteral("createdAt")), r.time);
}

bool auditWrite(const WriteRequest& r) {
  if (!core::isAdministrator(r)) return false;
  if (r.op == WriteOp::Delete) return true;
  static const core::FieldTable table = {
      {QStringLiteral("action"), core::field::oneOf({QStringLiteral("invite.ban"), QStringLiteral("invite.cancel")})},
      {QStringLiteral("actorUid"), core::field::text(1, 128)},
      {QStringLiteral("targetUid"), core::field::text(1, 128)},
      {QStringLiteral("details"), core::field::text(0, 1000)},
      {QStringLiteral("createdAt"), core::field::timestamp()}};
  const Map& data = r.after->data;
  // Equal sizes demand as many fields as the table has: an entry of four fields is refused, so
  // details has to be there even when it is empty.
  return data.size() == table.size() && core::allFieldsValid(table, data) &&
         data.value(QStringLiteral("actorUid")) == Value(r.caller.uid) &&
         core::isServerTime(data.value(QStringLiteral("createdAt")), r.time);
}

// Clicks are created and not changed or deleted through this rule. The record has to name the
// caller as clicker, and its owner is compared with the stored meetup instead of being believed.
bool clickWrite(const WriteRequest& r) {
  if (!r.caller.signedIn() || r.op != WriteOp::Create || !r.after) return false;
  static const core::FieldTable table = {{QStringLiteral("inviteId"), core::field::text(3, 160)},
                                         {QStringLiteral("ownerId"), core::field::text(1, 128)},
                                         {QStringLiteral("clickerId"), core::field::text(1, 128)},
                                         {QStringLiteral("clickerName"), core::field::text(0, 160)},
                                         {QStringLiteral("kind"), core::field::text(1, 32)},
                                         {QStringLiteral("place"), core::field::text(0, 120)},
                                         {QStringLiteral("category"), core::field::text(1, 32)},
                                         {QStringLiteral("date"), core::field::text(10, 10)},
                                         {QStringLiteral("createdAt"), core::field::timestamp()}};
  const Map& data = r.after->data;
  if (data.size() != table.size() || !core::allFieldsValid(table, data)) return false;
  if (data.value(QStringLiteral("clickerId")) != Value(r.caller.uid)) return false;
  if (!core::isServerTime(data.value(QStringLiteral("createdAt")), r.time)) return false;
  // A contact of a meetup the clicker sees, of another user.
  const QString inviteId = core::fieldText(data, QStringLiteral("inviteId"));
  // The id becomes part of a path below, and a slash in it would point the lookup at a document of
  // another depth.
  if (inviteId.contains(QLatin1Char('/'))) return false;
  // Read as it stood before the commit, so a meetup created in the same batch cannot be clicked
  // yet.
  const std::optional<Document> invite = r.getBefore(QStringLiteral("invites/") + inviteId);
  if (!invite) return false;
  const Value owner = invite->data.value(kOwnerId);
  if (data.value(kOwnerId) != owner || owner == Value(r.caller.uid)) return false;
  return mayReadInvite(r.caller.uid, invite->data, r.getBefore);
}

}  // namespace

// The order matters: the owner passes first, then a block shuts the reader out, and only after
// that do public visibility or the audience open the meetup. A block therefore also hides public
// meetups.
bool mayReadInvite(const QString& reader, const Map& data, const DocumentLookup& lookup) {
  const QString owner = core::fieldText(data, kOwnerId);
  if (owner == reader && !owner.isEmpty()) return true;
  // Both ids are put into document paths, where an empty or slashed one would address something
  // else.
  if (owner.isEmpty() || owner.contains(QLatin1Char('/')) || reader.contains(QLatin1Char('/'))) return false;
  // Whom the owner blocked sees nothing of the owner's.
  if (lookup(QStringLiteral("users/%1/blocks/%2").arg(owner, reader))) return false;
  if (data.value(QStringLiteral("visibility")) == Value(QStringLiteral("public"))) return true;
  const Value audience = data.value(QStringLiteral("audience"));
  // Being listed is not enough. For owner u1 and reader u2, the audience has to contain u2 and
  // follows/u1_u2 has to exist, so an unfollow takes effect without rewriting the meetup.
  if (audience.type() != ValueType::Array || !audience.toArray().contains(Value(reader))) return false;
  // A friends-only meetup reaches its audience while the owner still follows them.
  return lookup(QStringLiteral("follows/%1_%2").arg(owner, reader)).has_value();
}

void addInvitesRules(platform::backend::AccessRules& rules) {
  rules.allowRead(QStringLiteral("invites/{id}"), &meetupRead);
  // The wrapper adds the check of the "invite" stamp around meetupWrite. Bans and audit entries
  // below go without one, as they are limited to administrators.
  rules.allowWrite(QStringLiteral("invites/{id}"), core::requireRateLimitStamp(QStringLiteral("invite"), &meetupWrite));
  rules.allowRead(QStringLiteral("inviteBans/{uid}"),
                  [](const ReadRequest& r) { return core::isOwner(r.caller, r.params); });
  rules.allowWrite(QStringLiteral("inviteBans/{uid}"), &banWrite);
  rules.allowWrite(QStringLiteral("adminAudit/{id}"), &auditWrite);
  rules.allowWrite(QStringLiteral("contactClicks/{id}"),
                   core::requireRateLimitStamp(QStringLiteral("contactClick"), &clickWrite));
}

}  // namespace dorv::invites
