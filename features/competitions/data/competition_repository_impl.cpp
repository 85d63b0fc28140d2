/*
 * Reads and writes competitions, boulders, participants, scorecards and rankings in the document
 * database, and their images in the file storage. Watching methods turn database snapshots into
 * entities, filtering or sorting them where a list needs it; status changes and list edits go
 * through patch(), longer jobs through coroutines that take their arguments by value. Many calls
 * hand ChaosMonkey a function that starts the operation, and that function captures what it needs
 * up front. Joining, the participant check, the leaderboard and scorecard calls other than adding
 * a guest go to the database directly.
 */
#include "features/competitions/data/competition_repository_impl.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

#include "core/analytics/analytics.h"
#include "core/constants/app_version.h"
#include "core/data/field_key.h"
#include "core/io/storage_upload.h"
#include "core/localization/app_strings.h"
#include "core/network/chaos_monkey.h"
#include "core/utils/doc_ids.h"
#include "core/utils/fs_parse.h"
#include "core/utils/server_clock.h"
#include "features/competitions/data/competition_copy.h"
#include "features/competitions/data/competition_deletion.h"
#include "features/competitions/data/competition_migration.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/async/when_all.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/client/write_batch.h"
#include "platform/docdb/error.h"
#include "platform/storage/storage.h"

namespace dorv::competitions {

namespace {

namespace docdb = platform::docdb;
using core::ChaosMonkey;
using platform::async::Stream;
using platform::async::Task;

using core::fields::key;

// Stored in the scorecard when a guest's name is blank, so each viewer sees this same text.
const QString kGuestName = QStringLiteral("Hosť");
// Counted in UTF-16 units, the measure by which QString::left cuts.
constexpr int kMaxNameLength = 80;
constexpr int kMaxStoredPasswordLength = 32;
constexpr qint64 kSpectatedLimit = 30;
constexpr qint64 kCoAuthoredLimit = 50;

// The places the repository works on.
QString compPath(const QString& compId) { return QStringLiteral("competitions/") + compId; }
QString bouldersPath(const QString& compId) { return compPath(compId) + QStringLiteral("/boulders"); }
QString participantPath(const QString& compId, const QString& uid) {
  return compPath(compId) + QStringLiteral("/participants/") + uid;
}
QString scorecardsPath(const QString& compId) { return compPath(compId) + QStringLiteral("/scorecards"); }
// deleteCompetitionTask spells out the same path, so a change here has to be made there too.
QString secretPath(const QString& compId) { return compPath(compId) + QStringLiteral("/private/secret"); }
QString leaderboardPath(const QString& compId) { return compPath(compId) + QStringLiteral("/leaderboard/live"); }
const QString kAttempts = QStringLiteral("competitionAttempts");

QList<CompetitionEntity> decodeAll(const docdb::QuerySnapshot& snapshot) {
  QList<CompetitionEntity> list;
  list.reserve(qsizetype(snapshot.docs().size()));
  for (const docdb::DocumentSnapshot& doc : snapshot.docs())
    list.append(CompetitionEntity::fromMap(doc.id(), doc.data()));
  return list;
}

// The same two statuses that the query of watchActive asks for; the two have to change together.
bool isActiveStatus(CompetitionStatus status) {
  return status == CompetitionStatus::scheduled || status == CompetitionStatus::running;
}

// A competition without a planned start takes its place by the time it was created.
QDateTime plannedOrCreated(const CompetitionEntity& c) { return c.scheduledStartAt.value_or(c.createdAt); }

// The smaller number is shown first. The return after the switch serves a value outside the four
// cases and ranks it with the scheduled ones.
int statusPriority(CompetitionStatus status) {
  switch (status) {
    case CompetitionStatus::running:
      return 0;
    case CompetitionStatus::scheduled:
      return 1;
    case CompetitionStatus::finished:
      return 2;
    case CompetitionStatus::migrated:
      return 3;
  }
  return 1;
}

docdb::Array textArray(const QStringList& texts) {
  docdb::Array out;
  out.reserve(texts.size());
  for (const QString& t : texts) out.append(Value(t));
  return out;
}

// Builds the error without throwing it; the upload coroutines throw it when the repository was
// made without storage.
docdb::DocdbError noStorage() {
  return docdb::DocdbError(docdb::ErrorCode::Unavailable, QStringLiteral("file storage is not available"));
}

// Rethrows the stored exception to learn its type, so joinTask can ask after its catch block has
// ended. The pointer must not be null, which std::rethrow_exception does not allow.
bool isPermissionDenied(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const docdb::DocdbError& e) {
    return e.code() == docdb::ErrorCode::PermissionDenied;
  } catch (...) {
    return false;
  }
}

// ----- the coroutines, on values: the caller's arguments may be gone by the first suspension

Task<QString> createDraftTask(docdb::Database& db, QString creatorUid, QString creatorName) {
  CompetitionEntity comp;
  // The id is made here and not by the write, so the path is known beforehand and the id can be
  // returned without reading anything back.
  comp.id = core::newDocId();
  comp.creatorId = creatorUid;
  comp.creatorName = creatorName;
  comp.createdAt = QDateTime::currentDateTimeUtc();
  comp.status = CompetitionStatus::scheduled;
  // A draft is already `scheduled` and matches the query of watchActive; this flag is what keeps
  // it out of that list.
  comp.isHiddenFromWalls = true;
  // With version 2 from the start, upgradeTask has nothing to do for it.
  comp.scoringVersion = 2;
  comp.showLiveLeaderboard = true;
  comp.leaderboardFreezeMinutes = 0;
  Map data = comp.toMap();
  // comp.draft is not set above, so the flag goes straight into the map.
  data.insert(key("draft"), true);
  const docdb::DocumentReference ref = db.doc(compPath(comp.id));
  Task<void> writing = ChaosMonkey::instance().guardFuture<void>([ref, data] { return ref.set(data); });
  co_await writing;
  // Tracked after the write, so a creation that failed is not counted.
  core::Analytics::instance().track(QStringLiteral("competition_create"));
  co_return comp.id;
}

Task<QString> uploadTo(platform::storage::Reference ref, QString pickedPath) {
  Task<platform::storage::UploadTask> starting = core::StorageUpload::putPicked(ref, pickedPath);
  const platform::storage::UploadTask upload = co_await starting;
  // There are two waits: putPicked yields an upload that has been started, result() its end. The
  // download address is asked for after that, when the file exists.
  Task<platform::storage::TaskSnapshot> uploading = upload.result();
  co_await uploading;
  Task<QString> url = ref.getDownloadURL();
  co_return co_await url;
}

Task<QString> uploadImageTask(platform::storage::Storage* storage, QString compId, QString pickedPath, QString kind) {
  if (!storage) throw noStorage();
  // The time in milliseconds gives a newer image of the same kind its own file, such as
  // "competitions/c1/cover_1700000000000.jpg", instead of replacing the older one. The folder is
  // the one isCompetitionFile looks for when files are deleted.
  const QString path = compPath(compId) + QLatin1Char('/') + kind + QLatin1Char('_') +
                       QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".jpg");
  const platform::storage::Reference ref = storage->ref(path);
  // The path is fixed outside the guarded function, so each call of that function would write to
  // the same file.
  Task<QString> uploading =
      ChaosMonkey::instance().guardFuture<QString>([ref, pickedPath] { return uploadTo(ref, pickedPath); });
  co_return co_await uploading;
}

