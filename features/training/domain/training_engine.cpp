/*
 * Drives a workout through its phases on timers and turns the time spent running into writes to
 * the user's totals. setPhase enters a phase and starts its timer, tick counts it down, and
 * nextPhase picks the successor and goes back into setPhase until finishWorkout ends the run.
 * Sounds due at a change are normally played half a second early and marked in scheduledSkips_, so
 * the change itself stays quiet. Running time is gathered in segments: stopTrackingRunSegment has
 * to come before flushTrackedTrainingDuration, or the open segment misses that write. Devices may
 * be missing, so each use tests for null first.
 */
#include "features/training/domain/training_engine.h"

#include <algorithm>

#include "platform/device/haptics.h"
#include "platform/device/wake_lock.h"
#include "platform/engine/engine_api.h"

namespace dorv::training {

namespace {

using namespace std::chrono_literals;
using platform::device::HapticCue;

const QString kPrepare = QStringLiteral("prepare");
const QString kPhase = QStringLiteral("phase");
const QString kCountdown = QStringLiteral("countdown");
const QString kFinish = QStringLiteral("finish");
const QString kBlip = QStringLiteral("blip");

// Takes the task by value so that this coroutine's frame owns it while it runs detached; a failure
// ends here, because no caller is left to catch it.
platform::async::Task<void> quietly(platform::async::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
}

platform::async::Task<void> quietlyBool(platform::async::Task<bool> task) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
}

}  // namespace

TrainingEngine::TrainingEngine(TrainingEngineDevices devices)
    : scheduler_(devices.scheduler ? *devices.scheduler : platform::async::defaultScheduler()),
      devices_(std::move(devices)) {
  if (devices_.channel) {
    const platform::async::AliveToken alive = lifetime_.token();
    devices_.channel->setHandler(kTrainingChannel, platform::engine::Side::App,
                                 [this, alive](const QString& method, const QVariant& arguments,
                                               std::function<void(platform::engine::ChannelReply)> reply) {
                                   if (alive) handlePlatformCall(method, arguments);
                                   if (reply) reply(platform::engine::ChannelReply::success(QVariant()));
                                 });
  }
  loadConfigAndReset();
}

TrainingEngine::~TrainingEngine() {
  ending_ = true;
  // Ended before the devices are released: a writeDuration still waiting for its answer then
  // returns without touching the members.
  lifetime_.end();
  if (devices_.channel) devices_.channel->removeHandler(kTrainingChannel, platform::engine::Side::App);
  if (devices_.wakeLock) platform::async::detach(quietly(devices_.wakeLock->disable()));
  cancelPendingSoundTimers(true);
  stopAllSounds();
  stopTrackingRunSegment();
  // Whatever is pending goes out as a write of its own, also while an earlier flush is still on
  // its way: nothing is left behind to re-add a failure to, and nothing waits for the answer.
  const QString uid = devices_.currentUid ? devices_.currentUid() : QString();
  if (trackedSeconds_ > 0 && !uid.isEmpty() && devices_.totals)
    platform::async::detach(writeDuration(uid, std::exchange(trackedSeconds_, 0), true));
  tickTimer_.cancel();
  zeroLengthTimer_.cancel();
  setNativeTrainingActive(false);
}

void TrainingEngine::changed() {
  if (onChanged_ && !ending_) onChanged_();
}

void TrainingEngine::applyChoice(const QString& presetId, TrainingDifficulty difficulty, const CustomValues& custom) {
  presetId_ = presetId;
  difficulty_ = difficulty;
  if (presetId == kCustomPresetId) custom_ = custom;
  loadConfigAndReset();
}

void TrainingEngine::loadConfigAndReset() {
  config_ = activeConfig(presetId_, difficulty_, custom_);
  fullReset();
}

// After a finish running_ is false as well, so without the first test the click would fall through
// to resumeTimer. A finished run therefore takes two clicks to start again: one back to idle, one
// into prepare.
void TrainingEngine::handleActionClick() {
  if (phase_ == TrainingPhase::finished)
    fullReset();
  else if (running_)
    pauseTimer();
  else if (phase_ == TrainingPhase::idle)
    setPhase(TrainingPhase::prepare);
  else
    resumeTimer();
}

void TrainingEngine::fullReset() {
  if (devices_.wakeLock) platform::async::detach(quietly(devices_.wakeLock->disable()));
  setNativeTrainingActive(false);
  cancelPendingSoundTimers(true);
  stopAllSounds();
  stopTrackingRunSegment();
  flushTrackedTrainingDuration();
  tickTimer_.cancel();
  zeroLengthTimer_.cancel();
  phase_ = TrainingPhase::idle;
  running_ = false;
  paused_ = false;
  round_ = 1;
  set_ = 1;
  remaining_ = config_.prepSeconds;
  phaseTotal_ = std::max(config_.prepSeconds, 1);
  totalRemaining_ = calcTotal();
  countdownCued_ = false;
  changed();
}

