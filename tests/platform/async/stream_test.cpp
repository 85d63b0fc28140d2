/*
 * Pins how streams deliver values, errors and completion, and when they start and cancel their
 * sources. A source here is a function that receives a sink and returns its cancel action, which
 * lets a counting source show exactly when listening begins and ends. Values arrive synchronously,
 * so the tests assert right after a push or listen without running an event loop. The later tests
 * cover controllers, which a test feeds by hand, and the merging of two list streams.
 */
#include "platform/async/merge_list_streams.h"
#include "platform/async/stream.h"
#include "tests/platform/async/capture.h"

#include <QList>

#include <gtest/gtest.h>

namespace dorv::platform::async {
namespace {

using test::capture;

// A type of its own lets a test tell its own failure from the StateError that streams raise
// themselves.
struct CustomError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A source that counts its listens and cancels and lets the test push values.
struct CountingSource {
  int listens = 0;
  int cancels = 0;
  std::vector<Sink<int>> sinks;

  Stream<int> stream(bool broadcast = false) {
    // The source and its cancel action both keep a pointer to this object, so it must outlive the
    // subscriptions. The tests declare it before them for that reason.
    auto source = [this](Sink<int> sink) -> std::function<void()> {
      ++listens;
      sinks.push_back(sink);
      return [this] { ++cancels; };
    };
    return broadcast ? Stream<int>::createBroadcast(source) : Stream<int>::create(source);
  }
  void push(int v) {
    // Sinks stay in the list after a cancel, so a push still reaches them. This is what lets a
    // test show that a cancelled listener hears nothing.
    for (auto& s : sinks) s.add(v);
  }
};

TEST(Stream, IsLazyAndCancellingADerivedStreamCancelsItsSource) {
  CountingSource src;
  // For the pushes below, 1 becomes 10 and fails the test v > 10, while 2 and 3 pass as 20 and 30.
  auto derived = src.stream().map([](int v) { return v * 10; }).where([](int v) { return v > 10; });
  EXPECT_EQ(src.listens, 0) << "nothing starts before the first listen";
  std::vector<int> seen;
  Subscription sub = derived.listen([&](const int& v) { seen.push_back(v); });
  EXPECT_EQ(src.listens, 1);
  src.push(1);
  src.push(2);
  src.push(3);
  EXPECT_EQ(seen, (std::vector<int>{20, 30}));
  sub.cancel();
  EXPECT_EQ(src.cancels, 1);
  src.push(4);
  EXPECT_EQ(seen.size(), 2u) << "no events after cancel";
  EXPECT_FALSE(sub.isActive());
}

TEST(Stream, DroppingTheSubscriptionCancels) {
  CountingSource src;
  {
    Subscription sub = src.stream().listen([](const int&) {});
    EXPECT_TRUE(sub.isActive());
  }
  EXPECT_EQ(src.cancels, 1);
}

TEST(Stream, SingleSubscriptionRefusesASecondListenBroadcastDoesNot) {
  CountingSource src;
  auto single = src.stream();
  Subscription first = single.listen([](const int&) {});
  EXPECT_THROW(single.listen([](const int&) {}), StateError);
  auto broadcast = src.stream(true);
  Subscription a = broadcast.listen([](const int&) {});
  Subscription b = broadcast.listen([](const int&) {});
  // One listen comes from the single stream, as the refused attempt never reaches the source, and
  // two from the broadcast stream, which starts the source anew for each listener.
  EXPECT_EQ(src.listens, 3);
}

TEST(Stream, DistinctLeavesOutRepeatsOnly) {
  std::vector<int> seen;
  // A value is compared with the one just before it, not with all earlier ones, so the 1 after the
  // 2s is delivered again.
  auto sub = Stream<int>::fromList({1, 1, 2, 2, 1, 3, 3}).distinct().listen([&](const int& v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 3}));
}

TEST(Stream, ErrorsInOperatorsAndSourcesReachTheListener) {
  std::vector<QString> errors;
  bool done = false;
  // An exception thrown in an operator becomes an error event. It does not escape from listen, and
  // the stream still completes afterwards.
  auto sub = Stream<int>::fromList({1, 2})
                 .map([](int v) -> int {
                   if (v == 2) throw CustomError("bad value");
                   return v;
                 })
                 .listen([](const int&) {}, [&](std::exception_ptr e) { errors.push_back(describeError(e)); },
                         [&] { done = true; });
  EXPECT_EQ(errors, std::vector<QString>{"bad value"});
  EXPECT_TRUE(done);
}

TEST(Stream, UnhandledErrorGoesToTheUncaughtErrorHandler) {
  int reported = 0;
  // The handler is shared by the whole process and this one refers to a local counter, so the
  // previous handler has to be put back before the test returns.
  auto previous = setUncaughtErrorHandler([&](std::exception_ptr) { ++reported; });
  auto sub = Stream<int>::error(std::make_exception_ptr(CustomError("x"))).listen([](const int&) {});
  EXPECT_EQ(reported, 1);
  setUncaughtErrorHandler(std::move(previous));
}

TEST(Stream, AListenerMayCancelItselfWhileReceiving) {
  auto controller = StreamController<int>::broadcast();
  std::vector<int> seen;
  // Declared ahead of the listen call because the listener refers to it. A broadcast controller
  // sends nothing until add is called, so it is assigned by the time the first value arrives.
  Subscription sub;
  sub = controller.stream().listen([&](const int& v) {
    seen.push_back(v);
    sub.cancel();
  });
  controller.add(1);
  controller.add(2);
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_FALSE(controller.hasListener());
}

TEST(Stream, FirstAwaitsTheFirstValueThenCancels) {
  CountingSource src;
  auto first = capture(src.stream().first());
  EXPECT_FALSE(first->done);
  src.push(5);
  ASSERT_TRUE(first->done);
  EXPECT_EQ(first->value, 5);
  EXPECT_EQ(src.cancels, 1);

  // The list delivers its values during the listen call itself, so first() must accept a value
  // that comes that early and ignore the 10 after it.
  auto synchronous = capture(Stream<int>::fromList({9, 10}).first());
  EXPECT_EQ(synchronous->value, 9);

  // A stream that ends without a value leaves first() nothing to return, so it fails with
  // StateError; an error of the stream itself is passed on with its own type.
  auto empty = capture(Stream<int>::empty().first());
  EXPECT_TRUE(empty->failedWith<StateError>());
  auto failing = capture(Stream<int>::error(std::make_exception_ptr(CustomError("x"))).first());
  EXPECT_TRUE(failing->failedWith<CustomError>());
}

TEST(StreamController, SingleBuffersUntilListenedAndCallsListenHooks) {
  StreamController<QString> c;
  int onListen = 0, onCancel = 0;
  c.setOnListen([&] { ++onListen; });
  c.setOnCancel([&] { ++onCancel; });
  // Events added before anyone listens are kept, and the error keeps its place between the two
  // values.
  c.add("a");
  c.addError(CustomError("e"));
  c.add("b");
  QStringList log;
  bool done = false;
  auto sub = c.stream().listen([&](const QString& v) { log << v; },
                               [&](std::exception_ptr e) { log << "error:" + describeError(e); }, [&] { done = true; });
  EXPECT_EQ(log, (QStringList{"a", "error:e", "b"}));
  EXPECT_EQ(onListen, 1);
  c.add("c");
  c.close();
  EXPECT_EQ(log.last(), "c");
  EXPECT_TRUE(done);
  // Closing runs the cancel hook although the subscription is still held, so cleanup placed there
  // also happens on normal completion.
  EXPECT_EQ(onCancel, 1);
  EXPECT_THROW(c.add("late"), StateError);
  // Closing does not free a single-subscription stream for a second listener.
  EXPECT_THROW(c.stream().listen([](const QString&) {}), StateError);
}

TEST(StreamController, BroadcastDeliversToCurrentListenersOnly) {
  auto c = StreamController<int>::broadcast();
  c.add(0);  // nobody listens: dropped
  std::vector<int> a, b;
  auto subA = c.stream().listen([&](const int& v) { a.push_back(v); });
  c.add(1);
  auto subB = c.stream().listen([&](const int& v) { b.push_back(v); });
  c.add(2);
  subA.cancel();
  c.add(3);
  // The first listener leaves before 3 and the second joins after 1, so they share just the 2.
  EXPECT_EQ(a, (std::vector<int>{1, 2}));
  EXPECT_EQ(b, (std::vector<int>{2, 3}));
  int doneCount = 0;
  auto subC = c.stream().listen([](const int&) {}, {}, [&] { ++doneCount; });
  c.close();
  EXPECT_EQ(doneCount, 1);
  EXPECT_FALSE(c.hasListener());
}

TEST(MergeListStreams, JoinsTheLatestListsOnceBothSidesSpoke) {
  StreamController<QList<QString>> primary, secondary;
  std::vector<QList<QString>> seen;
  std::vector<QString> errors;
  auto sub = mergeListStreams(primary.stream(), secondary.stream())
                 .listen([&](const QList<QString>& l) { seen.push_back(l); },
                         [&](std::exception_ptr e) { errors.push_back(describeError(e)); });
  primary.add({"a"});
  EXPECT_TRUE(seen.empty()) << "nothing until the secondary has spoken";
  // An error counts as the secondary having spoken: its side is taken as an empty list, and the
  // waiting primary list goes out.
  secondary.addError(CustomError("secondary down"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.back(), QList<QString>{"a"});
  EXPECT_TRUE(errors.empty()) << "errors of the secondary are swallowed";
  secondary.add({"b"});
  EXPECT_EQ(seen.back(), (QList<QString>{"a", "b"}));
  primary.add({"c", "d"});
  // A new primary list replaces the old one and stands before the latest secondary list, whatever
  // the order of arrival.
  EXPECT_EQ(seen.back(), (QList<QString>{"c", "d", "b"}));
  primary.addError(CustomError("primary down"));
  EXPECT_EQ(errors, std::vector<QString>{"primary down"});
  primary.close();
  // After the primary has closed, its last list c, d is still joined with new secondary lists,
  // here an empty one.
  secondary.add({});
  EXPECT_EQ(seen.back(), (QList<QString>{"c", "d"})) << "a closed source does not end the merge";
  sub.cancel();
  EXPECT_FALSE(secondary.hasListener());
}

}  // namespace
}  // namespace dorv::platform::async
