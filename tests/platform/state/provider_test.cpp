/*
 * Tests the container that builds provider values on demand, keeps one state per provider and key,
 * rebuilds dependants when something they watch changes, and disposes states. Nothing waits on
 * real time: futures are completed by hand, streams are fed through controllers, and auto-dispose
 * checks run when the posted events are processed. The provider objects are shared between tests
 * while the state lives in a container, so each test makes its own. Build counters and logs next
 * to the providers are plain globals, and tests that compare them clear them first. Most graphs
 * hang off one integer provider that starts at 1.
 */
#include "platform/async/completer.h"
#include "platform/state/future_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"
#include "platform/state/stream_provider.h"
#include "tests/platform/async/capture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace dorv::platform::state {
namespace {

using async::Completer;
using async::StreamController;
using async::Task;

// A type of its own, so the tests can see that an error keeps its type on the way through builds,
// futures and streams.
struct CustomError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs the posted "end of event" work (auto-dispose checks) without waiting for anything.
void endOfEvent() { QCoreApplication::processEvents(); }

// ----- a diamond: a -> b, a -> c, (b, c) -> d -----

class CounterNotifier : public Notifier<int> {
 public:
  // Each container starts from 1, whatever other containers have set.
  int build(Ref&) { return 1; }
  void set(int v) { setState(v); }
};
inline const auto aProvider = NotifierProvider<CounterNotifier>();
inline int bBuilds = 0, cBuilds = 0, dBuilds = 0;
// The pair of inputs that each build of d saw, in order; a build with one old and one new input
// would leave its trace here even if a later build corrected the sum.
inline std::vector<std::pair<int, int>> dSaw;
inline const auto bProvider = Provider<int>([](Ref& ref) {
  ++bBuilds;
  return ref.watch(aProvider) * 10;
});
inline const auto cProvider = Provider<int>([](Ref& ref) {
  ++cBuilds;
  return ref.watch(aProvider) * 100;
});
// With a = 1 this gives 10 + 100 = 110, with a = 2 it gives 20 + 200 = 220.
inline const auto dProvider = Provider<int>([](Ref& ref) {
  ++dBuilds;
  const int b = ref.watch(bProvider);
  const int c = ref.watch(cProvider);
  dSaw.emplace_back(b, c);
  return b + c;
});

TEST(ProviderGraph, DiamondRecomputesOnceWithConsistentInputs) {
  // Globals keep their values when the tests run again in the same process.
  bBuilds = cBuilds = dBuilds = 0;
  dSaw.clear();
  ProviderContainer container;
  std::vector<int> heard;
  // Keeps d in use, so a change of a is worked through inside set(). Without the immediate flag
  // the first value, 110, is not reported.
  auto sub = container.listen(dProvider, [&](const int*, const int& next) { heard.push_back(next); });
  EXPECT_EQ(container.read(dProvider), 110);
  container.notifier(aProvider).set(2);
  // Nothing is read between set() and these checks: the rebuilds have already happened when it
  // returns.
  EXPECT_EQ(bBuilds, 2);
  EXPECT_EQ(cBuilds, 2);
  EXPECT_EQ(dBuilds, 2) << "d recomputes once per change of a";
  EXPECT_EQ(dSaw.back(), std::make_pair(20, 200)) << "never a mix of old b and new c";
  EXPECT_EQ(heard, std::vector<int>{220});
  container.notifier(aProvider).set(2);
  EXPECT_EQ(dBuilds, 2) << "an equal state notifies nobody";
}

inline int parityBuilds = 0;
// A filter in the middle of the chain: 1 and 3 both give false, and only 4 changes the result.
inline const auto parityProvider = Provider<bool>([](Ref& ref) {
  ++parityBuilds;
  return ref.watch(aProvider) % 2 == 0;
});
inline int labelBuilds = 0;
inline const auto labelProvider = Provider<QString>([](Ref& ref) {
  ++labelBuilds;
  return ref.watch(parityProvider) ? QStringLiteral("even") : QStringLiteral("odd");
});

TEST(ProviderGraph, EqualIntermediateValuesStopThePropagation) {
  parityBuilds = labelBuilds = 0;
  ProviderContainer container;
  int heard = 0;
  auto sub = container.listen(labelProvider, [&](const QString*, const QString&) { ++heard; });
  EXPECT_EQ(container.read(labelProvider), "odd");
  container.notifier(aProvider).set(3);
  // Parity has to be built again to learn that it did not change; the propagation stops after it,
  // not before it.
  EXPECT_EQ(parityBuilds, 2);
  EXPECT_EQ(labelBuilds, 1) << "parity stayed false: label is not recomputed";
  EXPECT_EQ(heard, 0);
  container.notifier(aProvider).set(4);
  EXPECT_EQ(labelBuilds, 2);
  EXPECT_EQ(heard, 1);
}

TEST(ProviderGraph, ListenerGetsPreviousAndNextAndCanFireImmediately) {
  ProviderContainer container;
  std::vector<std::pair<std::optional<int>, int>> heard;
  auto sub = container.listen(
      aProvider,
      [&](const int* previous, const int& next) {
        // previous is null when there is no earlier value, as in the immediate call; it is stored
        // as an empty optional.
        heard.emplace_back(previous ? std::optional<int>(*previous) : std::nullopt, next);
      },
      true);
  container.notifier(aProvider).set(5);
  sub.close();
  container.notifier(aProvider).set(6);
  // The immediate call reports 1 without a predecessor, set(5) reports 1 to 5, and set(6) comes
  // after the close and is not heard.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_pair(std::optional<int>(), 1));
  EXPECT_EQ(heard[1], std::make_pair(std::optional<int>(1), 5));
}

// ----- overrides and disposal order -----

inline std::vector<QString> disposalLog;
inline const auto firstProvider = Provider<int>([](Ref& ref) {
  ref.onDispose([] { disposalLog.push_back("first"); });
  return 1;
});
// The hook is registered before first is watched, but disposal follows the order in which the
// states were created, not the order of the hooks within a build.
inline const auto secondProvider = Provider<int>([](Ref& ref) {
  ref.onDispose([] { disposalLog.push_back("second"); });
  return ref.watch(firstProvider) + 1;
});
inline const auto thirdProvider = Provider<int>([](Ref& ref) {
  ref.onDispose([] { disposalLog.push_back("third"); });
  return 3;
});

TEST(ProviderContainer, DisposesInReverseOrderOfCreation) {
  disposalLog.clear();
  {
    ProviderContainer container;
    container.read(thirdProvider);
    container.read(secondProvider);  // creates second, then first
  }
  // Creation order is third, second, first: second counts as created when its build starts, before
  // it pulls in first. The reverse of that is also safe for dependants only in the sense tested
  // here, namely that the order is fixed.
  EXPECT_EQ(disposalLog, (std::vector<QString>{"first", "second", "third"}));
}

TEST(ProviderContainer, OverridesReplaceProvidersAndFamilies) {
  static const auto nameFamily =
      Provider<QString>::family<int>([](Ref&, const int& id) { return QString::number(id); });
  // Overrides belong to this container only. A single provider can be given a fixed value or
  // another notifier, and a family gets a builder that still receives the key; the plain container
  // below keeps the original.
  ProviderContainer container({
      thirdProvider.overrideWithValue(30),
      aProvider.overrideWith([] {
        struct Fake : CounterNotifier {};
        return std::make_unique<Fake>();
      }),
      nameFamily.overrideWith([](Ref&, const int& id) { return "user " + QString::number(id); }),
  });
  EXPECT_EQ(container.read(thirdProvider), 30);
  EXPECT_EQ(container.read(nameFamily(7)), "user 7");
  ProviderContainer plain;
  EXPECT_EQ(plain.read(nameFamily(7)), "7");
}

TEST(ProviderContainer, AFailingBuildRethrowsOnReadAndRecoversOnRebuild) {
  static bool fail = true;
  static const auto flaky = Provider<int>([](Ref& ref) {
    // Watched before the throw, so the failed build still depends on a and a change of a triggers
    // the next attempt.
    ref.watch(aProvider);
    if (fail) throw CustomError("not yet");
    return 1;
  });
  ProviderContainer container;
  std::vector<QString> errors;
  auto sub = container.listen(
      flaky, [](const int*, const int&) {}, false,
      [&](std::exception_ptr e) { errors.push_back(async::describeError(e)); });
  // The failure is kept as the state, and reading throws it with its original type.
  EXPECT_THROW(container.read(flaky), CustomError);
  fail = false;
  container.notifier(aProvider).set(9);
  EXPECT_EQ(container.read(flaky), 1);
  fail = true;
  container.notifier(aProvider).set(10);
  // Only the failure caused by set(10) is reported to the error callback. The first build failed
  // as the listener was being added, and its error surfaces through read() instead.
  EXPECT_EQ(errors, std::vector<QString>{"not yet"});
  fail = false;
}

// ----- families and auto-dispose -----

inline std::vector<QString> familyLog;
inline const auto wallNameProvider = Provider<QString>::family<QString>::autoDispose([](Ref& ref, const QString& id) {
  familyLog.push_back("build " + id);
  // id is captured by value because the hook runs long after the build, and its key argument, are
  // gone.
  ref.onDispose([id] { familyLog.push_back("dispose " + id); });
  return "wall " + id;
});

TEST(Family, MembersAreKeyedAndDisposedAfterTheirLastListenerLeaves) {
  familyLog.clear();
  ProviderContainer container;
  auto a1 = container.listen(wallNameProvider("a"), [](const QString*, const QString&) {});
  // Built from a different kind of literal on purpose: keys are compared by value, so this joins
  // the state of the first listener.
  auto a2 = container.listen(wallNameProvider(QStringLiteral("a")), [](const QString*, const QString&) {});
  auto b = container.listen(wallNameProvider("b"), [](const QString*, const QString&) {});
  EXPECT_EQ(container.read(wallNameProvider("a")), "wall a");
  EXPECT_EQ(familyLog, (std::vector<QString>{"build a", "build b"})) << "one state per key";
  a1.close();
  endOfEvent();
  EXPECT_TRUE(container.exists(wallNameProvider("a"))) << "a still has a listener";
  a2.close();
  EXPECT_TRUE(container.exists(wallNameProvider("a"))) << "disposed at the end of the event, not at once";
  // Closing the last listener only posts a check; processing the events runs it and disposes the
  // state.
  endOfEvent();
  EXPECT_FALSE(container.exists(wallNameProvider("a")));
  EXPECT_TRUE(container.exists(wallNameProvider("b")));
  EXPECT_EQ(familyLog.back(), "dispose a");
}

TEST(Family, ReplacingTheListenerWithinOneEventKeepsTheState) {
  familyLog.clear();
  ProviderContainer container;
  auto first = container.listen(wallNameProvider("x"), [](const QString*, const QString&) {});
  first.close();
  // The check posted by the close has not run yet. When it does, it finds this listener and leaves
  // the state alone, so the log shows one build and no disposal.
  auto second = container.listen(wallNameProvider("x"), [](const QString*, const QString&) {});
  endOfEvent();
  EXPECT_EQ(familyLog, std::vector<QString>{"build x"});
}

TEST(Family, TupleAndIntegerKeys) {
  static const auto pairProvider = Provider<QString>::family<std::tuple<QString, int>>(
      [](Ref&, const std::tuple<QString, int>& k) { return std::get<0>(k) + QString::number(std::get<1>(k)); });
  static const auto intProvider = Provider<int>::family<int>([](Ref&, const int& k) { return k * 2; });
  ProviderContainer container;
  EXPECT_EQ(container.read(pairProvider({"r", 1})), "r1");
  EXPECT_EQ(container.read(pairProvider({"r", 2})), "r2");
  EXPECT_EQ(container.read(intProvider(21)), 42);
  // One state per key across both families: ("r", 1), ("r", 2) and 21.
  EXPECT_EQ(container.stateCount(), 3);
}

TEST(AutoDispose, KeepAliveHoldsTheStateUntilClosed) {
  // Static, so that the provider's lambda can store the link without a capture and the test can
  // close it later.
  static KeepAliveLink link;
  static const auto cached = Provider<int>::autoDispose([](Ref& ref) {
    link = ref.keepAlive();
    return 1;
  });
  ProviderContainer container;
  // A read leaves no listener behind, so after the events are processed only the link can be
  // holding the state.
  container.read(cached);
  endOfEvent();
  EXPECT_TRUE(container.exists(cached));
  link.close();
  endOfEvent();
  EXPECT_FALSE(container.exists(cached));
}

// Only outer has a listener; inner is held solely by outer watching it. Closing the listener
// therefore has to release both, one after the other.
TEST(AutoDispose, DisposingADependantReleasesItsDependencies) {
  static const auto inner = Provider<int>::autoDispose([](Ref&) { return 1; });
  static const auto outer = Provider<int>::autoDispose([](Ref& ref) { return ref.watch(inner) + 1; });
  ProviderContainer container;
  auto sub = container.listen(outer, [](const int*, const int&) {});
  endOfEvent();
  EXPECT_TRUE(container.exists(inner));
  sub.close();
  endOfEvent();  // outer goes, which leaves inner unused
  endOfEvent();
  EXPECT_FALSE(container.exists(outer));
  EXPECT_FALSE(container.exists(inner));
}

// ----- future providers -----

inline std::vector<Completer<QString>> loads;
// Watching a gives the tests a second way to reload besides invalidate().
inline const auto loadProvider = FutureProvider<QString>([](Ref& ref) {
  ref.watch(aProvider);
  loads.emplace_back();
  return loads.back().future();
});

TEST(FutureProvider, LoadingThenDataThenReloadingWithPreviousData) {
  loads.clear();
  ProviderContainer container;
  auto sub = container.listen(loadProvider, [](const AsyncValue<QString>*, const AsyncValue<QString>&) {});
  auto v = container.read(loadProvider);
  EXPECT_TRUE(v.isLoading());
  EXPECT_FALSE(v.hasValue());
  loads[0].complete(QStringLiteral("one"));
  // No events are processed in between: complete() delivers the value into the state directly.
  v = container.read(loadProvider);
  EXPECT_FALSE(v.isLoading());
  EXPECT_EQ(v.value(), "one");
  container.invalidate(loadProvider);
  v = container.read(loadProvider);
  EXPECT_TRUE(v.isReloading());
  EXPECT_EQ(*v.valueOrNull(), "one") << "previous data kept while reloading";
  // During a reload that still has a value, when() takes the data branch, so the spinner is shown
  // only when there is nothing else to show.
  const QString shown = v.when([](const QString& s) { return s; }, [] { return QStringLiteral("spinner"); },
                               [](std::exception_ptr) { return QStringLiteral("error"); });
  EXPECT_EQ(shown, "one");
}

TEST(FutureProvider, AStaleLoadNeverOverwritesANewerOne) {
  loads.clear();
  ProviderContainer container;
  auto sub = container.listen(loadProvider, [](const AsyncValue<QString>*, const AsyncValue<QString>&) {});
  container.read(loadProvider);
  container.invalidate(loadProvider);  // while loading
  // Because there is a listener, invalidate() starts the second load at once, with no read needed.
  ASSERT_EQ(loads.size(), 2u);
  // The newer load settles first. The old one then completes with nobody interested, and its
  // result must be dropped.
  loads[1].complete(QStringLiteral("new"));
  loads[0].complete(QStringLiteral("old"));
  EXPECT_EQ(container.read(loadProvider).value(), "new");
}

TEST(FutureProvider, ErrorsSurfaceAsAsyncValueErrorsKeepingPreviousData) {
  loads.clear();
  ProviderContainer container;
  auto sub = container.listen(loadProvider, [](const AsyncValue<QString>*, const AsyncValue<QString>&) {});
  container.read(loadProvider);
  loads[0].complete(QStringLiteral("good"));
  // The reload starts inside set(), so loads[1] exists on the next line.
  container.notifier(aProvider).set(77);  // a watched provider changed: reload
  loads[1].completeError(CustomError("unavailable"));
  const auto v = container.read(loadProvider);
  EXPECT_TRUE(v.hasError());
  EXPECT_FALSE(v.isLoading());
  EXPECT_EQ(*v.valueOrNull(), "good");
  // The earlier value is reachable only through valueOrNull(); value() throws the stored error.
  EXPECT_THROW(v.value(), CustomError);
  // An error takes precedence over the kept value here, unlike a reload, where the kept value
  // wins.
  const QString shown =
      v.when([](const QString&) { return QStringLiteral("data"); }, [] { return QStringLiteral("loading"); },
             [](std::exception_ptr e) { return async::describeError(e); });
  EXPECT_EQ(shown, "unavailable");
}

TEST(FutureProvider, ResultsAfterDisposalHaveNoEffect) {
  loads.clear();
  int heard = 0;
  {
    ProviderContainer container;
    auto sub = container.listen(loadProvider, [&](const AsyncValue<QString>*, const AsyncValue<QString>&) { ++heard; });
    container.read(loadProvider);
  }
  // The completer lives in the global list and so outlasts the container that was waiting for it.
  loads[0].complete(QStringLiteral("late"));  // must neither crash nor notify
  EXPECT_EQ(heard, 0);
}

TEST(FutureProvider, FutureOfAwaitsTheSettledValueAndWatchFutureChainsLoads) {
  static Completer<int> base;
  static const auto baseProvider = FutureProvider<int>([](Ref&) { return base.future(); });
  // Awaiting watchFuture() both waits for the source and registers the dependency, which is why
  // invalidating the source later reloads this provider too.
  static const auto doubledProvider =
      FutureProvider<int>([](Ref& ref) -> Task<int> { co_return 2 * co_await watchFuture(ref, baseProvider); });
  // A completer settles one load only, so a fresh one has to be in place before the provider
  // builds and takes its future.
  base = Completer<int>();
  ProviderContainer container;
  auto doubled = async::test::capture(futureOf(container, doubledProvider));
  EXPECT_FALSE(doubled->done);
  base.complete(21);
  ASSERT_TRUE(doubled->done);
  EXPECT_EQ(doubled->value, 42);
  EXPECT_EQ(container.read(doubledProvider).value(), 42);

  // Replaced before invalidate(), since the rebuild asks base for its future.
  base = Completer<int>();
  container.invalidate(baseProvider);
  EXPECT_TRUE(container.read(doubledProvider).isReloading()) << "the dependant reloads with its source";
  // The error is thrown at the co_await in the dependant, skips the doubling and becomes the
  // dependant's own error.
  base.completeError(CustomError("offline"));
  EXPECT_TRUE(container.read(doubledProvider).hasError());
  auto failed = async::test::capture(futureOf(container, doubledProvider));
  EXPECT_TRUE(failed->failedWith<CustomError>());
}

// ----- stream providers -----

TEST(StreamProvider, FollowsTheStreamAndCancelsOnDisposal) {
  // The provider is static and outlives this test's controller, so it reaches it through a pointer
  // that is set before each container builds.
  static StreamController<int>* controller = nullptr;
  static const auto liveProvider = StreamProvider<int>([](Ref&) { return controller->stream(); });
  auto c = StreamController<int>::broadcast();
  controller = &c;
  {
    ProviderContainer container;
    std::vector<int> heard;
    auto sub = container.listen(liveProvider, [&](const AsyncValue<int>*, const AsyncValue<int>& next) {
      // Skips the states that have no value yet.
      if (next.hasValue()) heard.push_back(*next.valueOrNull());
    });
    EXPECT_TRUE(container.read(liveProvider).isLoading());
    EXPECT_TRUE(c.hasListener());
    c.add(1);
    c.add(1);  // equal: no notification
    c.add(2);
    c.addError(CustomError("down"));
    EXPECT_TRUE(container.read(liveProvider).hasError());
    EXPECT_EQ(*container.read(liveProvider).valueOrNull(), 2);
    // The second 1 equals the state and is not reported. The error is reported, and as it keeps
    // the last value, 2 appears twice.
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 2}));
  }
  EXPECT_FALSE(c.hasListener()) << "container disposal cancels the subscription";
}

