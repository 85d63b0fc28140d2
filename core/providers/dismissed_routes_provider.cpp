#include "core/providers/dismissed_routes_provider.h"

#include "core/providers/shared_preferences_provider.h"

#include <QStringList>

#include "platform/async/scheduler.h"

namespace dorv::core {

namespace {

void loadInto(platform::state::Mounted mounted, DismissedInProgressNotifier* notifier,
              platform::device::PreferencesStore* store) {
  // A turn later, so that the empty state is in place before the stored one replaces it.
  platform::async::defaultScheduler().after(std::chrono::milliseconds(0), [mounted, notifier, store] {
    if (!mounted) return;
    const QStringList stored = store->getStringList(kDismissedInProgressPreference).value_or(QStringList());
    notifier->setState(QSet<QString>(stored.begin(), stored.end()));
  });
}

}  // namespace

QSet<QString> DismissedInProgressNotifier::build(platform::state::Ref& ref) {
  try {
    loadInto(mounted(), this, ref.read(sharedPreferencesProvider));
  } catch (...) {
    // No store: the set starts empty and lives for the session.
  }
  return {};
}

platform::async::Task<void> DismissedInProgressNotifier::dismiss(QString routeId) {
  QSet<QString> next = state();
  next.insert(routeId);
  setState(next);
  QStringList list(next.begin(), next.end());
  list.sort();
  platform::device::PreferencesStore* store = ref().read(sharedPreferencesProvider);
  co_await store->setStringList(kDismissedInProgressPreference, list);
}

const platform::state::NotifierProvider<DismissedInProgressNotifier> dismissedInProgressProvider;

}  // namespace dorv::core
