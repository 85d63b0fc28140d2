// The signed-in climber's scorecard of one competition, kept on the device first: every change is
// applied locally at once, saved to a backup in the preferences store and merge-written to the
// scorecard document after a short debounce; snapshots of the document are merged in boulder by
// boulder, so an organizer's corrections arrive while changes the server has not seen survive.
// Changes are shown as synchronised only once the server confirmed them: a snapshot that still
// holds the client's unconfirmed writes, or one that arrives while a write is in flight, keeps the
// status pending and the backup in place.
//
//   auto& sync = container.notifier(scorecardSyncProvider({compId, uid}));
//   sync.updateResult(attempt);                    // shown at once, written ~600 ms later
//   ref.watch(scorecardRescueProvider);            // the main shell: resends earlier backups
//
// Every timer runs on the application's scheduler; all of it runs on the UI thread.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "features/competitions/domain/scoring.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/providers/scorecard_rescue.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::competitions {

enum class ScorecardSyncStatus { loading, pending, synced, error };

struct ScorecardSyncState {
  Scorecard scorecard;
  ScorecardSyncStatus status = ScorecardSyncStatus::loading;
  // Device time of the oldest change the server has not confirmed.
  std::optional<QDateTime> pendingSince;

  struct Changes {
    std::optional<Scorecard> scorecard;
    std::optional<QDateTime> pendingSince;
    bool clearPendingSince = false;  // wins over pendingSince
  };
  ScorecardSyncState copyWith(ScorecardSyncStatus nextStatus, const Changes& changes) const;
  ScorecardSyncState copyWith(ScorecardSyncStatus nextStatus) const { return copyWith(nextStatus, Changes()); }
};

class ScorecardSync;

class ScorecardSyncNotifier : public platform::state::Notifier<ScorecardSyncState> {
 public:
  ScorecardSyncNotifier();
  ~ScorecardSyncNotifier() override;

  ScorecardSyncState build(platform::state::Ref& ref, const ClimberAttemptsArgs& args);

  // One boulder's result, already normalized; its stamp becomes the server clock's now.
  void updateResult(const BoulderAttempt& attempt);
  // Marks the scorecard finished and sends at once.
  void markFinished();
  // Forgets the failures and sends at once when something is pending.
  void retry();
  // Whether a missing scorecard document may be created (the competition is open for scoring).
  void allowCreate(bool allowed);

 private:
  std::shared_ptr<ScorecardSync> sync_;
  bool building_ = false;
};

// One notifier per competition and climber, alive while something listens to it.
extern const platform::state::NotifierProvider<ScorecardSyncNotifier>::family<ClimberAttemptsArgs>
    scorecardSyncProvider;

// The preference key of the climber's backup of a competition's scorecard.
QString scorecardBackupKey(const QString& compId, const QString& uid);

// The competitions with a usable backup of the climber's scorecard, in the store's key order;
// backups that do not decode, hold no dated change or whose newest change is more than 72 hours
// old are removed on the way.
QStringList pendingScorecardBackups(platform::device::PreferencesStore& preferences, const QString& uid);

}  // namespace dorv::competitions
