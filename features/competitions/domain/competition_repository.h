// How the rest of the program reads and writes competitions: the competition documents, their
// boulders, participants, scorecards, the private password document and the live leaderboard.
// The one implementation is CompetitionRepositoryImpl (data/); it keeps no state of its own, every
// read is a live stream and every write goes straight to the database client.
//
//   auto sub = repo.watchActive().listen([](const QList<CompetitionEntity>& comps) { show(comps); });
//   co_await repo.join(uid, compId, name, hashPassword(typed));   // CompetitionJoinDenied: wrong proof
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/scoring.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::competitions {

// The backend refused a join: the proof matches neither stored hash.
class CompetitionJoinDenied : public std::exception {
 public:
  const char* what() const noexcept override { return "the competition refused the join"; }
};

// One snapshot of a climber's scorecard document.
struct ScorecardSnapshot {
  std::optional<Scorecard> scorecard;  // none while the document does not exist
  // The snapshot shows writes of this device that the server has not confirmed yet.
  bool hasPendingWrites = false;
};

class CompetitionRepository {
 public:
  virtual ~CompetitionRepository() = default;

  // ----- reading competitions

  // None while the document does not exist.
  virtual platform::async::Stream<std::optional<CompetitionEntity>> watchById(const QString& compId) = 0;
  // Every competition: running, then scheduled by planned start, then finished and migrated ones
  // newest first.
  virtual platform::async::Stream<QList<CompetitionEntity>> watchAll() = 0;
  // Scheduled and running competitions shown on walls: running first, then by planned start.
  virtual platform::async::Stream<QList<CompetitionEntity>> watchActive() = 0;
  // Scheduled or running competitions (not drafts) that invited the user as a spectator.
  virtual platform::async::Stream<QList<CompetitionEntity>> watchSpectated(const QString& uid) = 0;
  // Competitions that name the user as a co-organizer.
  virtual platform::async::Stream<QList<CompetitionEntity>> watchCoAuthored(const QString& uid) = 0;

  // ----- creating and editing

  // The id of a new hidden draft of scoring version 2, once the backend has confirmed it.
  virtual platform::async::Task<QString> createDraft(const QString& creatorUid, const QString& creatorName) = 0;
  // Updates exactly the given keys (dotted paths; null values and field deletes clear keys).
  virtual platform::async::Task<void> patch(const QString& compId, const Map& fields) = 0;
  // Stores the climber password: trimmed and cut to 32 characters, with the hashes of that text
  // and of its lower-case form that a join proof must match.
  virtual platform::async::Task<void> setPlainPassword(const QString& compId, const QString& password) = 0;
  // None while the private document does not exist or holds no password.
  virtual platform::async::Stream<std::optional<QString>> watchPlainPassword(const QString& compId) = 0;
  // Uploads a picked image as "cover" or "map" of the competition; its download URL.
  virtual platform::async::Task<QString> uploadImage(const QString& compId, const QString& pickedPath,
                                                     const QString& kind) = 0;
  virtual platform::async::Task<void> setCoAuthors(const QString& compId, const QStringList& uids,
                                                   const QStringList& names) = 0;
  virtual platform::async::Task<void> setSpectators(const QString& compId, const QStringList& uids,
                                                    const QStringList& names) = 0;
  // Moves a scheduled competition of scoring version 1 to scorecards; anything else is left alone.
  virtual platform::async::Task<void> upgradeToScorecards(const CompetitionEntity& comp) = 0;

  // ----- running

  virtual platform::async::Task<void> start(const QString& compId) = 0;
  virtual platform::async::Task<void> pause(const QString& compId) = 0;
  // Ends the pause and moves the start later by its length (on the server clock), when known.
  virtual platform::async::Task<void> resume(const CompetitionEntity& comp) = 0;
  virtual platform::async::Task<void> finish(const QString& compId) = 0;

  // ----- boulders

  // In `order`.
  virtual platform::async::Stream<QList<CompetitionBoulder>> watchBoulders(const QString& compId) = 0;
  // Creates (empty id) or updates the boulder, uploading the new photos after its own; the stored
  // value, with its id. `photosBefore` is what the editor opened or last saved: of those, the
  // photos the boulder no longer lists are removed from the file storage (only files of the
  // competition's own folder), so a photo another organizer added meanwhile stays.
  virtual platform::async::Task<CompetitionBoulder> saveBoulder(const CompetitionBoulder& boulder,
                                                                const QStringList& newPhotoPaths,
                                                                const QStringList& photosBefore) = 0;
  // `order` = the position in the list, in one batch.
  virtual platform::async::Task<void> reorderBoulders(const QString& compId, const QStringList& boulderIds) = 0;

  // ----- copying, migrating and deleting

  // One read; none when the document does not exist.
  virtual platform::async::Task<std::optional<CompetitionEntity>> getById(const QString& compId) = 0;
  // A hidden copy made by `uid` with the boulders and their photos; the new id. `progress` gets
  // (boulders copied, boulders in all).
  virtual platform::async::Task<QString> duplicateCompetition(const QString& sourceId, const QString& uid,
                                                              const QString& userName, const QString& chosenName,
                                                              std::function<void(int, int)> progress) = 0;
  // The boulders as routes of the wall by `authorId`, then the competition marked migrated; the
  // wall id.
  virtual platform::async::Task<QString> migrateToWall(const QString& compId, const QString& wallId,
                                                       const QString& authorId, const QString& authorName) = 0;
  virtual platform::async::Task<void> markMigrated(const QString& compId, const QString& wallId) = 0;
  // The competition with its boulders, results, participants and own files.
  virtual platform::async::Task<void> deleteCompetition(const QString& compId) = 0;
  // One boulder with its photos and older attempts; scorecards keep their results.
  virtual platform::async::Task<void> deleteBoulder(const QString& compId, const QString& boulderId) = 0;

  // ----- joining

  // Raises CompetitionJoinDenied when the backend refuses the proof.
  virtual platform::async::Task<void> join(const QString& uid, const QString& compId, const QString& displayName,
                                           const QString& joinProof) = 0;
  virtual platform::async::Stream<bool> watchIsParticipant(const QString& compId, const QString& uid) = 0;

  // ----- scorecards and results

  // Every change of the climber's scorecard document, also of its metadata alone (a write of this
  // device confirmed by the server).
  virtual platform::async::Stream<ScorecardSnapshot> watchScorecard(const QString& compId, const QString& uid) = 0;
  virtual platform::async::Stream<QList<Scorecard>> watchScorecards(const QString& compId) = 0;
  // Merge-writes the changed boulders of `local` against the last remote card, with the totals.
  virtual platform::async::Task<void> saveScorecard(const Scorecard& local, const std::optional<Scorecard>& remote) = 0;
  virtual platform::async::Task<void> setScorecardLocked(const QString& compId, const QString& uid, bool finished) = 0;
  // A scorecard for a climber without the application; the guest's uid.
  virtual platform::async::Task<QString> addGuest(const QString& compId, const QString& name,
                                                  const QString& editorUid) = 0;
  // An organizer's correction of one boulder result; none removes it.
  virtual platform::async::Task<void> setClimberResult(const Scorecard& card, const QString& boulderId,
                                                       const std::optional<BoulderAttempt>& attempt,
                                                       const QString& editorUid) = 0;

  // ----- rankings

  // The backend's live ranking; none while it does not exist.
  virtual platform::async::Stream<std::optional<Leaderboard>> watchLeaderboard(const QString& compId) = 0;
  // The older per-attempt documents of a scoring-version-1 competition.
  virtual platform::async::Stream<QList<BoulderAttempt>> watchAllAttempts(const QString& compId) = 0;
};

}  // namespace dorv::competitions
