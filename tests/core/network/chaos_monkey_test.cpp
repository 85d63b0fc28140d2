/*
 * Checks how ChaosMonkey reads its settings and that its two wrappers hand calls through
 * unchanged. Unusable settings fall back to defaults, and enabled stays false even when values are
 * given. guardFuture forwards a value or an error, while guardStream puts off the wrapped call
 * until someone listens.
 */
#include <gtest/gtest.h>

#include <QHash>

#include "core/network/chaos_monkey.h"
#include "platform/async/completer.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using platform::async::Completer;
using platform::async::Stream;
using platform::async::StreamController;
using platform::async::Task;
using platform::async::test::capture;

TEST(ChaosMonkeyTest, ConfigurationDefaultsAndParsing) {
  const ChaosMonkeyConfig none = ChaosMonkeyConfig::fromEnvironment();
  EXPECT_FALSE(none.enabled);
  EXPECT_DOUBLE_EQ(none.packetLoss, 0.8);
  EXPECT_EQ(none.latencyMs, 5000);
  EXPECT_EQ(none.failureStatusCodes, (QList<int>{500, 502}));
  EXPECT_EQ(none.maxBackoffSeconds, 60);
  EXPECT_DOUBLE_EQ(none.probeFailureRate, 0.8);

  // 1.7 is cut to 1.0, but "inf" is refused and gives the default 0.8. In the code list blanks are
  // trimmed, "x" and 99 are dropped and the second 503 is skipped, which leaves 503 and 429 in
  // that order.
  const QHash<QString, QString> settings = {
      {"CHAOS_PACKET_LOSS", "1.7"},
      {"CHAOS_LATENCY_MS", "250"},
      {"CHAOS_FAILURE_CODES", " 503, x, 99, 503,429 "},
      {"CHAOS_MAX_BACKOFF_SECONDS", "nope"},
      {"CHAOS_PROBE_FAILURE_RATE", "inf"},
  };
  const ChaosMonkeyConfig c =
      ChaosMonkeyConfig::fromEnvironment([&](const char* name) { return settings.value(QString::fromLatin1(name)); });
  EXPECT_FALSE(c.enabled) << "this build only passes calls through";
  EXPECT_DOUBLE_EQ(c.packetLoss, 1.0);
  EXPECT_EQ(c.latencyMs, 250);
  EXPECT_EQ(c.failureStatusCodes, (QList<int>{503, 429}));
  EXPECT_EQ(c.maxBackoffSeconds, 60);
  EXPECT_DOUBLE_EQ(c.probeFailureRate, 0.8);
}

TEST(ChaosMonkeyTest, GuardFuturePassesValuesAndErrors) {
  ChaosMonkey monkey;
  Completer<int> answer;
  auto out = capture(monkey.guardFuture<int>([&] { return answer.future(); }));
  EXPECT_FALSE(out->done);
  answer.complete(7);
  EXPECT_EQ(out->value, 7);

  // The co_return is never reached, but it makes the lambda a coroutine, so the exception travels
  // in the task instead of leaving the call.
  auto failed = capture(monkey.guardFuture<void>([]() -> Task<void> {
    throw std::runtime_error("backend");
    co_return;
  }));
  EXPECT_TRUE(failed->failedWith<std::runtime_error>());
}

TEST(ChaosMonkeyTest, GuardStreamIsLazySingleSubscriptionAndCancelsTheInnerStream) {
  ChaosMonkey monkey;
  int calls = 0;
  bool innerCancelled = false;
  StreamController<int> inner;
  inner.setOnCancel([&] { innerCancelled = true; });
  Stream<int> guarded = monkey.guardStream<int>([&] {
    ++calls;
    return inner.stream();
  });
  EXPECT_EQ(calls, 0) << "nothing starts before a listener comes";
  std::vector<int> values;
  int errors = 0;
  auto sub = guarded.listen([&](const int& v) { values.push_back(v); }, [&](std::exception_ptr) { ++errors; });
  EXPECT_EQ(calls, 1);
  inner.add(1);
  inner.addError(std::make_exception_ptr(std::runtime_error("x")));
  // An error does not end the stream: this value still arrives after it.
  inner.add(2);
  EXPECT_EQ(values, (std::vector<int>{1, 2}));
  EXPECT_EQ(errors, 1);
  EXPECT_THROW(guarded.listen([](const int&) {}), platform::async::StateError);
  // Cancelling the outer subscription must reach the inner stream, or its source would keep
  // running with no listener.
  sub.cancel();
  EXPECT_TRUE(innerCancelled);
}

}  // namespace
}  // namespace dorv::core
