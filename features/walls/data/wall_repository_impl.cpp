/*
 * Stores, reads, hides and deletes walls in the document database, together with their photos in
 * file storage. Methods that work on one wall first check that its id is a single path segment.
 * Those that upload note each path beforehand, and on failure delete these files in the background
 * and pass the error on. Rules that span documents are kept by order or by grouping: a new wall
 * shares a batch with its rate limit stamp, added photos are merged in a transaction, and a
 * deleted wall's document goes last. Weekly counts are only read here; the backend writes them.
 */
#include "features/walls/data/wall_repository_impl.h"

#include <QDateTime>
#include <QSet>

#include "core/analytics/analytics.h"
#include "core/data/field_key.h"
#include "core/data/snapshot_decoding.h"
#include "core/data/wall_space.h"
#include "core/io/storage_upload.h"
#include "core/localization/app_localizations_x.h"
#include "core/network/chaos_monkey.h"
#include "core/network/write_soon.h"
#include "core/services/rate_limits.h"
#include "core/utils/dorv_link.h"
#include "core/utils/fs_parse.h"
#include "core/utils/time_ago.h"
#include "core/utils/user_facing_exception.h"
#include "platform/async/errors.h"
#include "platform/async/scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/docdb/client/client_transaction.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/write_batch.h"
#include "platform/storage/storage.h"

