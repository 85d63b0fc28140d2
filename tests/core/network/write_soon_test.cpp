/*
 * Checks two asynchronous helpers: one waits a limited time for a write and reports whether it
 * finished, the other joins two streams of lists. A completer plays the write, so each test
 * decides when it succeeds or fails, relative to a fake clock that moves only when advanced.
 */
#include <gtest/gtest.h>

#include "core/network/write_soon.h"
#include "core/utils/merge_streams.h"
#include "platform/async/completer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/docdb/error.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using namespace std::chrono_literals;
using platform::async::Completer;
using platform::async::FakeScheduler;
using platform::async::ScopedDefaultScheduler;
using platform::async::Task;
using platform::async::test::capture;
using platform::docdb::DocdbError;
using platform::docdb::ErrorCode;

class WriteSoonTest : public ::testing::Test {
 protected:
  FakeScheduler fake_;
  ScopedDefaultScheduler use_{fake_};
  Completer<void> write_;
};

TEST_F(WriteSoonTest, AWriteWithinTheWaitYieldsTrue) {
  auto out = capture(writeSoon(write_.future()));
  fake_.advance(1s);
  EXPECT_FALSE(out->done);
  write_.complete();
  ASSERT_TRUE(out->done);
  EXPECT_EQ(out->value, true);
}

TEST_F(WriteSoonTest, ASlowWriteYieldsFalseAfterTheWaitAndItsLateFailureGoesNowhere) {
  int uncaught = 0;
  // The handler is global, so the previous one is put back at the end of the test.
  auto previous = platform::async::setUncaughtErrorHandler([&](std::exception_ptr) { ++uncaught; });
  auto out = capture(writeSoon(write_.future()));
  // The default wait is 3 s: still pending at 2999 ms, answered with false at 3000 ms.
  fake_.advance(2999ms);
  EXPECT_FALSE(out->done);
  fake_.advance(1ms);
  ASSERT_TRUE(out->done);
  EXPECT_EQ(out->value, false);
  fake_.advance(7s);
  // The caller has its answer by now, so this error must be consumed inside writeSoon and not
  // surface as uncaught.
  write_.completeError(DocdbError(ErrorCode::PermissionDenied, "late"));
  EXPECT_EQ(uncaught, 0);
  platform::async::setUncaughtErrorHandler(previous);
}

TEST_F(WriteSoonTest, LongWaitOfSixSeconds) {
  auto out = capture(writeSoon(write_.future(), kWriteSoonLongWait));
  fake_.advance(5s);
  EXPECT_FALSE(out->done);
  fake_.advance(1s);
  ASSERT_TRUE(out->done);
  EXPECT_EQ(out->value, false);
}

TEST_F(WriteSoonTest, AFailureWithinTheWaitReachesTheCaller) {
  auto out = capture(writeSoon(write_.future()));
  fake_.advance(1s);
  // Before the wait is over the error is passed on, not turned into false.
  write_.completeError(DocdbError(ErrorCode::PermissionDenied, "refused"));
  ASSERT_TRUE(out->done);
  EXPECT_TRUE(out->failedWith<DocdbError>());
}

TEST(MergeListStreamsTest, JoinsOnceBothSidesSpokeAndSwallowsTheSecondarysError) {
  using List = QStringList;
  platform::async::StreamController<List> primary;
  platform::async::StreamController<List> secondary;
  std::vector<List> seen;
  auto sub = mergeListStreams(primary.stream(), secondary.stream()).listen([&](const List& l) { seen.push_back(l); });
  primary.add({"a"});
  EXPECT_TRUE(seen.empty());
  // An error counts as the secondary having spoken, with an empty list, so the waiting primary
  // list comes out alone.
  secondary.addError(std::make_exception_ptr(std::runtime_error("outdoor down")));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.back(), (List{"a"}));
  // The error has not ended the subscription: a later secondary list is joined to the last primary
  // one, in that order.
  secondary.add({"b"});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.back(), (List{"a", "b"}));
}

}  // namespace
}  // namespace dorv::core
