/*
 * Two live reads of the document database, both auto-disposed and keyed by their family argument.
 * The sends stream filters the climb records by wall, route and the sent flag and decodes each
 * document into a RouteStat, while the vote stream follows a single document and passes its raw
 * map on. Neither keeps state of its own.
 */
#include "features/routes/presentation/providers/route_sends_providers.h"

#include "core/data/database_provider.h"
#include "core/data/snapshot_decoding.h"
#include "core/data/wall_space.h"
#include "core/utils/dorv_link.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"

namespace dorv::routes {

using platform::async::Stream;
using platform::docdb::DocumentSnapshot;
using platform::docdb::Map;
using platform::state::Ref;

const platform::state::StreamProvider<QList<RouteStat>>::family<RouteKey> routeSendsProvider =
    platform::state::StreamProvider<QList<RouteStat>>::family<RouteKey>::autoDispose(
        [](Ref& ref, const RouteKey& key) -> Stream<QList<RouteStat>> {
          const platform::docdb::Database& db = core::requireDatabase(ref);
          // The query has no orderBy, so a view that needs the sends by date must sort them
          // itself.
          return core::decodeSnapshots<RouteStat>(
              core::WallSpaceRefs::statsFor(db)
                  .where("wallId", "==", key.wallId)
                  .where("routeId", "==", key.routeId)
                  .where("sent", "==", true)
                  .snapshots(),
              [](const DocumentSnapshot& doc) { return RouteStat::fromMap(doc.data()); });
        });

const platform::state::StreamProvider<std::optional<Map>>::family<QString> gradeVotesProvider =
    platform::state::StreamProvider<std::optional<Map>>::family<QString>::autoDispose(
        [](Ref& ref, const QString& routeId) -> Stream<std::optional<Map>> {
          // An id that cannot name one document has no votes.
          if (!core::DorvLink::isDocId(routeId)) return Stream<std::optional<Map>>::value(std::nullopt);
          // The id becomes part of a path, so the check above must come first: an id such as a/b
          // would give gradeVotes/a/b, a path of another depth.
          return core::requireDatabase(ref)
              .doc(QStringLiteral("gradeVotes/") + routeId)
              .snapshots()
              .map([](const DocumentSnapshot& doc) {
                return doc.exists() ? std::optional<Map>(doc.data()) : std::nullopt;
              });
        });

}  // namespace dorv::routes
