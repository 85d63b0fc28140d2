/*
 * Answers scan requests on the server. The trigger reads the owner's account and code, settles on
 * one status, and collects the resulting writes in a list. That list goes out in a single commit
 * together with the status, so the scanner's wait ends with the follows already part of the same
 * commit.
 */
#include "features/friends/backend/friends_trigger.h"

#include "core/backend/rule_helpers.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/write.h"

namespace dorv::friends {

namespace {

using platform::backend::Caller;
using platform::backend::ServerStore;
using platform::backend::TriggerEvent;
using platform::docdb::Document;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;

bool exists(ServerStore& server, const QString& path) { return server.get(Caller::backendService(), path).has_value(); }

void answer(const TriggerEvent& event, ServerStore& server) {
  // Only a client's new request, not yet answered: the answer's own write ends here.
  if (!event.byClient || !event.after || event.after->data.contains(QStringLiteral("status"))) return;
  const Map& request = event.after->data;
  const QString scanner = core::fieldText(request, QStringLiteral("scannerId"));
  const QString owner = core::fieldText(request, QStringLiteral("ownerId"));
  const QString code = core::fieldText(request, QStringLiteral("code"));
  const Caller backend = Caller::backendService();
  // Both follows and the notice carry this one time, that of the commit that made the request.
  const Value at(event.commitTime);

  QString status;
  Map reply;
  QList<Write> writes;
  const std::optional<Document> ownerUser = server.get(backend, QStringLiteral("users/") + owner);
  const std::optional<Document> codes = server.get(backend, QStringLiteral("friendCodes/") + owner);
  // The order of the cases matters: scanning oneself gives "self" even with a wrong code, and
  // blocks are looked up only once the code has matched.
  if (scanner == owner) {
    status = QStringLiteral("self");
  } else if (!ownerUser || !codes || code.isEmpty() ||
             !core::constantTimeEquals(core::fieldText(codes->data, QStringLiteral("code")), code)) {
    // A missing account, a missing code and a wrong code share one status, so the scanner does not
    // learn which it was.
    status = QStringLiteral("invalid");
  } else if (exists(server, QStringLiteral("users/%1/blocks/%2").arg(owner, scanner)) ||
             exists(server, QStringLiteral("users/%1/blocks/%2").arg(scanner, owner))) {
    status = QStringLiteral("banned");
  } else {
    status = QStringLiteral("ok");
    // For scanner u1 and owner u2 the two calls write follows/u1_u2 and follows/u2_u1. A follow
    // that already exists is written again, with this time as its createdAt.
    const auto follow = [&](const QString& from, const QString& to) {
      writes.append(
          Write::set(QStringLiteral("follows/") + from + QLatin1Char('_') + to, {{QStringLiteral("followerId"), from},
                                                                                 {QStringLiteral("followedId"), to},
                                                                                 {QStringLiteral("createdAt"), at}}));
    };
    follow(scanner, owner);
    follow(owner, scanner);
    const std::optional<Document> scannerUser = server.get(backend, QStringLiteral("users/") + scanner);
    // A scanner without an account document does not stop the answer; the notice is then filled
    // from an empty map.
    const Map scannerData = scannerUser ? scannerUser->data : Map();
    // An update leaves the code and its time as they are. There is one notice field, so a later
    // friend replaces the earlier one.
    writes.append(
        Write::update(QStringLiteral("friendCodes/") + owner,
                      {{QStringLiteral("lastFriend"),
                        Map{{QStringLiteral("uid"), scanner},
                            {QStringLiteral("name"), core::fieldText(scannerData, QStringLiteral("displayName"))},
                            {QStringLiteral("photoUrl"), core::fieldText(scannerData, QStringLiteral("photoUrl"))},
                            {QStringLiteral("at"), at}}}}));
    // ownerUser holds a document in this branch, since a missing account ended as "invalid".
    reply.insert(QStringLiteral("ownerName"), core::fieldText(ownerUser->data, QStringLiteral("displayName")));
    reply.insert(QStringLiteral("ownerPhotoUrl"), core::fieldText(ownerUser->data, QStringLiteral("photoUrl")));
  }
  reply.insert(QStringLiteral("status"), status);
  // The reply is added to the request, whose own fields stay; for every status but "ok" this is
  // the only write.
  writes.append(Write::update(event.path, reply));
  server.commit(backend, writes);
}

}  // namespace

void addFriendsTriggers(ServerStore& store) { store.addTrigger(QStringLiteral("friendScans/{id}"), &answer); }

}  // namespace dorv::friends
