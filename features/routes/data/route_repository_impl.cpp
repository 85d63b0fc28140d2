/*
 * Reads, writes and watches the climbing routes of a wall in the document database, and keeps
 * their photos in file storage. Documents become ClimbingRoute values through fromMap on the way
 * in, and writes go back as field maps. Both creation calls meet in createFrom, which uploads
 * photos first and commits the document last, so a stored route never names a file that is still
 * on its way. An edit works the same way, but merges with a fresh server copy before it writes.
 * The repository object holds no route data between calls, so callers pass in whatever an
 * operation needs.
 */
#include "features/routes/data/route_repository_impl.h"

#include <algorithm>

#include "core/analytics/analytics.h"
#include "core/constants/grade_scales.h"
#include "core/data/field_key.h"
#include "core/data/snapshot_decoding.h"
#include "core/data/wall_space.h"
#include "core/io/storage_upload.h"
#include "core/localization/app_strings.h"
#include "core/network/chaos_monkey.h"
#include "core/network/write_soon.h"
#include "core/services/rate_limits.h"
#include "core/utils/doc_ids.h"
#include "core/utils/dorv_link.h"
#include "core/utils/fs_parse.h"
#include "core/utils/user_facing_exception.h"
#include "features/routes/domain/route_merge.h"
#include "platform/async/errors.h"
#include "platform/async/scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/write_batch.h"
#include "platform/storage/storage.h"