void TrainingEngine::setPhase(TrainingPhase phase, bool silent) {
  // The marks in scheduledSkips_ stay: playSound further down uses them up when the early timer
  // has already played the sound of this change.
  cancelPendingSoundTimers(false);
  zeroLengthTimer_.cancel();
  if (phase == TrainingPhase::finished) {
    finishWorkout(silent);
    return;
  }
  tickTimer_.cancel();
  int d = 0;
  switch (phase) {
    case TrainingPhase::prepare:
      d = config_.prepSeconds;
      break;
    case TrainingPhase::work:
      d = config_.workSeconds;
      break;
    case TrainingPhase::rest:
      d = config_.restSeconds;
      break;
    case TrainingPhase::cycleRest:
      d = config_.setBreakSeconds;
      break;
    default:
      break;
  }
  phase_ = phase;
  remaining_ = d;
  phaseTotal_ = std::max(d, 1);
  running_ = true;
  paused_ = false;
  countdownCued_ = false;
  changed();
  startTrackingRunSegment();
  triggerPhaseHaptic(phase);
  if (phase == TrainingPhase::prepare)
    playSound(kPrepare, silent);
  else if (phase == TrainingPhase::work || phase == TrainingPhase::rest || phase == TrainingPhase::cycleRest)
    playSound(kPhase, silent);
  // A phase of 0 seconds moves on from the event loop instead of calling nextPhase here, so
  // setPhase returns first and a row of empty phases does not nest calls. The silent flag travels
  // along, so skipping into an empty phase keeps the following change quiet too.
  if (d > 0)
    tickTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.every(1s, [this] { tick(); }));
  else
    zeroLengthTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(0ms, [this, silent] {
      zeroLengthTimer_ = {};
      nextPhase(silent);
    }));
}

// Counters move when the next work phase begins, so a rest still shows the round it follows. With
// 2 rounds and 2 sets the order is work, rest, work, cycleRest, work, rest, work, finished: the
// last round of a set has no rest after it. A rest or set break below 1 second is left out, and
// the counter is raised in its place. upcomingPhasePreview repeats these choices and has to change
// with them, or the early sound announces the wrong phase.
void TrainingEngine::nextPhase(bool silent) {
  switch (phase_) {
    case TrainingPhase::prepare:
      round_ = 1;
      set_ = 1;
      setPhase(TrainingPhase::work, silent);
      break;
    case TrainingPhase::work:
      if (round_ < config_.rounds) {
        if (config_.restSeconds >= 1) {
          setPhase(TrainingPhase::rest, silent);
        } else {
          ++round_;
          setPhase(TrainingPhase::work, silent);
        }
      } else if (set_ < config_.sets) {
        if (config_.setBreakSeconds >= 1) {
          setPhase(TrainingPhase::cycleRest, silent);
        } else {
          ++set_;
          round_ = 1;
          setPhase(TrainingPhase::work, silent);
        }
      } else {
        setPhase(TrainingPhase::finished, silent);
      }
      break;
    case TrainingPhase::rest:
      playSound(kBlip, silent);
      ++round_;
      setPhase(TrainingPhase::work, silent);
      break;
    case TrainingPhase::cycleRest:
      ++set_;
      round_ = 1;
      setPhase(TrainingPhase::work, silent);
      break;
    case TrainingPhase::idle:
    case TrainingPhase::finished:
      break;
  }
}

void TrainingEngine::tick() {
  // Reached when a zero-length phase was paused before its timer fired: resumeTimer then starts a
  // tick with nothing left to count.
  if (remaining_ == 0) {
    nextPhase();
    return;
  }
  // In a 10-second phase the sixth tick finds 5 here, gives the haptic cue and takes the count to
  // 4; the sound follows half a second later, 3.5 seconds before the end. Phases shorter than 5
  // seconds get no countdown.
  if (remaining_ == 5 && !countdownCued_) {
    countdownCued_ = true;
    if (devices_.haptics) devices_.haptics->perform(HapticCue::selectionClick);
    countdownTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(500ms, [this] {
      countdownTimer_ = {};
      playSound(kCountdown);
    }));
  }
  remaining_ = std::max(remaining_ - 1, 0);
  totalRemaining_ = std::max(totalRemaining_ - 1, 0);
  changed();
  // The next tick ends the phase, so a sound started 500 ms from now leads the change by half a
  // second. A phase that starts at 1 goes straight to 0 and plays its sound at the change.
  if (remaining_ == 1) scheduleTransitionSoundsEarly();
  if (remaining_ == 0) nextPhase(false);
}

