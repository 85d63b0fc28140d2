// Large query results are taken in, read and sorted over several turns: listeners still get whole,
// ordered results, and what happens meanwhile (writes, their confirmations, a lost connection)
// still shows, with the right metadata.
#include "tests/platform/docdb/client/client_fixture.h"

#include <QThreadPool>

namespace dorv::platform::docdb::test {
namespace {

using namespace std::chrono_literals;

constexpr int kItems = 1500;  // several turns' worth

QString item(int i) { return QStringLiteral("items/d%1").arg(i, 5, 10, QLatin1Char('0')); }

qint64 numberOf(const DocumentSnapshot& d) { return d.get(QStringLiteral("n")).value_or(Value()).toInt(); }

class LargeResultsTest : public ClientTest {
 protected:
  void fillServer() {
    QList<Write> batch;
    for (int i = 0; i < kItems; ++i) {
      batch << Write::set(item(i), {{"n", i}});
      if (batch.size() == kMaxBatchWrites || i == kItems - 1) {
        serverWrite(batch);
        batch.clear();
      }
    }
  }

  // Runs `tick` between the client's own zero-delay steps (the fake scheduler runs them in the
  // order they were posted) until it returns false, then lets everything settle.
  void interleave(std::function<bool()> tick) {
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, tick, weak = std::weak_ptr<std::function<void()>>(step)] {
      if (!tick()) return;
      if (auto s = weak.lock()) fake_.after(0ms, *s);
    };
    fake_.after(0ms, *step);
    settle();
  }
};

// Each snapshot follows from the one before by its changes, and is ordered by `n`.
void expectConsistent(const std::vector<QuerySnapshot>& snapshots, const char* context) {
  QStringList shown;
  for (size_t s = 0; s < snapshots.size(); ++s) {
    const QuerySnapshot& snapshot = snapshots[s];
    for (const DocumentChange& c : snapshot.docChanges()) {
      if (c.type != DocumentChange::Type::Added) {
        ASSERT_EQ(shown.value(c.oldIndex), c.document.path()) << context << ", snapshot " << s;
        shown.removeAt(c.oldIndex);
      }
      if (c.type != DocumentChange::Type::Removed) shown.insert(c.newIndex, c.document.path());
    }
    QStringList paths;
    for (const DocumentSnapshot& d : snapshot.docs()) paths << d.path();
    ASSERT_TRUE(shown == paths) << context << ": the changes of snapshot " << s << " do not lead to its documents";
    for (size_t i = 1; i < snapshot.docs().size(); ++i)
      ASSERT_LE(numberOf(snapshot.docs()[i - 1]), numberOf(snapshot.docs()[i])) << context << ", snapshot " << s;
  }
}

TEST_F(LargeResultsTest, WritesMadeWhileALargeResultIsPreparedShowWithTheirMetadata) {
  fillServer();
  auto alice = makeClient(QStringLiteral("alice"));
  auto all = record(alice->db->collection(QStringLiteral("items")).orderBy(QStringLiteral("n")).snapshots(true));
  auto fromServer = [&] {
    return std::any_of(all->values.begin(), all->values.end(),
                       [](const QuerySnapshot& s) { return !s.metadata().isFromCache; });
  };
  // A write on every turn until the server's answer is shown: they land while the answer is taken
  // in, while its documents are read and while it is sorted; their confirmations too.
  struct Written {
    QString path;
    std::optional<qint64> n;  // nothing: deleted
  };
  std::vector<Written> written;
  std::vector<std::shared_ptr<Outcome<void>>> tasks;
  interleave([&] {
    if (fromServer() || written.size() >= 90) return false;
    const int k = int(written.size());
    Database& db = *alice->db;
    switch (k % 3) {
      case 0:  // a new document at the front
        written.push_back({QStringLiteral("items/new%1").arg(k), -1 - k});
        tasks.push_back(capture(db.doc(written.back().path).set({{"n", *written.back().n}})));
        break;
      case 1:  // an existing one moved to the end
        written.push_back({item(k), kItems + k});
        tasks.push_back(capture(db.doc(written.back().path).update({{"n", *written.back().n}})));
        break;
      default:  // an existing one deleted
        written.push_back({item(kItems - 1 - k), std::nullopt});
        tasks.push_back(capture(db.doc(written.back().path).remove()));
    }
    return true;
  });
  ASSERT_TRUE(fromServer());
  ASSERT_GE(written.size(), 9u) << "the writes should have met the answer at several stages";
  for (const auto& t : tasks) EXPECT_TRUE(t->done && !t->error);
  expectConsistent(all->values, "writes while preparing");

  // Never a partial answer: before the server's answer only local writes show, from then on all of it.
  for (size_t s = 0; s < all->values.size(); ++s) {
    const QuerySnapshot& snapshot = all->values[s];
    if (snapshot.metadata().isFromCache)
      EXPECT_LE(snapshot.size(), qsizetype(written.size())) << "snapshot " << s;
    else
      EXPECT_GE(snapshot.size(), kItems - qsizetype(written.size())) << "snapshot " << s;
  }
  // Each new document showed at once, pending (an update of a document not yet known cannot show
  // before the document does), and what is shown at the end is the server's state, confirmed.
  for (const Written& w : written) {
    if (!w.path.startsWith(QStringLiteral("items/new"))) continue;
    const bool shownPending = std::any_of(all->values.begin(), all->values.end(), [&](const QuerySnapshot& s) {
      return std::any_of(s.docs().begin(), s.docs().end(), [&](const DocumentSnapshot& d) {
        return d.path() == w.path && d.metadata().hasPendingWrites && numberOf(d) == *w.n;
      });
    });
    EXPECT_TRUE(shownPending) << qPrintable(w.path);
  }
  std::map<QString, qint64> expected;
  for (int i = 0; i < kItems; ++i) expected[item(i)] = i;
  for (const Written& w : written) {
    if (w.n)
      expected[w.path] = *w.n;
    else
      expected.erase(w.path);
  }
  std::vector<std::pair<qint64, QString>> order;
  for (const auto& [path, n] : expected) order.emplace_back(n, path);
  std::sort(order.begin(), order.end());
  const QuerySnapshot& last = all->last();
  EXPECT_FALSE(last.metadata().isFromCache);
  EXPECT_FALSE(last.metadata().hasPendingWrites);
  {
    QSet<QString> shownPaths;
    for (const DocumentSnapshot& d : last.docs()) shownPaths.insert(d.path());
    for (const auto& [n, path] : order) EXPECT_TRUE(shownPaths.contains(path)) << qPrintable(path) << " is missing";
  }
  ASSERT_EQ(last.size(), qsizetype(order.size()));
  for (size_t i = 0; i < order.size(); ++i) {
    ASSERT_EQ(last.docs()[i].path(), order[i].second) << "at " << i;
    EXPECT_EQ(numberOf(last.docs()[i]), order[i].first) << qPrintable(order[i].second);
    EXPECT_FALSE(last.docs()[i].metadata().hasPendingWrites) << qPrintable(order[i].second);
  }
}

TEST_F(LargeResultsTest, AConnectionLostWhileALargeResultIsPreparedLeavesAWholeResult) {
  fillServer();
  // The connection goes after a given number of turns: before the answer, while it is taken in,
  // while it is read or sorted, after it is shown.
  for (int cutAfter : {1, 3, 5, 8, 12, 16, 24, 40}) {
    const QString name = QStringLiteral("cut%1").arg(cutAfter);
    auto alice = makeClient(QStringLiteral("alice"), name + QStringLiteral(".cache"));
    auto all = record(alice->db->collection(QStringLiteral("items")).orderBy(QStringLiteral("n")).snapshots(true));
    int turn = 0;
    interleave([&] {
      if (++turn < cutAfter) return true;
      alice->transport->cutConnection();
      return false;
    });
    const std::string context = name.toStdString();
    ASSERT_FALSE(all->values.empty()) << context;
    expectConsistent(all->values, context.c_str());
    for (const QuerySnapshot& s : all->values)
      EXPECT_TRUE(s.size() == 0 || s.size() == kItems) << context << ": " << s.size() << " documents";
    EXPECT_TRUE(all->last().metadata().isFromCache) << context;

    alice->transport->restoreConnection();
    settle();
    expectConsistent(all->values, context.c_str());
    EXPECT_FALSE(all->last().metadata().isFromCache) << context;
    EXPECT_EQ(all->last().size(), kItems) << context;

    // What the client took in stays in its cache.
    restart(*alice, name + QStringLiteral(".cache"));
    alice->transport->cutConnection();
    auto again = record(alice->db->collection(QStringLiteral("items")).orderBy(QStringLiteral("n")).snapshots(true));
    settle();
    ASSERT_FALSE(again->values.empty()) << context;
    EXPECT_EQ(again->last().size(), kItems) << context;
    EXPECT_TRUE(again->last().metadata().isFromCache) << context;
  }
}

// Documents deleted on the server while the connection was away leave the result when it comes
// back, and the result stays whole and ordered.
TEST_F(LargeResultsTest, DocumentsDeletedWhileTheConnectionWasAwayLeaveTheResultOnItsReturn) {
  fillServer();
  auto alice = makeClient(QStringLiteral("alice"), QStringLiteral("gone.cache"));
  auto all = record(alice->db->collection(QStringLiteral("items")).orderBy(QStringLiteral("n")).snapshots(true));
  settle();
  ASSERT_EQ(all->last().size(), kItems);
  alice->transport->cutConnection();
  settle();
  QList<Write> removals;
  for (int i = 0; i < kItems; i += 5) removals << Write::remove(item(i));
  serverWrite(removals);
  alice->transport->restoreConnection();
  settle();
  expectConsistent(all->values, "after the return");
  ASSERT_EQ(all->last().size(), kItems - kItems / 5);
  for (const DocumentSnapshot& d : all->last().docs()) EXPECT_NE(numberOf(d) % 5, 0) << d.path().toStdString();
  EXPECT_FALSE(all->last().metadata().isFromCache);
}

TEST_F(LargeResultsTest, AGetOfALargeResultShowsEachBatchWholly) {
  fillServer();
  auto alice = makeClient(QStringLiteral("alice"));
  for (Source source : {Source::Server, Source::Cache}) {
    const char* context = source == Source::Server ? "server" : "cache";
    auto got = capture(alice->db->collection(QStringLiteral("items")).orderBy(QStringLiteral("n")).get(source));
    // On every turn while the result is taken in, read and sorted, a batch that gives ten documents
    // one new number: a result read over several turns must not show part of one.
    constexpr int kPerBatch = 10;
    const int first = source == Source::Server ? 0 : kItems / 2;
    int batches = 0;
    std::vector<std::shared_ptr<Outcome<void>>> tasks;
    interleave([&] {
      if (got->done || batches >= kItems / 2 / kPerBatch) return false;
      const int k = batches++;
      WriteBatch batch = alice->db->batch();
      for (int j = 0; j < kPerBatch; ++j) batch.set(alice->db->doc(item(first + kPerBatch * k + j)), {{"n", -1 - k}});
      tasks.push_back(capture(batch.commit()));
      return true;
    });
    ASSERT_TRUE(got->value) << context;
    ASSERT_GE(batches, 3) << context << ": the writes should have met the read";
    const QuerySnapshot& result = *got->value;
    EXPECT_EQ(result.metadata().isFromCache, source == Source::Cache) << context;
    QHash<QString, qint64> numbers;
    for (size_t i = 0; i < result.docs().size(); ++i) {
      numbers.insert(result.docs()[i].path(), numberOf(result.docs()[i]));
      if (i > 0) {
        ASSERT_LE(numberOf(result.docs()[i - 1]), numberOf(result.docs()[i])) << context << " at " << i;
      }
    }
    for (int i = 0; i < kItems; ++i) EXPECT_TRUE(numbers.contains(item(i))) << context << ": " << qPrintable(item(i));
    for (int k = 0; k < batches; ++k) {
      int shown = 0;
      for (int j = 0; j < kPerBatch; ++j) shown += numbers.value(item(first + kPerBatch * k + j)) == -1 - k ? 1 : 0;
      EXPECT_TRUE(shown == 0 || shown == kPerBatch) << context << ": batch " << k << " shows in part";
    }
    ASSERT_EQ(result.docChanges().size(), result.docs().size()) << context;
    for (size_t i = 0; i < result.docChanges().size(); ++i) {
      EXPECT_EQ(result.docChanges()[i].type, DocumentChange::Type::Added) << context;
      EXPECT_EQ(result.docChanges()[i].newIndex, int(i)) << context;
    }
    for (const auto& t : tasks) EXPECT_TRUE(t->done && !t->error) << context;
  }
}

// A reconnect's answer is compared with the members before it a slice per turn: the documents that
// left the result while the connection was away, and those that changed, are what the other
// listeners are told of; the documents that stayed as they were are not.
TEST_F(LargeResultsTest, AReconnectTellsTheOtherListenersOfEveryDocumentThatLeftOrChanged) {
  fillServer();
  auto alice = makeClient(QStringLiteral("alice"));
  auto all = record(alice->db->collection(QStringLiteral("items")).orderBy(QStringLiteral("n")).snapshots());
  settle();
  ASSERT_EQ(all->last().size(), kItems);
  alice->transport->cutConnection();
  settle();
  // Spread over the whole result, so that they fall in every slice of the comparison.
  QSet<QString> left, changed;
  QList<Write> writes;
  for (int i = 0; i < kItems; i += 7) {
    writes << Write::remove(item(i));
    left << item(i);
  }
  for (int i = 3; i < kItems; i += 50) {
    if (left.contains(item(i))) continue;
    writes << Write::set(item(i), {{"n", i}, {"seen", true}});
    changed << item(i);
  }
  serverWrite(writes);
  const std::shared_ptr<QSet<QString>> told = alice->db->engine().watchChanges();
  alice->transport->restoreConnection();
  settle();
  ASSERT_EQ(all->last().size(), size_t(kItems - left.size()));
  EXPECT_FALSE(all->last().metadata().isFromCache);
  QSet<QString> missing = left + changed;
  missing.subtract(*told);
  EXPECT_TRUE(missing.isEmpty()) << missing.size() << " left or changed, not told, e.g. "
                                 << (missing.isEmpty() ? "" : qPrintable(*missing.begin()));
  QSet<QString> extra = *told;
  extra.subtract(left + changed);
  EXPECT_TRUE(extra.isEmpty()) << extra.size() << " told but unchanged, e.g. "
                               << (extra.isEmpty() ? "" : qPrintable(*extra.begin()));
}

// The server and the cache answer a query in its order (the cache reads it through the index of the
// query's order): with no pending write to add, the read keeps that order rather than sorting again.
TEST_F(LargeResultsTest, AServerAnswerAndACacheAnswerAreTakenInTheirOrder) {
  fillServer();
  auto alice = makeClient(QStringLiteral("alice"));
  struct Case {
    const char* name;
    QueryReference query;
    size_t size;
  };
  const QueryReference items = alice->db->collection(QStringLiteral("items")).orderBy(QStringLiteral("n"));
  const Case cases[] = {
      {"whole, read on a worker", items, size_t(kItems)},
      {"a page", items.limit(20), 20},
      {"descending", alice->db->collection(QStringLiteral("items")).orderBy(QStringLiteral("n"), Direction::Descending),
       size_t(kItems)},
  };
  for (const Case& c : cases) {
    for (Source source : {Source::Server, Source::Cache}) {
      const std::string context = std::string(c.name) + (source == Source::Server ? ", server" : ", cache");
      const qint64 sortedBefore = alice->db->engine().readsSorted();
      auto got = capture(c.query.get(source));
      settle();
      ASSERT_TRUE(got->value) << context;
      const QuerySnapshot& result = *got->value;
      ASSERT_EQ(result.size(), c.size) << context;
      const bool descending = &c == &cases[2];
      for (size_t i = 1; i < result.docs().size(); ++i) {
        const qint64 a = numberOf(result.docs()[i - 1]), b = numberOf(result.docs()[i]);
        ASSERT_TRUE(descending ? a > b : a < b) << context << " at " << i;
      }
      EXPECT_EQ(alice->db->engine().readsSorted() - sortedBefore, 0) << context;
    }
  }
}

// A large result is let go on a pool thread, a small one where it is dropped; a copy that lives on
// keeps its documents either way.
TEST(LargeResultFreeing, ALargeResultIsFreedOnAPoolThread) {
  auto result = [](size_t size) {
    std::vector<DocumentSnapshot> docs;
    for (size_t i = 0; i < size; ++i) {
      const QString path = item(int(i));
      docs.emplace_back(path, LocalDocument{Document{path, {{"n", qint64(i)}}, {}, {}}, false, nullptr}, true);
    }
    return QuerySnapshot(QuerySnapshot::DocumentList(std::move(docs)), {}, {});
  };
  const struct {
    const char* name;
    size_t size;
    qint64 elsewhere;
  } cases[] = {{"small", 10, 0},
               {"just below", QuerySnapshot::kFreeElsewhere - 1, 0},
               {"large", QuerySnapshot::kFreeElsewhere, 1},
               {"very large", 20'000, 1}};
  for (const auto& c : cases) {
    const qint64 before = QuerySnapshot::freedElsewhere();
    std::optional<QuerySnapshot> kept;
    {
      const QuerySnapshot dropped = result(c.size);
      kept = dropped;
    }
    EXPECT_EQ(QuerySnapshot::freedElsewhere() - before, c.elsewhere) << c.name;
    ASSERT_EQ(size_t(kept->size()), c.size) << c.name;
    EXPECT_EQ(numberOf(kept->docs()[c.size - 1]), qint64(c.size - 1)) << c.name;
  }
  QThreadPool::globalInstance()->waitForDone();
}

}  // namespace
}  // namespace dorv::platform::docdb::test
