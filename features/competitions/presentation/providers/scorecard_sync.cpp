/*
 * Keeps one climber's scorecard in step between the screen, a backup on the device and the server.
 * A local change is shown and backed up at once, then sent after a delay that gathers further
 * changes, while snapshots from the server are merged into the local card as they arrive. The ids
 * of changed boulders move from dirty_ to inFlight_ when a write starts and back if it fails; they
 * tell the merge which results the server cannot know yet. The notifier connects this sync to its
 * provider, and the rescue listens to the same provider to get old backups sent.
 */
#include "features/competitions/presentation/providers/scorecard_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

#include "core/auth/auth_state.h"
#include "core/data/quiet_task.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/upload/leave_reasons.h"
#include "core/utils/server_clock.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/domain/competition_repository.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/docdb/error.h"
#include "platform/state/provider_container.h"

namespace dorv::competitions {

namespace {

using namespace std::chrono_literals;
using platform::async::Scheduler;
using platform::async::Task;
using platform::async::TimerId;
using platform::device::PreferencesStore;
using platform::state::Ref;
using std::chrono::milliseconds;

// Quiet time after a change; each further change starts it again.
constexpr milliseconds kDebounce = 600ms;
// Counted from the first unsent change, so steady tapping cannot put off the write for ever.
constexpr milliseconds kLongestWait = 2500ms;
// Least distance between the end of one successful write and the start of the next; it also holds
// for immediate sends.
constexpr milliseconds kSpacing = 1300ms;
constexpr milliseconds kLongestBackoff = 30s;
// A new server time that shows up this soon after a write is taken for the stamp of that write.
constexpr milliseconds kClockWindow = 4s;
constexpr milliseconds kRescueLimit = 120s;
constexpr milliseconds kBackupLifetime = 72h;
constexpr int kRescuedAtOnce = 4;
// Permission errors are reported as pending until this many sends in a row have failed.
constexpr int kFailuresBeforeRefusal = 4;

// Stored backups are found again by this prefix, so changing it would orphan the ones already on
// devices.
const QString kBackupPrefix = QStringLiteral("comp_scorecard_");
// The name of a climber the device knows nothing about, as the scorecards store it.
const QString kUnknownClimber = QStringLiteral("Vezad");

// Works on milliseconds since the epoch, so the time zones of the two values do not matter.
// Negative when `to` is the earlier one.
milliseconds span(const QDateTime& from, const QDateTime& to) {
  return milliseconds(to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch());
}

QDateTime oneMsAfter(const QDateTime& t) { return t.addMSecs(1); }

// The only way to look at the type inside an exception_ptr is to throw it again. The pointer must
// not be null; errors other than a denied permission give false.
bool isRefusal(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::docdb::DocdbError& e) {
    return e.code() == platform::docdb::ErrorCode::PermissionDenied;
  } catch (...) {
    return false;
  }
}

// A missing, empty, malformed or non-object text all give nullopt, so a damaged backup is treated
// like none.
std::optional<QJsonObject> backupObject(const PreferencesStore& prefs, const QString& key) {
  const std::optional<QString> text = prefs.getString(key);
  if (!text || text->isEmpty()) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

}  // namespace

// The sync of one scorecard. The notifier owns it while it lives; a last send after the notifier
// went keeps it alive through its own coroutine until that send ends.
class ScorecardSync : public std::enable_shared_from_this<ScorecardSync> {
 public:
  struct Setup {
    std::shared_ptr<CompetitionRepository> repository;
    // May be null, in which case nothing is restored or backed up.
    PreferencesStore* preferences = nullptr;
    ClimberAttemptsArgs args;
    std::optional<QString> climberName;
    std::optional<QString> photoUrl;
  };