// Moves a competition from before scoring version 2 to that version, as long as it has not begun.
// One that is running, finished, migrated or already upgraded is left as it is.
Task<void> upgradeTask(docdb::Database& db, CompetitionEntity comp) {
  if (comp.scoringVersion >= 2 || comp.status != CompetitionStatus::scheduled) co_return;
  Task<void> upgrading = ChaosMonkey::instance().guardFuture<void>([&db, comp]() -> Task<void> {
    // The inner lambda captures nothing and gets its values as parameters. A coroutine copies
    // value parameters into its own frame, while captures stay in the lambda object, which may be
    // gone once the coroutine resumes.
    return [](docdb::Database& database, CompetitionEntity c) -> Task<void> {
      // The hash is stored in the secret document before the update below deletes it from the
      // competition. The other way round, a failure between the two steps would lose the password.
      if (!c.climberPasswordHash.isEmpty()) {
        Task<void> secret = database.doc(secretPath(c.id)).set({{key("climberPasswordHash"), c.climberPasswordHash}});
        co_await secret;
      }
      Task<void> update = database.doc(compPath(c.id))
                              .update({{key("scoringVersion"), 2},
                                       {key("showLiveLeaderboard"), c.showLiveLeaderboard},
                                       {key("climberPasswordHash"), Value::deleteField()}});
      co_await update;
    }(db, comp);
  });
  co_await upgrading;
}