namespace dorv::walls {

using core::ChaosMonkey;
using core::FsParse;
using core::WallSpaceRefs;
using platform::async::StateError;
using platform::async::Stream;
using platform::async::Task;
using platform::docdb::Array;
using platform::docdb::DocumentReference;
using platform::docdb::DocumentSnapshot;
using platform::docdb::QuerySnapshot;
using platform::docdb::SetOptions;
using platform::docdb::ValueType;

namespace {

using core::fields::key;

// An id from a link or a route is used only when it is one plain path segment; anything else
// names no wall (never another document).
bool isWallId(const QString& id) { return core::DorvLink::isDocId(id); }

// A read never writes: a wall stored before the country was asked for decodes with the default
// country (WallEntity::fromMap) and stays as it is stored until its owner saves it.
WallEntity decodeWall(const DocumentSnapshot& doc) { return WallEntity::fromMap(doc.id(), doc.data()); }

// Both arguments go in by one call, so a "%1" inside an id or a file name is not replaced a second
// time.
QString photoPath(const QString& wallId, const QString& file) {
  return QStringLiteral("walls/%1/%2").arg(wallId, file);
}

// Deletes what a failed call uploaded, unawaited and ignoring failures.
Task<void> deleteQuietly(platform::storage::Storage* storage, QStringList paths) {
  // The paths are taken by value because this runs detached, after the caller's frame is gone; the
  // storage must live until it ends. Each path has its own try, so one failed removal does not
  // stop the rest.
  for (const QString& path : paths) {
    try {
      Task<void> removing = storage->ref(path).deleteObject();
      co_await removing;
    } catch (...) {
    }
  }
}

// Photo names, the deletion window and the weekly limit all take local time from the scheduler, so
// they agree on one clock.
QDateTime appNow() { return platform::async::defaultScheduler().now(); }

}  // namespace

// The database is held by reference and must outlive the repository. Auth and storage may be null:
// photos are then named without a user, and calls that need to upload fail.
WallRepositoryImpl::WallRepositoryImpl(platform::docdb::Database& db, platform::auth::AuthClient* auth,
                                       platform::storage::Storage* storage)
    : db_(db), auth_(auth), storage_(storage) {}

Task<std::optional<WallEntity>> WallRepositoryImpl::getById(QString wallId) {
  if (!isWallId(wallId)) co_return std::nullopt;
  Task<DocumentSnapshot> reading = ChaosMonkey::instance().guardFuture<DocumentSnapshot>(
      [this, wallId] { return WallSpaceRefs::wallDoc(db_, wallId).get(); });
  const DocumentSnapshot doc = co_await reading;
  if (!doc.exists()) co_return std::nullopt;
  co_return decodeWall(doc);
}

Stream<QList<WallEntity>> WallRepositoryImpl::watchAll() {
  // The stream captures the database pointer instead of this, so it may outlive the repository,
  // though not the database.
  platform::docdb::Database* db = &db_;
  return ChaosMonkey::instance().guardStream<QList<WallEntity>>([db] {
    return core::decodeSnapshots<WallEntity>(db->collection(QStringLiteral("walls"))
                                                 .orderBy("routeCount", platform::docdb::Direction::Descending)
                                                 .snapshots(),
                                             [](const DocumentSnapshot& doc) { return decodeWall(doc); });
  });
}

Stream<QList<WallEntity>> WallRepositoryImpl::watchByCreator(QString uid) {
  platform::docdb::Database* db = &db_;
  return ChaosMonkey::instance().guardStream<QList<WallEntity>>([db, uid] {
    return core::decodeSnapshots<WallEntity>(db->collection(QStringLiteral("walls"))
                                                 .where("creatorId", "==", uid)
                                                 .orderBy("createdAt", platform::docdb::Direction::Descending)
                                                 .snapshots(),
                                             [](const DocumentSnapshot& doc) { return decodeWall(doc); });
  });
}

Stream<QList<WallEntity>> WallRepositoryImpl::watchOutdoorAreas() {
  platform::docdb::Database* db = &db_;
  return ChaosMonkey::instance().guardStream<QList<WallEntity>>([db] {
    // Outdoor areas live in a collection of their own and are decoded into the same entity as
    // walls. They come in the order of the snapshot, without a sort.
    return db->collection(QStringLiteral("outdoorAreas")).snapshots().map([](const QuerySnapshot& snapshot) {
      QList<WallEntity> walls;
      for (const DocumentSnapshot& doc : snapshot.docs()) walls.append(WallEntity::fromMap(doc.id(), doc.data()));
      return walls;
    });
  });
}

// Creates a wall in the order id, files, document. The id is drawn first because the file paths
// contain it, and the document comes last so that it never names a file not yet uploaded.
Task<QString> WallRepositoryImpl::create(WallEntity wall, std::optional<QString> coverPhoto, QStringList galleryPhotos,
                                         std::optional<QString> mapPhoto, bool outdoor) {
  const platform::docdb::CollectionReference walls = db_.collection(QStringLiteral("walls"));
  const DocumentReference ref = outdoor ? walls.doc(core::newOutdoorId(walls.doc().id())) : walls.doc();
  const QString id = ref.id();

  // The cover leads the list and index 0 becomes cover.jpg. Without a cover the first gallery
  // photo takes that place: photos a and b at time 1000 become cover.jpg and gallery/1000_1.jpg.
  QStringList picked;
  if (coverPhoto) picked.append(*coverPhoto);
  picked.append(galleryPhotos);
  // Checked before anything is uploaded or written. A wall without picked files can be created
  // without storage.
  if ((!picked.isEmpty() || mapPhoto) && !storage_) throw std::runtime_error("file storage is not available");
  // What this call uploaded, noted before each upload starts: a creation that fails later takes
  // its files back instead of leaving them in storage with no wall naming them.
  QStringList uploaded;
  try {
    QStringList urls;
    if (!picked.isEmpty()) {
      const qint64 ms = appNow().toMSecsSinceEpoch();
      for (qsizetype i = 0; i < picked.size(); ++i) {
        const QString path = i == 0 ? photoPath(id, QStringLiteral("cover.jpg"))
                                    : photoPath(id, QStringLiteral("gallery/%1_%2.jpg").arg(ms).arg(i));
        uploaded.append(path);
        Task<QString> uploading = core::StorageUpload::putPickedForUrl(storage_->ref(path), picked.at(i));
        urls.append(co_await uploading);
      }
    }
    std::optional<QString> mapUrl;
    if (mapPhoto) {
      uploaded.append(photoPath(id, QStringLiteral("map.jpg")));
      Task<QString> uploading = core::StorageUpload::putPickedForUrl(storage_->ref(uploaded.last()), *mapPhoto);
      mapUrl = co_await uploading;
    }

    WallEntity stored = wall;
    stored.id = id;
    // With uploads the first one is the cover and the list holds them all, cover included. Without
    // uploads the addresses the caller put into the entity are kept.
    stored.imageUrl = urls.isEmpty() ? wall.coverPhotoUrl() : std::optional<QString>(urls.first());
    stored.photoUrls = urls.isEmpty() ? wall.photoUrls : urls;
    // Only a map uploaded by this call counts; a map address in the passed entity is dropped.
    stored.mapImageUrl = mapUrl;
    // From here on, values a new wall must not bring along are cleared, whatever the entity
    // carries, for instance one copied from an existing wall.
    stored.routeCount = 0;
    stored.sectorCovers.clear();
    stored.sectorCommunity.clear();
    stored.placeId.reset();
    stored.competitionId.reset();
    stored.autoImageUrl.reset();
    stored.communityImageUrl.reset();
    stored.visibleSince.reset();

    Map data = stored.toMap();
    data.insert(key("hidden"), wall.hidden);
    // Uses the server's clock, not the device's. A hidden wall gets this time only when setHidden
    // shows it.
    if (!wall.hidden) data.insert(key("visibleSince"), Value::serverTimestamp());
    // The backend counts the wall in the creator's weekly counter when it commits the document.
    platform::docdb::WriteBatch batch = db_.batch();
    batch.set(ref, data);
    // The stamp joins the wall's batch, so both are stored or neither: a failed creation does not
    // use up the user's limit.
    core::RateLimits::stamp(batch, db_, wall.creatorId, core::RateLimitedAction::wall);
    // The batch is captured by reference. That holds because it lives in this coroutine's frame,
    // which waits here until the commit ends.
    Task<void> committing = ChaosMonkey::instance().guardFuture<void>([&batch] { return batch.commit(); });
    co_await committing;
  } catch (...) {
    // C++ allows no co_await inside a handler, so the cleanup is detached, and the caller gets the
    // error without waiting for it.
    if (!uploaded.isEmpty()) platform::async::detach(deleteQuietly(storage_, uploaded));
    throw;
  }
  // Stands after the try block on purpose: the wall is stored by now, and a failure here must not
  // delete its photos.
  core::RateLimits::markPerformed(core::RateLimitedAction::wall);
  core::Analytics::instance().track(QStringLiteral("wall_create"));
  co_return id;
}

// The fields an edit may write. The creation time and the route count are left out, so that saving
// an entity read earlier does not put old values back.
Map WallRepositoryImpl::updateFields(const WallEntity& wall) {
  Map fields = wall.toMap();
  fields.remove(key("createdAt"));
  fields.remove(key("routeCount"));
  // Fields no longer used are deleted from the stored document with each edit, so old walls shed
  // them as they are saved.
  for (const char* retired : {"wallType", "sectorName", "rockBio"}) fields.insert(key(retired), Value::deleteField());
  return fields;
}

Task<void> WallRepositoryImpl::update(WallEntity wall) {
  if (!isWallId(wall.id)) throw StateError("wall.notFound");
  const DocumentReference ref = WallSpaceRefs::wallDoc(db_, wall.id);
  const Map fields = updateFields(wall);
  Task<bool> writing = ChaosMonkey::instance().guardFuture<bool>(
      [ref, fields] { return core::writeSoon(ref.update(fields), core::kWriteSoonLongWait); });
  // The returned bool is dropped; callers learn only of failures that are thrown.
  co_await writing;
}

Task<void> WallRepositoryImpl::addPhotos(QString wallId, QStringList photos) {
  if (photos.isEmpty()) co_return;
  if (!isWallId(wallId)) throw StateError("wall.notFound");
  const DocumentReference ref = WallSpaceRefs::wallDoc(db_, wallId);
  Task<DocumentSnapshot> reading = ChaosMonkey::instance().guardFuture<DocumentSnapshot>([ref] { return ref.get(); });
  const DocumentSnapshot doc = co_await reading;
  if (!doc.exists() || doc.data().isEmpty()) throw StateError("wall.notFound");

  // Without a signed-in user the files are named, and counted, under "x".
  const QString uid = auth_ && auth_->currentUser() ? auth_->currentUser()->uid : QStringLiteral("x");
  const QStringList stored = FsParse::stringList(doc.data().value(key("photoUrls")));
  // Stored addresses carry the path with its slash encoded as %2F. For the user u1 this finds
  // "gallery%2Fu1_", the form written below. Files uploaded by create have no uid in their name
  // and do not count. The closing underscore keeps "u1" from matching "u12".
  const QString own = QStringLiteral("gallery%2F") + uid + QLatin1Char('_');
  qsizetype mine = 0;
  for (const QString& url : stored)
    if (url.contains(own)) ++mine;
  const qsizetype allowance = kPhotosPerPerson - mine;
  if (allowance <= 0) throw core::UserFacingException(core::l10nOf(nullptr).wallPhotosPersonLimit(kPhotosPerPerson));
  // A wall whose list is full keeps it: nothing is uploaded that could not be stored.
  if (stored.size() >= kStoredPhotoCap) throw StateError("wall.photos.full");
  // The smaller of the two limits decides, and the later picks are left out without an error. With
  // three photos left to the person and one free place in the list, only the first is uploaded.
  const QStringList chosen = photos.mid(0, std::min(allowance, kStoredPhotoCap - stored.size()));
  if (!storage_) throw std::runtime_error("file storage is not available");

  const qint64 ms = appNow().toMSecsSinceEpoch();
  QStringList uploaded;
  try {
    QStringList urls;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
      const QString path = photoPath(wallId, QStringLiteral("gallery/%1_%2_%3.jpg").arg(uid).arg(ms).arg(i));
      uploaded.append(path);  // before the upload: one that fails after storing its file is taken back too
      Task<QString> uploading = core::StorageUpload::putPickedForUrl(storage_->ref(path), chosen.at(i));
      urls.append(co_await uploading);
    }
    // The list is merged from a read inside the transaction, so photos another user adds at the
    // same moment are kept.
    Task<void> merging = db_.runTransaction([ref, urls](platform::docdb::ClientTransaction& t) -> Task<void> {
      Task<DocumentSnapshot> current = t.get(ref);
      const DocumentSnapshot now = co_await current;
      // The wall may have been deleted while the photos were uploading. Throwing leads to the
      // handler below, which takes the files back.
      if (!now.exists()) throw StateError("wall.notFound");
      const std::optional<QString> image = FsParse::stringOrNull(now.data().value(key("imageUrl")));
      QStringList list = FsParse::stringList(now.data().value(key("photoUrls")));
      // A cover missing from the list is added before the new photos, so it comes ahead of them
      // when the list is cut.
      if (image && !image->isEmpty() && !list.contains(*image)) list.append(*image);
      for (const QString& url : urls)
        if (!list.contains(url) && url != image.value_or(QString())) list.append(url);
      // The list may have grown since the first read, so the cap is applied again. New photos
      // stand at the end and are cut first.
      list = list.mid(0, kStoredPhotoCap);
      Array entries;
      for (const QString& url : list) entries.append(url);
      Map fields{{key("photoUrls"), Value(entries)}};
      // A wall without a cover takes the first photo of the merged list. An existing cover is left
      // alone.
      if ((!image || image->isEmpty()) && !list.isEmpty()) fields.insert(key("imageUrl"), list.first());
      // Merging writes just these fields and leaves the rest of the document as it is.
      t.set(ref, fields, SetOptions::mergeAll());
    });
    co_await merging;
  } catch (...) {
    if (!uploaded.isEmpty()) platform::async::detach(deleteQuietly(storage_, uploaded));
    throw;
  }
}

