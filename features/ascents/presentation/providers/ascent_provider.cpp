/*
 * Turns the signed-in uid, the outdoor switch and the stored climb scope into streams of climbing
 * records for the screens. Decoded records come through the two repositories, while undecoded maps
 * for walls and profiles are queried straight from the collections. Indoor and outdoor streams
 * meet in core::mergeListStreams, the outdoor one joining while the switch allows it. The chosen
 * scope is kept by ClimbScopeNotifier, whose build has to run before set has a store to write to.
 */
#include "features/ascents/presentation/providers/ascent_provider.h"

#include "core/data/database_provider.h"
#include "core/data/wall_space.h"
#include "core/network/chaos_monkey.h"
#include "core/providers/outdoor_switch.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/utils/merge_streams.h"
#include "features/ascents/data/ascent_repository_impl.h"
#include "features/ascents/domain/route_sends.h"
#include "features/auth/presentation/signed_in_uid.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"

namespace dorv::ascents {

using platform::async::Stream;
using platform::async::Task;
using platform::docdb::DocumentSnapshot;
using platform::docdb::QuerySnapshot;
using platform::state::Ref;

namespace {

// A stream that never speaks: what a signed-in climber's view shows while nobody is signed in.
template <typename T>
Stream<T> silentStream() {
  // The producer returns without using its sink, so not even an empty list goes out. That keeps
  // "nobody is signed in" distinct from "signed in, but without records". Nothing was opened,
  // hence the empty cleanup.
  return Stream<T>::create([](platform::async::Sink<T>) { return typename Stream<T>::Cleanup([] {}); });
}

}  // namespace

const platform::state::Provider<std::shared_ptr<AscentRepository>> ascentRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<AscentRepository>(
      std::make_shared<AscentRepositoryImpl>(core::requireDatabase(ref), core::WallSpacePaths::stats()));
});

const platform::state::Provider<std::shared_ptr<AscentRepository>> outdoorAscentRepositoryProvider([](Ref& ref) {
  return std::shared_ptr<AscentRepository>(
      std::make_shared<AscentRepositoryImpl>(core::requireDatabase(ref), QStringLiteral("outdoorStats")));
});

const platform::state::StreamProvider<std::optional<routes::RouteStat>>::family<QString> routeStatProvider =
    platform::state::StreamProvider<std::optional<routes::RouteStat>>::family<QString>::autoDispose(
        [](Ref& ref, const QString& routeId) {
          const std::optional<QString> uid = auth::signedInUid(ref);
          if (!uid) return silentStream<std::optional<routes::RouteStat>>();
          return ref.watch(ascentRepositoryProvider)->watchStat(*uid, routeId);
        });

const platform::state::StreamProvider<QList<routes::RouteStat>> userSendsProvider([](Ref& ref) {
  const std::optional<QString> uid = auth::signedInUid(ref);
  if (!uid) return silentStream<QList<routes::RouteStat>>();
  Stream<QList<routes::RouteStat>> sends = ref.watch(ascentRepositoryProvider)->watchUserSends(*uid);
  // The outdoor repository is watched inside this branch, so no outdoor query starts here while
  // the switch is off. The merged list has to be sorted again because each side is ordered only
  // within itself: indoor sends of 3 and 1 May and an outdoor one of 2 May must come out as 3, 2,
  // 1.
  if (ref.watch(core::outdoorAllowedProvider))
    sends = core::mergeListStreams(sends, ref.watch(outdoorAscentRepositoryProvider)->watchUserSends(*uid))
                .map([](const QList<routes::RouteStat>& both) { return sortSendsNewestFirst(both); });
  return sends;
});

// Asked once per uid and not live: a send confirmed later does not change a count already
// delivered.
const platform::state::FutureProvider<qint64>::family<QString> userSendCountProvider =
    platform::state::FutureProvider<qint64>::family<QString>::autoDispose(
        [](Ref& ref, const QString& uid) { return ref.watch(ascentRepositoryProvider)->countUserSends(uid); });

const platform::state::StreamProvider<QList<routes::RouteStat>>::family<QString> wallSendsProvider(
    [](Ref& ref, const QString& wallId) { return ref.watch(ascentRepositoryProvider)->watchWallSends(wallId); });