// Uploads the save's photos at once, then fetches their addresses at once, in the given order.
Task<QStringList> uploadBoulderPhotos(platform::storage::Storage* storage, QString compId, QString boulderId,
                                      QStringList paths) {
  // Comes before the storage check, so a boulder without new photos can be saved even when there
  // is no storage.
  if (paths.isEmpty()) co_return QStringList();
  if (!storage) throw noStorage();
  // One stamp serves the whole save and the index tells the photos apart: two photos at stamp
  // 1700000000000 become "1700000000000_0.jpg" and "1700000000000_1.jpg".
  const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
  std::vector<platform::storage::Reference> refs;
  std::vector<Task<platform::storage::UploadTask>> starts;
  for (qsizetype i = 0; i < paths.size(); ++i) {
    refs.push_back(storage->ref(bouldersPath(compId) + QLatin1Char('/') + boulderId + QLatin1Char('/') + stamp +
                                QLatin1Char('_') + QString::number(i) + QStringLiteral(".jpg")));
    starts.push_back(core::StorageUpload::putPicked(refs.back(), paths.at(i)));
  }
  // The next step begins when whenAll has finished with the whole group. `refs` keeps the order of
  // `paths`, and the addresses are requested from it in that order, so the first address belongs
  // to the first path.
  Task<std::vector<platform::storage::UploadTask>> started = platform::async::whenAll(std::move(starts));
  const std::vector<platform::storage::UploadTask> uploads = co_await started;
  std::vector<Task<platform::storage::TaskSnapshot>> results;
  for (const platform::storage::UploadTask& upload : uploads) results.push_back(upload.result());
  Task<std::vector<platform::storage::TaskSnapshot>> finished = platform::async::whenAll(std::move(results));
  co_await finished;
  std::vector<Task<QString>> urls;
  for (const platform::storage::Reference& ref : refs) urls.push_back(ref.getDownloadURL());
  Task<std::vector<QString>> fetched = platform::async::whenAll(std::move(urls));
  const std::vector<QString> all = co_await fetched;
  QStringList out;
  for (const QString& url : all) out.append(url);
  co_return out;
}

// Uploads first, then writes the document, then deletes dropped photos. A failed upload thus
// leaves the document untouched, and old files go after the stored list has stopped naming them.
Task<CompetitionBoulder> saveBoulderTask(docdb::Database& db, platform::storage::Storage* storage,
                                         CompetitionBoulder boulder, QStringList newPhotoPaths,
                                         QStringList photosBefore) {
  // For a new boulder doc() hands out a reference with a fresh id before anything is written; the
  // upload needs that id for its folder.
  const docdb::DocumentReference ref =
      boulder.id.isEmpty() ? db.collection(bouldersPath(boulder.competitionId)).doc()
                           : db.doc(bouldersPath(boulder.competitionId) + QLatin1Char('/') + boulder.id);
  // Only what this editor removed goes: the stored list may already hold another organizer's photo.
  const QStringList oldPhotos = boulder.id.isEmpty() ? QStringList() : photosBefore;
  Task<QStringList> uploading = uploadBoulderPhotos(storage, boulder.competitionId, ref.id(), newPhotoPaths);
  const QStringList added = co_await uploading;
  const CompetitionBoulder withPhotos = boulder.copyWith(boulder.photoUrls + added);
  const Map data = withPhotos.toMap();
  // Merging leaves alone the stored fields that toMap() does not write.
  Task<void> writing = ref.set(data, docdb::SetOptions::mergeAll());
  co_await writing;
  QStringList removed;
  // With [a, b] before the edit, [b] left in the boulder and c uploaded, the document gets [b, c]
  // and a is removed. For a new boulder the list before is taken as empty, so nothing is removed.
  for (const QString& url : oldPhotos)
    if (!withPhotos.photoUrls.contains(url)) removed.append(url);
  if (!removed.isEmpty()) {
    // Looked up when a photo was really dropped, which spares an ordinary save the wall queries.
    Task<std::optional<QSet<QString>>> finding = filesOfMigratedRoutes(db, boulder.competitionId);
    const std::optional<QSet<QString>> kept = co_await finding;
    Task<void> removing = deleteCompetitionFiles(storage, boulder.competitionId, removed, kept);
    co_await removing;
  }
  // Built from the map just written, with the id of the reference, so a new boulder comes back
  // with its id and without another read.
  co_return CompetitionBoulder::fromMap(ref.id(), data);
}

Task<void> joinTask(docdb::Database& db, QString uid, QString compId, QString displayName, QString joinProof) {
  // The uid is the document's id, so joining again writes to the same document and makes no second
  // participant.
  const docdb::DocumentReference ref = db.doc(participantPath(compId, uid));
  const Map data{{key("uid"), uid},
                 {key("displayName"), displayName.trimmed().left(kMaxNameLength)},
                 {key("joinProof"), joinProof},
                 {key("joinedAt"), Value::serverTimestamp()}};
  std::exception_ptr failure;
  try {
    Task<void> writing = ref.set(data);
    co_await writing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The proof is not judged here: a write refused with PermissionDenied counts as a refused join
    // and gets its own exception type, so that callers can tell it from, say, a lost connection.
    // Other errors pass on unchanged.
    if (isPermissionDenied(failure)) throw CompetitionJoinDenied();
    std::rethrow_exception(failure);
  }
  core::Analytics::instance().track(QStringLiteral("competition_join"));
}

