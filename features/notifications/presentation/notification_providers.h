// The signed-in user's notifications and switches as state of the session.
//
//   const auto items = ref.watch(notifications::userNotificationsProvider);   // AsyncValue<QList<...>>
//   const NotificationPrefs prefs = ref.watch(notifications::notificationPrefsProvider).valueOr({});
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/moderation/content_shield.h"
#include "features/notifications/domain/app_notification.h"
#include "features/notifications/domain/notifications_repository.h"
#include "features/notifications/domain/notify_key.h"
#include "platform/async/task.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::notifications {

extern const platform::state::Provider<std::shared_ptr<NotificationsRepository>> notificationsRepositoryProvider;

// The signed-in user's uid, or none; equal uids notify nobody.
extern const platform::state::Provider<std::optional<QString>> notificationsUidProvider;

// The newest 100 notifications, senders hidden by the content shield left out (items without a
// sender stay); signed out: one empty list.
extern const platform::state::StreamProvider<QList<AppNotificationItem>> userNotificationsProvider;

// The switches of the signed-in user; signed out: one empty value (every key at its default).
extern const platform::state::StreamProvider<NotificationPrefs> notificationPrefsProvider;

// The items the content shield lets through, in order.
QList<AppNotificationItem> withoutHiddenSenders(const QList<AppNotificationItem>& items,
                                                const core::ContentShield& shield);

// Sets `read` on the ids (see NotificationsRepository::markRead).
platform::async::Task<void> markNotificationsRead(NotificationsRepository& repository, QString uid, QStringList ids);

}  // namespace dorv::notifications
