/*
 * Connects routes, climb records and the climb scope to the state layer, mostly as providers that
 * turn database streams into lists for widgets. Their builds watch what the answer depends on,
 * such as the signed-in user, administrator mode or the outdoor switch, so a change there builds
 * them again. Indoor and outdoor records come from separate collections and are merged where
 * outdoor climbing is allowed. The route order and the climb scope are set from outside through
 * notifiers.
 */
#include "features/routes/presentation/route_providers.h"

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
#include "features/routes/domain/route_sends.h"
#include "features/auth/presentation/auth_providers.h"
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

namespace {

// Watches the user instead of reading it once, which ties the calling provider to the sign-in
// state: signing in, out or as somebody else builds it again.
std::optional<QString> signedInUid(Ref& ref) {
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  if (!user) return std::nullopt;
  return user->uid;
}

// The sort key for watchMadeRoutes, in whole milliseconds: 1700000000123456 microseconds become
// 1700000000123. A missing field or one of another type gives 0.
qint64 createdMs(const DocumentSnapshot& doc) {
  const platform::docdb::Value v = doc.data().value(QStringLiteral("createdAt"));
  return v.type() == platform::docdb::ValueType::Timestamp ? v.toTimestamp().micros / 1000 : 0;
}

}  // namespace

const platform::state::Provider<std::shared_ptr<RouteRepository>> routeRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<RouteRepository>(std::make_shared<RouteRepositoryImpl>(
      core::requireDatabase(ref), ref.watch(auth::accountsBackendProvider)->auth, ref.watch(core::storageProvider)));
});

// The answer is fetched once per build and does not follow the database, so code that adds a route
// has to invalidate this provider, as runRouteJob does.
const platform::state::FutureProvider<bool> canCreateRouteProvider([](Ref& ref) -> Task<bool> {
  const std::optional<QString> uid = signedInUid(ref);
  // The lambda captures nothing on purpose of lifetime: a coroutine reaches its captures through
  // the lambda object, and this temporary one is gone once the statement ends.
  if (!uid) return []() -> Task<bool> { co_return false; }();
  return ref.watch(routeRepositoryProvider)->canCreateRoute(*uid);
});

