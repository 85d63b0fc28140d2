// A competition repository for tests whose streams never deliver and whose writes fail, so that a
// test overrides only what it feeds or records.
#pragma once

#include <stdexcept>

#include "features/competitions/domain/competition_repository.h"

namespace dorv::competitions::test {

// Stands in for the real repository with two behaviours: every watching method returns a stream
// from silent(), and every other method goes through fail(), which throws. A test derives from it
// and overrides just the calls its subject makes, so a call it did not expect shows up as an
// exception instead of passing unnoticed. No state is kept and no argument is looked at, so
// instances need no setup and calls may come in any order.
class SilentCompetitionRepository : public CompetitionRepository {
 public:
  // These aliases keep the overrides short, and derived fakes can use the same names in their own
  // overrides.
  template <typename T>
  using Stream = platform::async::Stream<T>;
  template <typename T>
  using Task = platform::async::Task<T>;

  // Nothing arrives here, not even an empty optional, so a listener stays in its waiting state and
  // is not told that the competition is missing.
  Stream<std::optional<CompetitionEntity>> watchById(const QString&) override {
    return silent<std::optional<CompetitionEntity>>();
  }
  // No list is delivered, which differs from an empty list: a screen that tells "loading" from
  // "none" remains at loading until a test overrides this.
  Stream<QList<CompetitionEntity>> watchAll() override { return silent<QList<CompetitionEntity>>(); }
  Stream<QList<CompetitionEntity>> watchActive() override { return silent<QList<CompetitionEntity>>(); }
  Stream<QList<CompetitionEntity>> watchSpectated(const QString&) override {
    return silent<QList<CompetitionEntity>>();
  }
  Stream<QList<CompetitionEntity>> watchCoAuthored(const QString&) override {
    return silent<QList<CompetitionEntity>>();
  }
  // The exception leaves the call itself, before any task exists, so it reaches the caller even if
  // the task would never have been awaited.
  Task<QString> createDraft(const QString&, const QString&) override { return fail<QString>(); }
  Task<void> patch(const QString&, const Map&) override { return fail<void>(); }
  Task<void> setPlainPassword(const QString&, const QString&) override { return fail<void>(); }
  Stream<std::optional<QString>> watchPlainPassword(const QString&) override {
    return silent<std::optional<QString>>();
  }
  Task<QString> uploadImage(const QString&, const QString&, const QString&) override { return fail<QString>(); }
  Task<void> setCoAuthors(const QString&, const QStringList&, const QStringList&) override { return fail<void>(); }
  Task<void> setSpectators(const QString&, const QStringList&, const QStringList&) override { return fail<void>(); }
  Task<void> upgradeToScorecards(const CompetitionEntity&) override { return fail<void>(); }
  Task<void> start(const QString&) override { return fail<void>(); }
  Task<void> pause(const QString&) override { return fail<void>(); }
  Task<void> resume(const CompetitionEntity&) override { return fail<void>(); }
  Task<void> finish(const QString&) override { return fail<void>(); }
  Stream<QList<CompetitionBoulder>> watchBoulders(const QString&) override {
    return silent<QList<CompetitionBoulder>>();
  }
  Task<CompetitionBoulder> saveBoulder(const CompetitionBoulder&, const QStringList&, const QStringList&) override {
    return fail<CompetitionBoulder>();
  }
  Task<void> reorderBoulders(const QString&, const QStringList&) override { return fail<void>(); }
  Task<std::optional<CompetitionEntity>> getById(const QString&) override {
    return fail<std::optional<CompetitionEntity>>();
  }
  // The progress callback is dropped uncalled; a test that follows the copying must override this
  // and call it.
  Task<QString> duplicateCompetition(const QString&, const QString&, const QString&, const QString&,
                                     std::function<void(int, int)>) override {
    return fail<QString>();
  }
  Task<QString> migrateToWall(const QString&, const QString&, const QString&, const QString&) override {
    return fail<QString>();
  }
  Task<void> markMigrated(const QString&, const QString&) override { return fail<void>(); }
  Task<void> deleteCompetition(const QString&) override { return fail<void>(); }
  Task<void> deleteBoulder(const QString&, const QString&) override { return fail<void>(); }
  Task<void> join(const QString&, const QString&, const QString&, const QString&) override { return fail<void>(); }
  // A listener gets neither true nor false, so membership stays undecided.
  Stream<bool> watchIsParticipant(const QString&, const QString&) override { return silent<bool>(); }
  Stream<ScorecardSnapshot> watchScorecard(const QString&, const QString&) override {
    return silent<ScorecardSnapshot>();
  }
  Stream<QList<Scorecard>> watchScorecards(const QString&) override { return silent<QList<Scorecard>>(); }
  // Saving fails loudly by default, so a test of saving has to record the card and the base it was
  // compared with in its own override.
  Task<void> saveScorecard(const Scorecard&, const std::optional<Scorecard>&) override { return fail<void>(); }
  Task<void> setScorecardLocked(const QString&, const QString&, bool) override { return fail<void>(); }
  Task<QString> addGuest(const QString&, const QString&, const QString&) override { return fail<QString>(); }
  Task<void> setClimberResult(const Scorecard&, const QString&, const std::optional<BoulderAttempt>&,
                              const QString&) override {
    return fail<void>();
  }
  Stream<std::optional<Leaderboard>> watchLeaderboard(const QString&) override {
    return silent<std::optional<Leaderboard>>();
  }
  Stream<QList<BoulderAttempt>> watchAllAttempts(const QString&) override { return silent<QList<BoulderAttempt>>(); }

 protected:
  // Protected and static, so that a derived fake can return the same silent stream for a type of
  // its own.
  template <typename T>
  static Stream<T> silent() {
    // The callback lets go of its sink without sending a value, and returns an empty cleanup
    // because there is nothing to undo when the listener leaves.
    return Stream<T>::create([](platform::async::Sink<T>) { return typename Stream<T>::Cleanup(); });
  }
  // An ordinary function and not a coroutine: the throw happens at once and is not stored in a
  // task. The template argument only makes the return type fit the override.
  template <typename T>
  static Task<T> fail() {
    throw std::logic_error("not used by this test");
  }
};

}  // namespace dorv::competitions::test