const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString> wallClimbRecordsProvider =
    platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString>::autoDispose(
        [](Ref& ref, const QString& wallId) {
          const platform::docdb::Database* db = ref.watch(core::databaseProvider);
          // Unlike the silent stream, this delivers a value, so a watcher sees an empty wall and
          // does not wait for a database that is not there.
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

const platform::state::StreamProvider<QList<routes::RouteStat>> userRouteStatsProvider([](Ref& ref) {
  const std::optional<QString> uid = auth::signedInUid(ref);
  if (!uid) return silentStream<QList<routes::RouteStat>>();
  Stream<QList<routes::RouteStat>> stats = ref.watch(ascentRepositoryProvider)->watchUserStats(*uid);
  if (ref.watch(core::outdoorAllowedProvider))
    stats = core::mergeListStreams(stats, ref.watch(outdoorAscentRepositoryProvider)->watchUserStats(*uid));
  // Merged records go out unsorted, unlike in userSendsProvider; a reader that needs an order has
  // to make it.
  return stats;
});

// Builds one query for each side the scope asks for and merges them if both are possible. With 3
// indoor and 2 outdoor records and outdoor allowed, the scope "all" gives 5 maps, indoor 3 and
// outdoor 2.
Stream<QList<platform::docdb::Map>> personStatMaps(platform::docdb::Database& db, const QString& uid,
                                                   bool outdoorAllowed, routes::ClimbScope scope, bool sendsOnly) {
  using Maps = QList<platform::docdb::Map>;
  // A pointer, because capturing the reference by value in the lambda below would copy the
  // Database object itself.
  platform::docdb::Database* database = &db;
  const auto side = [database, uid, sendsOnly](const QString& collection) {
    platform::docdb::QueryReference query =
        database->collection(collection)
            .where(QStringLiteral("uid"), QStringLiteral("=="), platform::docdb::Value(uid));
    // Both conditions must hold, so records with attempts but no send drop out in the query and
    // are not filtered here.
    if (sendsOnly) query = query.where(QStringLiteral("sent"), QStringLiteral("=="), platform::docdb::Value(true));
    // The guard receives a function that opens the stream, not an open stream. The query is
    // captured by value because that function may run after `side` has returned.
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
  // For the outdoor scope one empty list stands in for the indoor side, so the merge below still
  // has two inputs but no indoor query is built.
  Stream<Maps> indoor =
      scope == routes::ClimbScope::outdoor ? Stream<Maps>::value({}) : side(core::WallSpacePaths::stats());
  // Returning before the merge means the indoor scope never builds the outdoor query.
  if (scope == routes::ClimbScope::indoor) return indoor;
  return core::mergeListStreams(indoor, side(QStringLiteral("outdoorStats")));
}

const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>>
    personStatMapsProvider =
        platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>>::autoDispose(
            [](Ref& ref, const std::pair<QString, bool>& key) {
              // The switch and the scope are both watched, so a change of either replaces the
              // streams with ones for the new choice.
              const bool outdoor = ref.watch(core::outdoorAllowedProvider);
              const routes::ClimbScope scope = ref.watch(effectiveClimbScopeProvider);
              // Tested before the database is required, so an empty uid yields an empty list
              // without needing a database or starting a query.
              if (key.first.isEmpty()) return Stream<QList<platform::docdb::Map>>::value({});
              return personStatMaps(core::requireDatabase(ref), key.first, outdoor, scope, key.second);
            });

const platform::state::FutureProvider<int> outdoorRepairProvider([](Ref&) -> Task<int> {
  return []() -> Task<int> { co_return 0; }();
});

routes::ClimbScope ClimbScopeNotifier::build(Ref& ref) {
  // Kept for set, which has no Ref of its own to reach the store with.
  preferences_ = ref.watch(core::sharedPreferencesProvider);
  if (!preferences_) return routes::ClimbScope::all;
  try {
    return routes::climbScopeFromName(preferences_->getString(kPreferenceKey).value_or(QString()));
  } catch (...) {
    // A failure while reading or interpreting the stored name must not break the screens that
    // watch the scope; they get the same "all" as without a store.
    return routes::ClimbScope::all;
  }
}

void ClimbScopeNotifier::set(routes::ClimbScope scope) {
  // The state changes first, so watchers follow the tap at once. The write is detached and set
  // returns without waiting for it; without a store the choice lasts only as long as this state.
  setState(scope);
  if (preferences_) platform::async::detach(preferences_->setString(kPreferenceKey, routes::climbScopeName(scope)));
}

const platform::state::NotifierProvider<ClimbScopeNotifier> climbScopeProvider;

const platform::state::Provider<routes::ClimbScope> effectiveClimbScopeProvider([](Ref& ref) {
  // The stored choice is bypassed, not overwritten, while the switch is off, so it applies again
  // once outdoor climbing is allowed.
  return ref.watch(core::outdoorAllowedProvider) ? ref.watch(climbScopeProvider) : routes::ClimbScope::all;
});

}  // namespace dorv::ascents
