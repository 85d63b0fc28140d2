/*
 * Gathers whom the signed-in user blocked, who blocked them and what they reported on this device
 * into one content shield. The two uid lists are streams from the repository, the reported paths
 * come from the preferences store, and each source watches the signed-in uid, so a change of user
 * rebuilds it. hide() changes the state in memory first and writes the store afterwards, so the
 * shield does not wait for storage.
 */
#include "features/moderation/presentation/moderation_providers.h"

#include "core/data/database_provider.h"
#include "core/data/quiet_task.h"
#include "core/providers/shared_preferences_provider.h"
#include "platform/async/task.h"

namespace dorv::moderation {

platform::async::Stream<QStringList> detail::withoutErrors(platform::async::Stream<QStringList> stream) {
  return platform::async::Stream<QStringList>::create(
      [stream](platform::async::Sink<QStringList> sink) -> std::function<void()> {
        // The returned cancel function is a std::function, whose target must be copyable; the
        // shared pointer lets its copies own one subscription.
        auto subscription = std::make_shared<platform::async::Subscription>(
            stream.listen([sink](const QStringList& v) { sink.add(v); }, [](std::exception_ptr) {}));
        return [subscription] { subscription->cancel(); };
      });
}

QSet<QString> HiddenContentNotifier::build(platform::state::Ref& ref) {
  uid_ = ref.watch(roles::signedInUidProvider);
  // Cleared before the sign-out check, so that one user's paths are not later saved under another
  // user's key.
  order_.clear();
  if (!uid_) return {};
  platform::device::PreferencesStore* prefs = nullptr;
  try {
    prefs = ref.watch(core::sharedPreferencesProvider);
  } catch (...) {
    return {};
  }
  const QStringList stored = prefs ? prefs->getStringList(prefsKey(*uid_)).value_or(QStringList()) : QStringList();
  QSet<QString> set;
  // A path stored twice keeps its first place, so order_ and the set hold the same paths.
  for (const QString& path : stored)
    if (!set.contains(path)) {
      set.insert(path);
      order_.append(path);
    }
  return set;
}

void HiddenContentNotifier::hide(const QString& path) {
  if (!uid_ || path.isEmpty() || state().contains(path)) return;
  // With 400 paths kept, a new one makes 401 and the oldest is dropped from the front.
  order_.append(path);
  while (order_.size() > kLimit) order_.removeFirst();
  setState(QSet<QString>(order_.begin(), order_.end()));
  platform::device::PreferencesStore* prefs = nullptr;
  try {
    prefs = ref().read(core::sharedPreferencesProvider);
  } catch (...) {
    return;
  }
  if (!prefs) return;
  platform::async::Task<void> write = prefs->setStringList(prefsKey(*uid_), order_);
  core::runQuietly(std::move(write));
}

const platform::state::Provider<std::shared_ptr<ModerationRepository>> moderationRepositoryProvider(
    [](platform::state::Ref& ref) { return std::make_shared<ModerationRepository>(core::requireDatabase(ref)); });

const platform::state::StreamProvider<QStringList> blockedUidsProvider([](platform::state::Ref& ref) {
  const std::optional<QString> uid = ref.watch(roles::signedInUidProvider);
  if (!uid) return platform::async::Stream<QStringList>::value({});
  return ref.watch(moderationRepositoryProvider)->watchBlocked(*uid);
});

const platform::state::StreamProvider<QStringList> blockedByUidsProvider([](platform::state::Ref& ref) {
  const std::optional<QString> uid = ref.watch(roles::signedInUidProvider);
  if (!uid) return platform::async::Stream<QStringList>::value({});
  return detail::withoutErrors(ref.watch(moderationRepositoryProvider)->watchBlockedBy(*uid));
});

const platform::state::NotifierProvider<HiddenContentNotifier> hiddenContentProvider;

const platform::state::Provider<ContentShield> contentShieldProvider([](platform::state::Ref& ref) {
  const auto blocked = ref.watch(blockedUidsProvider);
  const auto blockedBy = ref.watch(blockedByUidsProvider);
  const QSet<QString> paths = ref.watch(hiddenContentProvider);
  // A list that has no value yet is null and counts as empty here, so the other sources take
  // effect without waiting for it.
  const QStringList* a = blocked.valueOrNull();
  const QStringList* b = blockedBy.valueOrNull();
  if ((!a || a->isEmpty()) && (!b || b->isEmpty()) && paths.isEmpty()) return ContentShield::empty();
  QStringList uids = a ? *a : QStringList();
  if (b) uids += *b;
  return ContentShield(std::move(uids), paths);
});

}  // namespace dorv::moderation