Task<QString> addGuestTask(docdb::Database& db, QString compId, QString name, QString editorUid) {
  // The prefix marks the id as a guest's, and eight characters of a fresh document id follow it in
  // lower case.
  const QString uid = QStringLiteral("guest_") + core::newDocId().left(8).toLower();
  const QString trimmed = name.trimmed();
  // Trimmed first, then replaced if blank, then cut to length: a name of spaces becomes
  // kGuestName.
  const QString climberName = (trimmed.isEmpty() ? kGuestName : trimmed).left(kMaxNameLength);
  // The zero totals are written out so that the card has the same total fields climberResultFields
  // updates later. The rank key comes from empty ClimberTotals and so has the same form as the
  // keys of other cards.
  const Map data{{key("uid"), uid},
                 {key("competitionId"), compId},
                 {key("climberName"), climberName},
                 {key("results"), Map()},
                 {key("tops"), 0},
                 {key("zones"), 0},
                 {key("attemptsToTop"), 0},
                 {key("attemptsToZone"), 0},
                 {key("attempts"), 0},
                 {key("rankKey"), ClimberTotals().rankKey()},
                 {key("finished"), false},
                 {key("manual"), true},
                 {key("guest"), true},
                 {key("editedBy"), editorUid},
                 {key("updatedAt"), Value::serverTimestamp()}};
  const docdb::DocumentReference ref = db.doc(scorecardsPath(compId) + QLatin1Char('/') + uid);
  Task<void> writing = ChaosMonkey::instance().guardFuture<void>([ref, data] { return ref.set(data); });
  co_await writing;
  co_return uid;
}

}  // namespace

// Both objects are borrowed, and running tasks hold on to them, so they must outlive each task
// started here. `storage` may be null: uploads then fail with noStorage(), and deletions remove
// documents but no files.
CompetitionRepositoryImpl::CompetitionRepositoryImpl(docdb::Database& db, platform::storage::Storage* storage)
    : db_(db), storage_(storage) {}

// ----- reading competitions

Stream<std::optional<CompetitionEntity>> CompetitionRepositoryImpl::watchById(const QString& compId) {
  const docdb::DocumentReference ref = db_.doc(compPath(compId));
  // Gives nullopt when the document does not exist, for instance after a deletion, which listeners
  // must expect at any time.
  return ChaosMonkey::instance().guardStream<std::optional<CompetitionEntity>>([ref] {
    return ref.snapshots().map([](const docdb::DocumentSnapshot& doc) -> std::optional<CompetitionEntity> {
      if (!doc.exists()) return std::nullopt;
      return CompetitionEntity::fromMap(doc.id(), doc.data());
    });
  });
}

// Running comes first, then scheduled, finished and migrated. Active ones are ordered by the
// earliest start, ended ones by the newest creation: of two scheduled for 3 and 10 May the 3rd
// leads, of two finished ones created on those days the 10th does. Checking the status of `a` is
// enough, since past the priority test both have the same status.
void CompetitionRepositoryImpl::sortByStatusPriority(QList<CompetitionEntity>& comps) {
  std::stable_sort(comps.begin(), comps.end(), [](const CompetitionEntity& a, const CompetitionEntity& b) {
    const int pa = statusPriority(a.status);
    const int pb = statusPriority(b.status);
    if (pa != pb) return pa < pb;
    if (isActiveStatus(a.status)) return plannedOrCreated(a) < plannedOrCreated(b);
    return a.createdAt > b.createdAt;
  });
}

// Meant for lists of active competitions: any status but running is placed by date among the
// scheduled ones.
void CompetitionRepositoryImpl::sortActive(QList<CompetitionEntity>& comps) {
  std::stable_sort(comps.begin(), comps.end(), [](const CompetitionEntity& a, const CompetitionEntity& b) {
    const bool ra = a.status == CompetitionStatus::running;
    const bool rb = b.status == CompetitionStatus::running;
    if (ra != rb) return ra;
    return plannedOrCreated(a) < plannedOrCreated(b);
  });
}

Stream<QList<CompetitionEntity>> CompetitionRepositoryImpl::watchAll() {
  const docdb::QueryReference query =
      db_.collection(key("competitions")).orderBy(key("createdAt"), docdb::Direction::Descending);
  return ChaosMonkey::instance().guardStream<QList<CompetitionEntity>>([query] {
    return query.snapshots().map([](const docdb::QuerySnapshot& snapshot) {
      QList<CompetitionEntity> list = decodeAll(snapshot);
      // The sort is stable, so competitions that tie keep the query's order: of two planned for
      // the same moment, the one created later comes first. It is called without an object, so the
      // method has to stay static.
      sortByStatusPriority(list);
      return list;
    });
  });
}

Stream<QList<CompetitionEntity>> CompetitionRepositoryImpl::watchActive() {
  const docdb::QueryReference query =
      db_.collection(key("competitions"))
          .where(key("status"), QStringLiteral("in"), docdb::Array{Value(key("scheduled")), Value(key("running"))});
  return ChaosMonkey::instance().guardStream<QList<CompetitionEntity>>([query] {
    return query.snapshots().map([](const docdb::QuerySnapshot& snapshot) {
      QList<CompetitionEntity> shown;
      for (const CompetitionEntity& comp : decodeAll(snapshot))
        if (!comp.isHiddenFromWalls) shown.append(comp);
      sortActive(shown);
      return shown;
    });
  });
}

