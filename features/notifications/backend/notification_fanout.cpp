/*
 * Turns a list of outgoing notifications into stored documents, and offers the two lookups that
 * callers need to build such a list: a user's name and their followers. All reads and writes here
 * run as the backend service, so deliver() itself applies the checks on receiver, switch and
 * blocks, and does not ask whether the receiver may see the content.
 */
#include "features/notifications/backend/notification_fanout.h"

#include <QSet>
#include <QUuid>

#include "features/notifications/backend/notify_switches.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"

namespace dorv::notifications {

namespace {

namespace docdb = platform::docdb;
using docdb::Value;
using docdb::ValueType;
using docdb::Write;
using platform::backend::Caller;
using platform::backend::ServerStore;

bool exists(ServerStore& server, const QString& path) { return server.get(Caller::backendService(), path).has_value(); }

// Uids are put into document paths; an empty one or one with a slash would change which document
// the path names.
bool usable(const QString& uid) { return !uid.isEmpty() && !uid.contains(QLatin1Char('/')); }

}  // namespace

int deliver(ServerStore& server, const QString& actor, const QList<Outgoing>& outgoing) {
  const Caller backend = Caller::backendService();
  QList<Write> batch;
  int written = 0;
  QSet<QString> reached;
  for (const Outgoing& o : outgoing) {
    if (!usable(o.receiver) || o.receiver == actor || reached.contains(o.receiver)) continue;
    // Marked as reached before the switch and block checks, so only the first entry for a receiver
    // counts. If that one is switched off, a later entry of another kind does not replace it;
    // callers therefore put the most specific kind first.
    reached.insert(o.receiver);
    if (!o.switchName.isEmpty() &&
        !switchIsOn(server.get(backend, QStringLiteral("userPrefs/") + o.receiver), o.switchName))
      continue;
    // A block in either direction stops the notification. An empty actor, used for messages
    // without a sender, skips this check.
    if (usable(actor) && (exists(server, QStringLiteral("users/%1/blocks/%2").arg(o.receiver, actor)) ||
                          exists(server, QStringLiteral("users/%1/blocks/%2").arg(actor, o.receiver))))
      continue;
    docdb::Map fields = o.fields;
    fields.insert(QStringLiteral("read"), false);
    fields.insert(QStringLiteral("createdAt"), Value::serverTimestamp());
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    batch.append(Write::set(QStringLiteral("users/%1/notifications/%2").arg(o.receiver, id), fields));
    // 1200 passing entries give commits of 500 and 500 here and of 200 after the loop.
    if (batch.size() == kNotificationBatch) {
      server.commit(backend, batch);
      written += int(batch.size());
      batch.clear();
    }
  }
  if (!batch.isEmpty()) {
    server.commit(backend, batch);
    written += int(batch.size());
  }
  return written;
}

QString displayNameOf(ServerStore& server, const QString& uid) {
  if (!usable(uid)) return {};
  const std::optional<docdb::Document> user = server.get(Caller::backendService(), QStringLiteral("users/") + uid);
  if (!user) return {};
  const Value name = user->data.value(QStringLiteral("displayName"));
  return name.type() == ValueType::String ? name.toString().trimmed() : QString();
}

QStringList followersOf(ServerStore& server, const QString& uid) {
  QStringList followers;
  if (!usable(uid)) return followers;
  const docdb::Query query = docdb::Query::collection(QStringLiteral("follows"))
                                 .where(QStringLiteral("followedId"), QStringLiteral("=="), uid);
  for (const docdb::Document& doc : server.runQuery(Caller::backendService(), query).documents) {
    const Value follower = doc.data.value(QStringLiteral("followerId"));
    if (follower.type() == ValueType::String) followers.append(follower.toString());
  }
  return followers;
}

}  // namespace dorv::notifications
