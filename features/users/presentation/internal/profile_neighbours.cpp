#include "features/users/presentation/internal/profile_neighbours.h"

#include "core/network/chaos_monkey.h"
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
        [](platform::state::Ref&, const QString&) {
          return platform::async::Stream<QList<platform::docdb::Map>>::value({});
        });

}  // namespace dorv::users::internal