  // Starts from the backup when it can be read, else from a new card. setup.args is moved into
  // args_, so the key and the leave reason are built from args_; members are initialised in
  // declaration order, which is why args_ has to stay declared before them.
  explicit ScorecardSync(Setup setup)
      : repository_(std::move(setup.repository)),
        preferences_(setup.preferences),
        args_(std::move(setup.args)),
        scheduler_(platform::async::defaultScheduler()),
        backupKey_(scorecardBackupKey(args_.competitionId, args_.uid)),
        leaveReason_(QStringLiteral("scorecard-") + args_.competitionId) {
    const std::optional<QJsonObject> backup = preferences_ ? backupObject(*preferences_, backupKey_) : std::nullopt;
    std::optional<Scorecard> restored;
    if (backup) restored = Scorecard::fromLocalJson(*backup);
    Scorecard card;
    if (restored) {
      card = *restored;
    } else {
      card.competitionId = args_.competitionId;
      card.uid = args_.uid;
      card.climberName = setup.climberName.value_or(kUnknownClimber);
    }
    // The current name and photo replace those in the backup; when they are unknown, the backup's
    // stay.
    if (setup.climberName) card.climberName = *setup.climberName;
    if (setup.photoUrl) card.climberPhotoUrl = setup.photoUrl;
    latest_ = card;
    if (restored) {
      // A restored card counts as unsent, but no timer is set here: the first snapshot is merged
      // before the sync decides whether to send.
      pending_ = true;
      firstPending_ = deviceNow();
      // With these ids keepUnsent can protect the restored results that the server does not have.
      for (const QJsonValue& id : backup->value(QStringLiteral("unsent")).toArray())
        if (id.isString()) dirty_.insert(id.toString());
      finishPending_ = restored->finished;
    }
    state_.scorecard = card;
    state_.status = ScorecardSyncStatus::loading;
    if (restored) state_.pendingSince = deviceNow();
  }

  ~ScorecardSync() { cancelFlushTimer(); }

  // Where the state goes; nothing after dispose().
  std::function<void(const ScorecardSyncState&)> publish;

  const ScorecardSyncState& state() const { return state_; }

  // Separate from the constructor because weak_from_this() works only once a shared_ptr owns the
  // object. The callbacks hold weak pointers, so the subscription does not keep the sync alive.
  void start() {
    const std::weak_ptr<ScorecardSync> weak = weak_from_this();
    subscription_ = repository_->watchScorecard(args_.competitionId, args_.uid)
                        .listen(
                            [weak](const ScorecardSnapshot& snapshot) {
                              if (auto self = weak.lock()) self->onRemote(snapshot);
                            },
                            [weak](std::exception_ptr) {
                              if (auto self = weak.lock()) self->onRemoteError();
                            });
  }

  // A finished card takes no more results. The stamp is in server time because the merge compares
  // it with the server's own stamps, and the id goes into dirty_ first because applyLocal writes
  // that set into the backup.
  void updateResult(BoulderAttempt attempt) {
    if (state_.scorecard.finished) return;
    attempt.updatedAt = core::ServerClock::now();
    dirty_.insert(attempt.boulderId);
    applyLocal(state_.scorecard.withResult(attempt), false);
  }

  void markFinished() {
    if (state_.scorecard.finished) return;
    finishPending_ = true;
    Scorecard::Changes changes;
    changes.finished = true;
    changes.finishedChangedAt = core::ServerClock::now();
    // Skips the debounce, though the spacing between writes still applies.
    applyLocal(state_.scorecard.copyWith(changes), true);
  }

  void retry() {
    // Clears the backoff and also starts the count towards a refusal afresh.
    failures_ = 0;
    if (pending_) scheduleFlush(true);
  }

  void allowCreate(bool allowed) {
    const bool opened = allowed && !createAllowed_;
    createAllowed_ = allowed;
    // Sends that failed before creation was allowed are repeated without waiting out their
    // backoff. In the other cases createIfMissing checks for itself whether anything is to be
    // done.
    if (opened && pending_ && failures_ > 0 && !disposed_)
      retry();
    else
      createIfMissing();
  }

  // Can be called repeatedly: the provider's disposal, a rebuild and the notifier's destructor all
  // end up here. The leave reason is cleared before disposed_ is set, and from then on setState
  // leaves it alone.
  void dispose() {
    if (disposed_) return;
    core::setLeaveReason(leaveReason_, false);
    disposed_ = true;
    publish = nullptr;
    cancelFlushTimer();
    subscription_.cancel();
    // With a write on its way nothing is started here, since flush() arranges the last send when
    // that write ends; otherwise two writes would overlap.
    if (pending_ && !sending_) flushOnDispose();
  }

 private:
  QDateTime deviceNow() const { return scheduler_.now(); }

