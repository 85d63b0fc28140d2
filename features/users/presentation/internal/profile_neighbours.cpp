#include "features/users/presentation/internal/profile_neighbours.h"

#include "core/network/chaos_monkey.h"
#include "features/routes/presentation/route_providers.h"
#include "platform/docdb/client/database.h"

namespace dorv::users::internal {

platform::async::Stream<QList<platform::docdb::Map>> personStatMaps(platform::docdb::Database* db, const QString& uid,
                                                                   bool sentOnly) {
  using Maps = QList<platform::docdb::Map>;
  if (!db || uid.isEmpty()) return platform::async::Stream<Maps>::value({});
  platform::docdb::QueryReference query =
      db->collection(QStringLiteral("userRouteStats")).where(QStringLiteral("uid"), QStringLiteral("=="), platform::docdb::Value(uid));
  if (sentOnly) query = query.where(QStringLiteral("sent"), QStringLiteral("=="), platform::docdb::Value(true));
  return core::ChaosMonkey::instance().guardStream<Maps>([query] {
    return query.snapshots().map([](const platform::docdb::QuerySnapshot& snapshot) {
      Maps maps;
      for (const auto& doc : snapshot.docs()) maps.append(doc.data());
      return maps;
    });
  });
}

const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>>
    personStatMapsProvider =
        platform::state::StreamProvider<QList<platform::docdb::Map>>::family<std::pair<QString, bool>>::autoDispose(
            [](platform::state::Ref& ref, const std::pair<QString, bool>& key) {
              return personStatMaps(ref.watch(auth::accountsBackendProvider)->db, key.first, key.second);
            });

const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString> madeRoutesProvider =
    platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString>::autoDispose(
        [](platform::state::Ref& ref, const QString& uid) {
          using Maps = QList<platform::docdb::Map>;
          platform::docdb::Database* db = ref.watch(auth::accountsBackendProvider)->db;
          if (!db || uid.isEmpty()) return platform::async::Stream<Maps>::value({});
          return routes::watchMadeRoutes(*db, uid).map([](const QList<platform::docdb::DocumentSnapshot>& docs) {
            Maps maps;
            maps.reserve(docs.size());
            for (const platform::docdb::DocumentSnapshot& doc : docs) {
              platform::docdb::Map route = doc.data();
              route.insert(QStringLiteral("id"), doc.id());
              // A route lives at walls/{wallId}/routes/{routeId}: its wall is in its path.
              const QStringList segments = doc.path().split(QLatin1Char('/'));
              if (segments.size() == 4) route.insert(QStringLiteral("wallId"), segments.at(1));
              maps.append(route);
            }
            return maps;
          });
        });

}  // namespace dorv::users::internal
