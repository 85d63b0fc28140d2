// The moderation state of the signed-in user: whom they blocked, who blocked them, what they
// reported on this device, and the content shield made of the three. Each reads nothing while
// signed out and restarts when the signed-in uid changes.
//
//   const core::ContentShield shield = ref.watch(contentShieldProvider);
//   if (shield.hidesUser(user.uid)) continue;
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/moderation/content_shield.h"
#include "features/moderation/data/moderation_repository.h"
#include "features/roles/presentation/role_providers.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"

namespace dorv::moderation {

using core::ContentShield;

inline const auto moderationRepositoryProvider =
    platform::state::Provider<std::shared_ptr<ModerationRepository>>([](platform::state::Ref& ref) {
      return std::make_shared<ModerationRepository>(*ref.watch(auth::accountsBackendProvider)->db);
    });

// The uids the signed-in user blocked; errors reach the provider's error state.
inline const auto blockedUidsProvider = platform::state::StreamProvider<QStringList>([](platform::state::Ref& ref) {
  const std::optional<QString> uid = ref.watch(roles::signedInUidProvider);
  if (!uid) return platform::async::Stream<QStringList>::value({});
  return ref.watch(moderationRepositoryProvider)->watchBlocked(*uid);
});

namespace detail {
// The stream without its errors: the last value stands (or none came).
platform::async::Stream<QStringList> withoutErrors(platform::async::Stream<QStringList> stream);
}  // namespace detail

// The uids that blocked the signed-in user; a failed read keeps the last set.
inline const auto blockedByUidsProvider = platform::state::StreamProvider<QStringList>([](platform::state::Ref& ref) {
  const std::optional<QString> uid = ref.watch(roles::signedInUidProvider);
  if (!uid) return platform::async::Stream<QStringList>::value({});
  return detail::withoutErrors(ref.watch(moderationRepositoryProvider)->watchBlockedBy(*uid));
});

// The content paths the signed-in user reported on this device, kept in the preferences under
// "hidden_reports_<uid>", oldest first, the newest 400.
class HiddenContentNotifier : public platform::state::Notifier<QSet<QString>> {
 public:
  static constexpr int kLimit = 400;
  static QString prefsKey(const QString& uid) { return QStringLiteral("hidden_reports_") + uid; }

  QSet<QString> build(platform::state::Ref& ref);
  // Adds the path (once); past 400 paths the oldest goes. The store is not awaited.
  void hide(const QString& path);
  // The paths oldest first, as stored.
  const QStringList& paths() const { return order_; }

 private:
  std::optional<QString> uid_;
  QStringList order_;
};

inline const auto hiddenContentProvider = platform::state::NotifierProvider<HiddenContentNotifier>();

// Recomputed whenever one of its sources changes; an equal shield notifies nobody.
inline const auto contentShieldProvider = platform::state::Provider<ContentShield>([](platform::state::Ref& ref) {
  const auto blocked = ref.watch(blockedUidsProvider);
  const auto blockedBy = ref.watch(blockedByUidsProvider);
  const QSet<QString> paths = ref.watch(hiddenContentProvider);
  const QStringList* a = blocked.valueOrNull();
  const QStringList* b = blockedBy.valueOrNull();
  if ((!a || a->isEmpty()) && (!b || b->isEmpty()) && paths.isEmpty()) return ContentShield::empty();
  QStringList uids = a ? *a : QStringList();
  if (b) uids += *b;
  return ContentShield(std::move(uids), paths);
});

}  // namespace dorv::moderation