  void setState(ScorecardSyncState next) {
    state_ = std::move(next);
    if (disposed_) return;
    // Only the pending status keeps the reason raised; loading, synced and error lower it.
    core::setLeaveReason(leaveReason_, state_.status == ScorecardSyncStatus::pending);
    if (publish) publish(state_);
  }

  // The state `status` with the given scorecard; pendingSince kept, or now when it had none.
  ScorecardSyncState pendingState(ScorecardSyncStatus status, const Scorecard& card) const {
    ScorecardSyncState::Changes changes;
    changes.scorecard = card;
    changes.pendingSince = state_.pendingSince.value_or(deviceNow());
    return state_.copyWith(status, changes);
  }

  void applyLocal(const Scorecard& card, bool immediate) {
    pending_ = true;
    // Later changes keep the first time, because kLongestWait is measured from it.
    if (!firstPending_) firstPending_ = deviceNow();
    latest_ = card;
    setState(pendingState(ScorecardSyncStatus::pending, card));
    saveBackup(card);
    scheduleFlush(immediate);
  }

  // Stores the card with the ids of its unsent results. Those in flight are included because their
  // write can still fail; an id present in both sets is listed twice, which does no harm as it is
  // read back into a set.
  void saveBackup(const Scorecard& card) {
    if (!preferences_) return;
    QJsonObject json = card.toLocalJson();
    QJsonArray unsent;
    for (const QString& id : dirty_) unsent.append(id);
    for (const QString& id : inFlight_) unsent.append(id);
    json.insert(QStringLiteral("unsent"), unsent);
    core::runQuietly(
        preferences_->setString(backupKey_, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact))));
  }

  void removeBackup() {
    if (preferences_ && preferences_->containsKey(backupKey_)) core::runQuietly(preferences_->remove(backupKey_));
  }

  void cancelFlushTimer() {
    if (flushTimer_ != platform::async::kNoTimer)
      scheduler_.cancel(std::exchange(flushTimer_, platform::async::kNoTimer));
  }

  void scheduleFlush(bool immediate) {
    if (disposed_) return;
    cancelFlushTimer();
    // While a write runs no timer is set; flush() calls this again at its end if something is
    // pending.
    if (sending_ || !pending_) return;
    const QDateTime now = deviceNow();
    milliseconds delay = immediate ? 0ms : kDebounce;
    const milliseconds waited = firstPending_ ? span(*firstPending_, now) : 0ms;
    // A change 2300 ms after the first unsent one would wait until 2900 ms, so its delay is cut to
    // 200 ms. Past 2500 ms it becomes 0.
    if (waited + delay > kLongestWait) delay = std::max(0ms, kLongestWait - waited);
    const milliseconds since = span(lastWrite_, now);
    // Applied after the cap and therefore stronger: 500 ms after a write even an immediate send
    // waits 800 ms. lastWrite_ starts at the epoch, so the first write is not held back.
    if (since + delay < kSpacing) delay = kSpacing - since;
    if (failures_ > 0) {
      // One failure gives 2 s, then 4, 8 and 16 s, and from the fifth on 30 s. Testing for 5 first
      // also keeps the shift small however long the failures go on.
      const milliseconds backoff =
          failures_ >= 5 ? kLongestBackoff : std::min(kLongestBackoff, milliseconds(1000LL << failures_));
      delay = std::max(delay, backoff);
    }
    const std::weak_ptr<ScorecardSync> weak = weak_from_this();
    flushTimer_ = scheduler_.after(delay, [weak] {
      if (auto self = weak.lock()) {
        // The timer has fired, so its id is forgotten before flush() leads to a new schedule.
        self->flushTimer_ = platform::async::kNoTimer;
        platform::async::detach(self->flush());
      }
    });
  }

  Task<void> flush() {
    if (sending_ || !pending_ || disposed_) co_return;
    // Keeps the object alive across the co_await even if the notifier lets go of it meanwhile.
    const std::shared_ptr<ScorecardSync> self = shared_from_this();
    sending_ = true;
    sendStart_ = core::ServerClock::now();
    // Cleared before the write, so a change made during it sets the flag again and is noticed at
    // the end.
    pending_ = false;
    firstPending_.reset();
    Scorecard card = state_.scorecard;
    inFlight_ = dirty_;
    dirty_.clear();
    // A change stamped at or before the server's time of the last snapshot (this device's clock a
    // little behind) would look like one the server has already seen and stay out of the write.
    keepUnsent(card, lastRemote_);
    latest_ = card;
    state_.scorecard = card;
    // Remembered from before the write: a finish marked while it is running is not part of this
    // card and must stay pending.
    const bool finishing = finishPending_ && card.finished;
    std::exception_ptr error;
    try {
      Task<void> saving = repository_->saveScorecard(card, lastRemote_);
      co_await saving;
    } catch (...) {
      error = std::current_exception();
    }
    if (!error) {
      lastWrite_ = deviceNow();
      failures_ = 0;
      inFlight_.clear();
      if (finishing) finishPending_ = false;
      // If a change came in during the write, the backup holds it and has to stay, as does the
      // pending status.
      if (!disposed_ && !pending_) {
        removeBackup();
        ScorecardSyncState::Changes changes;
        changes.clearPendingSince = true;
        setState(state_.copyWith(ScorecardSyncStatus::synced, changes));
      }
    } else {
      // The failed ids count as unsent again; unite keeps those that were added during the write.
      dirty_.unite(inFlight_);
      inFlight_.clear();
      pending_ = true;
      if (!firstPending_) firstPending_ = deviceNow();
      ++failures_;
      if (!disposed_) {
        // A refusal shows as an error from the fourth failure in a row, but sending goes on with
        // the backoff, so a later success still leads to synced.
        const bool refused = isRefusal(error) && failures_ >= kFailuresBeforeRefusal;
        setState(pendingState(refused ? ScorecardSyncStatus::error : ScorecardSyncStatus::pending, state_.scorecard));
      }
    }
    sending_ = false;
    sendStart_.reset();
    // Covers both a failed write and changes made during a successful one. Calls to scheduleFlush
    // were ignored while sending_ was set, so the next send must be arranged here.
    if (pending_) {
      if (!disposed_)
        scheduleFlush(false);
      else
        flushOnDispose();
    }
  }

  // Merges a server snapshot into the local card. The order matters: the clock is learned first,
  // unsent results are restamped next, and only then does the merge compare times.
  void onRemote(const ScorecardSnapshot& snapshot) {
    if (disposed_) return;
    const bool seenBefore = remoteSeen_;
    const std::optional<Scorecard>& remote = snapshot.scorecard;
    lastRemote_ = remote;
    remoteSeen_ = true;
    learnServerClock(remote, seenBefore);

    Scorecard local = state_.scorecard;
    if (sending_ && sendStart_ && remote && remote->updatedAt) {
      // Changes made while the write was on its way are newer than the server's copy of it. Only
      // boulders changed since the write started count: with this device's clock far behind the
      // server's, results the write itself carried (or an organizer stamped) would otherwise fall
      // in the window too and be rewritten after every write.
      const qint64 from = sendStart_->toMSecsSinceEpoch();
      const qint64 to = remote->updatedAt->toMSecsSinceEpoch();
      // For a write started at second 10 and stamped by the server at second 11, a result changed
      // at 10.4 moves to 11.001 and so counts as newer than the server's copy.
      for (auto it = local.results.begin(); it != local.results.end(); ++it) {
        const qint64 at = it->updatedAt.toMSecsSinceEpoch();
        if (dirty_.contains(it.key()) && at >= from && at <= to) it->updatedAt = oneMsAfter(*remote->updatedAt);
      }
    }
    keepUnsent(local, remote);
    if (remote) local = Scorecard::merge(local, *remote);
    const bool unsynced = Scorecard::hasUnsyncedChanges(local, remote);
    if (unsynced) {
      pending_ = true;
      if (!firstPending_) firstPending_ = deviceNow();
      scheduleFlush(false);
    } else if (!sending_) {
      // While a write is running the flag is left to flush(), which cleared it at the start and
      // checks it at the end.
      pending_ = false;
      firstPending_.reset();
    }
    latest_ = local;
    // Only the server's word counts: a snapshot that still shows this client's unconfirmed writes,
    // or one that arrives while a write is on its way, proves nothing about the server's copy.
    const bool confirmed = !snapshot.hasPendingWrites && !sending_;
    if (!unsynced && !pending_ && confirmed) {
      ScorecardSyncState::Changes changes;
      changes.scorecard = local;
      changes.clearPendingSince = true;
      setState(state_.copyWith(ScorecardSyncStatus::synced, changes));
      removeBackup();
    } else {
      setState(pendingState(ScorecardSyncStatus::pending, local));
    }
    createIfMissing();
  }

  // Results the server has not seen yet are restamped just after the server's time, so that the
  // merge does not take them for changes the server undid.
  void keepUnsent(Scorecard& local, const std::optional<Scorecard>& remote) const {
    if (!remote || !remote->updatedAt) return;
    const QDateTime serverTime = *remote->updatedAt;
    QSet<QString> unsent = dirty_;
    unsent.unite(inFlight_);
    for (const QString& id : unsent) {
      auto it = local.results.find(id);
      // A result the server already holds is left alone, so its real stamp decides in the merge.
      if (it == local.results.end() || remote->results.contains(id)) continue;
      // To the microsecond: QDateTime keeps milliseconds, so this is the millisecond comparison.
      if (it->updatedAt <= serverTime) it->updatedAt = oneMsAfter(serverTime);
    }
    // The same protection for the finished mark, which is restamped if it has no time or one the
    // server's time has reached.
    if (finishPending_ && local.finished && !remote->finished &&
        (!local.finishedChangedAt || *local.finishedChangedAt <= serverTime))
      local.finishedChangedAt = oneMsAfter(serverTime);
  }

  void learnServerClock(const std::optional<Scorecard>& remote, bool seenBefore) {
    // A repeated server time is skipped: paired with a later device time it would distort the
    // clock.
    if (!remote || !remote->updatedAt || remote->updatedAt == lastRemoteTime_) return;
    lastRemoteTime_ = remote->updatedAt;
    const QDateTime now = deviceNow();
    // Pairs the server's stamp with the device time closest to it: now while the write is running,
    // or the end of the last write if that was under 4 s ago.
    if (sending_)
      core::ServerClock::observe(*remote->updatedAt, now);
    else if (span(lastWrite_, now) < kClockWindow)
      core::ServerClock::observe(*remote->updatedAt, lastWrite_);
    else if (seenBefore)
      lastWrite_ = now;  // another writer's change: keep this device's next write apart from it
  }

  void onRemoteError() {
    if (disposed_) return;
    // With unsent changes the status stays pending, as a broken listener does not stop them from
    // being sent.
    setState(state_.copyWith(pending_ ? ScorecardSyncStatus::pending : ScorecardSyncStatus::error));
  }

  void createIfMissing() {
    // Waits for the first snapshot, because before it an empty lastRemote_ means unknown and not
    // missing. Pending changes create the card by their own write, so nothing more is needed then.
    if (!createAllowed_ || !remoteSeen_ || lastRemote_ || pending_ || disposed_ || state_.scorecard.finished) return;
    pending_ = true;
    if (!firstPending_) firstPending_ = deviceNow();
    setState(pendingState(ScorecardSyncStatus::pending, state_.scorecard));
    scheduleFlush(true);
  }

  // Plans the one send after disposal, still keeping the distance to the previous write: 500 ms
  // after it, this waits 800 ms. The timer holds a strong pointer and is not stored in
  // flushTimer_, so the sync lives until it fires and cancelFlushTimer cannot remove it.
  void flushOnDispose() {
    const milliseconds since = span(lastWrite_, deviceNow());
    const milliseconds wait = since >= kSpacing ? 0ms : kSpacing - since;
    const std::shared_ptr<ScorecardSync> self = shared_from_this();
    scheduler_.after(wait, [self] { platform::async::detach(self->lastSend()); });
  }

  Task<void> lastSend() {
    const std::shared_ptr<ScorecardSync> self = shared_from_this();
    try {
      // Sends latest_, which follows both local changes and merges. No state is published from
      // here on, and there is no retry.
      Task<void> saving = repository_->saveScorecard(latest_, lastRemote_);
      co_await saving;
    } catch (...) {
      co_return;  // the backup stays for the rescue
    }
    lastWrite_ = deviceNow();
    removeBackup();
  }

  std::shared_ptr<CompetitionRepository> repository_;
  PreferencesStore* preferences_;
  ClimberAttemptsArgs args_;
  Scheduler& scheduler_;
  QString backupKey_;
  QString leaveReason_;
  ScorecardSyncState state_;
  platform::async::Subscription subscription_;
  // Empty both before the first snapshot and when the server has no card; remoteSeen_ tells the
  // two apart. Also passed to saveScorecard along with the card.
  std::optional<Scorecard> lastRemote_;
  Scorecard latest_;
  TimerId flushTimer_ = platform::async::kNoTimer;
  bool sending_ = false;
  bool pending_ = false;
  bool disposed_ = false;
  bool remoteSeen_ = false;
  bool createAllowed_ = false;
  std::optional<QDateTime> lastRemoteTime_;
  // Device time, like firstPending_. Besides successful writes, another writer's change can move
  // it.
  QDateTime lastWrite_ = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  std::optional<QDateTime> firstPending_;
  // Server time, unlike the two above, because onRemote compares it with the stamps of results;
  // set only while a write is running.
  std::optional<QDateTime> sendStart_;
  int failures_ = 0;
  QSet<QString> dirty_;
  QSet<QString> inFlight_;
  bool finishPending_ = false;
};