TEST(StreamProvider, RebuildListensToTheNewStreamAndCancelsTheOld) {
  static std::vector<StreamController<int>> controllers;
  // Each build opens a new controller, so a change of a leaves the old stream at index 0 and the
  // new one at index 1.
  static const auto perA = StreamProvider<int>([](Ref& ref) {
    ref.watch(aProvider);
    controllers.push_back(StreamController<int>::broadcast());
    return controllers.back().stream();
  });
  controllers.clear();
  // Room for more builds than the test makes, so the controllers are not moved while their streams
  // are in use.
  controllers.reserve(4);
  ProviderContainer container;
  auto sub = container.listen(perA, [](const AsyncValue<int>*, const AsyncValue<int>&) {});
  controllers[0].add(5);
  container.notifier(aProvider).set(123);
  ASSERT_EQ(controllers.size(), 2u);
  EXPECT_FALSE(controllers[0].hasListener());
  // The new stream has not delivered anything yet: the value 5 from the old one stays visible
  // until 6 arrives.
  const auto v = container.read(perA);
  EXPECT_TRUE(v.isReloading());
  EXPECT_EQ(*v.valueOrNull(), 5);
  controllers[1].add(6);
  EXPECT_EQ(container.read(perA).value(), 6);
}

// ----- async notifier -----

