/*
 * Drives the rate limiter with a clock moved by hand and checks how long an action still has to
 * wait. The limiter is reached through static calls, so what it remembers outlives a test, and the
 * fixture clears it on both sides. Most tests mark an action as performed, move the clock forwards
 * or backwards, and read the remaining wait. The last test looks at the database write that stamps
 * an action instead.
 */
#include <gtest/gtest.h>

#include "core/services/rate_limits.h"
#include "platform/async/fake_scheduler.h"

namespace dorv::core {
namespace {

using namespace std::chrono_literals;
using platform::async::FakeScheduler;
using platform::async::ScopedDefaultScheduler;

class RateLimitsTest : public ::testing::Test {
 protected:
  // Members are built before this body and destroyed after the destructor's body, so both resets
  // run while the fake scheduler is in place.
  RateLimitsTest() { RateLimits::resetForTest(); }
  ~RateLimitsTest() override { RateLimits::resetForTest(); }
  FakeScheduler clock_;
  // Built from clock_, so it must be declared after it; it is also destroyed first, while the
  // clock still exists.
  ScopedDefaultScheduler use_{clock_};
};

TEST_F(RateLimitsTest, IntervalsAndNames) {
  struct Case {
    RateLimitedAction action;
    const char* name;
    std::chrono::milliseconds interval;
  };
  const Case cases[] = {
      {RateLimitedAction::comment, "comment", 5s},    {RateLimitedAction::route, "route", 10s},
      {RateLimitedAction::wall, "wall", 60s},         {RateLimitedAction::report, "report", 30s},
      {RateLimitedAction::invite, "invite", 30s},     {RateLimitedAction::contactClick, "contactClick", 2s},
      {RateLimitedAction::feedback, "feedback", 60s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rateLimitedActionName(c.action), QString::fromLatin1(c.name));
    EXPECT_EQ(minInterval(c.action), c.interval) << c.name;
    EXPECT_EQ(RateLimits::remaining(c.action), 0ms) << c.name << ": never performed in this run";
  }
}

TEST_F(RateLimitsTest, RemainingCountsDownAndActionsAreIndependent) {
  RateLimits::markPerformed(RateLimitedAction::comment);
  RateLimits::markPerformed(RateLimitedAction::report);
  clock_.advance(1s);
  EXPECT_EQ(RateLimits::remaining(RateLimitedAction::comment), 4s);
  EXPECT_EQ(RateLimits::remaining(RateLimitedAction::invite), 0ms);
  clock_.advance(4s);
  EXPECT_EQ(RateLimits::remaining(RateLimitedAction::comment), 0ms);
  // 1 s and 4 s have passed since the mark, so 30 - 5 = 25 s are left; the reads of other actions
  // did not disturb it.
  EXPECT_EQ(RateLimits::remaining(RateLimitedAction::report), 25s);
  RateLimits::markPerformed(RateLimitedAction::comment);
  EXPECT_EQ(RateLimits::remaining(RateLimitedAction::comment), 5s) << "a new performance replaces the old one";
}

TEST_F(RateLimitsTest, AClockSetBackNeverMakesTheWaitLongerThanTheInterval) {
  RateLimits::markPerformed(RateLimitedAction::wall);
  clock_.setNow(clock_.now().addSecs(-3600));
  // The clock now stands 3600 s before the mark. Plain subtraction would give a wait of 3660 s;
  // the result is held to the 60 s interval.
  EXPECT_EQ(RateLimits::remaining(RateLimitedAction::wall), 60s);
  // Back to 20 s after the mark, so 60 - 20 = 40 s. The original mark must survive the reading
  // made while the clock was behind: counted from that reading, 3620 s would have passed and the
  // wait would be 0.
  clock_.setNow(clock_.now().addSecs(3600 + 20));
  EXPECT_EQ(RateLimits::remaining(RateLimitedAction::wall), 40s);
}

TEST_F(RateLimitsTest, AClockSetBackAllowsTheActionOneIntervalLater) {
  // The device clock is set back after the action and stays behind it for the whole test: the
  // wait still ends one interval after it was first asked, and runs again from the next action.
  struct Case {
    RateLimitedAction action;
    int setBackSeconds;
  };
  // The 3 s case is the tight one. Relative to its mark the clock reads -3, -2, -5 and -3 s at the
  // four checks, so it is behind the action at each of them.
  const Case cases[] = {
      {RateLimitedAction::comment, 3600}, {RateLimitedAction::feedback, 86400}, {RateLimitedAction::contactClick, 3}};
  for (const Case& c : cases) {
    const QString name = rateLimitedActionName(c.action);
    const auto interval = minInterval(c.action);
    RateLimits::markPerformed(c.action);
    clock_.setNow(clock_.now().addSecs(-c.setBackSeconds));
    EXPECT_EQ(RateLimits::remaining(c.action), interval) << name.toStdString();
    clock_.advance(interval / 2);
    EXPECT_EQ(RateLimits::remaining(c.action), interval - interval / 2) << name.toStdString() << ": counts down";
    // This puts the clock before the moment the wait was first asked as well, so the countdown
    // already made no longer holds and a full interval starts again.
    clock_.setNow(clock_.now().addSecs(-c.setBackSeconds));
    EXPECT_EQ(RateLimits::remaining(c.action), interval)
        << name.toStdString() << ": set back again, one interval from now";
    clock_.advance(interval);
    EXPECT_EQ(RateLimits::remaining(c.action), 0ms)
        << name.toStdString() << ": allowed though the clock is still behind";
    RateLimits::markPerformed(c.action);
    clock_.advance(1ms);
    EXPECT_EQ(RateLimits::remaining(c.action), interval - 1ms)
        << name.toStdString() << ": the next action waits as usual";
  }
}

TEST_F(RateLimitsTest, StampIsAMergeOfTheOneFieldWithTheServerTime) {
  const platform::docdb::Write w = RateLimits::stampWrite(QStringLiteral("u1"), RateLimitedAction::report);
  EXPECT_EQ(w.path, QStringLiteral("rateLimits/u1"));
  EXPECT_EQ(w.kind, platform::docdb::WriteKind::Set);
  EXPECT_EQ(w.merge, platform::docdb::MergeMode::All);
  ASSERT_EQ(w.data.size(), 1);
  // Fatal, because the next line dereferences the transform.
  ASSERT_TRUE(w.data.value("report").isTransform());
  EXPECT_EQ(w.data.value("report").transform()->kind, platform::docdb::TransformKind::ServerTimestamp);
}

}  // namespace
}  // namespace dorv::core
