/*
 * Drives the coroutine helpers by hand and checks what an awaiting caller sees. Most tests hand a
 * task to capture, which records the outcome in an object, then settle it by completing a
 * Completer or advancing a FakeScheduler, so no real time passes. Just the worker test has to
 * process events, because its results come from another thread. The last test swaps the handler
 * for errors nobody awaits and puts the previous one back.
 */
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/async/timeout.h"
#include "platform/async/when_all.h"
#include "platform/async/worker.h"
#include "tests/platform/async/capture.h"

#include <QThread>

#include <gtest/gtest.h>

namespace dorv::platform::async {
namespace {

using namespace std::chrono_literals;
using test::capture;

struct CustomError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(Completer, FirstCompletionWinsAndEveryFutureGetsIt) {
  Completer<int> c;
  auto a = capture(c.future());
  auto b = capture(c.future());
  EXPECT_FALSE(a->done);
  c.complete(7);
  EXPECT_FALSE(c.tryComplete(8));
  EXPECT_FALSE(c.tryCompleteError(std::make_exception_ptr(CustomError("late"))));
  // A future taken after completion must hold the same 7, so the result is kept and not just
  // passed to those already waiting.
  auto late = capture(c.future());
  for (auto* o : {a.get(), b.get(), late.get()}) {
    ASSERT_TRUE(o->done);
    EXPECT_EQ(o->value, 7);
  }
}

TEST(Completer, ErrorReachesTheAwaiter) {
  Completer<void> c;
  auto o = capture(c.future());
  c.completeError(CustomError("boom"));
  ASSERT_TRUE(o->done);
  EXPECT_TRUE(o->failedWith<CustomError>());
}

// Counts the copies made of it, so that a hand-over that copies a large value shows.
struct CopyCounted {
  // Copying adds through this pointer without a null check, so just objects built with a counter
  // may be copied.
  int* copies = nullptr;
  CopyCounted() = default;
  explicit CopyCounted(int* c) : copies(c) {}
  CopyCounted(const CopyCounted& other) : copies(other.copies) { ++*copies; }
  // A move takes the pointer along and leaves the counter alone, so the count grows by copies
  // only.
  CopyCounted(CopyCounted&&) noexcept = default;
  CopyCounted& operator=(const CopyCounted& other) {
    copies = other.copies;
    ++*copies;
    return *this;
  }
  CopyCounted& operator=(CopyCounted&&) noexcept = default;
};

TEST(Completer, TakenFutureGetsTheValueWithoutACopy) {
  int copies = 0;
  for (bool completedFirst : {false, true}) {
    SCOPED_TRACE(completedFirst ? "completed before awaiting" : "awaited before completing");
    Completer<CopyCounted> c;
    if (completedFirst) c.complete(CopyCounted(&copies));
    bool got = false;
    // The coroutine takes its inputs as parameters, which live in its frame. Captures would live
    // in the lambda object, a temporary that is gone by the time the later completion resumes the
    // body.
    auto take = [](Task<CopyCounted> t, bool* got) -> Task<void> {
      CopyCounted v = co_await t;
      *got = v.copies != nullptr;
    }(c.takeFuture(), &got);
    if (!completedFirst) c.complete(CopyCounted(&copies));
    EXPECT_TRUE(got);
  }
  // The counter is declared outside the loop, so zero here covers both orders of awaiting and
  // completing.
  EXPECT_EQ(copies, 0);
  // A plain future copies, as every future of the value gets its own.
  Completer<CopyCounted> shared;
  auto o = capture(shared.future());
  shared.complete(CopyCounted(&copies));
  EXPECT_GE(copies, 1);
}

TEST(WithTimeout, FinishesInTime) {
  FakeScheduler s;
  Completer<QString> op;
  auto o = capture(withTimeout(op.future(), 3s, s));
  // One millisecond short of the 3 s limit, so the timer is still pending when the value arrives.
  s.advance(2999ms);
  op.complete(QStringLiteral("written"));
  ASSERT_TRUE(o->done);
  EXPECT_EQ(o->value, QStringLiteral("written"));
  EXPECT_EQ(s.pendingCount(), 0) << "the timer is cancelled once the task finished";
}

TEST(WithTimeout, StopsTheWaitingNotTheOperation) {
  FakeScheduler s;
  Completer<void> op;
  bool operationFinished = false;
  // The completer is passed by value, yet completing the test's own copy below resumes this
  // coroutine: copies share one state.
  auto operation = [](Completer<void> op, bool* finished) -> Task<void> {
    co_await op.future();
    *finished = true;
  };
  auto o = capture(withTimeout(operation(op, &operationFinished), 3s, s));
  s.advance(3s);
  ASSERT_TRUE(o->done);
  ASSERT_TRUE(o->failedWith<TimeoutError>());
  try {
    std::rethrow_exception(o->error);
  } catch (const TimeoutError& e) {
    EXPECT_EQ(e.limit(), 3s);
  }
  op.complete();
  EXPECT_TRUE(operationFinished) << "the write waited on still completes later";
}

TEST(WithTimeout, PassesTheTasksOwnErrorOn) {
  FakeScheduler s;
  Completer<int> op;
  auto o = capture(withTimeout(op.future(), 3s, s));
  op.completeError(CustomError("permission-denied"));
  EXPECT_TRUE(o->failedWith<CustomError>());
  // Goes past the 3 s limit to show that the timeout cannot replace an error already delivered.
  s.advance(5s);
  EXPECT_TRUE(o->failedWith<CustomError>()) << "a later timeout changes nothing";
}

TEST(WhenAll, ValuesInTaskOrderWhateverTheFinishingOrder) {
  Completer<int> a, b, c;
  std::vector<Task<int>> tasks;
  tasks.push_back(a.future());
  tasks.push_back(b.future());
  tasks.push_back(c.future());
  auto o = capture(whenAll(std::move(tasks)));
  // Finishing in the order c, a, b still has to give {1, 2, 3}, since each value goes to the place
  // of its task in the list.
  c.complete(3);
  a.complete(1);
  EXPECT_FALSE(o->done);
  b.complete(2);
  ASSERT_TRUE(o->done);
  EXPECT_EQ(o->value, (std::vector<int>{1, 2, 3}));
}

TEST(WhenAll, FailsAsSoonAsOneFails) {
  Completer<void> slow, failing;
  std::vector<Task<void>> tasks;
  tasks.push_back(slow.future());
  tasks.push_back(failing.future());
  auto o = capture(whenAll(std::move(tasks)));
  failing.completeError(CustomError("x"));
  ASSERT_TRUE(o->done);
  EXPECT_TRUE(o->failedWith<CustomError>());
  slow.complete();  // finishing later is harmless
}

// With no task to finish it later, the joined task has to complete by itself, for values as well
// as for void.
TEST(WhenAll, EmptyListFinishesAtOnce) {
  auto o = capture(whenAll(std::vector<Task<int>>{}));
  ASSERT_TRUE(o->done);
  EXPECT_TRUE(o->value->empty());
  auto v = capture(whenAll(std::vector<Task<void>>{}));
  EXPECT_TRUE(v->done);
}

TEST(RunOnWorker, RunsOffTheUiThreadAndKeepsTheErrorType) {
  QThread* ui = QThread::currentThread();
  auto value = capture(runOnWorker([ui] { return QThread::currentThread() != ui ? 42 : -1; }));
  // The return type is spelled out because a lambda that just throws would be deduced as void.
  auto failing = capture(runOnWorker([]() -> int { throw CustomError("bad"); }));
  bool ran = false;
  auto voidTask = capture(runOnWorker([&ran] { ran = true; }));
  ASSERT_TRUE(test::processEventsUntil([&] { return value->done && failing->done && voidTask->done; }));
  EXPECT_EQ(value->value, 42);
  EXPECT_TRUE(failing->failedWith<CustomError>());
  EXPECT_TRUE(ran);
}

TEST(Detach, ReportsTheErrorOfAnUnawaitedTaskToTheHandler) {
  std::vector<QString> reported;
  // The setter returns the handler it replaces. It is restored at the end, as this one refers to
  // the local vector.
  auto previous = setUncaughtErrorHandler([&](std::exception_ptr e) { reported.push_back(describeError(e)); });
  Completer<void> gate;
  auto failsLater = [](Completer<void> gate) -> Task<int> {
    co_await gate.future();
    throw CustomError("lost write");
  };
  detach(failsLater(gate));
  // The task is still suspended at the gate here; the error arises once the gate opens.
  EXPECT_TRUE(reported.empty());
  gate.complete();
  EXPECT_EQ(reported, std::vector<QString>{"lost write"});

  // A throwing handler never takes the process down.
  setUncaughtErrorHandler([](std::exception_ptr) { throw std::runtime_error("handler broke"); });
  EXPECT_NO_THROW(reportUncaughtError(std::make_exception_ptr(CustomError("x"))));
  setUncaughtErrorHandler(std::move(previous));
}

}  // namespace
}  // namespace dorv::platform::async