// ----- the state

ScorecardSyncState ScorecardSyncState::copyWith(ScorecardSyncStatus nextStatus, const Changes& changes) const {
  ScorecardSyncState next = *this;
  next.status = nextStatus;
  if (changes.scorecard) next.scorecard = *changes.scorecard;
  if (changes.pendingSince) next.pendingSince = changes.pendingSince;
  // Comes last, so clearing wins over a new time. Without either, the old pendingSince is kept.
  if (changes.clearPendingSince) next.pendingSince.reset();
  return next;
}

// ----- the notifier

ScorecardSyncNotifier::ScorecardSyncNotifier() = default;

ScorecardSyncNotifier::~ScorecardSyncNotifier() {
  // Also clears the publish callback, which captures this notifier; a sync that lives on for its
  // last send must not call into it.
  if (sync_) sync_->dispose();
}

// Reads its inputs and watches none of them, so a changed name or photo does not replace a sync in
// the middle of its work.
ScorecardSyncState ScorecardSyncNotifier::build(Ref& ref, const ClimberAttemptsArgs& args) {
  ScorecardSync::Setup setup;
  setup.repository = ref.read(competitionRepositoryProvider);
  try {
    setup.preferences = ref.read(core::sharedPreferencesProvider);
  } catch (const core::UnimplementedError&) {
    // A session without the start-up's store keeps no backup.
  }
  setup.args = args;
  setup.climberName = ref.read(climberNameProvider);
  if (const std::optional<auth::AppUser> user = ref.read(auth::currentUserProvider)) setup.photoUrl = user->photoUrl;

  if (sync_) sync_->dispose();
  sync_ = std::make_shared<ScorecardSync>(std::move(setup));
  sync_->publish = [this](const ScorecardSyncState& state) {
    // A snapshot that arrives during start() must not set the state while it is still being built;
    // build() returns it below instead.
    if (!building_) setState(state);
  };
  const std::shared_ptr<ScorecardSync> sync = sync_;
  // Holds this very sync and not sync_, which may point to its successor by the time the callback
  // runs.
  ref.onDispose([sync] { sync->dispose(); });
  building_ = true;
  sync_->start();
  building_ = false;
  return sync_->state();
}