void TrainingEngine::finishWorkout(bool silent) {
  cancelPendingSoundTimers(false);
  tickTimer_.cancel();
  stopTrackingRunSegment();
  flushTrackedTrainingDuration();
  incrementCompletedTrainings();
  // The event carries the configured length of the workout: the same number for everyone who
  // finishes the same plan, whatever was paused or skipped on the way.
  if (devices_.track) devices_.track(QStringLiteral("training_done"), presetId_, calcTotal());
  if (devices_.wakeLock) platform::async::detach(quietly(devices_.wakeLock->disable()));
  setNativeTrainingActive(false);
  if (devices_.haptics) devices_.haptics->perform(HapticCue::vibrate);
  playSound(kFinish, silent);
  phase_ = TrainingPhase::finished;
  remaining_ = 0;
  running_ = false;
  paused_ = false;
  changed();
}

void TrainingEngine::pauseTimer() {
  tickTimer_.cancel();
  zeroLengthTimer_.cancel();
  cancelPendingSoundTimers(true);
  stopAllSounds();
  stopTrackingRunSegment();
  flushTrackedTrainingDuration();
  running_ = false;
  paused_ = true;
  changed();
}

// A pause drops the tick under way, so the second it cut short is counted again in full. An early
// sound cancelled by the pause is not rescheduled; with 1 second left the sound plays at the
// change instead.
void TrainingEngine::resumeTimer() {
  tickTimer_.cancel();
  running_ = true;
  paused_ = false;
  changed();
  startTrackingRunSegment();
  cancelPendingSoundTimers(true);
  tickTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.every(1s, [this] { tick(); }));
}

void TrainingEngine::skipPhase() {
  if (phase_ != TrainingPhase::prepare && phase_ != TrainingPhase::work && phase_ != TrainingPhase::rest &&
      phase_ != TrainingPhase::cycleRest)
    return;
  cancelPendingSoundTimers(true);
  // The rest of the phase leaves the total in one step: with 100 seconds left in all and 12 in
  // this phase, 88 remain. A paused run is running again once nextPhase has entered another timed
  // phase.
  totalRemaining_ = std::max(totalRemaining_ - remaining_, 0);
  changed();
  nextPhase(true);
}

void TrainingEngine::playSound(const QString& key, bool silent, bool consumeScheduledSkip) {
  if (silent) return;
  // Each mark mutes one call: remove returns true only while the key is in the set. The early
  // timer passes false for consumeScheduledSkip, since it would otherwise cancel the sound it has
  // just marked.
  if (consumeScheduledSkip && scheduledSkips_.remove(key)) return;
  if (devices_.sounds) devices_.sounds->play(key);
}

void TrainingEngine::scheduleTransitionSoundsEarly() {
  const std::optional<TrainingPhase> next = nextPhaseForSoundPreview();
  if (!next) return;
  const QStringList keys = soundKeysForTransition(*next);
  if (keys.isEmpty()) return;
  earlySoundTimer_ = platform::async::ScopedTimer(scheduler_, scheduler_.after(500ms, [this, keys] {
    earlySoundTimer_ = {};
    for (const QString& key : keys) {
      scheduledSkips_.insert(key);
      playSound(key, false, false);
    }
  }));
}

QStringList TrainingEngine::soundKeysForTransition(TrainingPhase next) const {
  if (next == TrainingPhase::finished) return {kFinish};
  // Tested before the general case, since leaving a rest plays two sounds: nextPhase plays the
  // blip and setPhase the phase sound, and each needs its own mark.
  if (phase_ == TrainingPhase::rest && next == TrainingPhase::work) return {kBlip, kPhase};
  if (next == TrainingPhase::prepare) return {kPrepare};
  if (next == TrainingPhase::work || next == TrainingPhase::rest || next == TrainingPhase::cycleRest) return {kPhase};
  return {};
}

