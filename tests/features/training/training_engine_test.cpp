// The run engine on the fake scheduler: the phase sequence and its timing, the countdown and the
// early transition sounds, pause, resume, skip and finish, the tracked time and its flush into
// the user's totals, the platform channel and the analytics event.
#include <gtest/gtest.h>

#include <QHash>

#include "features/training/domain/training_engine.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/device/haptics.h"
#include "platform/device/wake_lock.h"
#include "platform/engine/engine_api.h"

namespace dorv::training {
namespace {

using namespace std::chrono_literals;
using platform::device::HapticCue;

// Sounds with the fake clock's time at which each was asked for.
class RecordingSounds final : public TrainingSoundSink {
 public:
  // The clock is held by reference, so it must outlive this recorder. Rig sees to that by
  // declaring the clock before the shared pointers.
  explicit RecordingSounds(platform::async::FakeScheduler& clock) : clock_(clock) {}
  struct Played {
    QString key;
    qint64 ms;
  };
  QList<Played> played;
  int stops = 0;
  // Stamping at the moment of the call lets a test tell a sound asked for half a second early from
  // one asked for at the phase change itself.
  void play(const QString& key) override { played.append({key, clock_.monotonic().count()}); }
  void stopAll() override { ++stops; }
  QStringList keys() const {
    QStringList out;
    for (const Played& p : played) out << p.key;
    return out;
  }
  int count(const QString& key) const { return int(keys().count(key)); }

 private:
  platform::async::FakeScheduler& clock_;
};

// Writes that the test completes or fails by hand.
class ManualTotals final : public TrainingTotalsWriter {
 public:
  // The list holds a copy of this record while the coroutine waits on its own, so the two
  // completers must share one state: succeed() and fail() act on the copy in the list.
  struct Pending {
    QString field;
    qint64 amount;
    platform::async::Completer<void> done;
  };
  QList<Pending> writes;
  // With true, a duration write is booked and finished within the call. With false, it is parked
  // in writes until the test answers it, which leaves time to pause, resume or destroy the engine
  // meanwhile.
  bool answerAtOnce = true;
  qint64 writtenSeconds = 0;
  int completed = 0;

  // Finished workouts are counted at once in both modes; answerAtOnce affects the duration writes
  // alone.
  platform::async::Task<void> addCompletedTraining(QString) override {
    ++completed;
    co_return;
  }
  // Seconds reach writtenSeconds here only in the immediate mode. A parked write adds nothing
  // until succeed() is called for it, so a failed one never shows up in the sum.
  platform::async::Task<void> addTrainingSeconds(QString, qint64 seconds) override {
    if (answerAtOnce) {
      writtenSeconds += seconds;
      co_return;
    }
    Pending p{QStringLiteral("trainingDurationSeconds"), seconds, {}};
    writes.append(p);
    co_await p.done.future();
  }
  // The amount is booked before the completer fires, because completing can resume the engine
  // inside this call and let it issue its next write. The index must name a write already in the
  // list.
  void succeed(int i) {
    writtenSeconds += writes[i].amount;
    writes[i].done.complete();
  }
  // The waiting coroutine receives a runtime_error, and writtenSeconds stays as it was.
  void fail(int i) { writes[i].done.completeError(std::make_exception_ptr(std::runtime_error("unavailable"))); }
};

// A channel that records the calls to the host and hands the test the application's handler.
class RecordingChannel final : public platform::engine::ChannelMessenger {
 public:
  // One entry for each setTrainingActive call in the order made, repeats included, so tests can
  // check both the last state and the number of reports.
  QList<bool> active;
  platform::engine::ChannelHandler appHandler;
  // Only the application side of the training channel is kept; a handler for another channel or
  // for the host side is dropped.
  void setHandler(const QString& channel, platform::engine::Side side,
                  platform::engine::ChannelHandler handler) override {
    if (channel == kTrainingChannel && side == platform::engine::Side::App) appHandler = std::move(handler);
  }
  // The channel name is not compared here: a removal on the application side empties the stored
  // handler, which is how a test sees that the engine has let go of it.
  void removeHandler(const QString&, platform::engine::Side side) override {
    if (side == platform::engine::Side::App) appHandler = {};
  }
  // The reply is notImplemented for each call, so the engine also has to run on a host that does
  // not know the method. An empty reply function is allowed and skipped.
  void invoke(const QString& channel, platform::engine::Side side, const QString& method, const QVariant& arguments,
              std::function<void(platform::engine::ChannelReply)> reply) override {
    if (channel == kTrainingChannel && side == platform::engine::Side::Host &&
        method == QLatin1String("setTrainingActive"))
      active.append(arguments.toBool());
    if (reply) reply(platform::engine::ChannelReply::notImplemented());
  }
};

// One analytics event as handed to the track callback: its name, the plan's id and a number. A
// finished Max Hangs run at medium gives training_done, hang-max and 1845.
struct Events {
  QString name;
  QString key;
  qint64 value;
};

// Member order matters. The engine is declared last and so destroyed first, while the clock and
// channel it points to, and the uid and events its callbacks use, still exist.
struct Rig {
  platform::async::FakeScheduler clock;
  std::shared_ptr<RecordingSounds> sounds = std::make_shared<RecordingSounds>(clock);
  std::shared_ptr<platform::device::RecordingHaptics> haptics = std::make_shared<platform::device::RecordingHaptics>();
  std::shared_ptr<platform::device::FakeWakeLock> wakeLock = std::make_shared<platform::device::FakeWakeLock>();
  std::shared_ptr<ManualTotals> totals = std::make_shared<ManualTotals>();
  RecordingChannel channel;
  // The engine asks for this through a callback, so a test can sign the user out after
  // construction by clearing it.
  QString uid = QStringLiteral("u1");
  QList<Events> events;
  std::unique_ptr<TrainingEngine> engine;

