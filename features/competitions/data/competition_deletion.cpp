/*
 * Removes a whole competition or a single boulder, with its documents and its stored images. Both
 * tasks first ask which image addresses migrated routes still use and pass that set on as `kept`;
 * if it is unknown, the documents still go and the files stay. What hangs below a competition is
 * deleted before the competition document, because that document names the walls to search and
 * holds the last image addresses. An exception from an earlier document step therefore leaves it
 * in place, and a second run finds the same walls again.
 */
#include "features/competitions/data/competition_deletion.h"

#include "core/utils/fs_parse.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/client/write_batch.h"
#include "platform/storage/storage.h"

namespace dorv::competitions {

namespace {

namespace docdb = platform::docdb;
using platform::async::Task;

QString delKey(const char* name) { return QString::fromLatin1(name); }
QString delCompPath(const QString& compId) { return QStringLiteral("competitions/") + compId; }

}  // namespace

bool isCompetitionFile(const platform::storage::Storage& storage, const QString& url, const QString& compId) {
  if (compId.isEmpty() || url.isEmpty()) return false;
  try {
    // The closing slash keeps similar ids apart: for "ab" the prefix is "competitions/ab/", which
    // a file below "competitions/abc/" does not match.
    return storage.refFromURL(url).fullPath().startsWith(delCompPath(compId) + QLatin1Char('/'));
  } catch (...) {
    return false;  // not an address of this storage: someone else's file
  }
}

// Takes the wall ids from the competition document, so it has to run while that document still
// exists. An empty set means that no route holds a file back, nullopt that nobody knows;
// deleteCompetitionFiles treats the two in opposite ways. A failed read of the competition itself
// is not caught and ends the caller's task.
Task<std::optional<QSet<QString>>> filesOfMigratedRoutes(docdb::Database& db, QString compId) {
  QSet<QString> files;
  Task<docdb::DocumentSnapshot> reading = db.doc(delCompPath(compId)).get();
  const docdb::DocumentSnapshot comp = co_await reading;
  if (!comp.exists()) co_return files;
  QStringList walls;
  // Two of these fields may name the same wall; the check for a known id spares it a second query.
  for (const char* field : {"migratedWallId", "linkedWallId", "routesWallId"})
    if (const std::optional<QString> wall = core::FsParse::nonEmpty(comp.data().value(delKey(field))))
      if (!walls.contains(*wall)) walls.append(*wall);
  for (const QString& wall : walls) {
    std::optional<docdb::QuerySnapshot> found;
    try {
      Task<docdb::QuerySnapshot> routes = db.collection(QStringLiteral("walls/") + wall + QStringLiteral("/routes"))
                                              .where(delKey("sourceCompetitionId"), QStringLiteral("=="), compId)
                                              .get();
      found = co_await routes;
    } catch (...) {
      found.reset();
    }
    // Addresses collected from earlier walls are dropped as well, since a partial set would pass
    // for a complete one.
    if (!found) co_return std::nullopt;
    for (const docdb::DocumentSnapshot& route : found->docs()) {
      for (const QString& url : core::FsParse::stringList(route.data().value(delKey("imageUrls")))) files.insert(url);
      if (const std::optional<QString> map = core::FsParse::nonEmpty(route.data().value(delKey("customMapImageUrl"))))
        files.insert(*map);
    }
  }
  co_return files;
}

Task<void> deleteCompetitionFiles(platform::storage::Storage* storage, QString compId, QStringList urls,
                                  std::optional<QSet<QString>> kept) {
  // Null storage ends here too, so the callers hand over their pointer unchecked.
  if (!storage || !kept) co_return;
  for (const QString& url : urls) {
    if (kept->contains(url) || !isCompetitionFile(*storage, url, compId)) continue;
    try {
      Task<void> removing = storage->refFromURL(url).deleteObject();
      co_await removing;
    } catch (...) {
      // A file that cannot be removed only takes space.
    }
  }
}

// Needs no cursor: each round deletes what it read, so the same query then yields the documents
// that follow. With 400 a page, 950 documents take three rounds (400, 400, 150), and exactly 800
// also take three, the last one finding nothing. An empty collection gives 1. An empty
// `whereField` means no filter, which empties the whole collection.
Task<int> deleteInPages(docdb::Database& db, QString collection, QString whereField, QString whereValue) {
  int pages = 0;
  for (;;) {
    docdb::QueryReference query = db.collection(collection);
    if (!whereField.isEmpty()) query = query.where(whereField, QStringLiteral("=="), whereValue);
    Task<docdb::QuerySnapshot> reading = query.limit(kDeletePageSize).get();
    const docdb::QuerySnapshot page = co_await reading;
    ++pages;
    if (page.docs().empty()) break;
    docdb::WriteBatch batch = db.batch();
    for (const docdb::DocumentSnapshot& doc : page.docs()) batch.remove(db.doc(doc.path()));
    Task<void> committing = batch.commit();
    co_await committing;
    // A page that is not full was the last one, which saves a closing read.
    if (qint64(page.docs().size()) < kDeletePageSize) break;
  }
  co_return pages;
}

Task<void> deleteCompetitionTask(docdb::Database& db, platform::storage::Storage* storage, QString compId) {
  Task<std::optional<QSet<QString>>> finding = filesOfMigratedRoutes(db, compId);
  const std::optional<QSet<QString>> kept = co_await finding;

  Task<docdb::QuerySnapshot> readingBoulders = db.collection(delCompPath(compId) + QStringLiteral("/boulders")).get();
  const docdb::QuerySnapshot boulders = co_await readingBoulders;
  for (const docdb::DocumentSnapshot& boulder : boulders.docs()) {
    // Files go before their boulder's document, because the addresses stand in that document; if
    // the task stops in between, the next run can still find them.
    Task<void> files = deleteCompetitionFiles(
        storage, compId, core::FsParse::stringList(boulder.data().value(delKey("photoUrls"))), kept);
    co_await files;
    Task<void> removing = db.doc(boulder.path()).remove();
    co_await removing;
  }

  for (const char* sub : {"/scorecards", "/participants"}) {
    Task<int> paging = deleteInPages(db, delCompPath(compId) + QString::fromLatin1(sub), QString(), QString());
    co_await paging;
  }
  // Attempts of different competitions share this top-level collection, so here the filter is what
  // limits the deletion.
  Task<int> attempts = deleteInPages(db, QStringLiteral("competitionAttempts"), delKey("competitionId"), compId);
  co_await attempts;

  try {
    Task<void> secret = db.doc(delCompPath(compId) + QStringLiteral("/private/secret")).remove();
    co_await secret;
  } catch (...) {
    // The password document goes with the competition's team; a refusal leaves nothing readable.
  }

  Task<docdb::DocumentSnapshot> readingComp = db.doc(delCompPath(compId)).get();
  const docdb::DocumentSnapshot comp = co_await readingComp;
  // On a repeated run the document may already be gone; then there are no image addresses left to
  // follow.
  if (comp.exists()) {
    QStringList images;
    for (const char* field : {"photoUrl", "mapImageUrl"})
      if (const std::optional<QString> url = core::FsParse::nonEmpty(comp.data().value(delKey(field))))
        images.append(*url);
    Task<void> files = deleteCompetitionFiles(storage, compId, images, kept);
    co_await files;
  }
  Task<void> removing = db.doc(delCompPath(compId)).remove();
  co_await removing;
}

Task<void> deleteBoulderTask(docdb::Database& db, platform::storage::Storage* storage, QString compId,
                             QString boulderId) {
  const docdb::DocumentReference ref = db.doc(delCompPath(compId) + QStringLiteral("/boulders/") + boulderId);
  Task<docdb::DocumentSnapshot> reading = ref.get();
  const docdb::DocumentSnapshot boulder = co_await reading;
  // A missing boulder skips the photos, but attempts that still name it are removed below.
  if (boulder.exists()) {
    Task<std::optional<QSet<QString>>> finding = filesOfMigratedRoutes(db, compId);
    const std::optional<QSet<QString>> kept = co_await finding;
    Task<void> files = deleteCompetitionFiles(
        storage, compId, core::FsParse::stringList(boulder.data().value(delKey("photoUrls"))), kept);
    co_await files;
  }
  // deleteInPages takes one filter and this query needs two, so the attempts are read at once and
  // removed one by one.
  Task<docdb::QuerySnapshot> attempts = db.collection(QStringLiteral("competitionAttempts"))
                                            .where(delKey("competitionId"), QStringLiteral("=="), compId)
                                            .where(delKey("boulderId"), QStringLiteral("=="), boulderId)
                                            .get();
  const docdb::QuerySnapshot found = co_await attempts;
  for (const docdb::DocumentSnapshot& attempt : found.docs()) {
    Task<void> removing = db.doc(attempt.path()).remove();
    co_await removing;
  }
  Task<void> removing = ref.remove();
  co_await removing;
}

}  // namespace dorv::competitions
