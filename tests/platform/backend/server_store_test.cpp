/*
 * Exercises a document store end to end: batch commits, access rules, the change feed, triggers,
 * queries, transactions and keyed replays, with the storage engine as test parameter. The fixture
 * opens the store over a temporary location and a fake clock; tests usually seed data as the
 * backend, act as a user, then read back as the backend, which the access rules do not hold back.
 * Opening again replaces the store object but keeps its location, so listeners and triggers have
 * to be added after the last open. The statistics of a commit or query describe the latest one and
 * are read straight after it. The table of committed batch keys is also tested on its own,
 * directly on an SQL engine.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/backend/server_store.h"
#include "platform/backend/store/committed_batches.h"
#include "platform/docdb/error.h"
#include "platform/docdb/value_codec.h"
#include "platform/backend/store/sql_engine.h"
#include "tests/platform/docdb/invalid_writes.h"
#include "tests/support/store_engines.h"

namespace dorv::platform::backend {
namespace {

using namespace docdb;

// Both bounds are taken from the class, so the tests follow when a bound is changed there.
constexpr int CommittedBatchesKept = CommittedBatches::kKeptPerUser;
constexpr int CommittedBatchesKeyLimit = CommittedBatches::kMaxKeyLength;

// Lets a test write nested fields as braces. The key type is const QString because the pairs have
// to match the element type the Map constructor takes.
Map m(std::initializer_list<std::pair<const QString, Value>> fields) { return Map(fields); }

// A set that requires the document to be missing: a create.
Write createOnly(const QString& path, Map data) {
  Write w = Write::set(path, std::move(data));
  // With exists set to false, applying the same write a second time fails on the document the
  // first one made. The replay test relies on that.
  w.precondition.exists = false;
  return w;
}

// Runs f and returns the code of the DocdbError it throws; an exception of another type passes
// through to the test framework. If nothing is thrown the test is marked failed here, and the
// returned Cancelled is a code no test in this file expects, so the comparison at the call site
// fails as well.
ErrorCode codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DocdbError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no error was raised";
  return ErrorCode::Cancelled;
}

// A store on a fake clock that stands still unless a test moves it, once on each engine.
class ServerStoreTest : public ::testing::TestWithParam<dorv::test::StoreEngine> {
 protected:
  // The skip returns from SetUp before open(), so store_ stays null; the framework then leaves out
  // the test body, which would dereference it.
  void SetUp() override {
    QString whyNot;
    location_ = dorv::test::newStoreLocation(GetParam(), dir_, &whyNot);
    if (location_.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
    open();
  }
  // Called without an argument it goes back to the default rules, so a test with its own rules has
  // to pass them on every reopening.
  void open(AccessRules rules = AccessRules::defaults()) {
    // The old store is destroyed first. Assigning the new one directly would construct it while
    // the old one still had the same location open.
    store_.reset();
    // The clock is read through this at every call, so a test moves time by changing clock_ with
    // no need to reopen.
    store_ = std::make_unique<ServerStore>(location_, std::move(rules), [this] { return clock_; });
  }
  // Reads as the backend, so a check of what is stored does not depend on the rules the test has
  // set up.
  std::optional<Document> read(const QString& path) { return store_->get(Caller::backendService(), path); }

  // Members are destroyed in reverse order: store_ goes first, while the clock it reads and the
  // directory it may keep files in still exist. Keep store_ declared after both.
  QTemporaryDir dir_;
  QString location_;
  // Counted in microseconds, so adding 1'000'000 moves the clock by one second.
  Timestamp clock_{1'700'000'000'000'000};
  std::unique_ptr<ServerStore> store_;
  const Caller backend_ = Caller::backendService();
  const Caller alice_ = Caller::user("alice", "alice@example.com", true);
  const Caller bob_ = Caller::user("bob");
};

TEST_P(ServerStoreTest, FailingUpdateLeavesTheWholeBatchUnwritten) {
  int feedEvents = 0;
  store_->subscribe([&](const ChangeBatch&) { ++feedEvents; });
  // The first write is valid by itself and comes before the failing one, so it has to be undone,
  // or never stored, when the update finds no document.
  EXPECT_EQ(codeOf([&] {
              store_->commit(backend_, {Write::set("walls/w1", m({{"name", "A"}})),
                                        Write::update("walls/missing", m({{"x", 1}}))});
            }),
            ErrorCode::NotFound);
  EXPECT_FALSE(read("walls/w1"));
  EXPECT_EQ(feedEvents, 0);
  // The store is still usable and the same table can be created afterwards.
  store_->commit(backend_, {Write::set("walls/w1", m({{"name", "A"}}))});
  EXPECT_TRUE(read("walls/w1"));
}

TEST_P(ServerStoreTest, BatchLimitsAndEmptyBatch) {
  // An empty batch is accepted and gets a commit time. On a new store there is no earlier commit
  // to stay ahead of, so that time is exactly the clock's.
  const CommitResult empty = store_->commit(backend_, {});
  EXPECT_EQ(empty.commitTime, clock_);
  QList<Write> tooMany;
  // One write more than the limit, each to a document of its own.
  for (int i = 0; i < kMaxBatchWrites + 1; ++i) tooMany << Write::set(QStringLiteral("c/d%1").arg(i), Map{});
  EXPECT_EQ(codeOf([&] { store_->commit(backend_, tooMany); }), ErrorCode::InvalidArgument);
  // Without its last write the batch is exactly at the limit and has to pass. The count afterwards
  // also shows that the refused batch stored nothing: its extra document would have made it
  // kMaxBatchWrites + 1.
  tooMany.removeLast();
  EXPECT_EQ(store_->commit(backend_, tooMany).updateTimes.size(), kMaxBatchWrites);
  EXPECT_EQ(store_->count(backend_, Query::collection("c")), kMaxBatchWrites);
}

TEST_P(ServerStoreTest, KeepsCreateAndUpdateTimesAndResolvesTransformsAtCommit) {
  const CommitResult first =
      store_->commit(backend_, {Write::set("c/d", m({{"n", 1}, {"at", Value::serverTimestamp()}}))});
  const CommitResult second = store_->commit(backend_, {Write::update("c/d", m({{"n", Value::increment(qint64(2))}}))});
  // The clock did not move: commit times still increase.
  EXPECT_LT(first.commitTime, second.commitTime);
  // The update kept createTime from the first commit and moved only updateTime. The "at" field
  // holds the first commit's own time, so the placeholder was replaced at commit, and n went from
  // 1 to 1 + 2 = 3.
  const Document d = *read("c/d");
  EXPECT_EQ(d.createTime, first.commitTime);
  EXPECT_EQ(d.updateTime, second.commitTime);
  EXPECT_EQ(d.data.value("at"), Value(first.commitTime));
  EXPECT_TRUE(d.data.value("n").identical(Value(3)));
  // The precondition names the update time of the first commit, but the second has since replaced
  // it, so the check fails although the document exists.
  EXPECT_EQ(codeOf([&] {
              store_->commit(backend_, {Write::verify("c/d", Precondition{std::nullopt, first.commitTime})});
            }),
            ErrorCode::FailedPrecondition);
  // Requiring the document to be missing gives a code of its own, AlreadyExists, which tells a
  // failed create apart from a stale update time.
  EXPECT_EQ(codeOf([&] {
              store_->commit(backend_, {Write::verify("c/d", Precondition{false, std::nullopt})});
            }),
            ErrorCode::AlreadyExists);
}

TEST_P(ServerStoreTest, RefusesBadInputWithoutTouchingTheStore) {
  store_->commit(backend_, {Write::set("c/d", m({{"ok", true}}))});
  Value deep(1);
  // Each pass wraps the value in one more map, which leaves the number 1 under 25 nested maps; the
  // case below puts that under a further field.
  for (int i = 0; i < 25; ++i) deep = Value(m({{"x", deep}}));
  struct Case {
    const char* name;
    QList<Write> writes;
  };
  // The oversized value alone has as many bytes as a whole document may have. In the merge case
  // the document's final size decides: both merges are in one batch and together carry 1'200'000
  // bytes, so the second must be measured on top of the first, which is not committed yet.
  const Case cases[] = {
      {"oversized", {Write::set("c/d", m({{"big", Value(QByteArray(kMaxDocumentSize, 'x'))}}))}},
      {"too deep", {Write::update("c/d", m({{"deep", deep}}))}},
      {"grown too big by a merge",
       {Write::setMerge("c/d", m({{"a", Value(QByteArray(600'000, 'x'))}})),
        Write::setMerge("c/d", m({{"b", Value(QByteArray(600'000, 'x'))}}))}},
      {"invalid path", {Write::set("c//d", Map{})}},
      {"collection path", {Write::set("c", Map{})}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeOf([&] { store_->commit(backend_, c.writes); }), ErrorCode::InvalidArgument) << c.name;
  }
  // Checked once after all the cases. The merge case matters most here, since its first write
  // could have stayed behind when the second was refused.
  EXPECT_TRUE(Value(read("c/d")->data).identical(Value(m({{"ok", true}}))));
  // A collection path is an error for a read too, and is not answered as a missing document.
  EXPECT_EQ(codeOf([&] { read("c"); }), ErrorCode::InvalidArgument);
}

TEST_P(ServerStoreTest, RefusesMalformedWritesLeavingTheDocumentAsItWas) {
  const QString path = QString::fromLatin1(test::kInvalidWriteTarget);
  store_->commit(backend_, {Write::set(path, test::invalidWriteTargetFields())});
  int feedEvents = 0;
  store_->subscribe([&](const ChangeBatch&) { ++feedEvents; });
  for (const test::InvalidWriteCase& c : test::invalidWriteCases()) {
    EXPECT_EQ(codeOf([&] { store_->commit(backend_, {c.write}); }), ErrorCode::InvalidArgument) << c.name;
    // Compared inside the loop, so that a changed document is reported under the name of the case
    // that changed it.
    EXPECT_TRUE(Value(read(path)->data).identical(Value(test::invalidWriteTargetFields()))) << c.name;
  }
  // The listener was added after the setup commit, so one event would mean that a refused write
  // had reached the feed.
  EXPECT_EQ(feedEvents, 0);
}

TEST_P(ServerStoreTest, ChangeFeedReportsBeforeAndAfter) {
  QList<ChangeBatch> batches;
  // The returned number is what unsubscribe() needs later to end this subscription.
  const quint64 subscription = store_->subscribe([&](const ChangeBatch& b) { batches << b; });
  store_->commit(backend_, {Write::set("c/a", m({{"n", 1}}))});
  const CommitResult second =
      store_->commit(backend_, {Write::update("c/a", m({{"n", 2}})), Write::remove("c/b"), Write::remove("c/a")});
  ASSERT_EQ(batches.size(), 2);
  // A created document has no before, and a deleted one has no after; the second batch shows the
  // other half.
  EXPECT_FALSE(batches[0].changes[0].before);
  EXPECT_EQ(batches[0].changes[0].after->data.value("n"), Value(1));
  ASSERT_EQ(batches[1].changes.size(), 1);  // deleting a missing document changes nothing
  EXPECT_EQ(batches[1].commitTime, second.commitTime);
  // The batch updates c/a to 2 and then removes it, and the feed folds both into one change. Its
  // before is the state ahead of the whole batch, n = 1, not the 2 that existed only inside it.
  EXPECT_EQ(batches[1].changes[0].before->data.value("n"), Value(1));
  EXPECT_FALSE(batches[1].changes[0].after);
  store_->unsubscribe(subscription);
  // This commit does change a document, so the unchanged number of batches shows that the listener
  // is gone.
  store_->commit(backend_, {Write::set("c/a", Map{})});
  EXPECT_EQ(batches.size(), 2);
}

// Large batches read their documents ahead in chunks: every document must still be seen as it was,
// across chunk edges, tables, sub-collections sharing a table and documents that do not exist.
TEST_P(ServerStoreTest, LargeBatchesSeeEveryDocumentAsItWas) {
  QList<Write> setup;
  // Documents i0 to i149 get n equal to their number. The item under walls/w1 is also called i0
  // but starts at -1, so mixing up the two collections would show in the values checked below. It
  // is not part of the top-level "items" either, which is why the count after the commit is 150
  // and not 151.
  for (int i = 0; i < 150; ++i) setup << Write::set(QStringLiteral("items/i%1").arg(i), m({{"n", i}, {"tag", "old"}}));
  setup << Write::set("walls/w1", m({{"name", "A"}}))
        << Write::set("walls/w1/items/i0", m({{"n", -1}, {"tag", "old"}}));
  store_->commit(backend_, setup);
  // An index on "tag" exists before the batch, so the batch has a key column to keep up to date.
  ASSERT_EQ(store_->count(backend_, Query::collection("items").where("tag", "==", "old")), 150);

  QList<ChangeBatch> batches;
  store_->subscribe([&](const ChangeBatch& b) { batches << b; });
  QList<Write> writes;
  // The even numbers from 0 to 138: 70 updates whose result depends on the stored n, so a wrong
  // value read ahead gives a wrong sum.
  for (int i = 0; i < 140; i += 2)
    writes << Write::update(QStringLiteral("items/i%1").arg(i), m({{"n", Value::increment(qint64(100))}}));
  // The numbers 1, 11, ... 131: 14 updates that change only the tag. They are all odd, so no
  // document is written twice in this batch.
  for (int i = 1; i < 140; i += 10) writes << Write::update(QStringLiteral("items/i%1").arg(i), m({{"tag", "new"}}));
  writes << Write::remove("items/i149") << Write::remove("items/missing")
         << Write::set("items/fresh", m({{"n", 0}, {"tag", "new"}}))
         << Write::update("walls/w1/items/i0", m({{"n", Value::increment(qint64(1))}}))
         << Write::update("walls/w1", m({{"name", "B"}}));
  // The batch has 70 + 14 + 5 = 89 writes. Keep it above this bound when changing the loops, or
  // the test no longer covers a large batch.
  ASSERT_GT(writes.size(), 64);
  store_->commit(backend_, writes);

  // i0 went from 0 to 100 and i138 from 138 to 238, the last one incremented. i139 is in neither
  // loop and keeps its 139.
  EXPECT_EQ(read("items/i0")->data.value("n"), Value(100));
  EXPECT_EQ(read("items/i138")->data.value("n"), Value(238));
  EXPECT_EQ(read("items/i139")->data.value("n"), Value(139));
  EXPECT_EQ(read("items/i11")->data.value("tag"), Value("new"));
  EXPECT_FALSE(read("items/i149"));
  EXPECT_EQ(read("walls/w1/items/i0")->data.value("n"), Value(0));
  EXPECT_EQ(read("walls/w1")->data.value("name"), Value("B"));
  // The 14 retagged items and items/fresh make 15. Of the 150 old ones, 14 were retagged and i149
  // was deleted, which leaves 135. Both counts go wrong if the batch does not keep the key column
  // of "tag" in step.
  EXPECT_EQ(store_->count(backend_, Query::collection("items").where("tag", "==", "new")), 15);
  EXPECT_EQ(store_->count(backend_, Query::collection("items").where("tag", "==", "old")), 135);

  ASSERT_EQ(batches.size(), 1);
  int created = 0, deleted = 0;
  for (const DocumentChange& c : batches[0].changes) {
    if (!c.before) ++created;
    if (!c.after) ++deleted;
    if (c.path == "items/i40") {
      EXPECT_EQ(c.before->data.value("n"), Value(40)) << "before of an update";
    }
    if (c.path == "walls/w1/items/i0") {
      EXPECT_EQ(c.before->data.value("n"), Value(-1)) << "sub-collection before";
    }
  }
  // Only items/fresh had no before. A change reported for the missing document would have raised
  // both counters, as it would have neither side.
  EXPECT_EQ(created, 1);
  EXPECT_EQ(deleted, 1);  // deleting the missing document changes nothing
  // Each write has a path of its own, so the 89 writes give 88 changes, the delete of the missing
  // document being the one left out.
  EXPECT_EQ(batches[0].changes.size(), qsizetype(writes.size() - 1));

  // A large batch with an update of a missing document fails whole.
  QList<Write> failing;
  // 70 valid updates come ahead of the failing one. The last write names i149, which the previous
  // batch deleted, so the refusal has to take back all the others; i0 still reads 100 and not -5.
  for (int i = 0; i < 70; ++i) failing << Write::update(QStringLiteral("items/i%1").arg(i), m({{"n", -5}}));
  failing << Write::update("items/i149", m({{"n", -5}}));
  EXPECT_EQ(codeOf([&] { store_->commit(backend_, failing); }), ErrorCode::NotFound);
  EXPECT_EQ(read("items/i0")->data.value("n"), Value(100));
}

TEST_P(ServerStoreTest, TriggersRunAfterCommitWithBackendRights) {
  AccessRules rules = AccessRules::defaults();
  rules.allowWrite("polls/{pollId}/votes/{uid}",
                   [](const WriteRequest& r) { return r.caller.uid == r.params.value("uid"); });
  // Comes before addTrigger() and subscribe(), because it replaces the store they register with.
  open(std::move(rules));
  store_->addTrigger("polls/{pollId}/votes/{uid}", [](const TriggerEvent& e, ServerStore& store) {
    // A create gives 1 - 0 = 1, a delete 0 - 1 = -1, and a changed vote 1 - 1 = 0, for which
    // nothing is written. The commit goes to the poll itself, a path the trigger's pattern does
    // not match, so the trigger does not set itself off.
    const qint64 delta = (e.after ? 1 : 0) - (e.before ? 1 : 0);
    if (delta != 0)
      store.commit(Caller::backendService(),
                   {Write::setMerge("polls/" + e.params.value("pollId"), m({{"votes", Value::increment(delta)}}))});
  });
  QStringList fed;
  store_->subscribe([&](const ChangeBatch& b) {
    for (const DocumentChange& c : b.changes) fed << c.path;
  });
  store_->commit(alice_, {Write::set("polls/p1/votes/alice", m({{"choice", 1}}))});
  store_->commit(bob_, {Write::set("polls/p1/votes/bob", m({{"choice", 2}}))});
  store_->commit(bob_, {Write::remove("polls/p1/votes/bob")});
  // Two votes cast and one withdrawn: 1 + 1 - 1 = 1. It is read right after the last commit, so
  // the trigger's own write must be done by the time commit() returns.
  EXPECT_EQ(read("polls/p1")->data.value("votes"), Value(1));
  // Each vote is followed by its poll: the feed hears of the client's commit before the commit its
  // trigger makes.
  EXPECT_EQ(fed, QStringList({"polls/p1/votes/alice", "polls/p1", "polls/p1/votes/bob", "polls/p1",
                              "polls/p1/votes/bob", "polls/p1"}));
  // The client itself may not write the count.
  EXPECT_EQ(codeOf([&] {
              store_->commit(alice_, {Write::set("polls/p1", m({{"votes", 99}}))});
            }),
            ErrorCode::PermissionDenied);
}

TEST_P(ServerStoreTest, DefaultRules) {
  store_->commit(backend_, {Write::set("walls/w1", m({{"name", "W"}}))});
  EXPECT_TRUE(store_->get(alice_, "walls/w1"));
  // The document exists and alice has just read it, so the refusal depends on the caller alone.
  EXPECT_EQ(codeOf([&] { store_->get(Caller::anonymous(), "walls/w1"); }), ErrorCode::PermissionDenied);
  EXPECT_EQ(codeOf([&] { store_->runQuery(Caller::anonymous(), Query::collection("walls")); }),
            ErrorCode::PermissionDenied);
  // A user may write her own document and those below it. The next two checks try the same paths
  // as bob, once with an update and once with a delete.
  store_->commit(alice_,
                 {Write::set("users/alice", m({{"name", "Alice"}})), Write::set("users/alice/blocks/bob", Map{})});
  EXPECT_EQ(codeOf([&] {
              store_->commit(bob_, {Write::update("users/alice", m({{"name", "Mallory"}}))});
            }),
            ErrorCode::PermissionDenied);
  EXPECT_EQ(codeOf([&] { store_->commit(bob_, {Write::remove("users/alice/blocks/bob")}); }),
            ErrorCode::PermissionDenied);
  // Being signed in is enough to read a wall but not to create one.
  EXPECT_EQ(codeOf([&] { store_->commit(alice_, {Write::set("walls/w2", Map{})}); }), ErrorCode::PermissionDenied);
  // The backend's reads confirm that the refused update, delete and create left nothing changed.
  EXPECT_EQ(read("users/alice")->data.value("name"), Value("Alice"));
  EXPECT_TRUE(read("users/alice/blocks/bob"));
  EXPECT_FALSE(read("walls/w2"));
}

TEST_P(ServerStoreTest, QueriesLeaveOutWhatReadRulesHideBeforeLimitAndCount) {
  // Starts from empty rules, not the defaults, so the one rule added below decides alone what a
  // user may read.
  AccessRules rules;
  // There is no resource when the document does not exist, so it has to be tested before use. It
  // also means that a missing note is refused like someone else's, as the last check of this test
  // shows.
  rules.allowRead("notes/{id}", [](const ReadRequest& r) {
    return r.resource && r.resource->data.value("owner") == Value(r.caller.uid);
  });
  open(std::move(rules));
  QList<Write> writes;
  // Alice owns 0, 3, 6 and 9; the other six notes are bob's.
  for (int i = 0; i < 10; ++i)
    writes << Write::set(QStringLiteral("notes/n%1").arg(i), m({{"owner", i % 3 == 0 ? "alice" : "bob"}, {"i", i}}));
  store_->commit(backend_, writes);
  const Query byI = Query::collection("notes").orderBy("i");
  auto ids = [](const QueryResult& r) {
    QStringList out;
    for (const Document& d : r.documents) out << d.id();
    return out;
  };
  // Cutting to three before filtering would take n0, n1 and n2 and leave only n0. The store has to
  // go on reading until it has three notes that alice may see.
  EXPECT_EQ(ids(store_->runQuery(alice_, byI.limit(3))), QStringList({"n0", "n3", "n6"}));
  // The cursor and the limit from the end follow the same rule: the two after n0 are n3 and n6,
  // not the hidden n1 and n2, and the last two are n6 and n9, not n8 and n9.
  EXPECT_EQ(ids(store_->runQuery(alice_, byI.startAfter(Array{0}).limit(2))), QStringList({"n3", "n6"}));
  EXPECT_EQ(ids(store_->runQuery(alice_, byI.limitToLast(2))), QStringList({"n6", "n9"}));
  EXPECT_EQ(store_->count(alice_, Query::collection("notes")), 4);
  // Above 4 there are five notes, 5 to 9. Alice owns 6 and 9, so bob is told 3.
  EXPECT_EQ(store_->count(bob_, Query::collection("notes").where("i", ">", 4)), 3);
  EXPECT_EQ(store_->count(backend_, Query::collection("notes")), 10);
  EXPECT_TRUE(store_->get(alice_, "notes/n3"));
  EXPECT_EQ(codeOf([&] { store_->get(alice_, "notes/n1"); }), ErrorCode::PermissionDenied);
  EXPECT_EQ(codeOf([&] { store_->get(alice_, "notes/none"); }), ErrorCode::PermissionDenied);
}

TEST_P(ServerStoreTest, WriteRulesSeeTheWholeBatch) {
  AccessRules rules;
  // A post needs the author's rate-limit stamp written at the same request time in the same batch.
  rules.allowWrite("posts/{id}", [](const WriteRequest& r) {
    if (r.op != WriteOp::Create) return false;
    // getAfter() shows a document as the whole batch would leave it, so the stamp counts although
    // it is written after the post in the same batch.
    const auto stamp = r.getAfter("rateLimits/" + r.caller.uid);
    return stamp && stamp->data.value("lastPost") == Value(r.time) &&
           r.after->data.value("author") == Value(r.caller.uid);
  });
  rules.allowWrite("rateLimits/{uid}", [](const WriteRequest& r) {
    // getBefore() shows the state ahead of the batch. Reading the new stamp here instead would
    // compare the request time with itself and refuse every later post.
    const auto previous = r.getBefore(r.path);
    return r.caller.uid == r.params.value("uid") &&
           (!previous || previous->data.value("lastPost").toTimestamp().micros + 60'000'000 <= r.time.micros);
  });
  open(std::move(rules));
  // Writes a post as alice, with or without the stamp that the post rule asks for.
  auto post = [&](const QString& id, bool stamp) {
    QList<Write> writes{Write::set("posts/" + id, m({{"author", "alice"}}))};
    if (stamp) writes << Write::setMerge("rateLimits/alice", m({{"lastPost", Value::serverTimestamp()}}));
    store_->commit(alice_, writes);
  };
  EXPECT_EQ(codeOf([&] { post("p1", false); }), ErrorCode::PermissionDenied);
  EXPECT_FALSE(read("posts/p1"));
  post("p1", true);
  EXPECT_TRUE(read("posts/p1"));
  // Ten seconds after the first stamp T, T + 60 s <= T + 10 s does not hold. The stamp's own rule
  // refuses, and the post in the same batch falls with it.
  clock_.micros += 10'000'000;
  EXPECT_EQ(codeOf([&] { post("p2", true); }), ErrorCode::PermissionDenied);  // within the minute
  EXPECT_FALSE(read("posts/p2"));
  // Now 70 seconds after the first stamp, so the rule holds again.
  clock_.micros += 60'000'000;
  post("p2", true);
  // The author stays the same, but the rule admits creates only, so an update is refused whatever
  // it contains.
  EXPECT_EQ(codeOf([&] {
              store_->commit(alice_, {Write::update("posts/p1", m({{"author", "alice"}}))});
            }),
            ErrorCode::PermissionDenied);
}

TEST_P(ServerStoreTest, TransactionsRetryUnderContention) {
  store_->commit(backend_, {Write::set("counters/c", m({{"n", 0}}))});
  int attempts = 0;
  // On the first attempt the body reads 0, then another commit makes it 10. Writing 0 + 1 would
  // lose that increment, so the store runs the body again; it reads 10 and writes 11. A body can
  // therefore run more than once and must work from what it has just read.
  store_->runTransaction(backend_, [&](Transaction& t) {
    ++attempts;
    const qint64 n = t.get("counters/c")->data.value("n").toInt();
    if (attempts == 1)
      store_->commit(backend_, {Write::update("counters/c", m({{"n", Value::increment(qint64(10))}}))});
    t.update("counters/c", m({{"n", n + 1}}));
  });
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(read("counters/c")->data.value("n"), Value(11));

  // A document read as missing that appears meanwhile aborts the transaction too.
  attempts = 0;
  store_->runTransaction(backend_, [&](Transaction& t) {
    ++attempts;
    const bool exists = t.get("counters/new").has_value();
    if (attempts == 1) store_->commit(backend_, {Write::set("counters/new", m({{"n", 5}}))});
    // The second attempt finds the document and writes nothing, so the 5 stored by the other
    // commit stays.
    if (!exists) t.set("counters/new", m({{"n", 1}}));
  });
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(read("counters/new")->data.value("n"), Value(5));

  // Contention on every attempt gives up after five.
  attempts = 0;
  EXPECT_EQ(codeOf([&] {
              store_->runTransaction(backend_, [&](Transaction& t) {
                ++attempts;
                // The conflict is on a document the transaction only reads; what it writes,
                // other/x, is touched by no one else. Reads alone are enough to make it fail.
                t.get("counters/c");
                store_->commit(backend_, {Write::update("counters/c", m({{"n", Value::increment(qint64(1))}}))});
                t.set("other/x", m({{"n", attempts}}));
              });
            }),
            ErrorCode::FailedPrecondition);
  // The body commits against its own read each time, so no attempt can succeed and the count shows
  // exactly where the store stops.
  EXPECT_EQ(attempts, kMaxTransactionAttempts);
  EXPECT_FALSE(read("other/x"));
}

TEST_P(ServerStoreTest, TransactionRulesOfUse) {
  store_->commit(backend_, {Write::set("c/a", m({{"n", 1}}))});
  // Within a transaction all reads come before the first write, even when they concern different
  // documents.
  EXPECT_EQ(codeOf([&] {
              store_->runTransaction(backend_, [&](Transaction& t) {
                t.set("c/b", Map{});
                t.get("c/a");
              });
            }),
            ErrorCode::InvalidArgument);
  // The transaction has already seen that the document is missing, so the update is an invalid
  // request here, where the same update in a plain commit gives NotFound.
  EXPECT_EQ(codeOf([&] {
              store_->runTransaction(backend_, [&](Transaction& t) {
                t.get("c/missing");
                t.update("c/missing", m({{"n", 1}}));
              });
            }),
            ErrorCode::InvalidArgument);
  // Refused by the rules: nothing is written and it is not retried.
  int attempts = 0;
  EXPECT_EQ(codeOf([&] {
              store_->runTransaction(bob_, [&](Transaction& t) {
                ++attempts;
                t.get("c/a");
                t.set("c/a", m({{"n", 2}}));
              });
            }),
            ErrorCode::PermissionDenied);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(read("c/a")->data.value("n"), Value(1));
}

// On PostgreSQL the statements of a commit whose answers nobody needs (inserts without array
// elements, updates, deletes, the versions told to other processes) go together: a batch of 400
// writes costs a few round trips, not one per statement.
TEST_P(ServerStoreTest, ABatchOfWritesTakesAFewRoundTrips) {
  if (GetParam() != dorv::test::StoreEngine::Postgres) GTEST_SKIP() << "SQLite makes no round trips";
  // Each call makes 400 writes to routes under four walls. In round 0 both writes of a pass go to
  // the same document, i. In round 1 the first creates documents 200 to 399 and the second
  // overwrites 0 to 199, so the measured batch is half inserts and half updates.
  auto batch = [](int round) {
    QList<Write> writes;
    for (int i = 0; i < 200; ++i) {
      writes << Write::set(QStringLiteral("walls/w%1/routes/r%2").arg(i % 4).arg(round * 200 + i), m({{"n", i}}));
      writes << Write::set(QStringLiteral("walls/w%1/routes/r%2").arg(i % 4).arg(i), m({{"n", round}}));
    }
    return writes;
  };
  store_->commit(backend_, batch(0));  // the table and its statements made
  // A listener that asks for no particular detail gets before and after, so the measured commit
  // also has to do the work of reporting.
  store_->subscribe([](const ChangeBatch&) {});
  const CommitResult result = store_->commit(backend_, batch(1));
  EXPECT_EQ(result.updateTimes.size(), 400);
  EXPECT_LE(store_->lastCommitStats().roundTrips, 20);
  // Number 399 is 1 * 200 + 199, and 199 % 4 = 3 puts it under w3 with n = 199. r1 was written in
  // both rounds and holds the number of the second.
  EXPECT_EQ(read("walls/w3/routes/r399")->data.value("n"), Value(199));
  EXPECT_EQ(read("walls/w1/routes/r1")->data.value("n"), Value(1));
}

TEST_P(ServerStoreTest, SurvivesReopening) {
  const CommitResult written =
      store_->commit(backend_, {Write::set("walls/w1/routes/r1", m({{"g", "6A"}, {"tags", Value(Array{"crimp"})}}))});
  const Query sixA = Query::collection("walls/w1/routes").where("g", "==", "6A");
  EXPECT_EQ(store_->runQuery(backend_, sixA).documents.size(), 1u);  // creates the key column of "g"
  clock_.micros -= 1'000'000;  // a clock that went back does not make commit times go back
  // The new store object has nothing in memory, so both the last commit time and the key column of
  // "g" must come from what was stored.
  open();
  store_->commit(backend_, {Write::set("walls/w1/routes/r2", m({{"g", "6A"}}))});
  // Finds the route written before the reopening and the one written after it, so the existing key
  // column is still being filled.
  EXPECT_EQ(store_->runQuery(backend_, sixA).documents.size(), 2u);
  const Document d = *read("walls/w1/routes/r1");
  EXPECT_EQ(d.data.value("g"), Value("6A"));
  EXPECT_EQ(d.updateTime, written.commitTime);
  EXPECT_EQ(store_->runQuery(backend_, Query::collectionGroup("routes").where("tags", "array-contains", "crimp"))
                .documents.size(),
            1u);
  // The clock is still one second behind the first commit, yet even an empty batch gets a later
  // time.
  EXPECT_GT(store_->commit(backend_, {}).commitTime, written.commitTime);
}

// A client re-sends a batch whose answer it never got under the batch's key: the store answers with
// the first commit and applies nothing again, also after a restart, and a replayed create does not
// fail for the document it made itself.
TEST_P(ServerStoreTest, AKeyedBatchIsAppliedOnceAndItsReplayGetsTheFirstResult) {
  AccessRules rules;
  rules.allowWrite("counters/{id}", [](const WriteRequest& r) { return r.caller.signedIn(); });
  // Passes a copy, because the same rules are needed again for the reopening below.
  open(rules);
  int feedEvents = 0;
  store_->subscribe([&](const ChangeBatch&) { ++feedEvents; });
  // Both writes would show a second application: the increment would count twice and the create
  // would fail on its own document.
  const QList<Write> batch{Write::setMerge("counters/c", m({{"n", Value::increment(qint64(1))}})),
                           createOnly("counters/made", m({{"by", "alice"}}))};
  // Starts as true so that the check for false proves that commit() sets it for a batch it
  // applies.
  bool replayed = true;
  const CommitResult first = store_->commit(alice_, batch, "k-1", &replayed);
  EXPECT_FALSE(replayed);
  EXPECT_EQ(feedEvents, 1);

  // With the clock moved on, a fresh commit could not have the first one's times, so equal times
  // mean a stored answer.
  clock_.micros += 1'000'000;
  const CommitResult again = store_->commit(alice_, batch, "k-1", &replayed);
  EXPECT_TRUE(replayed);
  EXPECT_EQ(again.commitTime, first.commitTime);
  EXPECT_EQ(again.updateTimes, first.updateTimes);
  EXPECT_EQ(feedEvents, 1) << "a replay changes nothing";

  open(rules);  // the keys outlive a restart of the server
  const CommitResult afterRestart = store_->commit(alice_, batch, "k-1", &replayed);
  EXPECT_TRUE(replayed);
  EXPECT_EQ(afterRestart.commitTime, first.commitTime);
  // One increment after three sends of the batch.
  EXPECT_EQ(read("counters/c")->data.value("n"), Value(qint64(1)));

  // Keys are the caller's own; a batch without a key is applied as it comes.
  store_->commit(bob_, {Write::setMerge("counters/c", m({{"n", Value::increment(qint64(1))}}))}, "k-1", &replayed);
  EXPECT_FALSE(replayed);
  // Two equal batches without a key both count: with alice's first increment and bob's, n reaches
  // 4.
  store_->commit(alice_, {Write::setMerge("counters/c", m({{"n", Value::increment(qint64(1))}}))});
  store_->commit(alice_, {Write::setMerge("counters/c", m({{"n", Value::increment(qint64(1))}}))});
  EXPECT_EQ(read("counters/c")->data.value("n"), Value(qint64(4)));

  // A refused batch leaves no key behind: sent again once it can pass, it is applied.
  EXPECT_EQ(codeOf([&] {
              store_->commit(alice_, {Write::update("counters/missing", m({{"n", 1}}))}, "k-2");
            }),
            ErrorCode::NotFound);
  // The batch under this key now has other contents and is still applied, since the failed commit
  // did not use up the key.
  store_->commit(alice_, {Write::set("counters/missing", m({{"n", 1}}))}, "k-2", &replayed);
  EXPECT_FALSE(replayed);
  // One character over the limit. The batch is empty, so nothing but the key can be the reason for
  // the refusal.
  EXPECT_EQ(codeOf([&] { store_->commit(alice_, {}, QString(CommittedBatchesKeyLimit + 1, 'k')); }),
            ErrorCode::InvalidArgument);
}

// Each user's newest keys are kept: the oldest key is forgotten once the user has committed the
// bound's worth of batches after it; another user's keys stay. (On the key table alone, in one
// transaction: a thousand commits of the store would each wait for the disk.)
class CommittedBatchesTest : public ::testing::TestWithParam<dorv::test::StoreEngine> {};

TEST_P(CommittedBatchesTest, KeysAreKeptPerUserUpToTheBound) {
  QTemporaryDir dir;
  QString whyNot;
  const QString location = dorv::test::newStoreLocation(GetParam(), dir, &whyNot, QStringLiteral("keys.db"));
  if (location.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
  std::unique_ptr<SqlEngine> db = openSqlEngine(location);
  // The table has to exist before the key store is made on the same engine.
  CommittedBatches::createSchema(*db);
  CommittedBatches keys(*db);
  // Two equal update times, as for a batch of two writes, so that the list is compared as well as
  // the commit time's presence.
  const CommitResult result{Timestamp{5}, {Timestamp{5}, Timestamp{5}}};
  SqlTransaction transaction(*db);
  // Bob's key is the oldest in the table. If the bound counted all users together, it would be the
  // first to go.
  keys.remember("bob", "bob-0", result);
  // Fills alice's share exactly, with keys 0 to CommittedBatchesKept - 1, so nothing may be
  // dropped yet.
  for (int i = 0; i < CommittedBatchesKept; ++i) keys.remember("alice", QStringLiteral("alice-%1").arg(i), result);
  ASSERT_TRUE(keys.find("alice", "alice-0")) << "the bound's worth of keys are all kept";
  EXPECT_EQ(keys.find("alice", "alice-0")->updateTimes, result.updateTimes);
  // One key over the bound pushes out exactly one: alice-0 goes, and alice-1 is now her oldest.
  keys.remember("alice", QStringLiteral("alice-%1").arg(CommittedBatchesKept), result);
  EXPECT_FALSE(keys.find("alice", "alice-0")) << "the oldest key was forgotten";
  EXPECT_TRUE(keys.find("alice", "alice-1"));
  EXPECT_TRUE(keys.find("bob", "bob-0")) << "another user's keys are not pushed out";
  EXPECT_FALSE(keys.find("bob", "alice-1")) << "keys are per user";
  transaction.commit();
}

TEST_P(ServerStoreTest, IndexedQueriesReadOnlyWhatTheyReturn) {
  // One shape's index exists before the documents arrive, the others are built over stored documents.
  store_->prepareIndexes(Query::collection("routes").where("wall", "==", "w3").orderBy("t", Direction::Descending));
  QList<Write> writes;
  // 2000 documents give 100 per wall (i % 20) and 20 per tag (i % 100). The ids are padded to four
  // digits, so their text order is also their number order, which the cursor case needs.
  for (int i = 0; i < 2000; ++i) {
    writes << Write::set(QStringLiteral("routes/r%1").arg(i, 4, 10, QLatin1Char('0')),
                         m({{"wall", QStringLiteral("w%1").arg(i % 20)},
                            {"t", i},
                            {"name", QStringLiteral("Route %1").arg(i)},
                            {"tags", Value(Array{QStringLiteral("t%1").arg(i % 100)})}}));
    // Only full batches are committed, so the number of documents must stay a multiple of
    // kMaxBatchWrites, or the last ones are never stored.
    if (writes.size() == kMaxBatchWrites) {
      store_->commit(backend_, writes);
      writes.clear();
    }
  }
  const Query routes = Query::collection("routes");
  struct Case {
    const char* name;
    Query query;
    qint64 expectedRows;
  };
  // The prefix "Route 12" matches 12, 120 to 129 and 1200 to 1299, 111 names in all, so its limit
  // of 50 is what ends the reading. The upper bound is the prefix plus a character that sorts
  // after every digit. The cursor leaves r1991 to r1999, 9 documents.
  const Case cases[] = {
      {"equality, order, limit", routes.where("wall", "==", "w3").orderBy("t", Direction::Descending).limit(5), 5},
      {"prefix range",
       routes.where("name", ">=", "Route 12").where("name", "<", QString::fromUtf8("Route 12\xef\xa3\xbf")).limit(50),
       50},
      {"array-contains", routes.where("tags", "array-contains", "t7"), 20},
      {"order by id with a cursor", routes.startAfter(Array{"r1990"}), 9},
  };
  for (const Case& c : cases) {
    const QueryResult r = store_->runQuery(alice_, c.query);
    EXPECT_EQ(qint64(r.documents.size()), c.expectedRows) << c.name;
    // No more rows may be read than are returned. Filtering or cutting after the read would exceed
    // this, as would a sort, which needs all the matches first.
    EXPECT_LE(store_->lastQueryStats().rowsRead, c.expectedRows) << c.name;
    EXPECT_EQ(store_->lastQueryStats().fullScanSteps, 0) << c.name;
    EXPECT_FALSE(store_->lastQueryStats().sorted) << c.name;
  }
  // Number 3 of 20 walls has 2000 / 20 = 100 routes, and the count is to be made by the database,
  // again without a full scan.
  EXPECT_EQ(store_->count(alice_, routes.where("wall", "==", "w3")), 100);
  EXPECT_TRUE(store_->lastQueryStats().countInSql);
  EXPECT_EQ(store_->lastQueryStats().fullScanSteps, 0);
}

}  // namespace
}  // namespace dorv::platform::backend

namespace dorv::platform::backend {
namespace {

// A query of a collection the caller may never read is refused as a get is, also before anything
// was stored in it; one whose document rules can admit some of its documents is filtered.
TEST_P(ServerStoreTest, AQueryOfACollectionTheCallerMayNeverReadIsRefused) {
  AccessRules rules;
  // A collection rule sees only the caller and the path, so it can admit or refuse a query as a
  // whole. The rule for "codes" looks at single documents, so a query there is filtered instead.
  rules.allowReadCollection("users/{uid}/inbox", [](const Caller& c, const PathParams& p) {
    return c.signedIn() && c.uid == p.value("uid");
  });
  rules.allowRead("codes/{uid}", [](const ReadRequest& r) { return r.caller.uid == r.params.value("uid"); });
  rules.allowWrite("drop/{id}", [](const WriteRequest& r) { return r.caller.signedIn(); });
  open(std::move(rules));
  store_->commit(backend_, {Write::set("users/bob/inbox/m1", m({{"n", 1}})), Write::set("codes/bob", m({{"n", 1}})),
                            Write::set("codes/alice", m({{"n", 2}})), Write::set("drop/d1", m({{"n", 1}}))});
  // The caller is a pointer to a fixture member, which lets one table mix users and the backend.
  struct Case {
    const char* collection;
    const Caller* caller;
    int shown;  // -1: refused
  } cases[] = {
      {"users/bob/inbox", &alice_, -1},   // another user's
      {"users/alice/inbox", &alice_, 0},  // her own, still empty
      {"users/bob/inbox", &bob_, 1},      // his own
      {"drop", &alice_, -1},              // written by all, read by none
      {"nothingYet", &alice_, -1},        // no rule and no table
      {"codes", &alice_, 1},              // her own code among the others
      {"codes", &backend_, 2},
  };
  for (const Case& c : cases) {
    const Query q = Query::collection(c.collection);
    // The count has to be refused like the query; a number alone would already tell the caller
    // something about the collection.
    if (c.shown < 0) {
      EXPECT_EQ(codeOf([&] { store_->runQuery(*c.caller, q); }), ErrorCode::PermissionDenied) << c.collection;
      EXPECT_EQ(codeOf([&] { store_->count(*c.caller, q); }), ErrorCode::PermissionDenied) << c.collection;
    } else {
      EXPECT_EQ(qsizetype(store_->runQuery(*c.caller, q).documents.size()), c.shown) << c.collection;
      EXPECT_EQ(store_->count(*c.caller, q), c.shown) << c.collection;
    }
  }
  // A collection group is judged parent by parent: what may not be read is left out.
  EXPECT_EQ(store_->runQuery(alice_, Query::collectionGroup("inbox")).documents.size(), 0u);
}

TEST_P(ServerStoreTest, CollectionGroupQueriesJudgeEachParent) {
  AccessRules rules;
  // Items of alice's shop are readable by her; the public shop's by everyone signed in.
  rules.allowReadCollection("shops/{shopId}/items", [](const Caller& caller, const PathParams& p) {
    return caller.signedIn() && p.value("shopId") == "public";
  });
  rules.allowRead("shops/{shopId}/items/{id}",
                  [](const ReadRequest& r) { return r.params.value("shopId") == r.caller.uid; });
  open(std::move(rules));
  QList<Write> writes;
  for (const char* shop : {"alice", "bob", "public"})
    for (int i = 0; i < 3; ++i)
      writes << Write::set(QStringLiteral("shops/%1/items/i%2").arg(shop).arg(i), m({{"n", i}}));
  store_->commit(backend_, writes);
  auto paths = [](const QueryResult& r) {
    QStringList out;
    for (const Document& d : r.documents) out << d.path;
    return out;
  };
  const Query items = Query::collectionGroup("items").orderBy("n", Direction::Descending);
  // Both i2 documents have n = 2, and the tie is broken by path, also descending, so public comes
  // before alice. Bob's i2 would stand between them; it is hidden and does not use up the limit.
  EXPECT_EQ(paths(store_->runQuery(alice_, items.limit(3))),
            QStringList({"shops/public/items/i2", "shops/alice/items/i2", "shops/public/items/i1"}));
  // Alice sees three items of her own shop and three public ones. Bob, from n = 1 up, sees two and
  // two. An anonymous caller matches neither rule and gets 0, not an error.
  EXPECT_EQ(store_->count(alice_, items), 6);
  EXPECT_EQ(store_->count(bob_, Query::collectionGroup("items").where("n", ">=", 1)), 4);
  EXPECT_EQ(store_->count(Caller::anonymous(), Query::collectionGroup("items")), 0);
  EXPECT_EQ(codeOf([&] { store_->get(bob_, "shops/alice/items/i0"); }), ErrorCode::PermissionDenied);
}

// A commit builds the before and after documents of its report only for listeners that want them
// and for triggers that match; with neither, it builds none.
TEST_P(ServerStoreTest, ACommitReportsOnlyWhatIsWantedAndBuildsNoDocumentsForNobody) {
  struct Case {
    const char* name;
    std::optional<ChangeDetail> listener;  // nothing: no listener at all
    const char* trigger;                   // a trigger's pattern, or none
    qint64 reported;                       // documents built for the update of two stored documents
    int heard;                             // batches the listener heard
    bool beforeGiven;
  };
  const Case cases[] = {
      {"nothing listens, no trigger", std::nullopt, nullptr, 0, 0, false},
      {"a listener that wants nothing now", ChangeDetail::None, nullptr, 0, 0, false},
      {"a listener of what is after", ChangeDetail::After, nullptr, 2, 1, false},
      {"a listener of both", ChangeDetail::BeforeAndAfter, nullptr, 4, 1, true},
      {"a trigger that matches no write", std::nullopt, "routes/{id}", 0, 0, false},
      {"a trigger that matches both writes", std::nullopt, "walls/{id}", 4, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is closed before its directory is deleted. remove() takes away the directory
    // itself, so it has to be made again before open() uses the same location.
    store_.reset();
    dir_.remove();
    ASSERT_TRUE(QDir().mkpath(dir_.path()));
    open();
    // Seeded before anyone listens, so only the update below is measured. A full set puts n back
    // to 1 for every case.
    store_->commit(backend_, {Write::set("walls/w1", m({{"n", 1}})), Write::set("walls/w2", m({{"n", 1}}))});
    int heard = 0;
    bool beforeGiven = false;
    if (c.listener) {
      // Copied and captured by value, because the store asks for the detail during the commit
      // below, after this block has ended.
      const ChangeDetail detail = *c.listener;
      store_->subscribe(
          [&](const ChangeBatch& b) {
            ++heard;
            ASSERT_EQ(b.changes.size(), 2);
            for (const DocumentChange& change : b.changes) {
              EXPECT_EQ(change.after->data.value("n"), Value(2));
              beforeGiven = beforeGiven || change.before.has_value();
            }
          },
          [detail] { return detail; });
    }
    // Counts only events with both sides present, so a trigger handed an incomplete change would
    // show as a lower number.
    int fired = 0;
    if (c.trigger)
      store_->addTrigger(c.trigger, [&](const TriggerEvent& e, ServerStore&) { fired += e.before && e.after; });
    store_->commit(backend_, {Write::update("walls/w1", m({{"n", 2}})), Write::update("walls/w2", m({{"n", 2}}))});
    // Two documents are updated: 2 built for what is after, 4 for before and after. A matching
    // trigger costs the same 4 with no listener at all.
    EXPECT_EQ(store_->lastCommitStats().reportedDocuments, c.reported);
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(beforeGiven, c.beforeGiven);
    // A trigger runs once for each matching write, hence 2 for one batch.
    EXPECT_EQ(fired, c.trigger && QString::fromLatin1(c.trigger).startsWith("walls") ? 2 : 0);
    EXPECT_EQ(read("walls/w2")->data.value("n"), Value(2)) << "the write is stored whoever listens";
  }
}

// Parameterized tests run only through these lines, and each fixture needs its own. Both use the
// same list of engines.
INSTANTIATE_TEST_SUITE_P(Engines, ServerStoreTest, dorv::test::kStoreEngines, dorv::test::storeEngineName);
INSTANTIATE_TEST_SUITE_P(Engines, CommittedBatchesTest, dorv::test::kStoreEngines, dorv::test::storeEngineName);

}  // namespace
}  // namespace dorv::platform::backend
