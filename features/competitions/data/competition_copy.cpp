/*
 * Duplicates a competition under a new id: the source and its boulders are read first, then the
 * new main document is written, then its password, cover, map and boulders follow. Photos travel
 * through memory, downloaded and uploaded again with retries, and a boulder's document is written
 * only after its photos. Tasks that run side by side are wrapped so that a failure becomes a
 * value, which lets a whole group end before its first error is thrown on. A failure after the
 * main document is written deletes the new competition and then reaches the caller.
 */
#include "features/competitions/data/competition_copy.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <vector>

#include "core/io/image_io.h"
#include "core/utils/doc_ids.h"
#include "features/competitions/data/boulder_copy.h"
#include "features/competitions/domain/competition_repository.h"
#include "platform/async/errors.h"
#include "platform/docdb/error.h"
#include "platform/async/scheduler.h"
#include "platform/async/timeout.h"
#include "platform/async/when_all.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/storage/storage.h"

namespace dorv::competitions {

namespace {

namespace docdb = platform::docdb;
namespace storage_ns = platform::storage;
using platform::async::Task;

QString copyKey(const char* name) { return QString::fromLatin1(name); }
QString copyCompPath(const QString& compId) { return QStringLiteral("competitions/") + compId; }

// Attempts count from 0, so the waits are 1 s, 3 s, 5 s and so on.
std::chrono::seconds retryWait(int attempt) { return std::chrono::seconds(2 * attempt + 1); }

// An exception_ptr can only be inspected by rethrowing it. An error that is not a StorageException
// matches no code.
bool isCode(const std::exception_ptr& error, const char* code) {
  try {
    std::rethrow_exception(error);
  } catch (const storage_ns::StorageException& e) {
    return e.code() == QLatin1String(code);
  } catch (...) {
    return false;
  }
}

// A task's result or its failure, so that a group of tasks is awaited to its end.
template <typename T>
struct Settled {
  // Once settled, one of the two is set. For photos T is itself an optional: the outer one says
  // that the copy ran without error, the inner one whether a photo came of it.
  std::optional<T> value;
  std::exception_ptr error;
};

template <typename T>
Task<Settled<T>> settle(Task<T> task) {
  Settled<T> out;
  try {
    out.value.emplace(co_await task);
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}

Task<Settled<bool>> settleVoid(Task<void> task) {
  Settled<bool> out;
  try {
    co_await task;
    out.value = true;
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}

// Tries up to kCopyAttempts times, each under its own time limit, and throws the last failure. A
// missing object gives empty bytes at once, without a retry, which copyPhoto takes as no photo.
Task<QByteArray> download(storage_ns::Reference source) {
  std::exception_ptr failure;
  for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
    try {
      Task<QByteArray> reading =
          platform::async::withTimeout(source.getData(kCopyMaxBytes), std::chrono::milliseconds(kCopyDownloadLimit));
      co_return co_await reading;
    } catch (...) {
      failure = std::current_exception();
    }
    if (isCode(failure, "object-not-found")) co_return QByteArray();
    // The wait stands after the handler because C++ allows no co_await inside a catch block. No
    // wait follows the last attempt.
    if (attempt + 1 < kCopyAttempts) {
      Task<void> waiting = platform::async::sleepFor(retryWait(attempt));
      co_await waiting;
    }
  }
  std::rethrow_exception(failure);
}

// One attempt is the upload and the fetch of its download address together, so a failure of either
// sends the bytes again.
Task<QString> upload(storage_ns::Reference target, QByteArray bytes) {
  std::exception_ptr failure;
  for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
    std::optional<storage_ns::UploadTask> running;
    try {
      running.emplace(target.putData(bytes, core::imageMetadata(bytes)));
      Task<storage_ns::TaskSnapshot> sending =
          platform::async::withTimeout(running->result(), std::chrono::milliseconds(kCopyUploadLimit));
      co_await sending;
      Task<QString> address = target.getDownloadURL();
      co_return co_await address;
    } catch (...) {
      failure = std::current_exception();
    }
    // The upload may still be running when its time limit has passed. It is cancelled before the
    // retry, which writes to the same target.
    if (running) running->cancel();
    if (attempt + 1 < kCopyAttempts) {
      Task<void> waiting = platform::async::sleepFor(retryWait(attempt));
      co_await waiting;
    }
  }
  std::rethrow_exception(failure);
}

// Copies one boulder into the new competition; its photos all at once.
Task<void> copyBoulder(docdb::Database& db, storage_ns::Storage* storage, docdb::DocumentSnapshot doc, QString newId,
                       QDateTime now) {
  const CompetitionBoulder source = CompetitionBoulder::fromMap(doc.id(), doc.data());
  // The new id is needed before anything is stored, since the photo paths contain it; the document
  // itself is written last.
  const docdb::DocumentReference target = db.collection(copyCompPath(newId) + QStringLiteral("/boulders")).doc();
  const QString millis = QString::number(QDateTime::currentMSecsSinceEpoch());
  std::vector<Task<Settled<std::optional<QString>>>> copies;
  for (qsizetype i = 0; i < source.photoUrls.size(); ++i) {
    // Checked per photo, so a boulder without photos is copied even when there is no storage.
    if (!storage)
      throw docdb::DocdbError(docdb::ErrorCode::Unavailable, QStringLiteral("file storage is not available"));
    const QString path = copyCompPath(newId) + QStringLiteral("/boulders/") + target.id() + QLatin1Char('/') + millis +
                         QLatin1Char('_') + QString::number(i) + QStringLiteral(".jpg");
    copies.push_back(settle(copyPhoto(*storage, source.photoUrls.at(i), path)));
  }
  Task<std::vector<Settled<std::optional<QString>>>> copying = platform::async::whenAll(std::move(copies));
  const std::vector<Settled<std::optional<QString>>> results = co_await copying;
  QList<std::optional<QString>> urls;
  for (const auto& r : results) {
    if (r.error) std::rethrow_exception(r.error);
    // A photo that is gone is no error: its empty entry keeps the list's positions equal to the
    // source's photo indexes, which remapBoulderPhotos relies on.
    urls.append(*r.value);
  }
  const CopiedBoulderPhotos kept = remapBoulderPhotos(urls, source.points);
  CompetitionBoulder copy = source;
  copy.id = target.id();
  copy.competitionId = newId;
  copy.photoUrls = kept.photoUrls;
  copy.points = kept.points;
  copy.createdAt = now;
  // Losing some photos does not mark the copy: of three photos one surviving is enough. Losing all
  // of them does, and a source without photos keeps its own flag.
  copy.incomplete = source.incomplete || (!source.photoUrls.isEmpty() && kept.photoUrls.isEmpty());
  Task<void> writing = target.set(copy.toMap());
  co_await writing;
}

Task<void> copyContents(docdb::Database& db, storage_ns::Storage* storage, CompetitionRepository& repo,
                        CompetitionEntity source, QList<docdb::DocumentSnapshot> boulders, QString newId, QDateTime now,
                        std::function<void(int, int)> progress) {
  // The copy gets a fresh random code; the source's password is not carried over.
  Task<void> password = repo.setPlainPassword(newId, randomCompetitionCode());
  co_await password;

  std::optional<QString> cover;
  std::optional<QString> map;
  if (source.photoUrl && !source.photoUrl->isEmpty()) {
    if (!storage)
      throw docdb::DocdbError(docdb::ErrorCode::Unavailable, QStringLiteral("file storage is not available"));
    Task<std::optional<QString>> copying =
        copyPhoto(*storage, *source.photoUrl, copyCompPath(newId) + QStringLiteral("/cover.jpg"));
    cover = co_await copying;
  }
  if (source.mapImageUrl && !source.mapImageUrl->isEmpty()) {
    if (!storage)
      throw docdb::DocdbError(docdb::ErrorCode::Unavailable, QStringLiteral("file storage is not available"));
    Task<std::optional<QString>> copying =
        copyPhoto(*storage, *source.mapImageUrl, copyCompPath(newId) + QStringLiteral("/map.jpg"));
    map = co_await copying;
  }
  // An image that the source lacks or that could not be found is written as null. The update
  // touches these fields alone and leaves the rest of the main document as it was written.
  Map images{{copyKey("photoUrl"), cover ? Value(*cover) : Value()},
             {copyKey("mapImageUrl"), map ? Value(*map) : Value()}};
  if (source.coverFromWall && cover) images.insert(copyKey("coverFromWall"), true);
  Task<void> updating = db.doc(copyCompPath(newId)).update(images);
  co_await updating;

  const int total = int(boulders.size());
  int done = 0;
  if (progress) progress(0, total);
  // A group starts only when the one before it has ended, which bounds how many boulders are
  // copied at once. With a group size of 4, ten boulders would run as 4, 4 and 2.
  for (qsizetype start = 0; start < boulders.size(); start += kCopyGroupSize) {
    std::vector<Task<Settled<bool>>> group;
    // The lambda captures nothing on purpose: a coroutine's parameters are kept in its frame, but
    // captures would die with the temporary lambda. The pointer to done stays valid because the
    // group is awaited to its end before this function can leave.
    for (qsizetype i = start; i < std::min<qsizetype>(start + kCopyGroupSize, boulders.size()); ++i)
      group.push_back(
          settleVoid([](docdb::Database& d, storage_ns::Storage* s, docdb::DocumentSnapshot doc, QString id,
                        QDateTime at, int* count, int all, std::function<void(int, int)> report) -> Task<void> {
            Task<void> copying = copyBoulder(d, s, std::move(doc), std::move(id), std::move(at));
            co_await copying;
            // Counts boulders in the order they finish, not their position, so the reported number
            // only rises. A failed boulder is not counted.
            ++*count;
            if (report) report(*count, all);
          }(db, storage, boulders.at(i), newId, now, &done, total, progress)));
    Task<std::vector<Settled<bool>>> copying = platform::async::whenAll(std::move(group));
    const std::vector<Settled<bool>> settled = co_await copying;
    // Errors are looked at only after the whole group has ended; otherwise the caller would delete
    // the new competition while other boulders were still being written into it.
    for (const Settled<bool>& s : settled)
      if (s.error) std::rethrow_exception(s.error);
  }
}

}  // namespace

// Gives the new file's address, the unchanged source address when it does not belong to this
// storage, or none when the source file is missing or empty. Other failures are thrown.
Task<std::optional<QString>> copyPhoto(storage_ns::Storage& storage, QString sourceUrl, QString targetPath) {
  std::optional<storage_ns::Reference> source;
  try {
    source.emplace(storage.refFromURL(sourceUrl));
  } catch (const storage_ns::StorageException& e) {
    // An image from elsewhere (a wall's automatic image): the copy shows the same address.
    if (e.code() == QLatin1String("invalid-url")) co_return sourceUrl;
    throw;
  }
  Task<QByteArray> reading = download(*source);
  QByteArray bytes = co_await reading;
  if (bytes.isEmpty()) co_return std::nullopt;
  Task<QString> sending = upload(storage.ref(targetPath), std::move(bytes));
  co_return co_await sending;
}

// The upper bound is exclusive, so codes run from 10000 to 99999 and have five digits without a
// leading zero.
QString randomCompetitionCode() { return QString::number(QRandomGenerator::system()->bounded(10000, 100000)); }

// The database, storage and repository are held by reference and must outlive the task. Storage
// may be null as long as the source has no cover, map or boulder photo to copy.
Task<QString> duplicateCompetitionTask(docdb::Database& db, storage_ns::Storage* storage, CompetitionRepository& repo,
                                       DuplicateRequest request) {
  Task<docdb::DocumentSnapshot> readingSource = db.doc(copyCompPath(request.sourceId)).get();
  const docdb::DocumentSnapshot sourceDoc = co_await readingSource;
  if (!sourceDoc.exists())
    throw platform::async::StateError(QStringLiteral("Competition %1 not found.").arg(request.sourceId).toStdString());
  const CompetitionEntity source = CompetitionEntity::fromMap(sourceDoc.id(), sourceDoc.data());
  // Read before the first write, so that a failure here leaves nothing to delete.
  Task<docdb::QuerySnapshot> readingBoulders =
      db.collection(copyCompPath(request.sourceId) + QStringLiteral("/boulders")).orderBy(copyKey("order")).get();
  const docdb::QuerySnapshot boulders = co_await readingBoulders;

  const QString newId = core::newDocId();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const CopyTeam team = copyTeamFor(source, request.uid);

  // Built from a blank entity, unlike a boulder's copy, which starts from its source: a field of
  // the source not named here is not carried over. A new field that copies should keep must be
  // added to this list.
  CompetitionEntity copy;
  copy.id = newId;
  copy.name = copyNameFor(request.chosenName, source.name, request.defaultCopyName);
  copy.location = source.location;
  copy.durationMinutes = source.durationMinutes;
  copy.linkedWallId = source.linkedWallId;
  copy.showLiveLeaderboard = source.showLiveLeaderboard;
  copy.leaderboardFreezeMinutes = source.leaderboardFreezeMinutes;
  copy.showGrades = source.showGrades;
  copy.showDescription = source.showDescription;
  copy.showTags = source.showTags;
  copy.showAuthors = source.showAuthors;
  copy.showMap = source.showMap;
  copy.mapFromWall = source.mapFromWall;
  copy.creatorId = request.uid;
  copy.creatorName = request.userName;
  copy.createdAt = now;
  // The next three values are fixed whatever the source holds, so the copy of an ended competition
  // starts as scheduled again.
  copy.status = CompetitionStatus::scheduled;
  copy.isHiddenFromWalls = true;
  copy.scoringVersion = 2;
  if (source.draft) copy.plannedBoulders = source.plannedBoulders;
  Map data = copy.toMap();
  if (source.draft) data.insert(copyKey("draft"), true);
  if (source.overtime) data.insert(copyKey("overtime"), true);
  // Both arrays are filled from the paired lists, so that a name stands at its id's position;
  // without co-organizers neither field is set here.
  if (!team.ids.isEmpty()) {
    docdb::Array ids;
    docdb::Array names;
    for (const QString& id : team.ids) ids.append(Value(id));
    for (const QString& n : team.names) names.append(Value(n));
    data.insert(copyKey("coAuthorIds"), ids);
    data.insert(copyKey("coAuthorNames"), names);
  }
  // The main document goes first because copyContents updates it with the image addresses.
  Task<void> writing = db.doc(copyCompPath(newId)).set(data);
  co_await writing;

  QList<docdb::DocumentSnapshot> docs;
  for (const docdb::DocumentSnapshot& doc : boulders.docs()) docs.append(doc);
  std::exception_ptr failure;
  // The failure is stored because the cleanup below has to be awaited, which a handler cannot do.
  try {
    Task<void> copying = copyContents(db, storage, repo, source, docs, newId, now, request.progress);
    co_await copying;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return newId;
  // If the deletion fails too, parts of the copy may remain under the new id.
  try {
    Task<void> cleaning = repo.deleteCompetition(newId);
    co_await cleaning;
  } catch (...) {
    // The first failure is the one the organizer needs to see.
  }
  std::rethrow_exception(failure);
}

}  // namespace dorv::competitions
