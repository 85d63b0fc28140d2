// The data services against the real database client and the embedded backend's store with the
// program's own rules: what the services write is what the rules let through.
#include <gtest/gtest.h>

#include "core/analytics/analytics.h"
#include "core/data/database_document_writer.h"
#include "core/data/program_document_writer.h"
#include "core/data/wall_space.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/network/presence_service.h"
#include "core/services/rate_limits.h"
#include "core/backend/rule_helpers.h"
#include "platform/device/device_info.h"
#include "platform/device/preferences_store.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/error.h"
#include "tests/core/data/fake_data_backend.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::core {
namespace {

using namespace std::chrono_literals;
namespace backend = platform::backend;
namespace docdb = platform::docdb;
using platform::async::test::capture;

// Runs the rate limits, analytics, crash reports and presence through a real client database into
// an embedded server store, then reads the server's side to see what its rules let in. The
// constructor signs alice in and puts a writer over her database into the fake backend, from which
// the tests build their services. Calls only start work: a test captures the task, calls settle()
// to let client and server exchange messages, and then looks at the result. The tests move time by
// advancing the backend's fake scheduler. RateLimits keeps its record outside any object, so it is
// reset around each test.
class DataServicesBackendTest : public ::testing::Test {
 protected:
  DataServicesBackendTest() {
    // Comments have no rules of their own in the program yet: the stamped creation stands in.
    backend_.store().rules().allowWrite(
        QStringLiteral("walls/{wallId}/routes/{routeId}/comments/{commentId}"),
        core::requireRateLimitStamp(QStringLiteral("comment"),
                                    [](const backend::WriteRequest& r) { return r.caller.signedIn(); }));
    fake_.auth->setUser(test::userOf(QStringLiteral("alice")));
    // Only the writer inside fake_.backend is replaced. fake_.documents still points at the
    // recording fake, which sees none of these writes.
    fake_.backend.documents = std::make_shared<DatabaseDocumentWriter>(*db_);
    settle();
    RateLimits::resetForTest();
  }
  ~DataServicesBackendTest() override {
    RateLimits::resetForTest();
    // The database goes first, while the transport, store and scheduler it was made with still
    // exist. db_ dangles from here on.
    client_->db.reset();
  }

  void settle() { backend_.settle(); }
  std::optional<docdb::Document> serverDocument(const QString& path) { return backend_.serverDocument(path); }