std::optional<PhasePreview> TrainingEngine::upcomingPhasePreview() const {
  const TrainingConfig& c = config_;
  switch (phase_) {
    case TrainingPhase::finished:
      return std::nullopt;
    case TrainingPhase::idle:
      if (c.prepSeconds > 0) return PhasePreview{TrainingPhase::prepare, c.prepSeconds};
      return PhasePreview{TrainingPhase::work, c.workSeconds};
    case TrainingPhase::prepare:
    case TrainingPhase::rest:
    case TrainingPhase::cycleRest:
      return PhasePreview{TrainingPhase::work, c.workSeconds};
    case TrainingPhase::work:
      if (round_ < c.rounds) {
        if (c.restSeconds > 0) return PhasePreview{TrainingPhase::rest, c.restSeconds};
        return PhasePreview{TrainingPhase::work, c.workSeconds};
      }
      if (set_ < c.sets) {
        if (c.setBreakSeconds > 0) return PhasePreview{TrainingPhase::cycleRest, c.setBreakSeconds};
        return PhasePreview{TrainingPhase::work, c.workSeconds};
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<TrainingPhase> TrainingEngine::nextPhaseForSoundPreview() const {
  if (const std::optional<PhasePreview> preview = upcomingPhasePreview()) return preview->phase;
  if (phase_ == TrainingPhase::work && round_ >= config_.rounds && set_ >= config_.sets) return TrainingPhase::finished;
  return std::nullopt;
}

void TrainingEngine::cancelPendingSoundTimers(bool clearScheduledSkips) {
  earlySoundTimer_.cancel();
  countdownTimer_.cancel();
  if (clearScheduledSkips) scheduledSkips_.clear();
}

void TrainingEngine::stopAllSounds() {
  if (devices_.sounds) devices_.sounds->stopAll();
}

void TrainingEngine::triggerPhaseHaptic(TrainingPhase phase) {
  if (!devices_.haptics) return;
  switch (phase) {
    case TrainingPhase::prepare:
      devices_.haptics->perform(HapticCue::selectionClick);
      break;
    case TrainingPhase::work:
      devices_.haptics->perform(HapticCue::mediumImpact);
      break;
    case TrainingPhase::rest:
      devices_.haptics->perform(HapticCue::heavyImpact);
      break;
    case TrainingPhase::cycleRest:
      devices_.haptics->perform(HapticCue::lightImpact);
      break;
    default:
      break;
  }
}

void TrainingEngine::setNativeTrainingActive(bool active) {
  if (!devices_.channel) return;
  devices_.channel->invoke(kTrainingChannel, platform::engine::Side::Host, QStringLiteral("setTrainingActive"),
                           QVariant(active), [](platform::engine::ChannelReply) {});
}

void TrainingEngine::onTabIndexChanged(int index) {
  tabIndex_ = index;
  setNativeTrainingActive(index == 2 && phase_ != TrainingPhase::idle && phase_ != TrainingPhase::finished);
}

void TrainingEngine::handlePlatformCall(const QString& method, const QVariant& arguments) {
  if (method != QLatin1String("onPipChanged")) return;
  const bool active = arguments.typeId() == QMetaType::Bool && arguments.toBool();
  pipActive_ = active;
  changed();
  if (onPip_) onPip_(active);
}

void TrainingEngine::startTrackingRunSegment() {
  if (segmentStart_) return;
  if (devices_.wakeLock) platform::async::detach(quietlyBool(devices_.wakeLock->enable()));
  setNativeTrainingActive(true);
  segmentStart_ = scheduler_.monotonic();
}

void TrainingEngine::stopTrackingRunSegment() {
  if (!segmentStart_) return;
  // Whole seconds only: a segment of 2,999 ms adds 2, and the remainder is not carried into the
  // next one.
  const qint64 seconds = (scheduler_.monotonic() - *segmentStart_).count() / 1000;
  if (seconds > 0) trackedSeconds_ += seconds;
  segmentStart_.reset();
}

void TrainingEngine::flushTrackedTrainingDuration() {
  // One write at a time. Without a signed-in user the seconds stay in trackedSeconds_ for a later
  // flush; otherwise exchange empties the counter as the write starts, so time tracked meanwhile
  // adds up from 0.
  if (trackedSeconds_ <= 0 || flushing_ || !devices_.totals) return;
  const QString uid = devices_.currentUid ? devices_.currentUid() : QString();
  if (uid.isEmpty()) return;
  flushing_ = true;
  platform::async::detach(writeDuration(uid, std::exchange(trackedSeconds_, 0), false));
}

platform::async::Task<void> TrainingEngine::writeDuration(QString uid, qint64 seconds, bool independent) {
  const platform::async::AliveToken alive = lifetime_.token();
  // Held by this coroutine, so the writer lives on until the answer arrives even when the engine
  // is gone.
  const std::shared_ptr<TrainingTotalsWriter> totals = devices_.totals;
  bool written = true;
  try {
    co_await totals->addTrainingSeconds(uid, seconds);
  } catch (...) {
    written = false;
  }
  if (independent || !alive) co_return;
  // Say 40 seconds are on their way and a pause adds 15. If the write succeeds, the 15 go out at
  // once; if it fails, 55 wait for the next flush, and not retrying here avoids a loop of failing
  // writes.
  if (!written) trackedSeconds_ += seconds;
  flushing_ = false;
  if (written && trackedSeconds_ > 0) flushTrackedTrainingDuration();
}

void TrainingEngine::incrementCompletedTrainings() {
  const QString uid = devices_.currentUid ? devices_.currentUid() : QString();
  if (uid.isEmpty() || !devices_.totals) return;
  platform::async::detach(quietly(devices_.totals->addCompletedTraining(uid)));
}

}  // namespace dorv::training
