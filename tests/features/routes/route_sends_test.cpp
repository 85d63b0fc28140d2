// The order of a climber's sends, the key a send's event carries, and the attempts counter's
// model: taps shown at once, gathered while a write runs, the range, and a failed write.
#include <gtest/gtest.h>

#include "features/routes/domain/attempts_counter.h"
#include "features/ascents/domain/route_sends.h"

namespace dorv::routes {
namespace {
using ascents::sendEventKey;
using ascents::sortSendsNewestFirst;

// Builds a send for the sorting cases. No minute leaves it undated and no name leaves the name
// unset. Dated sends share one day and hour, so the minute alone orders them; it must lie in 0 to
// 59 to make a valid time.
RouteStat sendOf(const char* routeId, std::optional<QString> name, std::optional<int> minute) {
  RouteStat s;
  s.routeId = QString::fromLatin1(routeId);
  s.routeName = std::move(name);
  s.sent = true;
  if (minute) s.sentAt = QDateTime(QDate(2026, 4, 1), QTime(10, *minute), Qt::UTC);
  return s;
}

// Reduces the sorted sends to their route ids, which are unique within a case and print readably
// on a failure.
QStringList idsOf(const QList<RouteStat>& stats) {
  QStringList out;
  for (const RouteStat& s : stats) out << s.routeId;
  return out;
}

TEST(SortSendsNewestFirst, DatedNewestFirstThenUndatedByNameAMissingNameFirst) {
  struct Case {
    const char* name;
    QList<RouteStat> sends;
    QStringList expected;
  };
  // In the first case the minutes 1, 30 and 5 of a, b and c give b, c, a. In the second, Aardvark
  // would come before Zed by name, so the expected order proves that having a date outranks the
  // name.
  const Case cases[] = {
      {"dated, newest first", {sendOf("a", "A", 1), sendOf("b", "B", 30), sendOf("c", "C", 5)}, {"b", "c", "a"}},
      {"a send the server has not dated yet goes after every dated one",
       {sendOf("pending", "Aardvark", std::nullopt), sendOf("old", "Zed", 0)},
       {"old", "pending"}},
      {"undated ones by route name", {sendOf("z", "Zed", std::nullopt), sendOf("m", "Moon", std::nullopt)}, {"m", "z"}},
      {"a missing name counts as empty and comes first",
       {sendOf("named", "Alpha", std::nullopt), sendOf("nameless", std::nullopt, std::nullopt)},
       {"nameless", "named"}},
      {"plain text comparison: capitals before small letters",
       {sendOf("small", "alpha", std::nullopt), sendOf("capital", "Beta", std::nullopt)},
       {"capital", "small"}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(idsOf(sortSendsNewestFirst(c.sends)), c.expected) << c.name;
}

TEST(SendEventKey, FlashUpToOneKnownAttemptNormalBeyondAndWhenUnknown) {
  struct Case {
    std::optional<qint64> known;
    const char* expected;
  };
  // An unknown count is not the same as zero: 0 gives a flash, no value gives a normal send. The
  // change from flash to normal lies between 1 and 2.
  const Case cases[] = {{0, "flash"}, {1, "flash"}, {2, "normal"}, {9999, "normal"}, {std::nullopt, "normal"}};
  // The -1 only stands for an unknown count in the failure message.
  for (const Case& c : cases)
    EXPECT_EQ(sendEventKey(c.known), QString::fromLatin1(c.expected)) << (c.known ? *c.known : -1);
}

TEST(AttemptsCounter, ATapMovesTheCountByItsOwnStepOrNotAtAll) {
  struct Case {
    const char* name;
    qint64 stored;
    qint64 change;
    bool changes;
    qint64 shown;
  };
  // A plus works below 999 and a minus above 0. Outside that range only the minus works, and it
  // moves by one step: 1500 becomes 1499, not 999.
  const Case cases[] = {
      {"plus from nothing", 0, +1, true, 1},
      {"minus at 0 does nothing", 0, -1, false, 0},
      {"plus below the top", 998, +1, true, 999},
      {"plus at 999 does nothing", 999, +1, false, 999},
      {"minus at 999", 999, -1, true, 998},
      // Stored by another device or an import: never clamped down to 999 by a plus.
      {"plus above the range does nothing", 1500, +1, false, 1500},
      {"minus above the range lowers by one", 1500, -1, true, 1499},
  };
  for (const Case& c : cases) {
    // A fresh counter per case, because a tap leaves a local count and a queued change behind.
    AttemptsCounter counter;
    // canTap() is asked first on the same counter and has to agree with tap(). It must not move
    // the count itself, or the shown value checked below would be off by a step.
    EXPECT_EQ(counter.canTap(c.change, c.stored), c.changes) << c.name;
    EXPECT_EQ(counter.tap(c.change, c.stored), c.changes) << c.name;
    EXPECT_EQ(counter.shown(c.stored), c.shown) << c.name;
    // From 998 a plus shows 999 and queues 1, from 1500 a minus queues -1, and a refused tap
    // queues 0.
    EXPECT_EQ(counter.queued(), c.shown - c.stored) << c.name << ": the queued change is what the tap applied";
    EXPECT_EQ(counter.local().has_value(), c.changes) << c.name << ": an inert tap leaves the stored count shown";
  }
}

TEST(AttemptsCounter, TapsDuringAWriteAreGatheredForTheNextRound) {
  AttemptsCounter counter;
  ASSERT_TRUE(counter.tap(+1, 0));
  // Claims the flush. Until endFlush() a second claim is refused, so two writes cannot run side by
  // side.
  ASSERT_TRUE(counter.beginFlush());
  // Taking the queue empties it, so later taps count towards the next round.
  EXPECT_EQ(counter.takeQueued(), 1);
  // The first write hangs; two more taps show at once and wait.
  EXPECT_FALSE(counter.beginFlush()) << "one flush at a time";
  // The stored count passed in is still 0, yet the two taps show 3: they build on the local count
  // of 1, not on the stored one.
  counter.tap(+1, 0);
  counter.tap(+1, 0);
  EXPECT_EQ(counter.shown(0), 3);
  counter.written();
  // Only the two taps made since the last take, not the total of 3; sending the total would count
  // the first tap twice.
  EXPECT_EQ(counter.takeQueued(), 2);
  counter.written();
  // Zero means nothing is left to write, and the flush can end.
  EXPECT_EQ(counter.takeQueued(), 0);
  counter.endFlush();
  // The stored count has caught up; the local count stays until a send is cancelled.
  EXPECT_EQ(counter.shown(3), 3);
  // Dropping the local count makes the stored one show again, here 5 instead of the local 3.
  counter.reset();
  EXPECT_EQ(counter.shown(5), 5);
}

TEST(AttemptsCounter, AFailedWriteTakesBackItsChangeAndTheTapsGatheredSince) {
  struct Case {
    const char* name;
    qint64 stored;
    // Taps made before the write takes the queue, and taps made while it runs.
    QList<qint64> before, during;
    qint64 shownAfter;
  };
  // Second case traced: stored 4, one plus shows 5 and is taken, two more show 7, and the failure
  // brings back 4. The last case goes from 1500 to 1499 and back to 1500, without being pulled to
  // 999.
  const Case cases[] = {
      {"one plus refused", 4, {+1}, {}, 4},
      {"a plus refused with two taps waiting", 4, {+1}, {+1, +1}, 4},
      {"a minus refused", 4, {-1}, {}, 4},
      {"above the counter's range the count comes back as it was", 1500, {-1}, {}, 1500},
  };
  for (const Case& c : cases) {
    AttemptsCounter counter;
    for (qint64 t : c.before) counter.tap(t, c.stored);
    counter.beginFlush();
    counter.takeQueued();
    for (qint64 t : c.during) counter.tap(t, c.stored);
    counter.failed();
    counter.endFlush();
    EXPECT_EQ(counter.shown(c.stored), c.shownAfter) << c.name;
    // Taps gathered behind the failed write are dropped too. Left in the queue, they would be sent
    // by the next flush although the screen no longer shows them.
    EXPECT_EQ(counter.queued(), 0) << c.name;
  }
  // A cancel while the write is running: the plus showed 3 over a stored 2, and reset() dropped
  // it. The late failure must not create a local count again by taking back a change that is
  // already gone.
  AttemptsCounter cancelled;
  cancelled.tap(+1, 2);
  cancelled.beginFlush();
  cancelled.takeQueued();
  cancelled.reset();
  cancelled.failed();
  EXPECT_FALSE(cancelled.local().has_value()) << "after a cancel the stored count stays shown";
}

}  // namespace
}  // namespace dorv::routes