  // Declared first because the scheduler, the store and the client below are all taken from it.
  // Members are built in this order and destroyed in reverse, so the backend also outlives them.
  dorv::test::TestBackend backend_;
  platform::async::FakeScheduler& clock_ = backend_.scheduler();
  backend::ServerStore* store_ = &backend_.store();
  std::unique_ptr<dorv::test::BackendClient> client_ =
      backend_.makeClient(QStringLiteral("alice"), QStringLiteral("cache.db"));
  // Not owned: client_ holds the database, and must therefore be declared before this pointer.
  docdb::Database* db_ = client_->db.get();
  test::FakeDataBackend fake_;
  platform::device::MemoryPreferencesStore prefs_;
};

TEST_F(DataServicesBackendTest, AStampedCommentIsAcceptedAndOneTooSoonIsRefusedByTheBackend) {
  // Posts one comment as a well-behaved client does: check the local limit, commit the comment and
  // its stamp in one batch, and record the action locally only after success. The ASSERTs inside
  // return from the lambda alone, so the test goes on after a failed one.
  auto post = [&](const QString& id) {
    ASSERT_EQ(RateLimits::remaining(RateLimitedAction::comment), 0ms);
    docdb::WriteBatch batch = db_->batch();
    batch.set(db_->doc(QStringLiteral("walls/w/routes/r/comments/") + id),
              {{QStringLiteral("text"), QStringLiteral("hi")}});
    // The stamp joins the same batch as the comment, so the server takes both or neither.
    RateLimits::stamp(batch, *db_, QStringLiteral("alice"), RateLimitedAction::comment);
    auto out = capture(batch.commit());
    settle();
    ASSERT_TRUE(out->done);
    // A refused commit skips this, which is why the local limit still reads 0ms after c2.
    if (!out->error) RateLimits::markPerformed(RateLimitedAction::comment);
  };
  post(QStringLiteral("c1"));
  EXPECT_TRUE(serverDocument(QStringLiteral("walls/w/routes/r/comments/c1")));
  ASSERT_TRUE(serverDocument(QStringLiteral("rateLimits/alice")));
  // The successful post marked the action locally, so the whole five seconds are still to wait.
  EXPECT_EQ(RateLimits::remaining(RateLimitedAction::comment), 5s);

  // A client that ignores its local record: the server's own clock refuses the second comment.
  RateLimits::resetForTest();
  // The reset lets this post past the local check, and the test has advanced no time since c1, so
  // the refusal can only come from the server.
  post(QStringLiteral("c2"));
  EXPECT_FALSE(serverDocument(QStringLiteral("walls/w/routes/r/comments/c2")));
  EXPECT_EQ(RateLimits::remaining(RateLimitedAction::comment), 0ms) << "a failed commit leaves no local record";

  // And one that skips the stamp altogether.
  auto unstamped = capture(
      db_->doc(QStringLiteral("walls/w/routes/r/comments/c3")).set({{QStringLiteral("text"), QStringLiteral("x")}}));
  settle();
  ASSERT_TRUE(unstamped->done);
  EXPECT_TRUE(unstamped->error);
  EXPECT_FALSE(serverDocument(QStringLiteral("walls/w/routes/r/comments/c3")));
}

// The connection drops right after the server committed a stamped comment, so its answer is lost
// and the queue sends the batch again when the connection is back. Applied a second time, the stamp
// would come too soon after itself and the whole batch would be refused: the writer would be told
// its comment failed although it was posted. The server recognises the batch, and its answer
// confirms the write.
TEST_F(DataServicesBackendTest, AStampedCommentWhoseAnswerWasLostIsConfirmedByItsRepeat) {
  const QString path = QStringLiteral("walls/w/routes/r/comments/c1");
  // Cleared by the trigger's first run, so that only the first commit cuts the connection. A
  // second cut would lose the answer to the repeat as well.
  bool cutAfterCommit = true;
  store_->addTrigger(QStringLiteral("walls/{wallId}/routes/{routeId}/comments/{commentId}"),
                     [&](const backend::TriggerEvent&, backend::ServerStore&) {
                       // The trigger runs on the server once the comment is committed and before
                       // the client has its answer, which places the cut exactly between the two.
                       if (std::exchange(cutAfterCommit, false)) client_->transport->cutConnection();
                     });
  docdb::WriteBatch batch = db_->batch();
  batch.set(db_->doc(path), {{QStringLiteral("text"), QStringLiteral("hi")}});
  RateLimits::stamp(batch, *db_, QStringLiteral("alice"), RateLimitedAction::comment);
  auto out = capture(batch.commit());
  settle();
  ASSERT_TRUE(serverDocument(path)) << "the server committed the batch";
  // Kept to compare with the stamp after the repeat: a batch applied twice would have written a
  // newer one.
  const docdb::Value firstStamp = serverDocument(QStringLiteral("rateLimits/alice"))->data.value("comment");
  // A lost answer leaves the task pending, without an error: the queue still holds the batch.
  EXPECT_FALSE(out->done) << "its answer was lost";

  client_->transport->restoreConnection();
  settle();
  backend_.advance(1s);  // the queue's retry, if the failure came before the connection's change
  ASSERT_TRUE(out->done);
  EXPECT_FALSE(out->error) << "the repeat is no refusal";
  EXPECT_TRUE(serverDocument(QStringLiteral("rateLimits/alice"))->data.value("comment").identical(firstStamp))
      << "applied once";
  // The confirmed batch has left the queue, so it will not be sent a third time.
  EXPECT_EQ(db_->engine().pendingWriteCount(), 0);
}

// One stamp pays for one comment, so a batch of three is refused as a whole. The writer's own
// listener shows both halves of it: the comments appear before the server answers, and disappear
// with the refusal.
TEST_F(DataServicesBackendTest, ThreeCommentsUnderOneStampShowAtOnceAndRollBackWhenRefused) {
  // The size of each snapshot in order of arrival, for example 0, 3, 0. Shared with the listener,
  // which holds its own reference.
  auto shown = std::make_shared<std::vector<qsizetype>>();
  const platform::async::Subscription listening =
      db_->collection(QStringLiteral("walls/w/routes/r/comments"))
          .snapshots()
          .listen([shown](const docdb::QuerySnapshot& s) { shown->push_back(s.size()); });
  // Lets the listener receive its first snapshot before the batch is written, so later sizes come
  // from the batch.
  settle();
  docdb::WriteBatch batch = db_->batch();
  for (const char* id : {"c1", "c2", "c3"})
    batch.set(db_->doc(QStringLiteral("walls/w/routes/r/comments/") + id),
              {{QStringLiteral("text"), QStringLiteral("hi")}});
  RateLimits::stamp(batch, *db_, QStringLiteral("alice"), RateLimitedAction::comment);
  auto out = capture(batch.commit());
  settle();
  ASSERT_TRUE(out->done);
  ASSERT_TRUE(out->error);
  try {
    // Rethrown to read the code. An error of another type passes the catch and fails the test.
    std::rethrow_exception(out->error);
  } catch (const docdb::DocdbError& e) {
    EXPECT_EQ(e.code(), docdb::ErrorCode::PermissionDenied);
  }
  // Searched for anywhere in the list, since the number of snapshots before and after the
  // optimistic one is not fixed.
  EXPECT_NE(std::find(shown->begin(), shown->end(), 3), shown->end()) << "the writer saw its comments at once";
  ASSERT_FALSE(shown->empty());
  EXPECT_EQ(shown->back(), 0) << "and saw them go when the server refused the batch";
  EXPECT_FALSE(serverDocument(QStringLiteral("walls/w/routes/r/comments/c1")));
  EXPECT_FALSE(serverDocument(QStringLiteral("rateLimits/alice"))) << "nothing of the batch was written";
}

TEST_F(DataServicesBackendTest, AnalyticsBatchesAndCrashReportsReachTheServer) {
  // Consent is stored before init() is handed the same preferences.
  capture(prefs_.setBool(QStringLiteral("analytics_consent_v1"), true));
  Analytics analytics(fake_.backend, Analytics::Settings{}, clock_);
  analytics.init(&prefs_);
  analytics.track(QStringLiteral("wall_create"));
  auto flushed = capture(analytics.flush());
  settle();
  ASSERT_TRUE(flushed->done);
  EXPECT_TRUE(analytics.queue().isEmpty()) << "the batch was accepted";
  // Read as the backend service, not as alice, so the check does not depend on what she may read.
  const auto batches =
      store_->runQuery(backend::Caller::backendService(), docdb::Query::collection("analyticsBatches"));
  ASSERT_EQ(batches.documents.size(), 1u);
  // Only wall_create is tracked by the test; session_start is added by the service itself.
  EXPECT_EQ(batches.documents[0].data.value("events").toArray().size(), 2) << "session_start and wall_create";

  CrashReporter reporter(fake_.backend, clock_, std::make_shared<platform::device::FakeDeviceInfo>());
  capture(reporter.init(&prefs_));
  settle();
  // The exception is made without being thrown; the reporter needs only the pointer.
  reporter.recordError(std::make_exception_ptr(std::runtime_error("x")), QStringLiteral("frame"),
                       QStringLiteral("upload_failed"));
  settle();
  const auto reports = store_->runQuery(backend::Caller::backendService(), docdb::Query::collection("crashReports"));
  ASSERT_EQ(reports.documents.size(), 1u);
  // The report's id begins with the signed-in user's id, which comes from the fake sign-in.
  EXPECT_TRUE(reports.documents[0].id().startsWith(QStringLiteral("alice_")));
  EXPECT_EQ(reporter.sentInThisRun(), 1);
}

TEST_F(DataServicesBackendTest, PresenceUpdatesAnExistingUserDocumentAndCreatesNone) {
  PresenceService presence(fake_.backend, clock_);
  auto started = capture(presence.start());
  settle();
  ASSERT_TRUE(started->done);
  // With no user document there is nothing to update, yet start() does not pass that on as an
  // error.
  EXPECT_FALSE(started->error);
  EXPECT_FALSE(serverDocument(QStringLiteral("users/alice"))) << "an update never creates the user document";

  // The server creates the document without isOnline or lastSeenAt, so both can only come from the
  // heartbeat checked below.
  store_->commit(backend::Caller::backendService(), {docdb::Write::set("users/alice", {{"displayName", "Alice"}})});
  // Far enough for the heartbeat to fall due; the settle() after it carries the write to the
  // server.
  clock_.advance(45s);
  settle();
  const auto user = serverDocument(QStringLiteral("users/alice"));
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->data.value("isOnline").toBool()) << "the heartbeat marked alice online";
  EXPECT_EQ(user->data.value("lastSeenAt").type(), docdb::ValueType::Timestamp);
  // The name survives because the heartbeat updates its own fields and does not replace the
  // document.
  EXPECT_EQ(user->data.value("displayName").toString(), QStringLiteral("Alice"));
  capture(presence.stop());
}

