// The notifications and switches on the document database.
#pragma once

#include "features/notifications/domain/notifications_repository.h"

namespace dorv::platform::docdb {
// Binds the notifications repository interface to a document database, offering live streams for
// reading and tasks for writing. The object keeps no notification or switch state of its own, so
// what it reports comes from the database.
class Database;
}

namespace dorv::notifications {

class NotificationsRepositoryImpl final : public NotificationsRepository {
 public:
  explicit NotificationsRepositoryImpl(platform::docdb::Database& db) : db_(db) {}

  platform::async::Stream<QList<AppNotificationItem>> watchNotifications(const QString& uid) override;
  platform::async::Task<void> markRead(QString uid, QStringList ids) override;
  platform::async::Stream<NotificationPrefs> watchPrefs(const QString& uid) override;
  platform::async::Task<bool> setPref(QString uid, NotifyKey key, bool on) override;
  platform::async::Task<bool> resetPrefs(QString uid) override;

 private:
  // Shared by setPref and resetPrefs; keys absent from the map are left as stored.
  platform::async::Task<bool> mergeNotify(QString uid, platform::docdb::Map notify);
  // Borrowed, not owned: the database must outlive this object.
  platform::docdb::Database& db_;
};

}  // namespace dorv::notifications