Stream<QList<CompetitionEntity>> CompetitionRepositoryImpl::watchSpectated(const QString& uid) {
  // The limit counts the stored matches, before drafts and ended competitions are dropped below,
  // so the list may be shorter than 30. It keeps the order in which the query delivers.
  const docdb::QueryReference query = db_.collection(key("competitions"))
                                          .where(key("spectatorIds"), QStringLiteral("array-contains"), uid)
                                          .limit(kSpectatedLimit);
  return ChaosMonkey::instance().guardStream<QList<CompetitionEntity>>([query] {
    return query.snapshots().map([](const docdb::QuerySnapshot& snapshot) {
      QList<CompetitionEntity> kept;
      for (const CompetitionEntity& comp : decodeAll(snapshot))
        if (!comp.draft && isActiveStatus(comp.status)) kept.append(comp);
      return kept;
    });
  });
}

// Unlike the spectator's list, this one keeps drafts and ended competitions, so a co-author sees
// each status.
Stream<QList<CompetitionEntity>> CompetitionRepositoryImpl::watchCoAuthored(const QString& uid) {
  const docdb::QueryReference query = db_.collection(key("competitions"))
                                          .where(key("coAuthorIds"), QStringLiteral("array-contains"), uid)
                                          .limit(kCoAuthoredLimit);
  return ChaosMonkey::instance().guardStream<QList<CompetitionEntity>>(
      [query] { return query.snapshots().map(&decodeAll); });
}

// ----- creating and editing

Task<QString> CompetitionRepositoryImpl::createDraft(const QString& creatorUid, const QString& creatorName) {
  return createDraftTask(db_, creatorUid, creatorName);
}

// Writes the given fields of the competition document and leaves the others as they are. A value
// of deleteField() removes its field, which finish and resume use to end a pause.
Task<void> CompetitionRepositoryImpl::patch(const QString& compId, const Map& fields) {
  const docdb::DocumentReference ref = db_.doc(compPath(compId));
  return ChaosMonkey::instance().guardFuture<void>([ref, fields] { return ref.update(fields); });
}

Task<void> CompetitionRepositoryImpl::setPlainPassword(const QString& compId, const QString& password) {
  // The hashes are of the text that is stored and shown to the organizers: a climber who types
  // the shown password joins, also when the organizer typed a longer one.
  const QString stored = password.trimmed().left(kMaxStoredPasswordLength);
  // One hash is of the stored text, the other of its lower-case form: "Wall7" gives the hashes of
  // "Wall7" and "wall7". The document is set without merging, so hashes of an earlier password do
  // not stay beside the new ones.
  const Map data{{key("climberPasswordHash"), hashPassword(stored)},
                 {key("climberPasswordHashLower"), hashPassword(stored.toLower())},
                 {key("climberPassword"), stored}};
  const docdb::DocumentReference ref = db_.doc(secretPath(compId));
  return ChaosMonkey::instance().guardFuture<void>([ref, data] { return ref.set(data); });
}

// Gives nullopt in two cases: there is no secret document, or it holds no readable password, as
// after upgradeTask, which stores a hash alone.
Stream<std::optional<QString>> CompetitionRepositoryImpl::watchPlainPassword(const QString& compId) {
  const docdb::DocumentReference ref = db_.doc(secretPath(compId));
  return ChaosMonkey::instance().guardStream<std::optional<QString>>([ref] {
    return ref.snapshots().map([](const docdb::DocumentSnapshot& doc) -> std::optional<QString> {
      if (!doc.exists()) return std::nullopt;
      return core::FsParse::nonEmpty(doc.data().value(key("climberPassword")));
    });
  });
}

// Uploads the file and returns its address, but does not enter it in the competition; that is a
// separate write for the caller.
Task<QString> CompetitionRepositoryImpl::uploadImage(const QString& compId, const QString& pickedPath,
                                                     const QString& kind) {
  return uploadImageTask(storage_, compId, pickedPath, kind);
}

// Replaces both lists whole and in one update, so ids and names change together. Callers pass the
// full lists, not just additions; watchCoAuthored searches the ids.
Task<void> CompetitionRepositoryImpl::setCoAuthors(const QString& compId, const QStringList& uids,
                                                   const QStringList& names) {
  return patch(compId, {{key("coAuthorIds"), textArray(uids)}, {key("coAuthorNames"), textArray(names)}});
}

// Works like setCoAuthors, with the ids that watchSpectated searches.
Task<void> CompetitionRepositoryImpl::setSpectators(const QString& compId, const QStringList& uids,
                                                    const QStringList& names) {
  return patch(compId, {{key("spectatorIds"), textArray(uids)}, {key("spectatorNames"), textArray(names)}});
}