  // The defaults give Max Hangs at medium, the plan whose 5, 10, 180 and 300 second phases most
  // timings below are worked out from.
  Rig(const QString& presetId = QStringLiteral("hang-max"), TrainingDifficulty d = TrainingDifficulty::medium,
      CustomValues custom = kDefaultCustomValues) {
    TrainingEngineDevices devices;
    devices.scheduler = &clock;
    devices.sounds = sounds;
    devices.haptics = haptics;
    devices.wakeLock = wakeLock;
    devices.channel = &channel;
    devices.totals = totals;
    // This callback and the next capture the rig's address, so a rig has to stay where it was
    // built for as long as its engine lives.
    devices.currentUid = [this] { return uid; };
    devices.track = [this](const QString& n, const QString& k, qint64 v) { events.append({n, k, v}); };
    engine = std::make_unique<TrainingEngine>(std::move(devices));
    // The plan is loaded after construction and the engine is left idle; each test starts the run
    // itself with handleActionClick().
    engine->applyChoice(presetId, d, custom);
  }
  TrainingEngine& e() { return *engine; }
};

const char* name(TrainingPhase p) {
  // Indexed by the enum's integer value, so the order must match TrainingPhase. A phase added
  // there without an entry here would shift the names or read past the end.
  static const char* names[] = {"idle", "prepare", "work", "rest", "cycleRest", "finished"};
  return names[int(p)];
}

// Runs a workout to its end, second by second, and lists the phases entered with their lengths.
QStringList runToEnd(Rig& rig) {
  QStringList phases;
  TrainingPhase last = rig.e().phase();
  int since = 0;
  // The bound ends the loop if the engine never reaches finished, for example when it is paused.
  // The list then closes with the phase it is stuck in, and the comparison fails instead of
  // hanging.
  for (int s = 0; s < 100000 && rig.e().phase() != TrainingPhase::finished; ++s) {
    rig.clock.advance(1s);
    // Counted before the comparison, so the second in which the change happens belongs to the
    // phase that ended: five steps in prepare give "prepare 5". Phases are seen only at whole
    // seconds, so one of zero length would not be listed.
    ++since;
    if (rig.e().phase() != last) {
      phases << QStringLiteral("%1 %2").arg(QString::fromLatin1(name(last))).arg(since);
      last = rig.e().phase();
      since = 0;
    }
  }
  phases << QString::fromLatin1(name(rig.e().phase()));
  return phases;
}

TEST(TrainingEngineTest, MaxHangsAtMediumRunsItsPhasesInOrderFor1845Seconds) {
  Rig rig;
  EXPECT_EQ(rig.e().phase(), TrainingPhase::idle);
  // 5 s of preparation, two sets of 5 x 10 s work and 4 x 180 s rest (770 s each), and one 300 s
  // break: 5 + 1540 + 300 = 1845.
  EXPECT_EQ(rig.e().totalRemaining(), 1845);
  EXPECT_EQ(rig.e().remaining(), 5);
  rig.e().handleActionClick();
  ASSERT_EQ(rig.e().phase(), TrainingPhase::prepare);
  QStringList expected{"prepare 5"};
  for (int set = 0; set < 2; ++set) {
    // Four of the five rounds are followed by a rest. The fifth ends its set, so it leads to the
    // set break or, in the second set, to the finish.
    for (int round = 0; round < 4; ++round)
      expected << "work 10"
               << "rest 180";
    expected << "work 10";
    if (set == 0) expected << "cycleRest 300";
  }
  expected << "finished";
  EXPECT_EQ(runToEnd(rig), expected);
  EXPECT_EQ(rig.clock.monotonic(), 1845s);
  EXPECT_EQ(rig.e().totalRemaining(), 0);
  // The counters stay on the last round and set after the finish; the reset below is what starts
  // them over.
  EXPECT_EQ(rig.e().currentRound(), 5);
  EXPECT_EQ(rig.e().currentSet(), 2);
  // One finish sound, heard half a second before the end; the workout counted once.
  EXPECT_EQ(rig.sounds->count("finish"), 1);
  EXPECT_EQ(rig.sounds->played.last().key, QStringLiteral("finish"));
  // The run ends at 1,845,000 ms and the sound is due 500 ms before that, at 1,844,500.
  EXPECT_EQ(rig.sounds->played.last().ms, 1844500);
  EXPECT_EQ(rig.totals->completed, 1);
  // The tracked time covers preparation, rests and the set break as well as the work, so it equals
  // the whole length.
  EXPECT_EQ(rig.totals->writtenSeconds, 1845);
  ASSERT_EQ(rig.events.size(), 1);
  EXPECT_EQ(rig.events[0].name, QStringLiteral("training_done"));
  EXPECT_EQ(rig.events[0].key, QStringLiteral("hang-max"));
  EXPECT_EQ(rig.events[0].value, 1845);
  EXPECT_EQ(rig.haptics->performed.last(), HapticCue::vibrate);
  EXPECT_FALSE(rig.wakeLock->isEnabled());
  EXPECT_EQ(rig.channel.active.last(), false);
  // "New" resets to idle with the whole length again.
  rig.e().handleActionClick();
  EXPECT_EQ(rig.e().phase(), TrainingPhase::idle);
  EXPECT_EQ(rig.e().totalRemaining(), 1845);
}

TEST(TrainingEngineTest, WarmUpIsOneWorkPhaseWithoutRestOrBlip) {
  Rig rig(QStringLiteral("warmup"));
  // 5 s of preparation and 300 s of work; with a single round and set, no rest or break is added.
  EXPECT_EQ(rig.e().totalRemaining(), 305);
  rig.e().handleActionClick();
  EXPECT_EQ(runToEnd(rig), (QStringList{"prepare 5", "work 300", "finished"}));
  EXPECT_EQ(rig.sounds->count("blip"), 0);
  // Both phases get their own countdown, and each change is heard once: "phase" going into work,
  // "finish" at the end.
  EXPECT_EQ(rig.sounds->keys(), (QStringList{"prepare", "countdown", "phase", "countdown", "finish"}));
}

TEST(TrainingEngineTest, ZeroLengthPhasesChainOnTheNextTurn) {
  // No preparation: Start sounds "prepare" and is in work after one turn of the loop.
  Rig noPrep(kCustomPresetId, TrainingDifficulty::medium, {0, 3, 2, 2, 1, 0});
  // The six custom values are preparation, work, rest, rounds, sets and set break: here 0, 3, 2,
  // 2, 1 and 0.
  noPrep.e().handleActionClick();
  // Even a preparation of zero length is entered first; the step into work waits for the
  // scheduler's next turn and is not taken inside the click.
  EXPECT_EQ(noPrep.e().phase(), TrainingPhase::prepare);
  EXPECT_EQ(noPrep.sounds->keys(), QStringList{"prepare"});
  // Runs the work that is due now without moving the time, which the check for 0 ms below
  // confirms.
  noPrep.clock.flush();
  EXPECT_EQ(noPrep.e().phase(), TrainingPhase::work);
  EXPECT_EQ(noPrep.clock.monotonic(), 0ms);
  // No rest and no set break: each work phase follows the last one directly with "phase", and the
  // next set starts at round 1.
  Rig chain(kCustomPresetId, TrainingDifficulty::medium, {1, 2, 0, 2, 2, 0});
  chain.e().handleActionClick();
  QList<std::pair<int, int>> rounds;
  TrainingPhase last = chain.e().phase();
  for (int s = 0; s < 20 && chain.e().phase() != TrainingPhase::finished; ++s) {
    chain.clock.advance(1s);
    // A work phase lasts 2 s, so 2 seconds left marks one that has just begun. Samples at 1, 3, 5
    // and 7 s are recorded; at 2, 4, 6 and 8 s one second is left and nothing is added.
    if (chain.e().phase() == TrainingPhase::work && (rounds.isEmpty() || chain.e().remaining() == 2))
      rounds.append({chain.e().currentSet(), chain.e().currentRound()});
    EXPECT_NE(chain.e().phase(), TrainingPhase::rest);
    EXPECT_NE(chain.e().phase(), TrainingPhase::cycleRest);
    last = chain.e().phase();
  }
  EXPECT_EQ(last, TrainingPhase::finished);
  // 1 s of preparation and four work phases of 2 s: the zero-length rests and break add no time.
  EXPECT_EQ(chain.clock.monotonic(), 9s);
  EXPECT_EQ(rounds, (QList<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
  EXPECT_EQ(chain.sounds->count("phase"), 4);
}

TEST(TrainingEngineTest, CountdownAndEarlyTransitionSoundsOfATenSecondWorkPhase) {
  Rig rig;
  rig.e().handleActionClick();
  rig.clock.advance(5s);  // the preparation
  ASSERT_EQ(rig.e().phase(), TrainingPhase::work);
  // The start and the preparation have left their own sounds and haptics; without clearing them
  // the exact lists below would not match.
  rig.sounds->played.clear();
  rig.haptics->performed.clear();
  const qint64 start = rig.clock.monotonic().count();
  rig.clock.advance(6s);  // the tick that takes the phase from 5 to 4 seconds left
  EXPECT_EQ(rig.e().remaining(), 4);
  // Six ticks have passed but just one gave a click, the one that left 4 seconds.
  EXPECT_EQ(rig.haptics->performed, QList<HapticCue>{HapticCue::selectionClick});
  EXPECT_TRUE(rig.sounds->played.isEmpty()) << "the countdown sounds 500 ms after the tick";
  rig.clock.advance(500ms);
  ASSERT_EQ(rig.sounds->keys(), QStringList{"countdown"});
  // The tick falls at 6000 ms and the sound 500 ms later, which is 3.5 s before the phase ends.
  EXPECT_EQ(rig.sounds->played[0].ms - start, 6500);
  // The tick that leaves 1 second, then "phase" for the rest half a second later, not again at
  // the change, which gives the heavy impact.
  rig.clock.advance(2500ms);
  EXPECT_EQ(rig.e().remaining(), 1);
  EXPECT_EQ(rig.sounds->keys(), QStringList{"countdown"});
  rig.clock.advance(500ms);
  EXPECT_EQ(rig.sounds->keys(), (QStringList{"countdown", "phase"}));
  // The change comes 10,000 ms into the phase, so "phase" at 9500 ms is half a second ahead of it.
  EXPECT_EQ(rig.sounds->played[1].ms - start, 9500);
  rig.clock.advance(500ms);
  EXPECT_EQ(rig.e().phase(), TrainingPhase::rest);
  EXPECT_EQ(rig.sounds->keys(), (QStringList{"countdown", "phase"}));
  EXPECT_EQ(rig.haptics->performed.last(), HapticCue::heavyImpact);
  // After the rest, "blip" and "phase" together half a second early, each once.
  rig.sounds->played.clear();
  // 179 of the 180 seconds of rest leave 1, with the rest's own countdown already given on the
  // way.
  rig.clock.advance(179s);
  EXPECT_EQ(rig.e().remaining(), 1);
  rig.clock.advance(500ms);
  EXPECT_EQ(rig.sounds->keys(), (QStringList{"countdown", "blip", "phase"}));
  rig.clock.advance(500ms);
  EXPECT_EQ(rig.e().phase(), TrainingPhase::work);
  EXPECT_EQ(rig.e().currentRound(), 2);
  EXPECT_EQ(rig.sounds->keys(), (QStringList{"countdown", "blip", "phase"}));
}

TEST(TrainingEngineTest, PauseAndResumeKeepThePhaseWithoutASecondCountdown) {
  Rig rig;
  rig.e().handleActionClick();
  rig.clock.advance(5s + 7s);  // 3 seconds left in the first work phase; the countdown was given
  ASSERT_EQ(rig.e().remaining(), 3);
  // The number is kept and not written out, because the preparation has already given a countdown
  // of its own. What matters is that resuming adds none.
  const int countdowns = rig.sounds->count("countdown");
  rig.e().handleActionClick();
  EXPECT_TRUE(rig.e().paused());
  EXPECT_FALSE(rig.e().running());
  EXPECT_TRUE(rig.wakeLock->isEnabled()) << "the wake lock stays on while paused";
  // 5 s of preparation and 7 s of work.
  EXPECT_EQ(rig.totals->writtenSeconds, 12) << "a pause flushes the tracked time";
  // A timer left running by the pause would show up here as a changed phase or remaining time.
  rig.clock.advance(60s);
  EXPECT_EQ(rig.e().remaining(), 3);
  EXPECT_EQ(rig.e().phase(), TrainingPhase::work);
  rig.e().handleActionClick();
  EXPECT_TRUE(rig.e().running());
  rig.clock.advance(2s);
  EXPECT_EQ(rig.e().phase(), TrainingPhase::work);
  rig.clock.advance(1s);
  EXPECT_EQ(rig.e().phase(), TrainingPhase::rest) << "the phase ends 3 seconds after the resume";
  EXPECT_EQ(rig.sounds->count("countdown"), countdowns);
}

TEST(TrainingEngineTest, SkipRunsTheNextPhaseSilentlyAlsoWhenPaused) {
  Rig rig;
  rig.e().skipPhase();
  EXPECT_EQ(rig.e().phase(), TrainingPhase::idle) << "nothing to skip in idle";
  rig.e().handleActionClick();
  rig.clock.advance(2s);
  rig.e().handleActionClick();  // pause in the preparation, 3 s left
  ASSERT_TRUE(rig.e().paused());
  rig.sounds->played.clear();
  rig.haptics->performed.clear();
  rig.e().skipPhase();
  EXPECT_EQ(rig.e().phase(), TrainingPhase::work);
  EXPECT_TRUE(rig.e().running());
  EXPECT_FALSE(rig.e().paused());
  EXPECT_TRUE(rig.sounds->played.isEmpty());
  EXPECT_EQ(rig.haptics->performed, QList<HapticCue>{HapticCue::mediumImpact});
  // A skip takes the unspent part of the phase off the total: 2 s were run and 3 s dropped,
  // leaving 1840.
  EXPECT_EQ(rig.e().totalRemaining(), 1845 - 2 - 3);
  // The phase entered by the skip has its full 10 seconds, although the engine was paused just
  // before.
  rig.clock.advance(10s);
  EXPECT_EQ(rig.e().phase(), TrainingPhase::rest);
}

TEST(TrainingEngineTest, SkippingTheLastWorkPhaseFinishesWithoutTheFinishSoundYetCounts) {
  Rig rig(QStringLiteral("warmup"));
  rig.e().handleActionClick();
  rig.clock.advance(5s + 100s);
  ASSERT_EQ(rig.e().phase(), TrainingPhase::work);
  rig.e().skipPhase();
  EXPECT_EQ(rig.e().phase(), TrainingPhase::finished);
  EXPECT_FALSE(rig.e().running());
  EXPECT_EQ(rig.sounds->count("finish"), 0);
  EXPECT_EQ(rig.totals->completed, 1);
  ASSERT_EQ(rig.events.size(), 1);
  EXPECT_EQ(rig.events[0].key, QStringLiteral("warmup"));
  // 5 s of preparation and 100 s of work were really spent; the 200 s skipped are not credited to
  // the user.
  EXPECT_EQ(rig.totals->writtenSeconds, 105);
  rig.e().skipPhase();
  EXPECT_EQ(rig.totals->completed, 1) << "nothing to skip once finished";
}

TEST(TrainingEngineTest, TrackedSegmentsCountWholeSecondsAndAFailedWriteIsWrittenOnce) {
  Rig rig;
  // Writes now wait for an answer, so each stage between sending and booking can be observed.
  rig.totals->answerAtOnce = false;
  rig.e().handleActionClick();
  rig.clock.advance(59900ms);
  rig.e().handleActionClick();  // pause after 59.9 s
  ASSERT_EQ(rig.totals->writes.size(), 1);
  // 59.9 s are cut down to 59, not rounded up.
  EXPECT_EQ(rig.totals->writes[0].amount, 59);
  rig.totals->fail(0);
  EXPECT_EQ(rig.e().trackedSeconds(), 59) << "a failed write waits for the next flush";
  EXPECT_FALSE(rig.e().flushing());
  rig.e().handleActionClick();
  rig.clock.advance(10s);
  rig.e().handleActionClick();
  ASSERT_EQ(rig.totals->writes.size(), 2);
  // The 59 s of the failed write and the 10 s tracked since go out as one amount.
  EXPECT_EQ(rig.totals->writes[1].amount, 69);
  // Seconds tracked while that write is on its way go out right after it, once.
  rig.e().handleActionClick();
  rig.clock.advance(4s);
  rig.e().handleActionClick();
  EXPECT_EQ(rig.totals->writes.size(), 2) << "one duration write at a time";
  // The 69 s on their way are no longer counted as tracked; just the 4 s gathered since the last
  // flush wait here.
  EXPECT_EQ(rig.e().trackedSeconds(), 4);
  rig.totals->succeed(1);
  ASSERT_EQ(rig.totals->writes.size(), 3);
  EXPECT_EQ(rig.totals->writes[2].amount, 4);
  rig.totals->succeed(2);
  // 69 + 4. The 59 s that failed first are inside the 69 and so are counted once.
  EXPECT_EQ(rig.totals->writtenSeconds, 73);
  EXPECT_EQ(rig.e().trackedSeconds(), 0);
}

TEST(TrainingEngineTest, SecondsPendingBehindAFlushInFlightGoOutWhenTheScreenEnds) {
  Rig rig;
  rig.totals->answerAtOnce = false;
  rig.e().handleActionClick();
  rig.clock.advance(20s);
  rig.e().handleActionClick();  // a flush of 20 s is on its way
  rig.e().handleActionClick();
  rig.clock.advance(7s);
  // Destroying the engine has to flush the 7 s itself. It cannot wait for the first write to be
  // answered, as it does while it lives.
  rig.engine.reset();  // the screen ends while it is
  ASSERT_EQ(rig.totals->writes.size(), 2);
  EXPECT_EQ(rig.totals->writes[1].amount, 7) << "the later seconds go as a write of their own";
  rig.totals->fail(0);  // an answer after the end touches nothing
  rig.totals->succeed(1);
  // The 20 s of the failed write are not added, and the dead engine does not try them again.
  EXPECT_EQ(rig.totals->writtenSeconds, 7);
  EXPECT_EQ(rig.channel.active.last(), false);
  EXPECT_FALSE(rig.wakeLock->isEnabled());
  EXPECT_FALSE(rig.channel.appHandler) << "the channel handler goes with the engine";
  rig.clock.advance(10s);  // no timer of the engine outlives it
  // Even the timers for early sounds must be cancelled, not just the tick.
  EXPECT_EQ(rig.clock.pendingCount(), 0);
}

TEST(TrainingEngineTest, WithoutASignedInUserNothingIsWrittenButTheEventIsOffered) {
  Rig rig(QStringLiteral("warmup"));
  rig.uid.clear();
  rig.e().handleActionClick();
  runToEnd(rig);
  EXPECT_EQ(rig.totals->completed, 0);
  EXPECT_EQ(rig.totals->writtenSeconds, 0);
  // With nobody to credit, the 305 s stay in the engine and are not thrown away.
  EXPECT_EQ(rig.e().trackedSeconds(), 305);
  EXPECT_EQ(rig.events.size(), 1);
}

TEST(TrainingEngineTest, TheChannelFollowsTheTabAndThePictureInPictureReports) {
  Rig rig;
  // Reports made while the engine was being set up are dropped, so the list below holds the two
  // tab changes alone.
  rig.channel.active.clear();
  rig.e().onTabIndexChanged(1);
  rig.e().onTabIndexChanged(2);
  EXPECT_EQ(rig.channel.active, (QList<bool>{false, false})) << "idle is never active";
  rig.e().handleActionClick();
  EXPECT_EQ(rig.channel.active.last(), true);
  // The run goes on, but the host is told it is inactive because another tab than the training
  // tab, index 2, is in front.
  rig.e().onTabIndexChanged(0);
  EXPECT_EQ(rig.channel.active.last(), false);
  rig.e().onTabIndexChanged(2);
  EXPECT_EQ(rig.channel.active.last(), true);

  QList<bool> pip;
  rig.e().setOnPipChanged([&](bool on) { pip.append(on); });
  ASSERT_TRUE(rig.channel.appHandler);
  // The handler is called as the host would call it, with an empty reply function, so the engine
  // must not count on having one.
  rig.channel.appHandler(QStringLiteral("onPipChanged"), QVariant(true), {});
  EXPECT_TRUE(rig.e().pipActive());
  rig.channel.appHandler(QStringLiteral("onPipChanged"), QVariant(), {});
  EXPECT_FALSE(rig.e().pipActive()) << "no argument turns picture-in-picture off";
  rig.channel.appHandler(QStringLiteral("somethingElse"), QVariant(true), {});
  // The unknown method neither changed the state nor reached the callback.
  EXPECT_EQ(pip, (QList<bool>{true, false}));
}

TEST(TrainingEngineTest, PreviewOfTheComingPhase) {
  Rig rig;
  // In idle the coming phase is the run's own first one; once preparation runs, the preview moves
  // on to work.
  EXPECT_EQ(rig.e().upcomingPhasePreview(), (PhasePreview{TrainingPhase::prepare, 5}));
  rig.e().handleActionClick();
  EXPECT_EQ(rig.e().upcomingPhasePreview(), (PhasePreview{TrainingPhase::work, 10}));
  rig.clock.advance(5s);
  EXPECT_EQ(rig.e().upcomingPhasePreview(), (PhasePreview{TrainingPhase::rest, 180}));
  // Four rounds of 10 s work and 180 s rest take 760 s and lead to the start of the fifth work
  // phase.
  rig.clock.advance(4s * 190 + 1s * 0);
  rig.clock.advance(0s);
  ASSERT_EQ(rig.e().phase(), TrainingPhase::work);
  ASSERT_EQ(rig.e().currentRound(), 5);
  // In the last round of a set the preview names the set break instead of another rest.
  EXPECT_EQ(rig.e().upcomingPhasePreview(), (PhasePreview{TrainingPhase::cycleRest, 300}));
  Rig noPrep(kCustomPresetId, TrainingDifficulty::medium, {0, 3, 2, 2, 1, 0});
  // A preparation of zero length is passed over, so the preview shows the 3 s of work.
  EXPECT_EQ(noPrep.e().upcomingPhasePreview(), (PhasePreview{TrainingPhase::work, 3}));
}

TEST(TrainingEngineTest, ResetEndsTheRunAndApplyingAChoiceLoadsItsConfiguration) {
  Rig rig;
  rig.e().handleActionClick();
  rig.clock.advance(30s);
  rig.e().fullReset();
  EXPECT_EQ(rig.e().phase(), TrainingPhase::idle);
  EXPECT_FALSE(rig.e().running());
  // The 30 s already spent are still written, although the workout does not count as completed.
  EXPECT_EQ(rig.totals->writtenSeconds, 30);
  EXPECT_EQ(rig.totals->completed, 0) << "a reset is no finished workout";
  rig.clock.advance(60s);
  EXPECT_EQ(rig.e().phase(), TrainingPhase::idle);
  rig.e().applyChoice(QStringLiteral("hang-max"), TrainingDifficulty::easy, kDefaultCustomValues);
  EXPECT_EQ(rig.e().config(), (TrainingConfig{5, 10, 180, 3, 1, 300}));
  // 5 + 30 + 360 = 395. The 300 s break is part of the configuration but not of the total, since
  // there is just one set.
  EXPECT_EQ(rig.e().totalRemaining(), 5 + 3 * 10 + 2 * 180);
}

}  // namespace
}  // namespace dorv::training
