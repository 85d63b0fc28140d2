/*
 * Checks, on a fake clock and a fake data backend, the online marks of the signed-in user, the
 * one-time enabling of the network, and the offset between device and server time. The presence
 * tests drive sign-in, lifecycle changes and time, then read the recorded document updates back as
 * short texts. Nothing waits in real time: heartbeats come due when the fake clock is advanced.
 * The server clock's offset is static state, so its test resets it before and after use.
 */
#include <gtest/gtest.h>

#include "core/network/firestore_resilience_service.h"
#include "core/network/presence_service.h"
#include "core/utils/server_clock.h"
#include "platform/async/fake_scheduler.h"
#include "tests/core/data/fake_data_backend.h"
#include "tests/platform/async/capture.h"

namespace dorv::core {
namespace {

using namespace std::chrono_literals;
using platform::async::FakeScheduler;
using platform::async::ScopedDefaultScheduler;
using platform::async::test::capture;
using platform::device::AppLifecycleState;
using platform::docdb::ErrorCode;
using platform::docdb::Value;
using test::FakeDataBackend;
using test::FakeDocumentWriter;
using test::userOf;

class PresenceServiceTest : public ::testing::Test {
 protected:
  // The presence writes so far, as "<uid> online|offline".
  std::vector<QString> marks() const {
    std::vector<QString> out;
    for (const auto& c : fake_.documents->calls) {
      EXPECT_EQ(c->kind.toStdString(), "update") << "presence never creates a user document";
      // The time has to be a transform, which the backend fills in, not a value taken from the
      // device clock.
      EXPECT_TRUE(c->data.value("lastSeenAt").isTransform());
      // mid(6) cuts the six-character collection prefix off the document path, which leaves the
      // uid.
      out.push_back(c->path.mid(6) + (c->data.value("isOnline").toBool() ? " online" : " offline"));
    }
    return out;
  }