// May be called for any competition, since upgradeTask returns without writing when there is
// nothing to upgrade.
Task<void> CompetitionRepositoryImpl::upgradeToScorecards(const CompetitionEntity& comp) {
  return upgradeTask(db_, comp);
}

// ----- running

Task<void> CompetitionRepositoryImpl::start(const QString& compId) {
  // The server's time is used because devices' clocks differ, and resumeFields later calculates
  // with this value.
  return patch(compId, {{key("status"), key("running")}, {key("startedAt"), Value::serverTimestamp()}});
}

// The status stays `running`; the presence of pausedAt is what marks the pause.
Task<void> CompetitionRepositoryImpl::pause(const QString& compId) {
  return patch(compId, {{key("pausedAt"), Value::serverTimestamp()}});
}

// Moves the start forward by the length of the pause, so the time already run is preserved.
// Started at 10:00, paused at 10:30 and resumed at 10:45, the start becomes 10:15, and the clock
// goes on from 30 minutes. When either time is missing, or the pause lies after `serverNow`, the
// pause is ended and the start stays.
Map CompetitionRepositoryImpl::resumeFields(const CompetitionEntity& comp, const QDateTime& serverNow) {
  Map fields{{key("pausedAt"), Value::deleteField()}};
  if (comp.pausedAt && comp.startedAt) {
    const qint64 pausedMs = serverNow.toMSecsSinceEpoch() - comp.pausedAt->toMSecsSinceEpoch();
    if (pausedMs >= 0)
      fields.insert(key("startedAt"), docdb::Timestamp::fromDateTime(comp.startedAt->addMSecs(pausedMs)));
  }
  return fields;
}

Task<void> CompetitionRepositoryImpl::resume(const CompetitionEntity& comp) {
  // pausedAt was stamped by the server, so the present is taken from the server clock too; a
  // device clock running wrong would shift the start by its error.
  return patch(comp.id, resumeFields(comp, core::ServerClock::now()));
}

// Clears pausedAt as well, so a competition finished during a pause is not left marked as paused.
Task<void> CompetitionRepositoryImpl::finish(const QString& compId) {
  return patch(compId, {{key("status"), key("finished")},
                        {key("finishedAt"), Value::serverTimestamp()},
                        {key("pausedAt"), Value::deleteField()}});
}

// ----- boulders

Stream<QList<CompetitionBoulder>> CompetitionRepositoryImpl::watchBoulders(const QString& compId) {
  // Sorted by the field that reorderBoulders numbers.
  const docdb::QueryReference query = db_.collection(bouldersPath(compId)).orderBy(key("order"));
  return ChaosMonkey::instance().guardStream<QList<CompetitionBoulder>>([query] {
    return query.snapshots().map([](const docdb::QuerySnapshot& snapshot) {
      QList<CompetitionBoulder> list;
      for (const docdb::DocumentSnapshot& doc : snapshot.docs())
        list.append(CompetitionBoulder::fromMap(doc.id(), doc.data()));
      return list;
    });
  });
}

Task<CompetitionBoulder> CompetitionRepositoryImpl::saveBoulder(const CompetitionBoulder& boulder,
                                                                const QStringList& newPhotoPaths,
                                                                const QStringList& photosBefore) {
  // The local names let the function below capture the database and the storage and not `this`, so
  // the running save depends on those two and not on the repository object.
  docdb::Database& db = db_;
  platform::storage::Storage* storage = storage_;
  return ChaosMonkey::instance().guardFuture<CompetitionBoulder>([&db, storage, boulder, newPhotoPaths, photosBefore] {
    return saveBoulderTask(db, storage, boulder, newPhotoPaths, photosBefore);
  });
}

// Each boulder's place in the list becomes its `order`: [b, c, a] gives b 0, c 1 and a 2. The list
// should name all boulders, because one left out keeps its old number and may then share it with
// another. All changes go in one batch.
Task<void> CompetitionRepositoryImpl::reorderBoulders(const QString& compId, const QStringList& boulderIds) {
  docdb::WriteBatch batch = db_.batch();
  for (qsizetype i = 0; i < boulderIds.size(); ++i)
    batch.update(db_.doc(bouldersPath(compId) + QLatin1Char('/') + boulderIds.at(i)), {{key("order"), qint64(i)}});
  return ChaosMonkey::instance().guardFuture<void>([batch]() mutable { return batch.commit(); });
}

// ----- copying, migrating and deleting

Task<std::optional<CompetitionEntity>> CompetitionRepositoryImpl::getById(const QString& compId) {
  const docdb::DocumentReference ref = db_.doc(compPath(compId));
  return ChaosMonkey::instance().guardFuture<std::optional<CompetitionEntity>>([ref] {
    // The reference is passed as a parameter and not captured, for the same reason as in
    // upgradeTask: the coroutine outlives the lambda that starts it.
    return [](docdb::DocumentReference doc) -> Task<std::optional<CompetitionEntity>> {
      Task<docdb::DocumentSnapshot> reading = doc.get();
      const docdb::DocumentSnapshot snapshot = co_await reading;
      if (!snapshot.exists()) co_return std::nullopt;
      co_return CompetitionEntity::fromMap(snapshot.id(), snapshot.data());
    }(ref);
  });
}