void ScorecardSyncNotifier::updateResult(const BoulderAttempt& attempt) {
  if (sync_) sync_->updateResult(attempt);
}

void ScorecardSyncNotifier::markFinished() {
  if (sync_) sync_->markFinished();
}

void ScorecardSyncNotifier::retry() {
  if (sync_) sync_->retry();
}

void ScorecardSyncNotifier::allowCreate(bool allowed) {
  if (sync_) sync_->allowCreate(allowed);
}

const platform::state::NotifierProvider<ScorecardSyncNotifier>::family<ClimberAttemptsArgs> scorecardSyncProvider =
    platform::state::NotifierProvider<ScorecardSyncNotifier>::family<ClimberAttemptsArgs>::autoDispose();

// ----- backups and the rescue

QString scorecardBackupKey(const QString& compId, const QString& uid) {
  // Competition c1 and uid u1 give comp_scorecard_c1_u1; pendingScorecardBackups takes the key
  // apart again.
  return kBackupPrefix + compId + QLatin1Char('_') + uid;
}

// Returns the competition ids of this climber's backups and, on the way, deletes the unreadable
// and expired ones.
QStringList pendingScorecardBackups(PreferencesStore& preferences, const QString& uid) {
  QStringList ids;
  const QString suffix = QLatin1Char('_') + uid;
  const QDateTime oldest = platform::async::defaultScheduler().now().addMSecs(-kBackupLifetime.count());
  for (const QString& key : preferences.keys()) {
    if (!key.startsWith(kBackupPrefix) || !key.endsWith(suffix)) continue;
    const QString compId = key.mid(kBackupPrefix.size(), key.size() - kBackupPrefix.size() - suffix.size());
    // Prefix and suffix can share an underscore: for uid x the key comp_scorecard_x has 16
    // characters, while the two parts need 17. The length passed to mid is then -1, which means
    // the whole rest, so the size test has to reject the key.
    if (key.size() < kBackupPrefix.size() + suffix.size() || compId.isEmpty()) continue;
    std::optional<Scorecard> card;
    if (const std::optional<QJsonObject> json = backupObject(preferences, key)) card = Scorecard::fromLocalJson(*json);
    std::optional<QDateTime> newest;
    if (card) {
      // The age is that of the latest change, either the finish or a result. A card with neither
      // has no age and is dropped.
      newest = card->finishedChangedAt;
      for (const BoulderAttempt& result : card->results)
        if (!newest || result.updatedAt > *newest) newest = result.updatedAt;
    }
    if (!newest || *newest < oldest) {
      core::runQuietly(preferences.remove(key));
      continue;
    }
    ids.append(compId);
  }
  return ids;
}

