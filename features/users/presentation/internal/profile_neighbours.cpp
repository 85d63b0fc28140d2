/*
 * Streams the routes a climber made as plain maps. Each new set of documents is converted whole:
 * the stored fields, plus the document's id and its wall's id, which are taken from the document
 * reference and its path.
 */
#include "features/users/presentation/internal/profile_neighbours.h"

#include "core/data/database_provider.h"
#include "core/network/chaos_monkey.h"
#include "features/routes/domain/made_routes.h"
#include "platform/docdb/client/database.h"

namespace dorv::users::internal {

const platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString> madeRoutesProvider =
    platform::state::StreamProvider<QList<platform::docdb::Map>>::family<QString>::autoDispose(
        [](platform::state::Ref& ref, const QString& uid) {
          using Maps = QList<platform::docdb::Map>;
          platform::docdb::Database* db = ref.watch(core::databaseProvider);
          // With no database or no climber the stream still delivers one empty list, so a watcher
          // gets a result instead of waiting.
          if (!db || uid.isEmpty()) return platform::async::Stream<Maps>::value({});
          return routes::watchMadeRoutes(*db, uid).map([](const QList<platform::docdb::DocumentSnapshot>& docs) {
            Maps maps;
            maps.reserve(docs.size());
            for (const platform::docdb::DocumentSnapshot& doc : docs) {
              platform::docdb::Map route = doc.data();
              route.insert(QStringLiteral("id"), doc.id());
              // A route lives at walls/{wallId}/routes/{routeId}: its wall is in its path.
              const QStringList segments = doc.path().split(QLatin1Char('/'));
              // "walls/w1/routes/r1" splits into 4 parts and part 1 is "w1". A path of another
              // depth adds no wallId.
              if (segments.size() == 4) route.insert(QStringLiteral("wallId"), segments.at(1));
              maps.append(route);
            }
            return maps;
          });
        });

}  // namespace dorv::users::internal