Task<QString> CompetitionRepositoryImpl::duplicateCompetition(const QString& sourceId, const QString& uid,
                                                              const QString& userName, const QString& chosenName,
                                                              std::function<void(int, int)> progress) {
  // The default name is read now, in the language in use at the time of the call.
  DuplicateRequest request{
      sourceId, uid, userName, chosenName, core::AppStrings::current().compDefaultCopyName(), std::move(progress)};
  docdb::Database& db = db_;
  platform::storage::Storage* storage = storage_;
  // This function captures `this`, because copying works through the repository, so the repository
  // too must live until the copy is done. `request` is copied into each call and stays usable for
  // another.
  return ChaosMonkey::instance().guardFuture<QString>(
      [&db, storage, this, request] { return duplicateCompetitionTask(db, storage, *this, request); });
}

Task<QString> CompetitionRepositoryImpl::migrateToWall(const QString& compId, const QString& wallId,
                                                       const QString& authorId, const QString& authorName) {
  // Both name functions share ownership of these texts, which keeps them alive for the whole
  // migration and gives all routes their names from the same set.
  const std::shared_ptr<const l10n::AppLocalizations> texts = core::AppStrings::currentShared();
  MigrationRequest request{compId,
                           wallId,
                           authorId,
                           authorName,
                           texts->compMigrateCreatorName(),
                           [texts](const QString& name) { return texts->compMigratedRouteName(name); },
                           [texts](int position) { return texts->compBoulderDefaultName(position); }};
  docdb::Database& db = db_;
  return ChaosMonkey::instance().guardFuture<QString>([&db, request] { return migrateToWallTask(db, request); });
}

// Writes the same two fields that end migrateToWallTask, but makes no routes.
Task<void> CompetitionRepositoryImpl::markMigrated(const QString& compId, const QString& wallId) {
  return patch(compId, {{key("status"), key("migrated")}, {key("migratedWallId"), wallId}});
}

Task<void> CompetitionRepositoryImpl::deleteCompetition(const QString& compId) {
  docdb::Database& db = db_;
  platform::storage::Storage* storage = storage_;
  // Null storage is passed on as it is; the documents are then deleted and the files stay.
  return ChaosMonkey::instance().guardFuture<void>(
      [&db, storage, compId] { return deleteCompetitionTask(db, storage, compId); });
}

// The remaining boulders keep their `order`, so a gap stays: after 0, 1, 2 the removal of the
// middle one leaves 0 and 2. The sorting still holds, and a migration counts positions anew.
Task<void> CompetitionRepositoryImpl::deleteBoulder(const QString& compId, const QString& boulderId) {
  docdb::Database& db = db_;
  platform::storage::Storage* storage = storage_;
  return ChaosMonkey::instance().guardFuture<void>(
      [&db, storage, compId, boulderId] { return deleteBoulderTask(db, storage, compId, boulderId); });
}

// ----- joining

Task<void> CompetitionRepositoryImpl::join(const QString& uid, const QString& compId, const QString& displayName,
                                           const QString& joinProof) {
  return joinTask(db_, uid, compId, displayName, joinProof);
}

// A participant is someone whose document exists; joinTask creates it under the uid, and its
// content does not matter here.
Stream<bool> CompetitionRepositoryImpl::watchIsParticipant(const QString& compId, const QString& uid) {
  return db_.doc(participantPath(compId, uid)).snapshots().map([](const docdb::DocumentSnapshot& doc) {
    return doc.exists();
  });
}

// ----- scorecards and results

Stream<ScorecardSnapshot> CompetitionRepositoryImpl::watchScorecard(const QString& compId, const QString& uid) {
  // Emits a snapshot also when the climber has no card yet, with `scorecard` left empty. The
  // pending flag is taken from the document's metadata, so a listener can tell local changes from
  // those the server has confirmed.
  return db_.doc(scorecardsPath(compId) + QLatin1Char('/') + uid)
      .snapshots(true)
      .map([compId, uid](const docdb::DocumentSnapshot& doc) {
        ScorecardSnapshot snapshot;
        snapshot.hasPendingWrites = doc.metadata().hasPendingWrites;
        if (doc.exists()) snapshot.scorecard = Scorecard::fromFirestore(compId, uid, doc.data());
        return snapshot;
      });
}

// The document id serves as the climber's uid, for guests as well, whose cards are stored under
// their "guest_" id.
Stream<QList<Scorecard>> CompetitionRepositoryImpl::watchScorecards(const QString& compId) {
  return db_.collection(scorecardsPath(compId)).snapshots().map([compId](const docdb::QuerySnapshot& snapshot) {
    QList<Scorecard> cards;
    for (const docdb::DocumentSnapshot& doc : snapshot.docs())
      cards.append(Scorecard::fromFirestore(compId, doc.id(), doc.data()));
    return cards;
  });
}

