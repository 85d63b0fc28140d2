// Reads from the cache (get with Source::Cache) answer as the whole local view would: the cache's
// indexed, limited read merged with the pending writes gives the documents, order and data of the
// query run over every document the client holds, on random documents and random pending writes,
// in the client that made them and in one started afresh on the same cache file.
#include <random>

#include "platform/docdb/client/local_query.h"
#include "platform/docdb/client/sync_engine.h"
#include "tests/platform/docdb/client/client_fixture.h"

namespace dorv::platform::docdb::test {
namespace {

constexpr int kItems = 400;
constexpr int kPendingWrites = 60;

QString item(int i) { return QStringLiteral("items/d%1").arg(i, 4, 10, QLatin1Char('0')); }

// A mix of field types and missing fields: the order across types and the absence of an ordering
// field both matter.
Map randomFields(std::mt19937& random) {
  Map fields;
  const int kind = int(random() % 10);
  if (kind != 0) fields.insert("group", qint64(random() % 4));
  if (kind == 1) fields.insert("group", QStringLiteral("g%1").arg(random() % 2));
  if (kind != 2) {
    const qint64 n = qint64(random() % 60);  // ties are broken by the document path
    if (kind == 3)
      fields.insert("n", double(n) + 0.5);
    else if (kind == 4)
      fields.insert("n", QStringLiteral("t%1").arg(n));
    else
      fields.insert("n", n);
  }
  fields.insert("name", QStringLiteral("name %1").arg(random() % 1000));
  return fields;
}

QList<std::pair<QString, Map>> shown(const QuerySnapshot& s) {
  QList<std::pair<QString, Map>> out;
  for (const DocumentSnapshot& d : s.docs()) out.append({d.path(), d.data()});
  return out;
}

QList<std::pair<QString, Map>> shown(const std::vector<Document>& docs) {
  QList<std::pair<QString, Map>> out;
  for (const Document& d : docs) out.append({d.path, d.data});
  return out;
}

bool same(const QList<std::pair<QString, Map>>& a, const QList<std::pair<QString, Map>>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].first != b[i].first || !Value(a[i].second).identical(Value(b[i].second))) return false;
  return true;
}

QStringList pathsOf(const QList<std::pair<QString, Map>>& docs) {
  QStringList out;
  for (const auto& [path, data] : docs) out << path;
  return out;
}

class CachedReadsTest : public ClientTest {
 protected:
  QuerySnapshot read(const QueryReference& query) {
    auto got = capture(query.get(Source::Cache));
    settle();
    EXPECT_TRUE(got->done && !got->error);
    return got->done && !got->error ? *got->value : QuerySnapshot({}, {}, {});
  }
};

TEST_F(CachedReadsTest, CacheReadsMatchTheQueryRunOverTheWholeLocalView) {
  std::mt19937 random(20261218);
  {
    QList<Write> batch;
    for (int i = 0; i < kItems; ++i) {
      batch << Write::set(item(i), randomFields(random));
      if (batch.size() == kMaxBatchWrites || i == kItems - 1) {
        serverWrite(batch);
        batch.clear();
      }
    }
  }
  auto alice = makeClient(QStringLiteral("alice"), QStringLiteral("alice.cache"));
  if (!alice->transport) GTEST_SKIP() << "steers the in-process transport";
  const CollectionReference items = alice->db->collection(QStringLiteral("items"));
  auto filled = capture(items.get(Source::Server));
  settle();
  ASSERT_TRUE(filled->done && !filled->error);
  ASSERT_EQ(filled->value->size(), kItems);

  struct Case {
    const char* name;
    std::function<QueryReference(const CollectionReference&)> query;
  };
  const Direction desc = Direction::Descending;
  const std::vector<Case> cases = {
      {"equality, order, limit", [](auto& c) { return c.where("group", "==", 1).orderBy("n").limit(10); }},
      {"equality, descending, limit", [=](auto& c) { return c.where("group", "==", 2).orderBy("n", desc).limit(7); }},
      {"order across types, limit", [](auto& c) { return c.orderBy("n").limit(25); }},
      {"limit to last", [](auto& c) { return c.orderBy("n").limitToLast(12); }},
      {"range, limit", [](auto& c) { return c.where("n", ">=", 20).where("n", "<", 40).orderBy("n").limit(15); }},
      {"start after, limit", [](auto& c) { return c.orderBy("n").startAfter(Array{30}).limit(9); }},
      {"equality without limit", [](auto& c) { return c.where("group", "==", 0).orderBy("n"); }},
      {"by path, limit", [](auto& c) { return c.limit(20); }},
      {"in, limit",
       [](auto& c) {
         return c.where("group", "in", Value(Array{1, 3})).orderBy("n").limit(11);
       }},
  };
  // The whole local view, read from the cache, and each query run over it in memory.
  auto check = [&](Client& client, const char* when) {
    const CollectionReference all = client.db->collection(QStringLiteral("items"));
    const QuerySnapshot everything = read(all);
    std::vector<Document> local;
    for (const DocumentSnapshot& d : everything.docs()) local.push_back(d.document());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(when) + ": " + c.name);
      const QueryReference query = c.query(all);
      const QuerySnapshot got = read(query);
      const std::vector<Document> expected = LocalQuery(query.query()).run(local);
      EXPECT_FALSE(expected.empty()) << "the case reads something";
      EXPECT_TRUE(same(shown(got), shown(expected))) << pathsOf(shown(got)).join(' ').toStdString() << "\n  vs "
                                                     << pathsOf(shown(expected)).join(' ').toStdString();
      EXPECT_TRUE(got.metadata().isFromCache);
    }
  };

  // Without pending writes the cache's answer comes in the query's order: it is taken as it is.
  const qint64 sortedBefore = alice->db->engine().readsSorted();
  check(*alice, "nothing pending");
  EXPECT_EQ(alice->db->engine().readsSorted(), sortedBefore) << "no read sorted an answer that came in order";

  // Pending writes: new documents, changed ordering and filtered fields, deletions, partial updates.
  alice->transport->cutConnection();
  settle();
  std::vector<std::shared_ptr<Outcome<void>>> writes;
  for (int w = 0; w < kPendingWrites; ++w) {
    const int kind = int(random() % 4);
    const QString path = kind == 0 ? item(kItems + w) : item(int(random() % kItems));
    QList<Write> write;
    if (kind == 1)
      write << Write::remove(path);
    else if (kind == 2)
      write << Write::update(path, Map{{"n", qint64(random() % 60)}});
    else
      write << Write::set(path, randomFields(random));
    writes.push_back(capture(alice->db->engine().write(write)));
  }
  settle();
  ASSERT_GT(alice->db->engine().pendingWriteCount(), 0);
  check(*alice, "pending writes");

  // A client started afresh knows only the cache's file: its documents and its queue of writes.
  restart(*alice, QStringLiteral("alice.cache"));
  alice->transport->cutConnection();
  settle();
  check(*alice, "restarted");
}

}  // namespace
}  // namespace dorv::platform::docdb::test