class WallsNotifier : public AsyncNotifier<QStringList> {
 public:
  Task<QStringList> build(Ref&) {
    // Lets a test hold the first load open and decide when it ends.
    co_await gate.future();
    co_return QStringList{"w1"};
  }
  // An asynchronous method that outlives its container must not touch it.
  Task<void> addLater(Completer<void> gate, bool* touched) {
    // Taken before the first suspension and kept in the coroutine itself, so the check after the
    // wait does not need this, which may be gone by then. The gate is likewise a parameter by
    // value; it hides the static member of the same name.
    auto mounted = this->mounted();
    co_await gate.future();
    if (!mounted) co_return;
    *touched = true;
    add("late");
  }
  void add(const QString& wall) {
    // Works on a copy and starts from an empty list when no value has loaded, since value() is
    // only usable with one.
    QStringList next = state().hasValue() ? state().value() : QStringList{};
    next << wall;
    setState(AsyncValue<QStringList>::data(next));
  }
  // Static, so a test can set it before the container creates the notifier. Tests have to replace
  // it first, as a gate completed earlier would let the build through at once.
  static inline Completer<void> gate;
};
inline const auto wallsProvider = AsyncNotifierProvider<WallsNotifier>();

TEST(AsyncNotifierProvider, BuildsAsynchronouslyAndMethodsChangeTheState) {
  WallsNotifier::gate = Completer<void>();
  ProviderContainer container;
  EXPECT_TRUE(container.read(wallsProvider).isLoading());
  WallsNotifier::gate.complete();
  EXPECT_EQ(container.read(wallsProvider).value(), QStringList{"w1"});
  container.notifier(wallsProvider).add("w2");
  EXPECT_EQ(container.read(wallsProvider).value(), (QStringList{"w1", "w2"}));
}