// Tells whether the author may still delete the wall. A hidden wall may go at any time; otherwise
// its age decides, and a creation time that is not a timestamp means no. A caller can pass the
// time to judge by.
bool WallRepositoryImpl::authorMayDeleteWall(const Map& data, std::optional<QDateTime> now) {
  const Value hidden = data.value(key("hidden"));
  if (hidden.type() == ValueType::Boolean && hidden.toBool()) return true;
  const Value created = data.value(key("createdAt"));
  if (created.type() != ValueType::Timestamp) return false;
  return core::canAuthorDeleteWall(created.toTimestamp().toDateTime(), false, now ? now : appNow());
}

// Deletes from the leaves up: each route's photos, comments and document, then the wall's files,
// and the wall's document last. The storage rules look up the wall's creator in that document
// before letting them delete files others uploaded. A cascade that breaks off also leaves the wall
// in place, so the call can be repeated.
Task<void> WallRepositoryImpl::deleteWall(QString wallId, bool force) {
  if (!isWallId(wallId)) throw StateError("wall.notFound");
  const DocumentReference wallRef = WallSpaceRefs::wallDoc(db_, wallId);
  // With force the deletion window is not checked. An absent wall passes the check as well, so
  // routes left below it can still be cleared.
  if (!force) {
    Task<DocumentSnapshot> reading = wallRef.get();
    const DocumentSnapshot doc = co_await reading;
    if (doc.exists() && !authorMayDeleteWall(doc.data())) throw StateError("wall.delete.window");
  }
  // Only files below the wall's own folder go, route photos only from their route's folder; the
  // generator's files and anything a document merely links to stay.
  auto removeFile = [this](QString url, QString folder) -> Task<void> {
    // Without storage the documents are still deleted and the files stay. The try block below
    // swallows every failure, so an address that cannot be resolved does not stop the cascade.
    if (!storage_ || url.isEmpty()) co_return;
    try {
      const platform::storage::Reference ref = storage_->refFromURL(url);
      const QString path = ref.fullPath();
      if (!path.startsWith(folder) || path.contains(QStringLiteral("/generator/"))) co_return;
      Task<void> removing = ref.deleteObject();
      co_await removing;
    } catch (...) {
    }
  };
  // The closing slash matters for the prefix test: "walls/a/" does not match a file in
  // "walls/ab/".
  const QString wallFolder = QStringLiteral("walls/%1/").arg(wallId);

  Task<QuerySnapshot> listing = WallSpaceRefs::routesOf(db_, wallId).get();
  const QuerySnapshot routes = co_await listing;
  for (const DocumentSnapshot& route : routes.docs()) {
    const QString routeFolder = QStringLiteral("walls/%1/routes/%2/").arg(wallId, route.id());
    for (const QString& url : FsParse::stringList(route.data().value(key("imageUrls")))) {
      Task<void> removing = removeFile(url, routeFolder);
      co_await removing;
    }
    // Only the comments have this shelter; a failure to list the routes or to remove a route's
    // document ends the whole call.
    try {
      Task<QuerySnapshot> readingComments = WallSpaceRefs::commentsOf(db_, wallId, route.id()).get();
      const QuerySnapshot comments = co_await readingComments;
      for (const DocumentSnapshot& comment : comments.docs()) {
        Task<void> removing = db_.doc(comment.path()).remove();
        co_await removing;
      }
    } catch (...) {
      // The remaining comments of this route stay; the cascade goes on.
    }
    Task<void> removingRoute = db_.doc(route.path()).remove();
    co_await removingRoute;
  }

  // Read after the routes are gone, so photos added during the cascade are seen too. With force
  // this is the first read of the wall.
  Task<DocumentSnapshot> again = wallRef.get();
  const DocumentSnapshot wall = co_await again;
  if (wall.exists()) {
    const Map& data = wall.data();
    if (const std::optional<QString> image = FsParse::nonEmpty(data.value(key("imageUrl")))) {
      Task<void> removing = removeFile(*image, wallFolder);
      co_await removing;
    }
    // The cover usually stands in this list as well and was removed just above. If removing it a
    // second time fails, removeFile ignores that.
    for (const QString& url : FsParse::stringList(data.value(key("photoUrls")))) {
      Task<void> removing = removeFile(url, wallFolder);
      co_await removing;
    }
    if (const std::optional<QString> map = FsParse::nonEmpty(data.value(key("mapImageUrl")))) {
      Task<void> removing = removeFile(*map, wallFolder);
      co_await removing;
    }
  }
  Task<void> removingWall = wallRef.remove();
  co_await removingWall;
}