// Checks paths only; nothing is read or written. An outdoor id differs by its prefix, \"x\"
// becoming \"o-x\", and lives in the same walls collection.
TEST_F(DataServicesBackendTest, WallSpaceReferences) {
  EXPECT_EQ(WallSpaceRefs::wallDoc(*db_, "w1").path(), QStringLiteral("walls/w1"));
  EXPECT_EQ(WallSpaceRefs::routesOf(*db_, "w1").path(), QStringLiteral("walls/w1/routes"));
  EXPECT_EQ(WallSpaceRefs::routeDoc(*db_, "w1", "r1").path(), QStringLiteral("walls/w1/routes/r1"));
  EXPECT_EQ(WallSpaceRefs::commentsOf(*db_, "w1", "r1").path(), QStringLiteral("walls/w1/routes/r1/comments"));
  EXPECT_EQ(WallSpaceRefs::statsFor(*db_).path(), QStringLiteral("userRouteStats"));
  EXPECT_EQ(WallSpaceRefs::favoritesFor(*db_).path(), QStringLiteral("favorites"));
  EXPECT_EQ(WallSpaceRefs::routeFavoritesFor(*db_).path(), QStringLiteral("routeFavorites"));
  EXPECT_EQ(WallSpaceRefs::wallDoc(*db_, newOutdoorId("x")).path(), QStringLiteral("walls/o-x"));
}