const platform::state::StreamProvider<QList<ClimbingRoute>>::family<QString> wallRoutesProvider(
    [](Ref& ref, const QString& wallId) {
      const std::optional<QString> viewer = signedInUid(ref);
      const bool adminMode = ref.watch(core::adminModeEffectiveProvider);
      const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
      // Captures by copy, wallId included: it is a reference parameter here, and the mapping runs
      // for snapshots that arrive after the build has returned. The copied viewer, mode and shield
      // cannot go stale, since a change in them builds a new stream.
      return ref.watch(routeRepositoryProvider)->watchByWall(wallId).map([=](const QList<ClimbingRoute>& routes) {
        QList<ClimbingRoute> shown;
        for (const ClimbingRoute& r : routes) {
          // A route has to pass both tests. The first weighs the hidden flag against the viewer
          // and administrator mode, the second asks the shield, which also gets the co-authors.
          // Skipping entries leaves the repository's order as it was.
          if (!core::isVisibleTo(r.creatorId, r.hidden, adminMode, viewer)) continue;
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
          signedInUid(ref);
          return ref.watch(routeRepositoryProvider)->watchById(key.wallId, key.routeId);
        });

// Keeps a copy in order_ beside the notifier's state, because build returns order_: a provider
// that is built again starts from the last order set. The copy must be made before the argument is
// moved into setState.
void RouteOrderNotifier::set(std::optional<RouteOrder> order) {
  if (order == order_) return;
  order_ = order;
  setState(std::move(order));
}

const platform::state::NotifierProvider<RouteOrderNotifier> routeOrderProvider;

// The two id lists grow together, so the same position in both names one route. For (w1, r1), (w1,
// blank), (w2, r3) the route ids are r1, r3 and the wall ids w1, w2. A list without usable entries
// still replaces the previous order, with an empty one.
void publishRouteOrder(QWidget* context, const QList<RouteKey>& routes) {
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
  if (!container) return;
  RouteOrder order;
  // wallIds is an optional and must hold a list before the loop appends through it.
  order.wallIds = QStringList();
  for (const auto& [wallId, routeId] : routes) {
    if (routeId.trimmed().isEmpty() || wallId.trimmed().isEmpty()) continue;
    order.routeIds.append(routeId);
    order.wallIds->append(wallId);
  }
  container->notifier(routeOrderProvider).set(order);
}

// Runs two queries per collection group, one by creator and one by co-author, and merges their
// latest snapshots by document path. Each query asks for the full limit, since the newest routes
// may all come from one of them. Only a pointer to the database is kept, so the database must
// outlive the stream.
Stream<QList<DocumentSnapshot>> watchMadeRoutes(platform::docdb::Database& db, QString uid, int limit, bool outdoor) {
  platform::docdb::Database* database = &db;
  return Stream<QList<DocumentSnapshot>>::create([database, uid, limit,
                                                  outdoor](platform::async::Sink<QList<DocumentSnapshot>> sink) {
    struct State {
      std::vector<std::optional<QuerySnapshot>> latest;
      std::vector<platform::async::Subscription> subscriptions;
      bool closed = false;
    };
    auto state = std::make_shared<State>();
    std::vector<platform::docdb::QueryReference> queries;
    for (const QString& group : outdoor ? QStringList{QStringLiteral("routes"), QStringLiteral("problems")}
                                        : QStringList{QStringLiteral("routes")}) {
      const auto base = database->collectionGroup(group);
      queries.push_back(
          base.where("creatorId", "==", uid).orderBy("createdAt", platform::docdb::Direction::Descending).limit(limit));
      queries.push_back(base.where("coAuthorIds", "array-contains", uid)
                            .orderBy("createdAt", platform::docdb::Direction::Descending)
                            .limit(limit));
    }
    // One slot per query, in the order they were pushed, made before listening starts so that each
    // callback finds its slot. Slot 0 is the creator query over "routes"; publish and onError rely
    // on that position, so the pushes must not be reordered.
    state->latest.resize(queries.size());
    auto publish = [state, sink, limit] {
      if (state->closed || !state->latest[0]) return;
      QHash<QString, DocumentSnapshot> byPath;
      QStringList order;
      // Slots without an answer are skipped, so the first list may lack co-authored routes and a
      // later one adds them.
      for (const std::optional<QuerySnapshot>& snapshot : state->latest) {
        if (!snapshot) continue;
        for (const DocumentSnapshot& doc : snapshot->docs()) {
          // A document can arrive from both the creator and the co-author query. It gets one place
          // in the order, and the copy from the later slot wins. The separate path list is needed
          // because QHash has no fixed order.
          if (!byPath.contains(doc.path())) order.append(doc.path());
          byPath.insert(doc.path(), doc);
        }
      }
      QList<DocumentSnapshot> docs;
      for (const QString& path : order) docs.append(byPath.value(path));
      // The merged list is a run of separately sorted parts, so it has to be sorted again. The
      // stable sort leaves routes with equal times in the order they were collected.
      std::stable_sort(docs.begin(), docs.end(), [](const DocumentSnapshot& a, const DocumentSnapshot& b) {
        return createdMs(a) > createdMs(b);
      });
      // Cut only after merging and sorting: with a limit of 100 and two full answers without
      // overlap, 200 documents are sorted and the newest 100 go out.
      sink.add(docs.mid(0, limit));
    };
    for (size_t i = 0; i < queries.size(); ++i) {
      platform::async::Observer<QuerySnapshot> observer;
      observer.onData = [state, i, publish](const QuerySnapshot& snapshot) {
        state->latest[i] = snapshot;
        publish();
      };
      // Only the creator query's errors reach the listener; the others keep their last answer.
      observer.onError = [sink, i](std::exception_ptr error) {
        if (i == 0) sink.addError(error);
      };
      state->subscriptions.push_back(queries[i].snapshots().listen(observer));
    }
    return [state] {
      // Set before cancelling, so a snapshot that still arrives meanwhile is no longer published.
      state->closed = true;
      for (platform::async::Subscription& s : state->subscriptions) s.cancel();
    };
  });
}

namespace {

// A stream that never speaks: what a signed-in climber's view shows while nobody is signed in.
template <typename T>
Stream<T> silentStream() {
  // Sends neither a value nor an error and does not end. An empty list would instead read as a
  // climber without records. Once somebody signs in, the watch in signedInUid builds the provider
  // again with a real stream.
  return Stream<T>::create([](platform::async::Sink<T>) { return typename Stream<T>::Cleanup([] {}); });
}

}  // namespace

const platform::state::Provider<std::shared_ptr<AscentRepository>> ascentRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<AscentRepository>(
      std::make_shared<AscentRepositoryImpl>(core::requireDatabase(ref), core::WallSpacePaths::stats()));
});

const platform::state::Provider<std::shared_ptr<AscentRepository>> outdoorAscentRepositoryProvider([](Ref& ref) {
  // The same repository class as for indoor records; only the collection differs.
  return std::shared_ptr<AscentRepository>(
      std::make_shared<AscentRepositoryImpl>(core::requireDatabase(ref), QStringLiteral("outdoorStats")));
});

const platform::state::StreamProvider<std::optional<RouteStat>>::family<QString> routeStatProvider =
    platform::state::StreamProvider<std::optional<RouteStat>>::family<QString>::autoDispose(
        [](Ref& ref, const QString& routeId) {
          const std::optional<QString> uid = signedInUid(ref);
          if (!uid) return silentStream<std::optional<RouteStat>>();
          return ref.watch(ascentRepositoryProvider)->watchStat(*uid, routeId);
        });

const platform::state::StreamProvider<QList<RouteStat>> userSendsProvider([](Ref& ref) {
  const std::optional<QString> uid = signedInUid(ref);
  if (!uid) return silentStream<QList<RouteStat>>();
  Stream<QList<RouteStat>> sends = ref.watch(ascentRepositoryProvider)->watchUserSends(*uid);
  // Two lists that are each newest first do not form one such list when joined, hence the sort
  // after the merge. The indoor stream alone passes through as the repository delivers it.
  if (ref.watch(core::outdoorAllowedProvider))
    sends = core::mergeListStreams(sends, ref.watch(outdoorAscentRepositoryProvider)->watchUserSends(*uid))
                .map([](const QList<RouteStat>& both) { return sortSendsNewestFirst(both); });
  return sends;
});

// A count taken once per build, which does not follow later sends. It asks the indoor repository
// alone, whatever the outdoor switch says, so it can differ from the length of the
// userSendsProvider list.
const platform::state::FutureProvider<qint64>::family<QString> userSendCountProvider =
    platform::state::FutureProvider<qint64>::family<QString>::autoDispose(
        [](Ref& ref, const QString& uid) { return ref.watch(ascentRepositoryProvider)->countUserSends(uid); });

const platform::state::StreamProvider<QList<RouteStat>>::family<QString> wallSendsProvider([](Ref& ref,
                                                                                              const QString& wallId) {
  return ref.watch(ascentRepositoryProvider)->watchWallSends(wallId);
});

const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString> wallClimbRecordsProvider =
    platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString>::autoDispose(
        [](Ref& ref, const QString& wallId) {
          // Watches the database instead of requiring it, so a missing one gives an empty list
          // rather than an error, and the query is built once a database appears.
          const platform::docdb::Database* db = ref.watch(core::databaseProvider);
          if (!db) return Stream<QList<platform::docdb::Map>>::value({});
          return core::WallSpaceRefs::statsFor(*db)
              .where("wallId", "==", wallId)
              .snapshots()
              .map([](const QuerySnapshot& snapshot) {
                QList<platform::docdb::Map> records;
                for (const DocumentSnapshot& doc : snapshot.docs()) records.append(doc.data());
                return records;
              });
        });

const platform::state::StreamProvider<QList<RouteStat>> userRouteStatsProvider([](Ref& ref) {
  const std::optional<QString> uid = signedInUid(ref);
  if (!uid) return silentStream<QList<RouteStat>>();
  Stream<QList<RouteStat>> stats = ref.watch(ascentRepositoryProvider)->watchUserStats(*uid);
  // Unlike in userSendsProvider, nothing is sorted after the merge, so watchers must not count on
  // date order across the two collections.
  if (ref.watch(core::outdoorAllowedProvider))
    stats = core::mergeListStreams(stats, ref.watch(outdoorAscentRepositoryProvider)->watchUserStats(*uid));
  return stats;
});

// Builds one guarded stream per collection and picks by scope. With outdoor allowed, the indoor
// scope returns the indoor stream alone, the outdoor scope merges an empty list with
// "outdoorStats", and "all" merges both. The database is used only while the queries are built
// here.
Stream<QList<platform::docdb::Map>> personStatMaps(platform::docdb::Database& db, const QString& uid,
                                                   bool outdoorAllowed, ClimbScope scope, bool sendsOnly) {
  using Maps = QList<platform::docdb::Map>;
  platform::docdb::Database* database = &db;
  const auto side = [database, uid, sendsOnly](const QString& collection) {
    platform::docdb::QueryReference query =
        database->collection(collection)
            .where(QStringLiteral("uid"), QStringLiteral("=="), platform::docdb::Value(uid));
    if (sendsOnly) query = query.where(QStringLiteral("sent"), QStringLiteral("=="), platform::docdb::Value(true));
    // The guard receives a function that opens the query, not a stream already open. The query is
    // captured by value because that function may be called after this one has returned.
    return core::ChaosMonkey::instance().guardStream<Maps>([query] {
      return query.snapshots().map([](const QuerySnapshot& snapshot) {
        Maps maps;
        maps.reserve(snapshot.docs().size());
        for (const DocumentSnapshot& doc : snapshot.docs()) maps.append(doc.data());
        return maps;
      });
    });
  };
  // With outdoor climbing switched off a stored outdoor scope means nothing: the indoor records show.
  if (!outdoorAllowed) return side(core::WallSpacePaths::stats());
  Stream<Maps> indoor = scope == ClimbScope::outdoor ? Stream<Maps>::value({}) : side(core::WallSpacePaths::stats());
  if (scope == ClimbScope::indoor) return indoor;
  return core::mergeListStreams(indoor, side(QStringLiteral("outdoorStats")));
}

const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>>
    personStatMapsProvider =
        platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>>::autoDispose(
            [](Ref& ref, const std::pair<QString, bool>& key) {
              const bool outdoor = ref.watch(core::outdoorAllowedProvider);
              const ClimbScope scope = ref.watch(effectiveClimbScopeProvider);
              // An empty uid gets an empty list at once instead of a query. In the key, first is
              // the uid and second tells whether only sends are wanted.
              if (key.first.isEmpty()) return Stream<QList<platform::docdb::Map>>::value({});
              return personStatMaps(core::requireDatabase(ref), key.first, outdoor, scope, key.second);
            });

const platform::state::FutureProvider<int> outdoorRepairProvider([](Ref&) -> Task<int> {
  return []() -> Task<int> { co_return 0; }();
});

// Also fills preferences_, which set needs for storing a choice. Missing preferences or a failing
// read fall back to "all", so a damaged setting cannot keep the provider from building.
ClimbScope ClimbScopeNotifier::build(Ref& ref) {
  preferences_ = ref.watch(core::sharedPreferencesProvider);
  if (!preferences_) return ClimbScope::all;
  try {
    return climbScopeFromName(preferences_->getString(kPreferenceKey).value_or(QString()));
  } catch (...) {
    return ClimbScope::all;
  }
}

// Changes the state first and lets the write run detached, so watchers see the new scope without
// waiting for storage. Without preferences the choice lives only in the state.
void ClimbScopeNotifier::set(ClimbScope scope) {
  setState(scope);
  if (preferences_) platform::async::detach(preferences_->setString(kPreferenceKey, climbScopeName(scope)));
}

const platform::state::NotifierProvider<ClimbScopeNotifier> climbScopeProvider;

// While the switch is off the chosen scope is not even watched. The choice itself stays untouched
// and counts again as soon as the switch is on.
const platform::state::Provider<ClimbScope> effectiveClimbScopeProvider([](Ref& ref) {
  return ref.watch(core::outdoorAllowedProvider) ? ref.watch(climbScopeProvider) : ClimbScope::all;
});

}  // namespace dorv::routes
