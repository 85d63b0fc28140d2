// The competition repository over the document database and the file storage of the program's
// backend. It holds its two handles and nothing else; its reads and writes go through the fault
// injector (core::ChaosMonkey) as the other repositories' do.
//
//   CompetitionRepositoryImpl repo(db, storage);
//   const QString id = co_await repo.createDraft(uid, name);
#pragma once

#include "features/competitions/domain/competition_repository.h"

namespace dorv::platform::docdb {
class Database;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::competitions {

class CompetitionRepositoryImpl final : public CompetitionRepository {
 public:
  // Without storage, uploads fail "unavailable" and replaced photos stay stored.
  CompetitionRepositoryImpl(platform::docdb::Database& db, platform::storage::Storage* storage);

  platform::async::Stream<std::optional<CompetitionEntity>> watchById(const QString& compId) override;
  platform::async::Stream<QList<CompetitionEntity>> watchAll() override;
  platform::async::Stream<QList<CompetitionEntity>> watchActive() override;
  platform::async::Stream<QList<CompetitionEntity>> watchSpectated(const QString& uid) override;
  platform::async::Stream<QList<CompetitionEntity>> watchCoAuthored(const QString& uid) override;

  platform::async::Task<QString> createDraft(const QString& creatorUid, const QString& creatorName) override;
  platform::async::Task<void> patch(const QString& compId, const Map& fields) override;
  platform::async::Task<void> setPlainPassword(const QString& compId, const QString& password) override;
  platform::async::Stream<std::optional<QString>> watchPlainPassword(const QString& compId) override;
  platform::async::Task<QString> uploadImage(const QString& compId, const QString& pickedPath,
                                             const QString& kind) override;
  platform::async::Task<void> setCoAuthors(const QString& compId, const QStringList& uids,
                                           const QStringList& names) override;
  platform::async::Task<void> setSpectators(const QString& compId, const QStringList& uids,
                                            const QStringList& names) override;
  platform::async::Task<void> upgradeToScorecards(const CompetitionEntity& comp) override;

  platform::async::Task<void> start(const QString& compId) override;
  platform::async::Task<void> pause(const QString& compId) override;
  platform::async::Task<void> resume(const CompetitionEntity& comp) override;
  platform::async::Task<void> finish(const QString& compId) override;

  platform::async::Stream<QList<CompetitionBoulder>> watchBoulders(const QString& compId) override;
  platform::async::Task<CompetitionBoulder> saveBoulder(const CompetitionBoulder& boulder,
                                                        const QStringList& newPhotoPaths,
                                                        const QStringList& photosBefore) override;
  platform::async::Task<void> reorderBoulders(const QString& compId, const QStringList& boulderIds) override;

  platform::async::Task<std::optional<CompetitionEntity>> getById(const QString& compId) override;
  platform::async::Task<QString> duplicateCompetition(const QString& sourceId, const QString& uid,
                                                      const QString& userName, const QString& chosenName,
                                                      std::function<void(int, int)> progress) override;
  platform::async::Task<QString> migrateToWall(const QString& compId, const QString& wallId, const QString& authorId,
                                               const QString& authorName) override;
  platform::async::Task<void> markMigrated(const QString& compId, const QString& wallId) override;
  platform::async::Task<void> deleteCompetition(const QString& compId) override;
  platform::async::Task<void> deleteBoulder(const QString& compId, const QString& boulderId) override;

  platform::async::Task<void> join(const QString& uid, const QString& compId, const QString& displayName,
                                   const QString& joinProof) override;
  platform::async::Stream<bool> watchIsParticipant(const QString& compId, const QString& uid) override;

  platform::async::Stream<ScorecardSnapshot> watchScorecard(const QString& compId, const QString& uid) override;
  platform::async::Stream<QList<Scorecard>> watchScorecards(const QString& compId) override;
  platform::async::Task<void> saveScorecard(const Scorecard& local, const std::optional<Scorecard>& remote) override;
  platform::async::Task<void> setScorecardLocked(const QString& compId, const QString& uid, bool finished) override;
  platform::async::Task<QString> addGuest(const QString& compId, const QString& name,
                                          const QString& editorUid) override;
  platform::async::Task<void> setClimberResult(const Scorecard& card, const QString& boulderId,
                                               const std::optional<BoulderAttempt>& attempt,
                                               const QString& editorUid) override;

  platform::async::Stream<std::optional<Leaderboard>> watchLeaderboard(const QString& compId) override;
  platform::async::Stream<QList<BoulderAttempt>> watchAllAttempts(const QString& compId) override;

  // The order of watchAll: running, scheduled, finished, migrated; running and scheduled ones by
  // planned start (else creation) ascending, finished and migrated ones newest first.
  static void sortByStatusPriority(QList<CompetitionEntity>& comps);
  // The order of watchActive: running before scheduled, then by planned start (else creation).
  static void sortActive(QList<CompetitionEntity>& comps);
  // The update that ends a pause at `serverNow`.
  static Map resumeFields(const CompetitionEntity& comp, const QDateTime& serverNow);
  // The update of an organizer's correction.
  static Map climberResultFields(const Scorecard& card, const QString& boulderId,
                                 const std::optional<BoulderAttempt>& attempt, const QString& editorUid);

 private:
  platform::docdb::Database& db_;
  platform::storage::Storage* storage_;
};

}  // namespace dorv::competitions