// ----- families of every kind, as features declare them -----

class TallyNotifier : public Notifier<int> {
 public:
  // The key reaches the notifier through build(): "abc" starts at 3, and one bump makes it 4.
  int build(Ref&, const QString& key) { return key.size(); }
  void bump() { setState(state() + 1); }
};
inline const auto tallyProvider = NotifierProvider<TallyNotifier>::family<QString>();
// An empty optional is a proper value here: "none" ends in a loaded state that holds nullopt, not
// in a state without a value.
inline const auto optionalNameProvider =
    StreamProvider<std::optional<QString>>::family<QString>::autoDispose([](Ref&, const QString& id) {
      return async::Stream<std::optional<QString>>::value(id == "none" ? std::nullopt : std::optional(id));
    });
inline const auto pairFutureProvider = FutureProvider<int>::family<std::pair<int, int>>(
    [](Ref&, const std::pair<int, int>& k) -> Task<int> { co_return k.first + k.second; });

TEST(Family, EveryKindCanBeAFamily) {
  ProviderContainer container;
  // Asking for the notifier is enough to build its state; nothing has read it before.
  container.notifier(tallyProvider("abc")).bump();
  EXPECT_EQ(container.read(tallyProvider("abc")), 4);
  EXPECT_EQ(container.read(tallyProvider("a")), 1) << "each key has its own notifier";
  auto sub = container.listen(optionalNameProvider("none"), [](const auto*, const auto&) {});
  EXPECT_EQ(container.read(optionalNameProvider("none")).value(), std::nullopt);
  EXPECT_EQ(container.read(optionalNameProvider("w")).value(), std::optional<QString>("w"));
  EXPECT_EQ(container.read(pairFutureProvider({2, 3})).value(), 5);
}