namespace dorv::routes {

using core::ChaosMonkey;
using core::FsParse;
using core::WallSpaceRefs;
using platform::async::StateError;
using platform::async::Stream;
using platform::async::Task;
using platform::docdb::Array;
using platform::docdb::DocumentReference;
using platform::docdb::DocumentSnapshot;
using platform::docdb::Map;
using platform::docdb::QuerySnapshot;
using platform::docdb::ValueType;

namespace {

using core::fields::key;

// Ids from links and routes are used only when they are one plain path segment.
bool validIds(const QString& wallId, const QString& routeId) {
  return core::DorvLink::isDocId(wallId) && core::DorvLink::isDocId(routeId);
}

// Time comes from the scheduler's clock, so the stamps and day checks here follow whichever
// scheduler is the default instead of reading the system clock directly.
QDateTime appNow() { return platform::async::defaultScheduler().now(); }

// Marked noreturn because callers put it in a bare if and go on as though the ids or the document
// were good; it has to throw and must never return.
[[noreturn]] void routeGone() { throw core::UserFacingException(core::AppStrings::current().routeNoLongerExists()); }

// An empty callback is allowed, so callers report without checking. The clamp keeps rounding or an
// odd upload fraction from leaving 0 to 1.
void report(const ProgressCallback& onProgress, double fraction) {
  if (onProgress) onProgress(std::clamp(fraction, 0.0, 1.0));
}

// Gives an empty string both without an auth client and when nobody is signed in; update relies on
// that to refuse an edit that has no editor.
QString signedInUid(platform::auth::AuthClient* auth) {
  return auth && auth->currentUser() ? auth->currentUser()->uid : QString();
}

// Deletes what a failed call uploaded, unawaited; a failing delete is ignored.
Task<void> deleteQuietly(platform::storage::Storage* storage, QStringList paths) {
  // The list is a by-value parameter, so it lives in this task's own frame and stays valid after
  // the failed call that started it has ended. The try sits inside the loop so that one file that
  // cannot be removed does not keep the others.
  for (const QString& path : paths) {
    try {
      Task<void> removing = storage->ref(path).deleteObject();
      co_await removing;
    } catch (...) {
    }
  }
}

}  // namespace

// The database is required, while auth and storage may be null: without auth there is no signed-in
// id to fall back on, and without storage only calls that bring photos fail.
RouteRepositoryImpl::RouteRepositoryImpl(platform::docdb::Database& db, platform::auth::AuthClient* auth,
                                         platform::storage::Storage* storage)
    : db_(db), auth_(auth), storage_(storage) {}

// A malformed id and a missing document both give an empty result, but a failed read reaches the
// caller as an exception, so "not there" and "could not look" stay apart.
Task<std::optional<ClimbingRoute>> RouteRepositoryImpl::getById(QString wallId, QString routeId) {
  if (!validIds(wallId, routeId)) co_return std::nullopt;
  const DocumentReference ref = WallSpaceRefs::routeDoc(db_, wallId, routeId);
  Task<DocumentSnapshot> reading = ChaosMonkey::instance().guardFuture<DocumentSnapshot>([ref] { return ref.get(); });
  const DocumentSnapshot doc = co_await reading;
  if (!doc.exists()) co_return std::nullopt;
  co_return ClimbingRoute::fromMap(doc.id(), doc.data());
}

// Bad ids give a stream holding one empty value instead of an error, so a page opened from a
// broken link shows a missing route.
Stream<std::optional<ClimbingRoute>> RouteRepositoryImpl::watchById(QString wallId, QString routeId) {
  if (!validIds(wallId, routeId)) return Stream<std::optional<ClimbingRoute>>::value(std::nullopt);
  const DocumentReference ref = WallSpaceRefs::routeDoc(db_, wallId, routeId);
  // The lambdas capture by value because they run after this function has returned, when its
  // parameters are gone.
  return ChaosMonkey::instance().guardStream<std::optional<ClimbingRoute>>([ref, wallId, routeId] {
    return ref.snapshots().map([wallId, routeId](const DocumentSnapshot& doc) -> std::optional<ClimbingRoute> {
      if (!doc.exists() || doc.data().isEmpty()) return std::nullopt;
      ClimbingRoute route = ClimbingRoute::fromMap(routeId, doc.data());
      // A document that lacks its own wall id takes the one it was looked up under, so that later
      // calls made with this route pass the id check.
      if (route.wallId.isEmpty()) route.wallId = wallId;
      return route;
    });
  });
}

Task<QString> RouteRepositoryImpl::create(ClimbingRoute route, ProgressCallback onProgress,
                                          std::optional<QString> routeId, QStringList photos,
                                          QStringList sharedPhotoUrls) {
  // Shared photo URLs are already stored and are not uploaded here; the last two arguments stay
  // empty because this call has no earlier attempt to continue.
  return createFrom(std::move(route), std::move(onProgress), std::move(routeId), std::move(photos),
                    std::move(sharedPhotoUrls), {}, {});
}

Task<QString> RouteRepositoryImpl::createContinuing(ClimbingRoute route, ProgressCallback onProgress, QString routeId,
                                                    QStringList photos, QStringList storedUrls,
                                                    std::function<void(int, QString)> onStored) {
  // Passing the same valid routeId on every attempt matters: the storage paths are built from it,
  // so a retry addresses the same files as the attempt before it.
  return createFrom(std::move(route), std::move(onProgress), std::move(routeId), std::move(photos), {},
                    std::move(storedUrls), std::move(onStored));
}

Task<QString> RouteRepositoryImpl::createFrom(ClimbingRoute route, ProgressCallback onProgress,
                                              std::optional<QString> routeId, QStringList photos,
                                              QStringList sharedPhotoUrls, QStringList storedUrls,
                                              std::function<void(int, QString)> onStored) {
  // Checked before any upload, because the wall id becomes part of both the document path and the
  // storage paths.
  if (!core::DorvLink::isDocId(route.wallId)) throw StateError("route.wall.notFound");
  // A missing or malformed id is replaced by a new one, so callers must use the id that is
  // returned and not the one they passed.
  const QString id = routeId && core::DorvLink::isDocId(*routeId) ? *routeId : core::newRouteId();
  const DocumentReference ref = WallSpaceRefs::routeDoc(db_, route.wallId, id);
  QStringList urls = sharedPhotoUrls;
  // Storage is needed only when there are photos to send; a route with shared photo URLs alone can
  // be created without it.
  if (!photos.isEmpty() && !storage_) throw std::runtime_error("file storage is not available");
  // What this call uploaded, noted before each upload starts: a creation that fails later takes
  // its files back instead of leaving them in storage with no route naming them.
  QStringList uploaded;
  try {
    const qsizetype n = photos.size();
    for (qsizetype i = 0; i < n; ++i) {
      // The name depends only on wall, route and position, so sending photo 0 of the same route
      // again targets photo_0.jpg once more instead of adding a second file.
      const QString path = QStringLiteral("walls/%1/routes/%2/photo_%3.jpg").arg(route.wallId, id).arg(i);
      uploaded.append(path);
      // Stored URLs match photos by position and must be a gapless prefix. With three photos and
      // one stored URL, index 0 is reused and indexes 1 and 2 are uploaded.
      if (i < storedUrls.size()) {
        // Stored by an earlier attempt: not sent again.
        urls.append(storedUrls.at(i));
        report(onProgress, double(i + 1) * 0.92 / double(n));
        continue;
      }
      // Uploads share the first 0.92 of the bar evenly, leaving the rest for the commit. With four
      // photos, half of the second one gives (1 + 0.5) * 0.92 / 4 = 0.345.
      Task<QString> uploading = core::StorageUpload::putPickedForUrl(
          storage_->ref(path), photos.at(i),
          [onProgress, i, n](double f) { report(onProgress, (double(i) + f) * 0.92 / double(n)); });
      urls.append(co_await uploading);
      // Told after each single upload, not at the end, so the caller can keep the URL and hand it
      // back as storedUrls if a later photo fails.
      if (onStored) onStored(int(i), urls.last());
    }

    // Works on a copy so that fields a new route must not bring along, such as those of a route it
    // was copied from, are cleared, while the caller's values for hidden, creatorId and generator
    // can still be read below.
    ClimbingRoute stored = route;
    stored.id = id;
    stored.imageUrls = urls;
    // A generated route is stored without co-authors; ids and names are cleared together because
    // the two lists run in parallel.
    if (stored.generator) {
      stored.coAuthorIds.clear();
      stored.coAuthorNames.clear();
    }
    stored.order = 0;
    stored.photoBackups.clear();
    stored.communityPhotoUrl.reset();
    stored.customMapImageUrl.reset();
    stored.visibleSince.reset();
    stored.authorGrade.reset();
    stored.gradeSetAt.reset();

    Map data = stored.toMap();
    data.insert(key("hidden"), route.hidden);
    // A hidden route gets no visibleSince yet; setHidden or publishIfHidden writes it when the
    // route is first shown.
    if (!route.hidden) data.insert(key("visibleSince"), Value::serverTimestamp());
    // The revision starts at 1 and update raises it by one with each edit.
    data.insert(key("syncRevision"), 1);
    data.insert(key("updatedAt"), Value::serverTimestamp());
    data.insert(key("updatedAtClientMs"), appNow().toMSecsSinceEpoch());
    data.insert(key("updatedBy"), route.creatorId);
    data.insert(key("lastConflictFields"), Value(Array()));
    data.insert(key("lastConflictCount"), 0);
    // The backend raises the wall's and the creator's route counts when it commits the route.
    platform::docdb::WriteBatch batch = db_.batch();
    batch.set(ref, data);
    // The rate limit stamp goes into the same batch as the route, so the two are committed
    // together.
    core::RateLimits::stamp(batch, db_, route.creatorId, core::RateLimitedAction::route);
    report(onProgress, 0.95);
    // The lambda holds the batch by reference. That works because the batch is a local of this
    // coroutine, which stays suspended at the co_await until the commit is over.
    Task<void> committing = ChaosMonkey::instance().guardFuture<void>([&batch] { return batch.commit(); });
    co_await committing;
  } catch (...) {
    // A catch block cannot contain co_await, so the clean-up is started as a separate task and the
    // original error goes on to the caller at once.
    if (!uploaded.isEmpty()) platform::async::detach(deleteQuietly(storage_, uploaded));
    throw;
  }
  report(onProgress, 1.0);
  // Reached only after a successful commit, so a failed creation is neither marked against the
  // limit nor tracked.
  core::RateLimits::markPerformed(core::RateLimitedAction::route);
  core::Analytics::instance().track(QStringLiteral("route_create"),
                                    route.generator ? QStringLiteral("generator") : QStringLiteral("photo"));
  co_return id;
}

// Uploads new photos, reads the server's current document, merges the two sides against the common
// base and writes the result. The base must be the route as it was when editing began, since the
// merge needs it to tell what each side changed.
Task<void> RouteRepositoryImpl::update(ClimbingRoute local, ClimbingRoute base, QString uid,
                                       QList<PhotoBackupDraft> cropBackups, QStringList newPhotos,
                                       ProgressCallback onProgress) {
  if (!validIds(local.wallId, local.id)) routeGone();
  // The writer is who edits now: a missing id is refused rather than taken for the creator's.
  QString editor = uid.trimmed();
  // The id passed in wins; the signed-in account is used only when that id is blank. Having
  // neither ends the call before anything is uploaded.
  if (editor.isEmpty()) editor = signedInUid(auth_);
  if (editor.isEmpty()) throw StateError("route.update.signedOut");

  QList<QPair<QString, QString>> uploaded;  // (picked path, URL)
  if (!newPhotos.isEmpty()) {
    if (!storage_) throw std::runtime_error("file storage is not available");
    // The time in the file name keeps photos added by an edit apart from the photo_0.jpg,
    // photo_1.jpg names of creation and from those of earlier edits.
    const qint64 ms = appNow().toMSecsSinceEpoch();
    const qsizetype n = newPhotos.size();
    for (qsizetype i = 0; i < n; ++i) {
      const QString path =
          QStringLiteral("walls/%1/routes/%2/photo_%3_%4.jpg").arg(local.wallId, local.id).arg(ms).arg(i);
      Task<QString> uploading = core::StorageUpload::putPickedForUrl(
          storage_->ref(path), newPhotos.at(i),
          [onProgress, i, n](double f) { report(onProgress, (double(i) + f) / double(n)); });
      uploaded.append({newPhotos.at(i), co_await uploading});
    }
  }
  const qint64 expiry = appNow().toMSecsSinceEpoch() + kBackupDays * 86'400'000;
  Array backups;
  for (const PhotoBackupDraft& draft : cropBackups) {
    // A draft knows only the local path of its cropped picture, so its URL is found through the
    // path that was uploaded. A draft whose crop was not among the new photos gives no backup.
    const auto found =
        std::find_if(uploaded.begin(), uploaded.end(), [&](const auto& u) { return u.first == draft.croppedPath; });
    if (found == uploaded.end() || found->second.isEmpty()) continue;
    // A draft that already carries an end time keeps it; otherwise the backup ends kBackupDays
    // from now.
    PhotoBackupInfo info{draft.url, found->second, draft.rect, draft.until > 0 ? draft.until : expiry};
    backups.append(Value(info.toMap()));
  }
  ClimbingRoute withPhotos = local;
  // New URLs join the local side before the merge, so they count as this editor's change to the
  // photo list.
  for (const auto& u : uploaded) withPhotos.imageUrls.append(u.second);

  const DocumentReference ref = WallSpaceRefs::routeDoc(db_, local.wallId, local.id);
  // Read after the uploads, which can take long, so the merge sees a server copy that is as recent
  // as possible.
  Task<DocumentSnapshot> reading = ChaosMonkey::instance().guardFuture<DocumentSnapshot>([ref] { return ref.get(); });
  const DocumentSnapshot doc = co_await reading;
  if (!doc.exists() || doc.data().isEmpty()) routeGone();
  const ClimbingRoute server = ClimbingRoute::fromMap(doc.id(), doc.data());
  const qint64 serverMs = FsParse::integer(doc.data().value(key("updatedAtClientMs")));
  const qint64 serverRevision = FsParse::integer(doc.data().value(key("syncRevision")));
  // A document that does not say who last wrote it is treated as last written by its creator.
  const QString serverEditor = FsParse::nonEmpty(doc.data().value(key("updatedBy"))).value_or(server.creatorId);
  const qint64 localMs = appNow().toMSecsSinceEpoch();

  // Each side brings its time and its editor along with its values, which gives the merge a basis
  // for settling a field that both changed.
  const RouteMerge merged =
      mergeRouteWithConflictResolution(base, withPhotos, server, {localMs, editor}, {serverMs, serverEditor});
  Map fields = merged.route.toMap();
  // Never rewritten: the creation time stays as first stored (a document without one keeps none).
  fields.remove(key("createdAt"));
  // Both lists are written even when empty; otherwise removing the last co-author would leave the
  // stored names in place, as an update keeps fields it is not given.
  Array ids, names;
  for (const QString& id : merged.route.coAuthorIds) ids.append(id);
  for (const QString& name : merged.route.coAuthorNames) names.append(name);
  fields.insert(key("coAuthorIds"), Value(ids));
  fields.insert(key("coAuthorNames"), Value(names));
  if (!backups.isEmpty()) {
    // The union adds to the backups already stored instead of replacing them. The date beside it
    // keeps the earlier end: a stored time one day ahead stays, while a missing or later one
    // becomes three days from now.
    fields.insert(key("photoBackups"), Value::arrayUnion(backups));
    const qint64 storedUntil = FsParse::integer(doc.data().value(key("photoBackupUntil")));
    fields.insert(key("photoBackupUntil"), storedUntil > 0 && storedUntil < expiry ? storedUntil : expiry);
  }
  // Authorship is judged on the server's copy, so a co-author added only in the local copy does
  // not count yet.
  if (!server.isAuthor(editor)) {
    // A climber who is not an author may only place the route on the wall's map. The merged route
    // re-encodes every field, and decoding normalises some stored values (a lower-case creator
    // name, whole-number hold coordinates, a timestamp date, a legacy single photo), which would
    // read as changes the backend refuses: such a climber writes the map position alone.
    Map placed;
    for (const char* field : {"mapX", "mapY"})
      if (fields.contains(key(field))) placed.insert(key(field), fields.value(key(field)));
    fields = placed;
  }
  Array conflicts;
  for (const QString& c : merged.conflicts) conflicts.append(c);
  // These fields are added after the narrowing above, so they accompany a plain map placement too.
  // A document at revision 4 is written as 5.
  fields.insert(key("syncRevision"), serverRevision + 1);
  fields.insert(key("updatedAt"), Value::serverTimestamp());
  fields.insert(key("updatedAtClientMs"), localMs);
  fields.insert(key("updatedBy"), editor);
  fields.insert(key("lastConflictFields"), Value(conflicts));
  fields.insert(key("lastConflictCount"), qint64(conflicts.size()));
  // A creator change moves the creator's route count on the backend, from the committed document.
  Task<bool> writing = core::writeSoon(ref.update(fields), core::kWriteSoonLongWait);
  co_await writing;
}

// Removes photos, then comments, then the document. Failures in the first two steps are swallowed
// so that they cannot block the deletion, while a failed first read or a failed final removal
// reaches the caller.
Task<void> RouteRepositoryImpl::deleteRoute(QString wallId, QString routeId) {
  if (!validIds(wallId, routeId)) routeGone();
  const DocumentReference ref = WallSpaceRefs::routeDoc(db_, wallId, routeId);
  Task<DocumentSnapshot> reading = ChaosMonkey::instance().guardFuture<DocumentSnapshot>([ref] { return ref.get(); });
  const DocumentSnapshot doc = co_await reading;
  if (doc.exists() && storage_) {
    // The closing slash matters for the prefix test below: without it, the folder of route r1
    // would also match files of route r12.
    const QString folder = QStringLiteral("walls/%1/routes/%2/").arg(wallId, routeId);
    // The originals that photo backups keep are listed nowhere else: once the route document is
    // gone nothing could find them, so they go with the route's photos.
    QStringList urls = FsParse::stringList(doc.data().value(key("imageUrls")));
    for (const PhotoBackupInfo& backup : PhotoBackupInfo::listFrom(doc.data().value(key("photoBackups"))))
      for (const QString& url : {backup.url, backup.cropped})
        if (!url.isEmpty() && !urls.contains(url)) urls.append(url);
    for (const QString& url : urls) {
      // Each file has its own try, so a URL that cannot be resolved or deleted does not stop the
      // rest.
      try {
        const platform::storage::Reference file = storage_->refFromURL(url);
        // Only the route's own photos: shared wall photos and the community photo stay.
        if (!file.fullPath().startsWith(folder)) continue;
        Task<void> removing = file.deleteObject();
        co_await removing;
      } catch (...) {
      }
    }
  }
  try {
    Task<QuerySnapshot> listing = WallSpaceRefs::commentsOf(db_, wallId, routeId).get();
    const QuerySnapshot comments = co_await listing;
    for (const DocumentSnapshot& comment : comments.docs()) {
      Task<void> removing = db_.doc(comment.path()).remove();
      co_await removing;
    }
  } catch (...) {
  }
  // The backend lowers the wall's route count once, when it commits the deletion of an existing route.
  Task<void> removing = ref.remove();
  co_await removing;
}

Task<void> RouteRepositoryImpl::setHidden(QString wallId, QString routeId, bool hidden) {
  if (!validIds(wallId, routeId)) routeGone();
  // Hiding leaves visibleSince untouched; showing starts it anew from the server's clock, even for
  // a route that was already public. Use publishIfHidden where the first date must stay.
  const Map fields = hidden ? Map{{key("hidden"), true}}
                            : Map{{key("hidden"), false}, {key("visibleSince"), Value::serverTimestamp()}};
  const DocumentReference ref = WallSpaceRefs::routeDoc(db_, wallId, routeId);
  Task<void> writing = ChaosMonkey::instance().guardFuture<void>([ref, fields] { return ref.update(fields); });
  co_await writing;
}

Task<void> RouteRepositoryImpl::publishIfHidden(QString wallId, QString routeId) {
  // Bad ids end quietly here, unlike in setHidden: there is nothing to publish and the caller gets
  // no error.
  if (!validIds(wallId, routeId)) co_return;
  const DocumentReference ref = WallSpaceRefs::routeDoc(db_, wallId, routeId);
  // Decided on the server's copy, not on the page's: a route already public keeps its first
  // "visibleSince" and costs no write.
  Task<void> publishing = ChaosMonkey::instance().guardFuture<void>([this, ref]() -> Task<void> {
    // The check and the write share one transaction, so the decision and the new date rest on the
    // same state of the document.
    return db_.runTransaction([ref](platform::docdb::ClientTransaction& t) -> Task<void> {
      Task<DocumentSnapshot> current = t.get(ref);
      const DocumentSnapshot now = co_await current;
      if (!now.exists() || !FsParse::boolean(now.data().value(key("hidden")))) co_return;
      t.update(ref, {{key("hidden"), false}, {key("visibleSince"), Value::serverTimestamp()}});
    });
  });
  co_await publishing;
}

Task<void> RouteRepositoryImpl::leaveCoAuthorship(QString wallId, QString routeId, bool blockAuthor, QString uid) {
  if (!validIds(wallId, routeId)) routeGone();
  const DocumentReference ref = WallSpaceRefs::routeDoc(db_, wallId, routeId);
  Task<DocumentSnapshot> reading = ref.get();
  const DocumentSnapshot doc = co_await reading;
  if (!doc.exists() || doc.data().isEmpty()) routeGone();
  const ClimbingRoute route = ClimbingRoute::fromMap(doc.id(), doc.data());
  Array ids, names;
  // Ids and names are rebuilt as pairs to stay aligned: when b leaves a, b, c, both lists keep the
  // entries of a and c in order.
  for (const auto& [id, name] : route.coAuthors())
    if (id != uid) {
      ids.append(id);
      names.append(name);
    }
  platform::docdb::WriteBatch batch = db_.batch();
  batch.update(ref, {{key("coAuthorIds"), Value(ids)},
                     {key("coAuthorNames"), Value(names)},
                     {key("updatedAt"), Value::serverTimestamp()},
                     {key("updatedAtClientMs"), appNow().toMSecsSinceEpoch()},
                     {key("updatedBy"), uid}});
  // The block goes into the same batch as the departure. Its id is the blocker, then the blocked,
  // the order refusesCoAuthorship looks up, and blocking the same creator again rewrites one
  // document.
  if (blockAuthor && !route.creatorId.isEmpty())
    batch.set(
        db_.doc(QStringLiteral("coAuthorBlocks/%1_%2").arg(uid, route.creatorId)),
        {{key("blockerId"), uid}, {key("blockedId"), route.creatorId}, {key("createdAt"), Value::serverTimestamp()}});
  Task<bool> writing = core::writeSoon(batch.commit(), core::kWriteSoonLongWait);
  co_await writing;
}

bool RouteRepositoryImpl::dayAllowsRoute(const std::optional<Map>& counters, std::optional<QDateTime> now) {
  if (!counters) return true;
  // An expired day wins over its count: with 30 routes counted, a start 25 hours ago allows
  // another route and one 23 hours ago does not.
  if (const std::optional<QDateTime> start = FsParse::dateOrNull(counters->value(key("routesDayStart"))))
    if (start->secsTo(now ? *now : appNow()) >= 24 * 3600) return true;
  return FsParse::integer(counters->value(key("routesCount"))) < kDailyRouteLimit;
}

Task<bool> RouteRepositoryImpl::canCreateRoute(QString uid) {
  const DocumentReference ref = db_.doc(QStringLiteral("userCounters/") + uid);
  Task<DocumentSnapshot> reading = ChaosMonkey::instance().guardFuture<DocumentSnapshot>([ref] { return ref.get(); });
  const DocumentSnapshot doc = co_await reading;
  // The backend restarts the day when it counts the next route; the client only reads.
  co_return dayAllowsRoute(doc.exists() ? std::optional<Map>(doc.data()) : std::nullopt);
}

Task<bool> RouteRepositoryImpl::refusesCoAuthorship(QString blockerId, QString blockedId) {
  // The ids are joined into a document path, so a malformed one is answered as "no block" without
  // a read.
  if (!core::DorvLink::isDocId(blockerId) || !core::DorvLink::isDocId(blockedId)) co_return false;
  Task<DocumentSnapshot> reading = db_.doc(QStringLiteral("coAuthorBlocks/%1_%2").arg(blockerId, blockedId)).get();
  const DocumentSnapshot doc = co_await reading;
  co_return doc.exists();
}

Stream<QList<ClimbingRoute>> RouteRepositoryImpl::watchByWall(QString wallId) {
  if (!core::DorvLink::isDocId(wallId)) return Stream<QList<ClimbingRoute>>::value({});
  // The stream holds the database and not this repository, so it can outlive the repository but
  // not the database.
  platform::docdb::Database* db = &db_;
  return ChaosMonkey::instance().guardStream<QList<ClimbingRoute>>([db, wallId] {
    return core::decodeSnapshots<ClimbingRoute>(
        WallSpaceRefs::routesOf(*db, wallId).orderBy("createdAt", platform::docdb::Direction::Descending).snapshots(),
        [](const DocumentSnapshot& doc) { return ClimbingRoute::fromMap(doc.id(), doc.data()); });
  });
}

// Types are checked first, so a text or missing field counts as no climb. A record with sent false
// and attempts 2 is a climb; one with attempts 0 is not.
bool RouteRepositoryImpl::recordIsClimb(const Map& record) {
  const Value sent = record.value(key("sent"));
  if (sent.type() == ValueType::Boolean && sent.toBool()) return true;
  const Value attempts = record.value(key("attempts"));
  return attempts.isNumber() && attempts.toDouble() > 0;
}

Stream<bool> RouteRepositoryImpl::watchClimbed(QString wallId, QString routeId) {
  platform::docdb::Database* db = &db_;
  return ChaosMonkey::instance().guardStream<bool>([db, wallId, routeId] {
    // The ids are only compared as field values here, not built into a path. One matching climb is
    // enough, and an empty result gives false.
    return WallSpaceRefs::statsFor(*db)
        .where("wallId", "==", wallId)
        .where("routeId", "==", routeId)
        .snapshots()
        .map([](const QuerySnapshot& snapshot) {
          for (const DocumentSnapshot& doc : snapshot.docs())
            if (recordIsClimb(doc.data())) return true;
          return false;
        });
  });
}

// ---- the route's grade ----

Task<void> RouteRepositoryImpl::setGrade(QString wallId, QString routeId, QString grade, bool restartWindow) {
  if (!validIds(wallId, routeId)) routeGone();
  const DocumentReference ref = WallSpaceRefs::routeDoc(db_, wallId, routeId);
  // Only the grade and the edit stamps are written, so other fields of the route stay as stored
  // without a merge.
  Map fields{{key("grade"), grade},
             {key("updatedAt"), Value::serverTimestamp()},
             {key("updatedAtClientMs"), appNow().toMSecsSinceEpoch()},
             {key("updatedBy"), signedInUid(auth_)}};
  // The window is the server's to time: the device never writes a clock value into it.
  if (core::GradeScales::isUnknown(grade))
    fields.insert(key("gradeSetAt"), Value::deleteField());
  else if (restartWindow)
    fields.insert(key("gradeSetAt"), Value::serverTimestamp());
  Task<bool> writing =
      ChaosMonkey::instance().guardFuture<bool>([ref, fields] { return core::writeSoon(ref.update(fields)); });
  co_await writing;
  core::Analytics::instance().track(QStringLiteral("route_grade_set"));
}

}  // namespace dorv::routes
