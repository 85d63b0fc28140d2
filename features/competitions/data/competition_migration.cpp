/*
 * Writes one wall route for each boulder of a competition and then updates the competition. All
 * reading comes first: the competition, its boulders in order, the wall's map and the co-authors'
 * refusals. From these a context shared by all routes is built, and migratedRouteFields combines
 * it with each boulder. The status changes last, so an exception from a commit leaves the
 * competition unmarked and the task can be run again.
 */
#include "features/competitions/data/competition_migration.h"

#include <QDateTime>
#include <QSet>

#include "core/utils/fs_parse.h"
#include "features/competitions/data/route_migration_plan.h"
#include "platform/async/errors.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/client/write_batch.h"

namespace dorv::competitions {

namespace {

namespace docdb = platform::docdb;
using platform::async::Task;

QString migKey(const char* name) { return QString::fromLatin1(name); }
QString migCompPath(const QString& compId) { return QStringLiteral("competitions/") + compId; }

}  // namespace

Task<QString> migrateToWallTask(docdb::Database& db, MigrationRequest request) {
  Task<docdb::DocumentSnapshot> readingComp = db.doc(migCompPath(request.compId)).get();
  const docdb::DocumentSnapshot compDoc = co_await readingComp;
  if (!compDoc.exists())
    throw platform::async::StateError(QStringLiteral("Competition %1 not found.").arg(request.compId).toStdString());
  const CompetitionEntity comp = CompetitionEntity::fromMap(compDoc.id(), compDoc.data());

  // The position in this sorted list, not the stored `order` value, becomes the number of a route:
  // boulders with orders 0, 2 and 5 are passed on as 0, 1 and 2.
  Task<docdb::QuerySnapshot> readingBoulders =
      db.collection(migCompPath(request.compId) + QStringLiteral("/boulders")).orderBy(migKey("order")).get();
  const docdb::QuerySnapshot boulderDocs = co_await readingBoulders;
  QList<docdb::DocumentSnapshot> boulders;
  for (const docdb::DocumentSnapshot& doc : boulderDocs.docs()) boulders.append(doc);

  Task<docdb::DocumentSnapshot> readingWall = db.doc(QStringLiteral("walls/") + request.wallId).get();
  const docdb::DocumentSnapshot wall = co_await readingWall;
  // A wall that does not exist counts as one without a map and does not stop the migration.
  const std::optional<QString> wallMap =
      wall.exists() ? core::FsParse::nonEmpty(wall.data().value(migKey("mapImageUrl"))) : std::nullopt;

  // Co-organizers who refused co-authorship with the author (or whose refusal cannot be read).
  QStringList candidates;
  // Each co-author is listed once, however many boulders name them, so each refusal is read once.
  // The author is left out.
  for (const docdb::DocumentSnapshot& doc : boulders)
    for (const QString& id : core::FsParse::stringList(doc.data().value(migKey("coAuthorIds"))))
      if (id != request.authorId && !candidates.contains(id)) candidates.append(id);
  QSet<QString> refused;
  for (const QString& id : candidates) {
    bool blocked = true;
    try {
      // The id puts the co-author first and the author second: "u2_u1" is u2's refusal of u1. The
      // document's existence decides; its content is not read.
      Task<docdb::DocumentSnapshot> reading =
          db.doc(QStringLiteral("coAuthorBlocks/") + id + QLatin1Char('_') + request.authorId).get();
      blocked = (co_await reading).exists();
    } catch (...) {
      blocked = true;
    }
    if (blocked) refused.insert(id);
  }

  const QString authorName = request.authorName.trimmed();
  // The values are given by position and have to follow the field order of RouteMigrationContext.
  RouteMigrationContext context{request.compId,
                                request.wallId,
                                request.authorId,
                                authorName.isEmpty() ? request.organizerWord : authorName,
                                comp.finishedAt.value_or(QDateTime::currentDateTime()),
                                routesMapImage(comp, wallMap, request.wallId),
                                request.routeName,
                                request.defaultBoulderName};
  const docdb::CollectionReference routes =
      db.collection(QStringLiteral("walls/") + request.wallId + QStringLiteral("/routes"));

  QList<int> withCoAuthors;
  // Chunks count boulders, not writes: 950 boulders start at 0, 400 and 800, and the last chunk
  // ends at 950. If 30 of the first 400 have co-authors, that batch holds 370 routes.
  for (qsizetype start = 0; start < boulders.size(); start += kMigrationChunkSize) {
    docdb::WriteBatch batch = db.batch();
    int written = 0;
    for (qsizetype i = start; i < std::min<qsizetype>(start + kMigrationChunkSize, boulders.size()); ++i) {
      const docdb::DocumentSnapshot& doc = boulders.at(i);
      if (!coAuthorsOf(doc.data(), request.authorId, refused).ids.isEmpty()) {
        // The index is kept, not the document, because the second loop needs the boulder's
        // position as well.
        withCoAuthors.append(int(i));
        continue;
      }
      batch.set(routes.doc(migratedRouteId(request.compId, doc.id())),
                migratedRouteFields(doc.data(), int(i), context, std::nullopt));
      ++written;
    }
    // When each boulder of a chunk has co-authors, the batch is empty and is not sent.
    if (written == 0) continue;
    Task<void> committing = batch.commit();
    co_await committing;
  }
  for (const int i : withCoAuthors) {
    const docdb::DocumentSnapshot& doc = boulders.at(i);
    docdb::WriteBatch batch = db.batch();
    batch.set(routes.doc(migratedRouteId(request.compId, doc.id())),
              migratedRouteFields(doc.data(), i, context, coAuthorsOf(doc.data(), request.authorId, refused)));
    Task<void> committing = batch.commit();
    co_await committing;
  }

  // Both fields go in one update. filesOfMigratedRoutes later reads migratedWallId to find these
  // routes and spare the photos they show.
  Task<void> marking =
      db.doc(migCompPath(request.compId))
          .update({{migKey("status"), migKey("migrated")}, {migKey("migratedWallId"), request.wallId}});
  co_await marking;
  co_return request.wallId;
}

}  // namespace dorv::competitions