// Splits a number of documents into batch sizes. One document more than two full chunks gives two
// full sizes and a 1; zero gives an empty list.
QList<int> WallRepositoryImpl::chunkSizes(int documents) {
  QList<int> sizes;
  for (int left = documents; left > 0; left -= kHideChunk) sizes.append(std::min(left, kHideChunk));
  return sizes;
}

// Hides or shows a wall together with the routes that uid created on it. A wall with a route by
// someone else cannot be hidden; showing a wall has no such check.
Task<void> WallRepositoryImpl::setHidden(QString wallId, bool hidden, QString uid) {
  if (!isWallId(wallId)) throw StateError("wall.notFound");
  const platform::docdb::CollectionReference routes = WallSpaceRefs::routesOf(db_, wallId);
  if (hidden) {
    // One foreign route is enough to refuse, so the query stops at the first.
    Task<QuerySnapshot> probing = routes.where("creatorId", "!=", uid).limit(1).get();
    const QuerySnapshot foreign = co_await probing;
    if (!foreign.empty()) throw StateError("wall.hide.foreignRoutes");
  }
  Task<QuerySnapshot> reading = routes.where("creatorId", "==", uid).get();
  const QuerySnapshot own = co_await reading;
  // The wall stands first and so goes into the first batch. It is always written, even when its
  // state already matches.
  QList<DocumentReference> changed{WallSpaceRefs::wallDoc(db_, wallId)};
  for (const DocumentSnapshot& route : own.docs()) {
    const Value stored = route.data().value(key("hidden"));
    // A missing field, or one of another type, counts as visible.
    const bool isHidden = stored.type() == ValueType::Boolean && stored.toBool();
    // Routes already in the wanted state are skipped, so showing a wall again does not move the
    // "visibleSince" of routes that were visible all along.
    if (isHidden != hidden) changed.append(db_.doc(route.path()));
  }
  const Map fields = hidden ? Map{{key("hidden"), true}}
                            : Map{{key("hidden"), false}, {key("visibleSince"), Value::serverTimestamp()}};
  // Runs on across the batches. The chunk sizes add up to the length of the list, so the index
  // stays in range.
  qsizetype next = 0;
  for (const int size : chunkSizes(int(changed.size()))) {
    platform::docdb::WriteBatch batch = db_.batch();
    for (int i = 0; i < size; ++i) batch.update(changed.at(next++), fields);
    // Each batch commits on its own. If a later one fails, the earlier ones stay, and a repeated
    // call picks up the routes that still differ.
    Task<void> committing = batch.commit();
    co_await committing;
  }
}

