// The run engine of the interval timer: a phase machine advanced by a one-second tick, the
// countdown and transition sounds (the transition ones half a second ahead of the change), the
// haptic cues, the wake lock and the platform's "training active" state, the tracked training
// time with its flush into the user's totals, and the analytics event of a finished workout.
//
// It owns no widget: the screen gives it its devices and calls the user's commands; everything
// runs on the UI thread's event loop through the injected scheduler. A timer or a write that
// completes after the engine is gone does nothing to it.
#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "features/training/domain/training_config.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"

namespace dorv::platform::device {
class Haptics;
class WakeLock;
}  // namespace dorv::platform::device
namespace dorv::platform::engine {
class ChannelMessenger;
}

namespace dorv::training {

enum class TrainingPhase { idle, prepare, work, rest, cycleRest, finished };

// The phase that follows the current one and its length in seconds.
struct PhasePreview {
  TrainingPhase phase;
  int seconds;
  bool operator==(const PhasePreview&) const = default;
};

inline const QString kTrainingChannel = QStringLiteral("com.dorv.sk/training");

// The five sounds by key ("prepare", "phase", "countdown", "finish", "blip").
class TrainingSoundSink {
 public:
  virtual ~TrainingSoundSink() = default;
  virtual void play(const QString& key) = 0;  // never raises; a sound that cannot play is skipped
  virtual void stopAll() = 0;
  // Why the sounds are not heard (no audio output, no sound module, a missing sound); empty while
  // nothing says they cannot be.
  virtual QString silentReason() const { return {}; }
};

// The two totals of the signed-in user's document, as server-side increments.
class TrainingTotalsWriter {
 public:
  virtual ~TrainingTotalsWriter() = default;
  virtual platform::async::Task<void> addCompletedTraining(QString uid) = 0;
  virtual platform::async::Task<void> addTrainingSeconds(QString uid, qint64 seconds) = 0;
};

struct TrainingEngineDevices {
  platform::async::Scheduler* scheduler = nullptr;  // null: the default scheduler
  std::shared_ptr<TrainingSoundSink> sounds;
  std::shared_ptr<platform::device::Haptics> haptics;
  std::shared_ptr<platform::device::WakeLock> wakeLock;
  platform::engine::ChannelMessenger* channel = nullptr;  // null: nothing receives the training channel
  std::shared_ptr<TrainingTotalsWriter> totals;
  // The signed-in user's id, empty when nobody is signed in.
  std::function<QString()> currentUid;
  // Records an analytics event (name, key, value).
  std::function<void(const QString&, const QString&, qint64)> track;
};

class TrainingEngine {
 public:
  explicit TrainingEngine(TrainingEngineDevices devices);
  // The end of the screen: the open segment is closed and flushed, the platform told the run stopped.
  ~TrainingEngine();
  TrainingEngine(const TrainingEngine&) = delete;
  TrainingEngine& operator=(const TrainingEngine&) = delete;

  // Called after every change of what the view shows (one call per change of state).
  void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
  // Called with the platform's picture-in-picture reports (the screen writes them on).
  void setOnPipChanged(std::function<void(bool)> onPip) { onPip_ = std::move(onPip); }

  // The choice of workout; applyChoice ends a run in progress and resets to idle.
  const QString& presetId() const { return presetId_; }
  TrainingDifficulty difficulty() const { return difficulty_; }
  const CustomValues& customValues() const { return custom_; }
  void applyChoice(const QString& presetId, TrainingDifficulty difficulty, const CustomValues& custom);
  void loadConfigAndReset();

  // The user's commands.
  void handleActionClick();  // start, pause, resume or new
  void skipPhase();          // only in prepare .. cycleRest
  void fullReset();

  // The shell's tab changed (the training tab is 2).
  void onTabIndexChanged(int index);
  // An inbound call of the training channel.
  void handlePlatformCall(const QString& method, const QVariant& arguments);

  // What the view shows.
  const TrainingConfig& config() const { return config_; }
  TrainingPhase phase() const { return phase_; }
  bool running() const { return running_; }
  bool paused() const { return paused_; }
  int remaining() const { return remaining_; }
  int phaseTotal() const { return phaseTotal_; }
  int totalRemaining() const { return totalRemaining_; }
  int currentRound() const { return round_; }
  int currentSet() const { return set_; }
  bool pipActive() const { return pipActive_; }
  std::optional<PhasePreview> upcomingPhasePreview() const;
  int calcTotal() const { return totalSeconds(config_); }
  // Seconds tracked and not yet written (the open segment not counted).
  qint64 trackedSeconds() const { return trackedSeconds_; }
  bool flushing() const { return flushing_; }

 private:
  void changed();
  void setPhase(TrainingPhase phase, bool silent = false);
  void nextPhase(bool silent = false);
  void tick();
  void finishWorkout(bool silent);
  void pauseTimer();
  void resumeTimer();
  void playSound(const QString& key, bool silent = false, bool consumeScheduledSkip = true);
  void scheduleTransitionSoundsEarly();
  QStringList soundKeysForTransition(TrainingPhase next) const;
  std::optional<TrainingPhase> nextPhaseForSoundPreview() const;
  void cancelPendingSoundTimers(bool clearScheduledSkips = false);
  void stopAllSounds();
  void triggerPhaseHaptic(TrainingPhase phase);
  void setNativeTrainingActive(bool active);
  void startTrackingRunSegment();
  void stopTrackingRunSegment();
  void flushTrackedTrainingDuration();
  void incrementCompletedTrainings();
  platform::async::Task<void> writeDuration(QString uid, qint64 seconds, bool independent);

  platform::async::Scheduler& scheduler_;
  TrainingEngineDevices devices_;
  std::function<void()> onChanged_;
  std::function<void(bool)> onPip_;

  QString presetId_ = QStringLiteral("warmup");
  TrainingDifficulty difficulty_ = TrainingDifficulty::medium;
  CustomValues custom_ = kDefaultCustomValues;
  TrainingConfig config_;

  TrainingPhase phase_ = TrainingPhase::idle;
  bool running_ = false;
  bool paused_ = false;
  int remaining_ = 0;
  int phaseTotal_ = 1;
  int totalRemaining_ = 0;
  int round_ = 1;
  int set_ = 1;
  bool countdownCued_ = false;
  bool pipActive_ = false;
  int tabIndex_ = 2;

  platform::async::ScopedTimer tickTimer_;
  platform::async::ScopedTimer earlySoundTimer_;
  platform::async::ScopedTimer countdownTimer_;
  platform::async::ScopedTimer zeroLengthTimer_;
  QSet<QString> scheduledSkips_;

  std::optional<std::chrono::milliseconds> segmentStart_;
  qint64 trackedSeconds_ = 0;
  bool flushing_ = false;
  bool ending_ = false;

  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::training
