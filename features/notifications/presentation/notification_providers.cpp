/*
 * Ties the notification data to the session: the signed-in uid selects which streams the
 * repository opens, and a change of uid opens new ones. The list also passes through the content
 * shield before a screen sees it. Signed out, the streams give a single empty value and the
 * repository is not asked.
 */
#include "features/notifications/presentation/notification_providers.h"

#include "core/data/database_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/notifications/data/notifications_repository_impl.h"

namespace dorv::notifications {

using platform::async::Stream;
using platform::async::Task;
using platform::state::Provider;
using platform::state::Ref;
using platform::state::StreamProvider;

const Provider<std::shared_ptr<NotificationsRepository>> notificationsRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<NotificationsRepository>(
      std::make_shared<NotificationsRepositoryImpl>(core::requireDatabase(ref)));
});

// An empty uid counts as signed out, so the providers below never pass one to the repository.
const Provider<std::optional<QString>> notificationsUidProvider =
    Provider<std::optional<QString>>::autoDispose([](Ref& ref) -> std::optional<QString> {
      const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
      if (!user || user->uid.isEmpty()) return std::nullopt;
      return user->uid;
    });

QList<AppNotificationItem> withoutHiddenSenders(const QList<AppNotificationItem>& items,
                                                const core::ContentShield& shield) {
  QList<AppNotificationItem> kept;
  for (const AppNotificationItem& item : items)
    if (!item.fromUid || !shield.hidesUser(item.fromUid)) kept.append(item);
  return kept;
}

// Both watches come before the signed-out return, so either change rebuilds the stream with a
// fresh copy of the shield. The filter runs after the repository's limit: of 100 items with 3 from
// hidden senders, 97 remain.
const StreamProvider<QList<AppNotificationItem>> userNotificationsProvider =
    StreamProvider<QList<AppNotificationItem>>::autoDispose([](Ref& ref) -> Stream<QList<AppNotificationItem>> {
      const std::optional<QString> uid = ref.watch(notificationsUidProvider);
      const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
      if (!uid) return Stream<QList<AppNotificationItem>>::value({});
      return ref.read(notificationsRepositoryProvider)
          ->watchNotifications(*uid)
          .map([shield](const QList<AppNotificationItem>& items) { return withoutHiddenSenders(items, shield); });
    });

const StreamProvider<NotificationPrefs> notificationPrefsProvider([](Ref& ref) -> Stream<NotificationPrefs> {
  const std::optional<QString> uid = ref.watch(notificationsUidProvider);
  if (!uid) return Stream<NotificationPrefs>::value({});
  return ref.read(notificationsRepositoryProvider)->watchPrefs(*uid);
});

// Does not wait; a failure stays in the returned task for whoever awaits or detaches it.
Task<void> markNotificationsRead(NotificationsRepository& repository, QString uid, QStringList ids) {
  return repository.markRead(std::move(uid), std::move(ids));
}

}  // namespace dorv::notifications