// Sends what toFirestoreChanges yields for the local card against the remote one, and merges it,
// so stored fields missing from the changes keep their values. Without a remote card the function
// is given nullopt.
Task<void> CompetitionRepositoryImpl::saveScorecard(const Scorecard& local, const std::optional<Scorecard>& remote) {
  const Map changes = local.toFirestoreChanges(remote, QString::fromLatin1(core::kAppVersion));
  return db_.doc(scorecardsPath(local.competitionId) + QLatin1Char('/') + local.uid)
      .set(changes, docdb::SetOptions::mergeAll());
}

// Passing true locks the card and false opens it again; the results and totals are not touched.
Task<void> CompetitionRepositoryImpl::setScorecardLocked(const QString& compId, const QString& uid, bool finished) {
  return db_.doc(scorecardsPath(compId) + QLatin1Char('/') + uid)
      .update({{key("finished"), finished}, {key("updatedAt"), Value::serverTimestamp()}});
}

// Returns the guest's new uid, under which the other scorecard methods find the card.
Task<QString> CompetitionRepositoryImpl::addGuest(const QString& compId, const QString& name,
                                                  const QString& editorUid) {
  return addGuestTask(db_, compId, name, editorUid);
}

// Works out the update for one boulder's result together with the totals that follow from it. The
// change is made on a copy of the card's results and the totals are counted anew from all of them,
// so `card` should be the latest state: results it lacks would be missing from the totals. Without
// an attempt, the result is removed.
Map CompetitionRepositoryImpl::climberResultFields(const Scorecard& card, const QString& boulderId,
                                                   const std::optional<BoulderAttempt>& attempt,
                                                   const QString& editorUid) {
  QMap<QString, BoulderAttempt> results = card.results;
  if (attempt)
    results.insert(boulderId, *attempt);
  else
    results.remove(boulderId);
  const ClimberTotals totals = ClimberTotals::fromAttempts(results.values());
  qint64 attempts = 0;
  // With 2 failures and 1 top on one boulder and 1 failure without a top on another, this gives 3
  // + 1 = 4.
  for (const BoulderAttempt& a : results) attempts += a.failedAttempts + a.tops;
  // The dotted name addresses a single entry of the results map, such as "results.b7", so results
  // of other boulders are not rewritten.
  return Map{{key("results.") + boulderId, attempt ? Value(encodeResult(*attempt)) : Value::deleteField()},
             {key("tops"), totals.tops},
             {key("zones"), totals.zones},
             {key("attemptsToTop"), totals.attemptsToTop},
             {key("attemptsToZone"), totals.attemptsToZone},
             {key("attempts"), attempts},
             {key("rankKey"), totals.rankKey()},
             {key("manual"), true},
             {key("editedBy"), editorUid},
             {key("updatedAt"), Value::serverTimestamp()}};
}

// The card's own ids choose the document. `finished` is not among the fields, so a locked card
// stays locked after an organizer's correction.
Task<void> CompetitionRepositoryImpl::setClimberResult(const Scorecard& card, const QString& boulderId,
                                                       const std::optional<BoulderAttempt>& attempt,
                                                       const QString& editorUid) {
  return db_.doc(scorecardsPath(card.competitionId) + QLatin1Char('/') + card.uid)
      .update(climberResultFields(card, boulderId, attempt, editorUid));
}

// ----- rankings

Stream<std::optional<Leaderboard>> CompetitionRepositoryImpl::watchLeaderboard(const QString& compId) {
  // Gives nullopt as long as no leaderboard document exists; the ranking is read as stored and not
  // calculated here.
  return db_.doc(leaderboardPath(compId))
      .snapshots()
      .map([](const docdb::DocumentSnapshot& doc) -> std::optional<Leaderboard> {
        if (!doc.exists()) return std::nullopt;
        return Leaderboard::fromMap(doc.data());
      });
}

// Reads the top-level collection from which deleteCompetitionTask and deleteBoulderTask remove
// entries. No order is asked for, so callers should not rely on one.
Stream<QList<BoulderAttempt>> CompetitionRepositoryImpl::watchAllAttempts(const QString& compId) {
  const docdb::QueryReference query =
      db_.collection(kAttempts).where(key("competitionId"), QStringLiteral("=="), compId);
  return ChaosMonkey::instance().guardStream<QList<BoulderAttempt>>([query] {
    return query.snapshots().map([](const docdb::QuerySnapshot& snapshot) {
      QList<BoulderAttempt> list;
      for (const docdb::DocumentSnapshot& doc : snapshot.docs())
        list.append(BoulderAttempt::fromMap(doc.id(), doc.data()));
      return list;
    });
  });
}

}  // namespace dorv::competitions