namespace {

// One backup taken up by the rescue: the listening that keeps its notifier alive and the time limit.
struct RescueWatch {
  platform::state::ProviderSubscription listening;
  TimerId limit = platform::async::kNoTimer;
  bool closed = false;

  void close() {
    // The status, the time limit and the provider's disposal can each close the watch, so later
    // calls do nothing.
    if (closed) return;
    closed = true;
    platform::async::defaultScheduler().cancel(limit);
    listening.close();
  }
};

}  // namespace

const platform::state::Provider<bool> scorecardRescueProvider =
    platform::state::Provider<bool>::autoDispose([](Ref& ref) {
      // The signed-in user as the shell sees it.
      std::optional<QString> uid;
      const auto signedIn = ref.watch(core::authStateProvider);
      if (const auto* user = signedIn.valueOrNull(); user && *user) uid = (*user)->uid;
      if (!uid || uid->isEmpty()) return true;
      PreferencesStore* preferences = nullptr;
      try {
        preferences = ref.read(core::sharedPreferencesProvider);
      } catch (const core::UnimplementedError&) {
        return true;
      }
      if (!preferences) return true;
      // Further backups stay stored and get their turn at a later evaluation.
      const QStringList ids = pendingScorecardBackups(*preferences, *uid).mid(0, kRescuedAtOnce);
      auto watches = std::make_shared<std::vector<std::shared_ptr<RescueWatch>>>();
      Scheduler& scheduler = platform::async::defaultScheduler();
      for (const QString& compId : ids) {
        auto watch = std::make_shared<RescueWatch>();
        const std::weak_ptr<RescueWatch> weak = watch;
        // Listening builds the notifier, whose sync restores the backup and sends it once the
        // first snapshot has been merged.
        watch->listening = ref.container().listen(
            scorecardSyncProvider(ClimberAttemptsArgs{compId, *uid}),
            [weak](const ScorecardSyncState*, const ScorecardSyncState& state) {
              // Loading and pending keep the watch open.
              if (state.status != ScorecardSyncStatus::synced && state.status != ScorecardSyncStatus::error) return;
              // Not from inside the notifier's own change.
              platform::async::defaultScheduler().after(0ms, [weak] {
                if (auto w = weak.lock()) w->close();
              });
            });
        // Closing at the limit ends the listening; if nothing else uses the notifier, its disposal
        // makes one last send.
        watch->limit = scheduler.after(kRescueLimit, [weak] {
          if (auto w = weak.lock()) w->close();
        });
        watches->push_back(std::move(watch));
      }
      // This callback owns the watches, while the callbacks above hold weak pointers; without it
      // they would be gone as soon as the provider returned.
      ref.onDispose([watches] {
        for (const auto& watch : *watches) watch->close();
      });
      return true;
    });

}  // namespace dorv::competitions
