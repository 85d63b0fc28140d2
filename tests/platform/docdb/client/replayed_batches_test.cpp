// A batch the server committed but whose answer the client never saw (the connection dropped, or the
// process died before the queue let the batch go) is sent again: it must be applied once, and its
// task (or, after a restart, the queue) must take the server's answer as the confirmation.
#include "platform/async/completer.h"
#include "tests/platform/docdb/client/client_fixture.h"

namespace dorv::platform::docdb::test {
namespace {

using namespace std::chrono_literals;

// The real transport, except that the answers of the next commits are lost after the server
// applied them, as when the connection drops or the process dies between the two.
class AnswerLosingTransport final : public Transport {
 public:
  explicit AnswerLosingTransport(Transport& inner) : inner_(inner) {}
  void loseNextCommitAnswers(int count) { toLose_ = count; }
  int commitsSent() const { return commits_; }

  async::Task<DocumentResponse> getDocument(const QString& idToken, const QString& path) override {
    return inner_.getDocument(idToken, path);
  }
  async::Task<QueryResponse> runQuery(const QString& idToken, const Query& query) override {
    return inner_.runQuery(idToken, query);
  }
  async::Task<qint64> count(const QString& idToken, const Query& query) override {
    return inner_.count(idToken, query);
  }
  async::Task<CommitResponse> commit(const QString& idToken, const QList<Write>& writes,
                                     const QString& batchKey) override {
    ++commits_;
    CommitResponse response = co_await inner_.commit(idToken, writes, batchKey);
    if (toLose_ > 0) {
      --toLose_;
      throwError(ErrorCode::Unavailable, QStringLiteral("The answer was lost"));
    }
    co_return response;
  }
  WatchId watch(const QString& idToken, const WatchTarget& target, WatchCallback onEvent) override {
    return inner_.watch(idToken, target, std::move(onEvent));
  }
  void unwatch(WatchId id) override { inner_.unwatch(id); }
  bool isConnected() const override { return inner_.isConnected(); }
  async::Stream<bool> connectionChanges() override { return inner_.connectionChanges(); }

 private:
  Transport& inner_;
  int toLose_ = 0;
  int commits_ = 0;
};

// A batch that counts, and may create: applied twice, the count doubles; a create (which needs the
// document to be missing) would fail "already-exists" the second time, and the client would take
// back a write that had succeeded.
QList<Write> countAndMaybeCreate(const QString& itemId, bool create) {
  QList<Write> writes{Write::setMerge(QStringLiteral("items/counter"), {{"n", Value::increment(qint64(1))}})};
  if (create) {
    Write made = Write::set(QStringLiteral("items/") + itemId, {{"made", true}});
    made.precondition.exists = false;
    writes << made;
  }
  return writes;
}

class ReplayedBatchesTest : public ClientTest {
 protected:
  // A client of alice over the answer-losing transport, on the cache file "alice.cache".
  void open() {
    db_.reset();
    DatabaseSettings s;
    s.cacheFile = backend_.filePath(QStringLiteral("alice.cache"));
    s.transport = &losing_;
    s.tokenSource = &tokens_;
    s.scheduler = &fake_;
    s.cacheOnWorkerThread = false;
    db_ = std::make_unique<Database>(s);
    settle();
  }
  qint64 serverCount() {
    const std::optional<Document> counter = serverDocument(QStringLiteral("items/counter"));
    return counter ? counter->data.value("n").toInt() : 0;
  }

  FakeTokenSource tokens_{QStringLiteral("alice")};
  backend::InProcessTransport inner_{backend_.server(), &fake_};
  AnswerLosingTransport losing_{inner_};
  std::unique_ptr<Database> db_;
};

TEST_F(ReplayedBatchesTest, ABatchWhoseAnswerWasLostIsAppliedOnceAndConfirmed) {
  struct Case {
    const char* name;
    bool create;
    bool restart;  // the process died with the batch still in its stored queue
  };
  const Case cases[] = {
      {"a count sent again by the same client", false, false},
      {"a count sent again after a restart", false, true},
      {"a create sent again by the same client", true, false},
      {"a create sent again after a restart", true, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    const QString itemId = QStringLiteral("made%1").arg(round++);
    const qint64 countBefore = serverCount();
    losing_.loseNextCommitAnswers(1);
    const int sentBefore = losing_.commitsSent();
    auto write = capture(db_->engine().write(countAndMaybeCreate(itemId, c.create)));
    settle();
    ASSERT_EQ(losing_.commitsSent(), sentBefore + 1);
    ASSERT_EQ(serverCount(), countBefore + 1) << "the server applied the batch; its answer was lost";
    EXPECT_FALSE(write->done);
    EXPECT_EQ(db_->engine().pendingWriteCount(), 1);

    // The listener is there before the batch goes again, so it would see a rollback.
    if (c.restart) {
      inner_.cutConnection();
      open();
    }
    auto created = record(db_->doc(QStringLiteral("items/") + itemId).snapshots(true));
    settle();
    if (c.restart) inner_.restoreConnection();
    advance(1s);  // the queue's first retry
    EXPECT_EQ(losing_.commitsSent(), sentBefore + 2) << "sent again";
    EXPECT_EQ(serverCount(), countBefore + 1) << "and applied once";
    EXPECT_EQ(db_->engine().pendingWriteCount(), 0) << "the answer to the repeat confirmed the batch";
    if (!c.restart) {
      ASSERT_TRUE(write->done);
      EXPECT_FALSE(write->error) << "the repeat is no refusal";
    }
    if (c.create) {
      ASSERT_FALSE(created->values.empty());
      for (const DocumentSnapshot& s : created->values) EXPECT_TRUE(s.exists()) << "never taken back";
      EXPECT_FALSE(created->last().metadata().hasPendingWrites);
      EXPECT_TRUE(serverDocument(QStringLiteral("items/") + itemId));
    }
  }
}

// A batch without a key (an older client's) is applied as it comes: the key is what lets the
// server tell a repeat from a new batch with the same writes.
TEST_F(ReplayedBatchesTest, EqualBatchesOfDifferentKeysAreEachApplied) {
  open();
  auto first = capture(db_->engine().write({Write::setMerge("items/counter", {{"n", Value::increment(qint64(1))}})}));
  auto second = capture(db_->engine().write({Write::setMerge("items/counter", {{"n", Value::increment(qint64(1))}})}));
  settle();
  EXPECT_TRUE(first->done && second->done);
  auto unkeyed =
      capture(inner_.commit(QStringLiteral("token-alice"),
                            {Write::setMerge("items/counter", {{"n", Value::increment(qint64(1))}})}, QString()));
  settle();
  EXPECT_TRUE(unkeyed->done);
  EXPECT_EQ(serverCount(), 3);
}

}  // namespace
}  // namespace dorv::platform::docdb::test