// Without a counters document no wall has been counted yet, so the answer is yes. Without a usable
// week start the count alone decides.
bool WallRepositoryImpl::weekAllowsWall(const std::optional<Map>& counters, std::optional<QDateTime> now) {
  if (!counters) return true;
  const qint64 count = FsParse::integer(counters->value(key("wallsCount")));
  if (const std::optional<QDateTime> start = FsParse::dateOrNull(counters->value(key("wallsWeekStart")))) {
    // Whole days, rounded down: after 6 days and 23 hours, 601200 seconds give 6 and the count
    // still applies. From 604800 seconds on the result is 7, and the old count no longer matters.
    const qint64 days = start->secsTo(now ? *now : appNow()) / 86400;
    if (days >= 7) return true;
  }
  return count < kWeeklyWallLimit;
}

Task<bool> WallRepositoryImpl::canCreateWall(QString uid) {
  Task<DocumentSnapshot> reading = ChaosMonkey::instance().guardFuture<DocumentSnapshot>(
      [this, uid] { return db_.doc(QStringLiteral("userCounters/") + uid).get(); });
  const DocumentSnapshot doc = co_await reading;
  // The backend restarts the week when it counts the next wall; the client only reads.
  co_return weekAllowsWall(doc.exists() ? std::optional<Map>(doc.data()) : std::nullopt);
}

