// The signed-in user's notifications and notification switches as the application reads and
// writes them. The application never creates or deletes a notification: it lists them and sets
// `read`.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "features/notifications/domain/app_notification.h"
#include "features/notifications/domain/notify_key.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::notifications {

// The newest notifications a query lists.
inline constexpr int kNotificationsShown = 100;

class NotificationsRepository {
 public:
  virtual ~NotificationsRepository() = default;
  // `users/{uid}/notifications`, newest first, at most kNotificationsShown.
  virtual platform::async::Stream<QList<AppNotificationItem>> watchNotifications(const QString& uid) = 0;
  // Sets `read` on the given ids (each once, blanks left out) in one batch, waited for without a
  // time limit; writes nothing when none is left. An update, so a notification deleted meanwhile
  // makes the batch fail instead of coming back.
  virtual platform::async::Task<void> markRead(QString uid, QStringList ids) = 0;

  // The switches of `userPrefs/{uid}`; a missing document gives the empty value.
  virtual platform::async::Stream<NotificationPrefs> watchPrefs(const QString& uid) = 0;
  // Merges one switch (and `updatedAt`); true when the write finished within 3 seconds, else it
  // goes on in the background.
  virtual platform::async::Task<bool> setPref(QString uid, NotifyKey key, bool on) = 0;
  // Merges all seventeen defaults the same way; keys of other names stay.
  virtual platform::async::Task<bool> resetPrefs(QString uid) = 0;
};

// The ids to mark: each once, in order, without empty or blank ones.
QStringList idsToMark(const QStringList& ids);

}  // namespace dorv::notifications