// Keys 0 and 1 watch each other: building 0 asks for 1, which asks for 0 while that is still being
// built.
const Provider<int>::family<int> cycleProvider([](Ref& ref, const int& k) {
  return ref.watch(cycleProvider(1 - k)) + 1;
});

TEST(ProviderGraph, ACycleIsAnErrorNotACrash) {
  ProviderContainer container;
  EXPECT_THROW(container.read(cycleProvider(0)), std::logic_error);
}

TEST(ProviderGraph, AChangeUndoneWithinOneUpdateIsNotHeard) {
  static const auto flip = Provider<int>([](Ref& ref) {
    ref.listen(aProvider, [&ref](const int*, const int& next) {
      // The condition also ends the recursion: the nested set(1) calls this listener again with 1,
      // which does nothing.
      if (next == 99) ref.notifier(aProvider).set(1);  // undone before anyone hears of it
    });
    return 0;
  });
  ProviderContainer container;
  // Builds flip first, so that its listener on a is in place before the test's own and can put the
  // value back before that one is called.
  container.read(flip);
  int heard = 0;
  auto sub = container.listen(aProvider, [&](const int*, const int&) { ++heard; });
  container.notifier(aProvider).set(99);
  EXPECT_EQ(container.read(aProvider), 1);
  EXPECT_EQ(heard, 0);
}