// Files the request under the wall's id, so there is at most one per wall and a new request
// replaces the old one whole. The requester is taken to be the wall's creator, not read from the
// sign-in.
Task<void> WallRepositoryImpl::requestDeletion(WallEntity wall, QString reason, QString requesterName) {
  if (!isWallId(wall.id)) throw StateError("wall.notFound");
  const Map data{{key("wallId"), wall.id},
                 {key("wallName"), wall.name},
                 {key("requesterId"), wall.creatorId},
                 {key("requesterName"), requesterName},
                 {key("reason"), reason.trimmed().left(kReasonLimit)},
                 {key("status"), QStringLiteral("pending")},
                 {key("createdAt"), Value::serverTimestamp()}};
  Task<void> writing = ChaosMonkey::instance().guardFuture<void>(
      [this, id = wall.id, data] { return db_.doc(QStringLiteral("deleteRequests/") + id).set(data); });
  co_await writing;
}

Task<void> WallRepositoryImpl::clearDeletionRequest(QString wallId) {
  // An id that names no wall has no request to clear, so this returns quietly where
  // requestDeletion throws.
  if (!isWallId(wallId)) co_return;
  Task<void> removing = db_.doc(QStringLiteral("deleteRequests/") + wallId).remove();
  co_await removing;
}

Stream<std::optional<DeletionRequest>> WallRepositoryImpl::watchDeletionRequest(QString wallId) {
  // An unusable id still gives a stream with one value, none, so listeners need no special case.
  if (!isWallId(wallId)) return Stream<std::optional<DeletionRequest>>::value(std::nullopt);
  return db_.doc(QStringLiteral("deleteRequests/") + wallId).snapshots().map([wallId](const DocumentSnapshot& doc) {
    // An absent document is passed on as none, which is how a listener learns that the request was
    // cleared.
    if (!doc.exists()) return std::optional<DeletionRequest>();
    return std::optional<DeletionRequest>(DeletionRequest::fromMap(wallId, doc.data()));
  });
}

}  // namespace dorv::walls
