#include "features/routes/presentation/providers/route_sends_providers.h"

#include "core/data/snapshot_decoding.h"
#include "core/data/wall_space.h"
#include "core/utils/dorv_link.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"

namespace dorv::routes {

using platform::async::Stream;
using platform::docdb::DocumentSnapshot;
using platform::docdb::Map;
using platform::state::Ref;

namespace {

platform::docdb::Database& databaseOf(Ref& ref) {
  auth::AccountsBackend* backend = ref.watch(auth::accountsBackendProvider);
  if (!backend || !backend->db) throw std::logic_error("the document database is not available");
  return *backend->db;
}

}  // namespace

const platform::state::StreamProvider<QList<RouteStat>>::family<QPair<QString, QString>> routeSendsProvider =
    platform::state::StreamProvider<QList<RouteStat>>::family<QPair<QString, QString>>::autoDispose(
        [](Ref& ref, const QPair<QString, QString>& key) -> Stream<QList<RouteStat>> {
          const platform::docdb::Database& db = databaseOf(ref);
          return core::decodeSnapshots<RouteStat>(
              core::WallSpaceRefs::statsFor(db)
                  .where("wallId", "==", key.first)
                  .where("routeId", "==", key.second)
                  .where("sent", "==", true)
                  .snapshots(),
              [](const DocumentSnapshot& doc) { return RouteStat::fromMap(doc.data()); });
        });

const platform::state::StreamProvider<std::optional<Map>>::family<QString> gradeVotesProvider =
    platform::state::StreamProvider<std::optional<Map>>::family<QString>::autoDispose(
        [](Ref& ref, const QString& routeId) -> Stream<std::optional<Map>> {
          // An id that cannot name one document has no votes.
          if (!core::DorvLink::isDocId(routeId)) return Stream<std::optional<Map>>::value(std::nullopt);
          return databaseOf(ref)
              .doc(QStringLiteral("gradeVotes/") + routeId)
              .snapshots()
              .map([](const DocumentSnapshot& doc) {
                return doc.exists() ? std::optional<Map>(doc.data()) : std::nullopt;
              });
        });

}  // namespace dorv::routes