  // The declaration order matters: members are destroyed in reverse, so the service goes first,
  // while the backend and the scheduler it was given still exist.
  FakeScheduler clock_;
  ScopedDefaultScheduler use_{clock_};
  FakeDataBackend fake_;
  PresenceService presence_{fake_.backend, clock_};
};

TEST_F(PresenceServiceTest, SignInMarksOnlineAndStartsTheHeartbeat) {
  fake_.auth->setUser(userOf("alice"));
  auto started = capture(presence_.start());
  ASSERT_TRUE(started->done);
  EXPECT_EQ(marks(), (std::vector<QString>{"alice online"}));
  EXPECT_TRUE(presence_.heartbeatRunning());
  // The heartbeat is due every 45 s: nothing at 44 s, the second mark at 45 s, and two more in the
  // next 90 s, which makes four.
  clock_.advance(44s);
  EXPECT_EQ(marks().size(), 1u);
  clock_.advance(1s);
  EXPECT_EQ(marks().size(), 2u);
  clock_.advance(90s);
  EXPECT_EQ(marks().size(), 4u);
  // A second start does nothing.
  capture(presence_.start());
  EXPECT_EQ(marks().size(), 4u);
}

TEST_F(PresenceServiceTest, SwitchingUsersTriesTheOldOneOfflineThenMarksTheNewOneOnline) {
  fake_.auth->setUser(userOf("alice"));
  capture(presence_.start());
  // The service listens to the auth state, so the change of user is enough; start() is not called
  // again.
  fake_.auth->setUser(userOf("bob"));
  // Alice's offline mark writes nothing: bob is signed in by then.
  EXPECT_EQ(marks(), (std::vector<QString>{"alice online", "bob online"}));
  fake_.auth->setUser(std::nullopt);
  EXPECT_FALSE(presence_.heartbeatRunning());
  // 100 s would hold two beats of 45 s if the heartbeat were still running.
  clock_.advance(100s);
  EXPECT_EQ(marks().size(), 2u) << "nothing is written for a signed-out user";
}

TEST_F(PresenceServiceTest, PauseMarksOfflineAndStopsTheHeartbeatResumeRestartsIt) {
  fake_.auth->setUser(userOf("alice"));
  capture(presence_.start());
  capture(presence_.onLifecycleStateChanged(AppLifecycleState::paused));
  EXPECT_EQ(marks().back(), QStringLiteral("alice offline"));
  EXPECT_FALSE(presence_.heartbeatRunning());
  clock_.advance(200s);
  EXPECT_EQ(marks().size(), 2u);
  capture(presence_.onLifecycleStateChanged(AppLifecycleState::hidden));
  EXPECT_EQ(marks().size(), 2u) << "hidden changes nothing";
  capture(presence_.onLifecycleStateChanged(AppLifecycleState::resumed));
  EXPECT_EQ(marks().back(), QStringLiteral("alice online"));
  clock_.advance(45s);
  // Online, offline, online again and one beat after 45 s make four marks.
  EXPECT_EQ(marks().size(), 4u);
}

TEST_F(PresenceServiceTest, AMissingUserDocumentFailsQuietly) {
  // The fake still records a refused update, so marks() shows the attempt although the write
  // failed.
  fake_.documents->defaultAnswer = FakeDocumentWriter::Answer::fail;
  fake_.documents->defaultCode = ErrorCode::NotFound;
  fake_.auth->setUser(userOf("ghost"));
  auto started = capture(presence_.start());
  ASSERT_TRUE(started->done);
  EXPECT_FALSE(started->error);
  EXPECT_EQ(marks(), (std::vector<QString>{"ghost online"}));
  // One failed mark must not end the heartbeat; later beats can still succeed.
  EXPECT_TRUE(presence_.heartbeatRunning());
}

TEST_F(PresenceServiceTest, StopCancelsEverythingAndMarksTheUserOffline) {
  fake_.auth->setUser(userOf("alice"));
  capture(presence_.start());
  capture(presence_.stop());
  EXPECT_EQ(marks(), (std::vector<QString>{"alice online", "alice offline"}));
  EXPECT_FALSE(presence_.isStarted());
  // After stop() a sign-in must go unnoticed, but the next start() picks up whoever is signed in
  // at that moment, here bob.
  fake_.auth->setUser(userOf("bob"));
  clock_.advance(100s);
  EXPECT_EQ(marks().size(), 2u) << "no longer listening";
  capture(presence_.start());
  EXPECT_EQ(marks().back(), QStringLiteral("bob online"));
}

TEST(FirestoreResilienceServiceTest, StartEnablesTheNetworkOnceAndIgnoresItsFailure) {
  FakeDataBackend fake;
  fake.documents->failEnableNetwork = true;
  FirestoreResilienceService service(fake.backend);
  auto first = capture(service.start());
  auto second = capture(service.start());
  EXPECT_TRUE(first->done && !first->error);
  EXPECT_TRUE(second->done && !second->error);
  // The second start() must not call again, even though the first call failed.
  EXPECT_EQ(fake.documents->enableNetworkCalls, 1);
  EXPECT_TRUE(service.isStarted());
  EXPECT_FALSE(service.isEnabled());
  // The failure is swallowed completely: the state still reads connected, with no failure counted.
  EXPECT_EQ(service.state(), FirestoreConnectionState::connected());
  EXPECT_TRUE(service.state().ok);
  EXPECT_EQ(service.state().failureCount, 0);
}

TEST(ServerClockTest, OffsetRules) {
  FakeScheduler clock;
  ScopedDefaultScheduler use(clock);
  ServerClock::reset();
  const QDateTime device = clock.now();
  struct Step {
    const char* name;
    std::chrono::milliseconds ahead;
    std::chrono::milliseconds offsetAfter;
  };
  // The steps share one offset, so their order counts. An implausible lead of 13 h keeps the 5 s
  // learnt before it, while a difference small enough to be noise sets the offset back to 0, as
  // the last step shows after -5 s.
  const Step steps[] = {
      {"2 s ahead is noise", 2s, 0ms},        {"5 s ahead", 5s, 5s},    {"13 h ahead is ignored", 13h, 5s},
      {"12 h exactly is accepted", 12h, 12h}, {"5 s behind", -5s, -5s}, {"2.9 s behind is noise", -2900ms, 0ms},
  };
  for (const Step& s : steps) {
    ServerClock::observe(device.addMSecs(s.ahead.count()), device);
    EXPECT_EQ(ServerClock::offset(), s.offsetAfter) << s.name;
  }
  ServerClock::observe(device.addSecs(5), device);
  clock.advance(10s);
  // The offset is added to the running device clock, so 10 s later server time is still exactly 5
  // s ahead.
  EXPECT_EQ(ServerClock::now(), clock.now().addSecs(5));
  ServerClock::reset();
}

}  // namespace
}  // namespace dorv::core