// The program's writer opens its database only for a write: a network switch before anything was
// opened opens nothing, presence's first mark opens it, and the heartbeat keeps the user online.
TEST_F(DataServicesBackendTest, PresenceThroughTheProgramsWriterOpensTheDatabaseForItsFirstWrite) {
  int opens = 0;
  bool open = false;
  // The first function opens the database and the second tells whether it is open. Both refer to
  // locals of this test, so no write may reach this writer after the body ends.
  fake_.backend.documents = std::make_shared<ProgramDocumentWriter>(
      [&]() -> docdb::Database* {
        ++opens;
        open = true;
        return db_;
      },
      [&] { return open; });
  auto enabling = capture(fake_.backend.documents->enableNetwork());
  settle();
  ASSERT_TRUE(enabling->done);
  EXPECT_FALSE(enabling->error);
  EXPECT_EQ(opens, 0) << "switching the network on opened the database";

  store_->commit(backend::Caller::backendService(), {docdb::Write::set("users/alice", {{"displayName", "Alice"}})});
  PresenceService presence(fake_.backend, clock_);
  auto started = capture(presence.start());
  settle();
  ASSERT_TRUE(started->done);
  // Counts calls of the opener, not distinct openings, so more than one is allowed.
  EXPECT_GE(opens, 1);
  auto user = serverDocument(QStringLiteral("users/alice"));
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->data.value("isOnline").toBool()) << "signed in: online at once";
  // The first mark's time, which the heartbeat's must exceed. Its type is checked before the two
  // are compared as timestamps.
  const docdb::Value firstSeen = user->data.value("lastSeenAt");
  ASSERT_EQ(firstSeen.type(), docdb::ValueType::Timestamp);

  clock_.advance(45s);
  settle();
  user = serverDocument(QStringLiteral("users/alice"));
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->data.value("isOnline").toBool());
  EXPECT_GT(user->data.value("lastSeenAt").toTimestamp(), firstSeen.toTimestamp()) << "the heartbeat wrote again";
  capture(presence.stop());
  // Lets the work stop() began finish while the locals the writer refers to are still alive.
  settle();
}

}  // namespace
}  // namespace dorv::core