TEST(ProviderGraph, ListenersMayChangeOtherStatesWhileNotified) {
  // A second provider of the same notifier class has a state of its own, separate from a.
  static const auto mirror = NotifierProvider<CounterNotifier>();
  ProviderContainer container;
  auto copy =
      container.listen(aProvider, [&](const int*, const int& next) { container.notifier(mirror).set(next * 2); });
  std::vector<int> mirrored;
  auto watchMirror = container.listen(mirror, [&](const int*, const int& next) { mirrored.push_back(next); });
  container.notifier(aProvider).set(21);
  EXPECT_EQ(mirrored, std::vector<int>{42});
  // The 42 is discarded and build() gives 1 again.
  EXPECT_EQ(container.refresh(mirror), 1) << "refresh builds the state again";
}

TEST(AsyncNotifierProvider, MethodsSeeWhetherTheNotifierIsStillMounted) {
  WallsNotifier::gate = Completer<void>();
  // Completed in advance, so the walls load without waiting and only the gate passed to addLater()
  // holds anything up.
  WallsNotifier::gate.complete();
  Completer<void> gate;
  bool touched = false;
  {
    ProviderContainer container;
    // Runs up to its gate and stays suspended there while the container and the notifier are
    // destroyed.
    async::detach(container.notifier(wallsProvider).addLater(gate, &touched));
  }
  // Resumes the coroutine after its notifier has gone; it has to return before touching the state
  // or the flag.
  gate.complete();
  EXPECT_FALSE(touched);
  ProviderContainer container;
  Completer<void> second;
  async::detach(container.notifier(wallsProvider).addLater(second, &touched));
  second.complete();
  EXPECT_TRUE(touched);
  // This notifier is still mounted, so "late" is added after the loaded "w1".
  EXPECT_EQ(container.read(wallsProvider).value(), (QStringList{"w1", "late"}));
}

// ----- ref.listen inside providers -----

TEST(Ref, ListenInsideAProviderEndsWithItsBuild) {
  static std::vector<int> seen;
  static const auto logger = Provider<int>::autoDispose([](Ref& ref) {
    // Unlike watch(), listen() does not rebuild the provider on a change; the callback just runs,
    // and the subscription belongs to this build.
    ref.listen(aProvider, [](const int*, const int& next) { seen.push_back(next); });
    return 0;
  });
  seen.clear();
  ProviderContainer container;
  auto sub = container.listen(logger, [](const int*, const int&) {});
  container.notifier(aProvider).set(40);
  sub.close();
  endOfEvent();
  // By now the logger has been disposed and its inner listener with it, so 41 must not reach seen.
  container.notifier(aProvider).set(41);
  EXPECT_EQ(seen, std::vector<int>{40});
}

}  // namespace
}  // namespace dorv::platform::state
