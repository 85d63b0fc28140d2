/*
 * Connects the screens to the route repository. The other providers take the repository from one
 * shared provider and read who is signed in through their ref; a wall's list is then filtered for
 * that viewer, while a single route is passed on as the repository gives it. The order of a list
 * runs the other way: a widget publishes it through its container into the notifier, whose
 * watchers then see it.
 */
#include "features/routes/presentation/providers/route_providers.h"

#include <QHash>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/network/chaos_monkey.h"
#include "core/network/write_soon.h"
#include "core/providers/admin_provider.h"
#include "core/providers/outdoor_switch.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/utils/merge_streams.h"
#include "core/utils/time_ago.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/signed_in_uid.h"
#include "features/routes/data/route_repository_impl.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace dorv::routes {

using platform::async::Stream;
using platform::async::Task;
using platform::docdb::DocumentSnapshot;
using platform::docdb::QuerySnapshot;
using platform::state::Ref;

const platform::state::Provider<std::shared_ptr<RouteRepository>> routeRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<RouteRepository>(std::make_shared<RouteRepositoryImpl>(
      core::requireDatabase(ref), ref.watch(auth::accountsBackendProvider)->auth, ref.watch(core::storageProvider)));
});

const platform::state::FutureProvider<bool> canCreateRouteProvider([](Ref& ref) -> Task<bool> {
  const std::optional<QString> uid = auth::signedInUid(ref);
  // An inner coroutine gives the ready answer; it captures nothing, so nothing it uses dies with
  // the temporary lambda.
  if (!uid) return []() -> Task<bool> { co_return false; }();
  return ref.watch(routeRepositoryProvider)->canCreateRoute(*uid);
});

const platform::state::StreamProvider<QList<ClimbingRoute>>::family<QString> wallRoutesProvider(
    [](Ref& ref, const QString& wallId) {
      const std::optional<QString> viewer = auth::signedInUid(ref);
      const bool adminMode = ref.watch(core::adminModeEffectiveProvider);
      const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
      // The viewer, the mode and the shield are copied into the mapping, which runs for later
      // lists after this function has returned.
      return ref.watch(routeRepositoryProvider)->watchByWall(wallId).map([=](const QList<ClimbingRoute>& routes) {
        QList<ClimbingRoute> shown;
        for (const ClimbingRoute& r : routes) {
          if (!core::isVisibleTo(r.creatorId, r.hidden, adminMode, viewer)) continue;
          // Asked separately, so administrator mode, which feeds the test above, does not by
          // itself get a route past the shield.
          if (shield.hidesRoute(r.creatorId, r.id, wallId, r.coAuthorIds)) continue;
          shown.append(r);
        }
        return shown;
      });
    });

const platform::state::StreamProvider<std::optional<ClimbingRoute>>::family<RouteKey> routeByIdProvider =
    platform::state::StreamProvider<std::optional<ClimbingRoute>>::family<RouteKey>::autoDispose(
        [](Ref& ref, const RouteKey& key) {
          // Who may read the route depends on who is signed in: a new user listens anew.
          auth::signedInUid(ref);
          return ref.watch(routeRepositoryProvider)->watchById(key.wallId, key.routeId);
        });

void RouteOrderNotifier::set(std::optional<RouteOrder> order) {
  if (order == order_) return;
  // Kept beside the state because build returns it.
  order_ = order;
  setState(std::move(order));
}

const platform::state::NotifierProvider<RouteOrderNotifier> routeOrderProvider;

// The two lists stay parallel, so an entry is dropped from both or from neither: (w1, r1), (w2,
// blank), (w3, r3) gives routes r1, r3 and walls w1, w3. Without a container nothing is stored.
void publishRouteOrder(QWidget* context, const QList<RouteKey>& routes) {
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
  if (!container) return;
  RouteOrder order;
  order.wallIds = QStringList();
  for (const auto& [wallId, routeId] : routes) {
    if (routeId.trimmed().isEmpty() || wallId.trimmed().isEmpty()) continue;
    order.routeIds.append(routeId);
    order.wallIds->append(wallId);
  }
  container->notifier(routeOrderProvider).set(order);
}

}  // namespace dorv::routes
