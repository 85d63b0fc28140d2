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

extern const platform::state::Provider<std::shared_ptr<ModerationRepository>> moderationRepositoryProvider;

// The uids the signed-in user blocked; errors reach the provider's error state.
extern const platform::state::StreamProvider<QStringList> blockedUidsProvider;

namespace detail {
// The stream without its errors: the last value stands (or none came).
platform::async::Stream<QStringList> withoutErrors(platform::async::Stream<QStringList> stream);
}  // namespace detail

// The uids that blocked the signed-in user; a failed read keeps the last set.
extern const platform::state::StreamProvider<QStringList> blockedByUidsProvider;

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

extern const platform::state::NotifierProvider<HiddenContentNotifier> hiddenContentProvider;

// Recomputed whenever one of its sources changes; an equal shield notifies nobody.
extern const platform::state::Provider<ContentShield> contentShieldProvider;

}  // namespace dorv::moderation
