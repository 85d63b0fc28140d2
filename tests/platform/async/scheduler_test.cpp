/*
 * Pins the timing rules that delayed and repeated work relies on. Most tests use the fake
 * scheduler, whose time the test moves with advance, so minutes pass at once and the order of
 * callbacks is exact. Sleeps and the stopwatch are measured on that same fake clock. The real Qt
 * scheduler gets one test with zero delays, driven by turns of the event loop.
 */
#include "platform/async/fake_scheduler.h"
#include "platform/async/qt_scheduler.h"
#include "tests/platform/async/capture.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace dorv::platform::async {
namespace {

using namespace std::chrono_literals;
using test::capture;

TEST(FakeScheduler, RunsDueCallbacksInDueOrderThenSchedulingOrder) {
  FakeScheduler s;
  QStringList log;
  s.after(30ms, [&] { log << "c30"; });
  s.after(10ms, [&] { log << "a10"; });
  s.after(10ms, [&] { log << "b10"; });
  s.after(0ms, [&] { log << "zero"; });
  s.after(31ms, [&] { log << "late"; });
  // The end of the span is inclusive: the callback due at 30 ms runs, while the one due at 31 ms
  // stays pending with 1 ms to go.
  s.advance(30ms);
  EXPECT_EQ(log, (QStringList{"zero", "a10", "b10", "c30"}));
  EXPECT_EQ(s.monotonic(), 30ms);
  EXPECT_EQ(s.pendingCount(), 1);
  EXPECT_EQ(s.nextDueIn(), 1ms);
}

TEST(FakeScheduler, AfterZeroNeverRunsInline) {
  FakeScheduler s;
  bool ran = false;
  s.after(0ms, [&] { ran = true; });
  EXPECT_FALSE(ran);
  s.flush();
  EXPECT_TRUE(ran);
}

TEST(FakeScheduler, CallbacksSeeTheirOwnDueTime) {
  FakeScheduler s;
  std::vector<std::chrono::milliseconds> seen;
  std::vector<qint64> wall;
  const qint64 start = s.now().toMSecsSinceEpoch();
  s.after(5ms, [&] {
    seen.push_back(s.monotonic());
    wall.push_back(s.now().toMSecsSinceEpoch() - start);
    // Scheduled from a callback and due within the span: runs in the same advance.
    s.after(5ms, [&] { seen.push_back(s.monotonic()); });
  });
  s.advance(100ms);
  // The inner timer is set at 5 ms and counts from there, so it is due at 10 ms. The clock stops
  // at each due time on its way and still ends at the full 100 ms.
  EXPECT_EQ(seen, (std::vector<std::chrono::milliseconds>{5ms, 10ms}));
  EXPECT_EQ(wall, (std::vector<qint64>{5}));
  EXPECT_EQ(s.monotonic(), 100ms);
}

TEST(FakeScheduler, EveryRepeatsUntilCancelledFromItsOwnCallback) {
  FakeScheduler s;
  int ticks = 0;
  TimerId id = kNoTimer;
  // The callback reads the id by reference. That works because the first tick comes no earlier
  // than a later advance, when the id has been assigned.
  id = s.every(45s, [&] {
    if (++ticks == 3) s.cancel(id);
  });
  s.advance(44s);
  EXPECT_EQ(ticks, 0);
  s.advance(1s);
  EXPECT_EQ(ticks, 1);
  // Ten minutes would hold 13 more periods of 45 s, but the cancel in the third tick ends the
  // repetition after two.
  s.advance(10min);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(s.pendingCount(), 0);
}

TEST(FakeScheduler, CancelledAndUnknownTimersAreIgnored) {
  FakeScheduler s;
  bool ran = false;
  const TimerId id = s.after(10ms, [&] { ran = true; });
  s.cancel(id);
  s.cancel(id);
  s.cancel(424242);
  s.advance(1s);
  EXPECT_FALSE(ran);
}

TEST(FakeScheduler, ACallbackCanCancelALaterOne) {
  FakeScheduler s;
  std::vector<int> log;
  TimerId second = kNoTimer;
  // Both timers are due at the same moment, so the second is cancelled when its time has already
  // come. It must still not run.
  s.after(10ms, [&] {
    log.push_back(1);
    s.cancel(second);
  });
  second = s.after(10ms, [&] { log.push_back(2); });
  s.advance(10ms);
  EXPECT_EQ(log, std::vector<int>{1});
}

TEST(FakeScheduler, SetNowMovesOnlyTheWallClock) {
  FakeScheduler s;
  s.advance(1s);
  const QDateTime moved(QDate(2030, 5, 1), QTime(12, 0), QTimeZone::utc());
  s.setNow(moved);
  EXPECT_EQ(s.now(), moved);
  // Elapsed time stays at 1 s when the wall clock jumps, so running delays are not disturbed.
  EXPECT_EQ(s.monotonic(), 1s);
  s.advance(2s);
  EXPECT_EQ(s.now(), moved.addSecs(2));
}

TEST(FakeScheduler, SleepForAndStopwatch) {
  FakeScheduler s;
  Stopwatch watch(s);
  auto slept = capture(s.sleepFor(250ms));
  s.advance(249ms);
  EXPECT_FALSE(slept->done);
  s.advance(1ms);
  EXPECT_TRUE(slept->done);
  EXPECT_EQ(watch.elapsed(), 250ms);
  watch.restart();
  EXPECT_EQ(watch.elapsed(), 0ms);
}

TEST(DefaultScheduler, CanBeReplacedForAScope) {
  FakeScheduler fake;
  Scheduler* before = &defaultScheduler();
  {
    ScopedDefaultScheduler use(fake);
    EXPECT_EQ(&defaultScheduler(), &fake);
    auto slept = capture(sleepFor(1s));
    fake.advance(1s);
    EXPECT_TRUE(slept->done);
  }
  EXPECT_EQ(&defaultScheduler(), before);
}

// The Qt scheduler is checked only for what needs no waiting: zero-delay timers run on a later
// turn of the event loop, in order, and cancelled ones never run.
TEST(QtScheduler, ZeroDelayRunsOnALaterTurnAndCancelWorks) {
  QtScheduler s;
  std::vector<int> log;
  s.after(0ms, [&] { log.push_back(1); });
  const TimerId cancelled = s.after(0ms, [&] { log.push_back(2); });
  // Had the nested zero-delay timer run inside after(), the log would already end in 4 when this
  // flag is set.
  bool inline4 = false;
  s.after(0ms, [&] {
    log.push_back(3);
    s.after(0ms, [&] { log.push_back(4); });
    inline4 = log.back() == 4;
  });
  s.cancel(cancelled);
  EXPECT_TRUE(log.empty());
  // The cap of 50 turns makes a lost timer fail the test instead of hanging it.
  for (int i = 0; i < 50 && log.size() < 3; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(inline4);
  EXPECT_EQ(log, (std::vector<int>{1, 3, 4}));
  EXPECT_GE(s.monotonic().count(), 0);
  EXPECT_EQ(s.now().timeSpec(), Qt::UTC);
}

}  // namespace
}  // namespace dorv::platform::async
