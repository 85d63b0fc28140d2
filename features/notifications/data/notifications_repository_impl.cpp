/*
 * Turns database snapshots into notification items and switch preferences, and writes read marks
 * and switch changes back. Reads are live streams that map each snapshot afresh; writes are tasks.
 * Both switch writes pass through mergeNotify, so they store the same fields in the same way.
 */
#include "features/notifications/data/notifications_repository_impl.h"

#include "core/network/write_soon.h"
#include "platform/docdb/client/database.h"

namespace dorv::notifications {

namespace {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Value;
using platform::async::Stream;
using platform::async::Task;

QString notificationsPath(const QString& uid) { return QStringLiteral("users/%1/notifications").arg(uid); }

}  // namespace

// Newest first and cut at kNotificationsShown, so an older notification drops out of the list when
// new ones arrive.
Stream<QList<AppNotificationItem>> NotificationsRepositoryImpl::watchNotifications(const QString& uid) {
  return db_.collection(notificationsPath(uid))
      .orderBy(QStringLiteral("createdAt"), docdb::Direction::Descending)
      .limit(kNotificationsShown)
      .snapshots()
      .map([](const docdb::QuerySnapshot& snapshot) {
        QList<AppNotificationItem> items;
        for (const docdb::DocumentSnapshot& doc : snapshot.docs()) items.append(AppNotificationItem::fromDoc(doc));
        return items;
      });
}

// The arguments are taken by value because a coroutine can outlive its caller's strings while it
// is suspended.
Task<void> NotificationsRepositoryImpl::markRead(QString uid, QStringList ids) {
  const QStringList marked = idsToMark(ids);
  // With nothing to mark, no batch is made and the task simply completes.
  if (marked.isEmpty()) co_return;
  docdb::WriteBatch batch = db_.batch();
  const docdb::CollectionReference items = db_.collection(notificationsPath(uid));
  for (const QString& id : marked) batch.update(items.doc(id), {{QStringLiteral("read"), Value(true)}});
  Task<void> committing = batch.commit();
  co_await committing;
}

Stream<NotificationPrefs> NotificationsRepositoryImpl::watchPrefs(const QString& uid) {
  return db_.doc(QStringLiteral("userPrefs/") + uid).snapshots().map([](const docdb::DocumentSnapshot& doc) {
    // A user without a stored document gets default-constructed preferences rather than an error
    // or a silent stream.
    return doc.exists() ? NotificationPrefs::fromDoc(doc.data()) : NotificationPrefs();
  });
}

// Merging is what lets setPref send a single key: a plain set would replace the document and lose
// the other switches.
Task<bool> NotificationsRepositoryImpl::mergeNotify(QString uid, Map notify) {
  const Map fields = {{QStringLiteral("notify"), Value(notify)},
                      {QStringLiteral("updatedAt"), Value::serverTimestamp()}};
  Task<bool> writing =
      core::writeSoon(db_.doc(QStringLiteral("userPrefs/") + uid).set(fields, docdb::SetOptions::mergeAll()));
  co_return co_await writing;
}

Task<bool> NotificationsRepositoryImpl::setPref(QString uid, NotifyKey key, bool on) {
  return mergeNotify(uid, {{notifyKeyName(key), Value(on)}});
}

Task<bool> NotificationsRepositoryImpl::resetPrefs(QString uid) {
  Map notify;
  const QMap<QString, bool> defaults = NotificationPrefs::defaults();
  // Each default is written out explicitly, since a merge with keys left out would keep their old
  // stored values.
  for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) notify.insert(it.key(), Value(it.value()));
  return mergeNotify(uid, notify);
}

}  // namespace dorv::notifications
