// The query semantics as a table: every case runs against the server store (SQL with indexes), the
// client's cache (the same translation over its own table) and the in-memory engine, which must all
// agree with each other and with the expected paths.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "platform/backend/server_store.h"
#include "platform/docdb/client/local_cache.h"
#include "platform/docdb/error.h"
#include "tests/support/store_engines.h"

namespace dorv::platform::backend {
namespace {

using namespace docdb;

// Spelling out the initializer_list type lets braces of mixed C++ types convert to pairs of
// QString and Value, so the tables below can write documents inline and nest them, as in m({{"k",
// Value(1)}}) for a map inside a map.
Map m(std::initializer_list<std::pair<const QString, Value>> fields) { return Map(fields); }

// Once on each engine of the server store.
class QueryConformance : public ::testing::TestWithParam<dorv::test::StoreEngine> {
 protected:
  // Seeds the three engines with one data set: the documents are committed to the server store,
  // read back from it, and the copies read back feed both the in-memory run and the cache. A
  // difference in results then comes from query handling and not from different input.
  void SetUp() override {
    QString whyNot;
    const QString location = dorv::test::newStoreLocation(GetParam(), dir_, &whyNot);
    // GTEST_SKIP returns from SetUp and googletest then leaves out the test body, so the bodies
    // can dereference store_ and cache_ without a check.
    if (location.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
    store_ = std::make_unique<ServerStore>(location);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The field n holds an int, a double, a string and null, and is missing in d, which makes its
    // order cross types: null (e), 1 (a), 1.0 (g), 2.0 (b), 5 (f), "3" (c). The documents a and g
    // tie and are told apart by id. The shops documents matter to collection group queries, and
    // others/z must turn up in no result. The expected lists of both query tests depend on these
    // values.
    const QList<std::pair<QString, Map>> docs = {
        {"items/a", m({{"n", Value(1)},
                       {"s", "apple"},
                       {"tags", Value(Array{"x", "y"})},
                       {"m", Value(m({{"k", Value(1)}}))},
                       {"g", "A"}})},
        {"items/b", m({{"n", Value(2.0)}, {"s", "banana"}, {"tags", Value(Array{"y"})}, {"g", "A"}})},
        {"items/c", m({{"n", "3"}, {"s", "cherry"}, {"tags", "x"}, {"g", "B"}})},
        {"items/d", m({{"s", "date"}, {"g", "B"}})},
        {"items/e",
         m({{"n", Value()}, {"s", "elder"}, {"tags", Value(Array{Value(m({{"k", Value(1)}}))})}, {"g", "A"}})},
        {"items/f", m({{"n", Value(5)}, {"s", "fig"}, {"tags", Value(Array{})}, {"g", "C"}, {"x", Value(nan)}})},
        {"items/g", m({{"n", Value(1.0)}, {"s", "grape"}, {"g", "C"}})},
        {"shops/s1/items/h", m({{"n", Value(3)}, {"s", "honeydew"}})},
        {"shops/s2/items/a", m({{"n", Value(0)}, {"s", "apricot"}})},
        {"others/z", m({{"n", Value(1)}, {"s", "apple"}})},
    };
    QList<Write> writes;
    for (const auto& [path, data] : docs) writes << Write::set(path, data);
    store_->commit(Caller::backendService(), writes);
    // The dereference relies on the commit above having stored each path. The order of all_ is the
    // order of seeding, so the sorted results must come from the query.
    for (const auto& [path, data] : docs) all_.push_back(*store_->get(Caller::backendService(), path));
    cache_ = std::make_unique<LocalCache>(dir_.filePath("cache.db"));
    std::vector<CachedDocument> cached;
    for (const Document& d : all_) cached.push_back(CachedDocument{d.path, d, Timestamp{10}});
    // A document known to be missing is never a result.
    cached.push_back(CachedDocument{"items/zz", std::nullopt, Timestamp{10}});
    cache_->putDocuments(cached);
  }

  // Compares ordered lists of paths, so a right set in a wrong order fails too. EXPECT instead of
  // ASSERT lets the remaining engines report after one disagrees, which shows whether one engine
  // or the expectation is off.
  void expectEveryEngine(const Query& query, const QStringList& expected) {
    EXPECT_EQ(paths(store_->runQuery(Caller::backendService(), query).documents), expected) << "server store";
    // all_ also holds the shops and others documents, so the in-memory run has to pick out the
    // collection as well as apply filters, order, cursors and limits.
    EXPECT_EQ(paths(query.run(all_)), expected) << "in memory";
    EXPECT_EQ(paths(cache_->runQuery(query, {}, 0).documents), expected) << "client cache";
  }

  // Full paths instead of ids keep items/a and shops/s2/items/a apart in the results of a
  // collection group.
  QStringList paths(const std::vector<Document>& docs) {
    QStringList out;
    for (const Document& d : docs) out << d.path;
    return out;
  }

  // Declared first and so destroyed last: the cache closes its file before the directory that
  // holds it is removed.
  QTemporaryDir dir_;
  std::unique_ptr<ServerStore> store_;
  std::vector<Document> all_;
  std::unique_ptr<LocalCache> cache_;
};

// Each row goes through the three engines, and rows without a limit are also counted on the server
// store. Equal values of different number types count as equal here, while null, numbers and
// strings keep separate ranges in one order.
TEST_P(QueryConformance, ResultsMatchTheDatabaseSemantics) {
  // Matches just the seven documents directly under items, without those of the nested items
  // collections under shops.
  const Query items = Query::collection("items");
  // Also takes in shops/s1/items/h and shops/s2/items/a. Ids are not unique across a group, so its
  // order and cursors use the full path: startAfter({1, "items/a"}) passes a, and with limit(2)
  // gives g (1.0) and b (2.0).
  const Query group = Query::collectionGroup("items");
  // A descending order turns the tie-break by id round as well: a and g, both 1, come out as g, a.
  const Direction desc = Direction::Descending;
  // Sorts after the letters used in the test data, so the range from "b" up to "b" plus this
  // character encloses the strings that begin with "b", here banana alone.
  const QString sentinel = QString::fromUtf8("\xef\xa3\xbf");
  struct Case {
    const char* name;
    Query query;
    QStringList expected;
  };
  // A filter other than equality also sets the order: != 1 drops a, g and d (no n) and gives null
  // e, 2.0 b, 5 f, "3" c. A cursor may stop short of the id: startAfter({1}) passes both a and g,
  // startAfter({1, "a"}) passes a alone. limitToLast counts from the end but keeps the order:
  // before 5 come e, a, g, b, and the last two are g, b. In descending order, startAt 5 leaves out
  // c, whose string comes before the numbers.
  const Case cases[] = {
      {"whole collection by id", items, {"items/a", "items/b", "items/c", "items/d", "items/e", "items/f", "items/g"}},
      {"== matches int and double", items.where("n", "==", 1), {"items/a", "items/g"}},
      {"== null", items.where("n", "==", Value()), {"items/e"}},
      {"== NaN", items.where("x", "==", Value(std::numeric_limits<double>::quiet_NaN())), {"items/f"}},
      {"!= leaves out missing fields", items.where("n", "!=", 1), {"items/e", "items/b", "items/f", "items/c"}},
      {"> stays within numbers", items.where("n", ">", 1), {"items/b", "items/f"}},
      {">= orders by the field then id", items.where("n", ">=", 1), {"items/a", "items/g", "items/b", "items/f"}},
      {"< skips null", items.where("n", "<", 2), {"items/a", "items/g"}},
      {"<=", items.where("n", "<=", 2), {"items/a", "items/g", "items/b"}},
      {"string ranges", items.where("s", ">", "c").where("s", "<=", "e"), {"items/c", "items/d"}},
      {"prefix range", items.where("s", ">=", "b").where("s", "<", "b" + sentinel), {"items/b"}},
      {"array-contains ignores non-arrays", items.where("tags", "array-contains", "x"), {"items/a"}},
      {"array-contains a map", items.where("tags", "array-contains", Value(m({{"k", Value(1.0)}}))), {"items/e"}},
      {"array-contains-any",
       items.where("tags", "array-contains-any", Value(Array{"y", Value(m({{"k", Value(1)}}))})),
       {"items/a", "items/b", "items/e"}},
      {"in across types", items.where("n", "in", Value(Array{2, "3"})), {"items/b", "items/c"}},
      {"not-in", items.where("n", "not-in", Value(Array{1, 5})), {"items/e", "items/b", "items/c"}},
      {"not-in with null matches nothing", items.where("n", "not-in", Value(Array{Value()})), {}},
      {"composite and", items.where("g", "==", "A").where("n", ">", 0), {"items/a", "items/b"}},
      {"dotted field", items.where("m.k", "==", 1), {"items/a"}},
      {"orderBy leaves out missing",
       items.orderBy("n"),
       {"items/e", "items/a", "items/g", "items/b", "items/f", "items/c"}},
      {"orderBy desc orders ids desc",
       items.orderBy("n", desc),
       {"items/c", "items/f", "items/b", "items/g", "items/a", "items/e"}},
      {"several orderBy",
       items.orderBy("g", desc).orderBy("s"),
       {"items/f", "items/g", "items/c", "items/d", "items/a", "items/b", "items/e"}},
      {"equality then order", items.where("g", "==", "A").orderBy("s", desc), {"items/e", "items/b", "items/a"}},
      {"limit", items.orderBy("s").limit(2), {"items/a", "items/b"}},
      {"limitToLast keeps query order", items.orderBy("s").limitToLast(2), {"items/f", "items/g"}},
      {"startAt value", items.orderBy("n").startAt({1}), {"items/a", "items/g", "items/b", "items/f", "items/c"}},
      {"startAfter value", items.orderBy("n").startAfter({1}), {"items/b", "items/f", "items/c"}},
      {"endAt value", items.orderBy("n").endAt({1}), {"items/e", "items/a", "items/g"}},
      {"endBefore value", items.orderBy("n").endBefore({2}), {"items/e", "items/a", "items/g"}},
      {"startAfter value and id",
       items.orderBy("n").startAfter({1, "a"}),
       {"items/g", "items/b", "items/f", "items/c"}},
      {"desc cursors", items.orderBy("n", desc).startAt({5}).endBefore({1}), {"items/f", "items/b"}},
      {"limitToLast with a cursor", items.orderBy("n").endBefore({5}).limitToLast(2), {"items/g", "items/b"}},
      {"id in", items.where(FieldPath::documentId(), FilterOp::In, Value(Array{"c", "a"})), {"items/a", "items/c"}},
      {"id range",
       items.where(FieldPath::documentId(), FilterOp::GreaterOrEqual, "e"),
       {"items/e", "items/f", "items/g"}},
      {"group by full path", group.limit(3), {"items/a", "items/b", "items/c"}},
      {"group equality", group.where("n", "==", 3), {"shops/s1/items/h"}},
      {"group startAfter", group.orderBy("n").startAfter({1}), {"items/b", "shops/s1/items/h", "items/f", "items/c"}},
      {"group by path desc",
       group.orderBy(FieldPath::documentId(), desc).limit(2),
       {"shops/s2/items/a", "shops/s1/items/h"}},
      {"group cursor by path", group.orderBy("n").startAfter({1, "items/a"}).limit(2), {"items/g", "items/b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectEveryEngine(c.query, c.expected);
    // With a limit the documents alone are compared. Cursors stay part of the count:
    // startAfter({1}) on n must count 3.
    if (!c.query.limitCount()) {
      EXPECT_EQ(store_->count(Caller::backendService(), c.query), c.expected.size());
    }
  }
}

// A document used as a cursor stands for its order values together with its identity, so it marks
// one exact place even among ties. Starting at g (1.0) leaves out a (1), which has the same n but
// a smaller id. With no orderBy the id alone decides, so ending before g gives a to f.
TEST_P(QueryConformance, CursorsByDocument) {
  const Document g = *store_->get(Caller::backendService(), "items/g");
  // Its n of 0 lies between the null of items/e and the 1 of items/a, so in the group it is
  // second: endAt gives e and this document, startAt with limit(3) gives this document, a and g.
  const Document s2a = *store_->get(Caller::backendService(), "shops/s2/items/a");
  struct Case {
    const char* name;
    Query query;
    QStringList expected;
  };
  const Case cases[] = {
      {"startAt document",
       Query::collection("items").orderBy("n").startAt(g),
       {"items/g", "items/b", "items/f", "items/c"}},
      {"startAfter document", Query::collection("items").orderBy("n").startAfter(g), {"items/b", "items/f", "items/c"}},
      {"endBefore document by id",
       Query::collection("items").endBefore(g),
       {"items/a", "items/b", "items/c", "items/d", "items/e", "items/f"}},
      {"group startAt document",
       Query::collectionGroup("items").orderBy("n").startAt(s2a).limit(3),
       {"shops/s2/items/a", "items/a", "items/g"}},
      {"group endAt document",
       Query::collectionGroup("items").orderBy("n").endAt(s2a),
       {"items/e", "shops/s2/items/a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectEveryEngine(c.query, c.expected);
  }
}

// Runs both TEST_P bodies once for each engine value; the last argument supplies the name that
// tells the runs apart in the output.
INSTANTIATE_TEST_SUITE_P(Engines, QueryConformance, dorv::test::kStoreEngines, dorv::test::storeEngineName);

// Needs no store: the refusal has to come while the query is built or validated, before an engine
// sees it.
TEST(QueryValidation, InvalidQueriesAreRefused) {
  const Query items = Query::collection("items");
  // The loops count from 0, so they give 31 and 11 values, the list lengths that the first three
  // cases expect to be refused.
  Array thirtyOne, eleven;
  for (int i = 0; i < 31; ++i) thirtyOne << i;
  for (int i = 0; i < 11; ++i) eleven << i;
  // The query is built inside a function so that its exception is thrown within the try block
  // below and not while the table is being set up.
  struct Case {
    const char* name;
    std::function<void()> build;
  };
  // Two cases call validate(), which judges the query as a whole; the others must already throw
  // from the building call.
  const Case cases[] = {
      {"in with 31 values", [&] { items.where("n", "in", Value(thirtyOne)); }},
      {"array-contains-any with 31 values", [&] { items.where("n", "array-contains-any", Value(thirtyOne)); }},
      {"not-in with 11 values", [&] { items.where("n", "not-in", Value(eleven)); }},
      {"in with an empty list", [&] { items.where("n", "in", Value(Array{})); }},
      {"in without a list", [&] { items.where("n", "in", 1); }},
      {"two array-contains", [&] { items.where("a", "array-contains", 1).where("b", "array-contains", 2); }},
      {"not-in and !=", [&] { items.where("a", "not-in", Value(Array{1})).where("b", "!=", 2); }},
      {"two not-in", [&] { items.where("a", "not-in", Value(Array{1})).where("b", "not-in", Value(Array{2})); }},
      {"range on null", [&] { items.where("a", "<", Value()); }},
      {"unknown operator", [&] { items.where("a", "=~", 1); }},
      {"limit 0", [&] { items.limit(0); }},
      {"limitToLast without orderBy", [&] { items.limitToLast(2).validate(); }},
      {"too many cursor values",
       [&] {
         // One orderBy has room for its own value and a document id, as in startAfter({1, "a"}) in
         // the test above; the third value has nothing to be compared with.
         items.orderBy("a").startAt({1, "x", 3}).validate();
       }},
      {"id filter with a path in a collection query",
       [&] { items.where(FieldPath::documentId(), FilterOp::Equal, "a/b"); }},
      {"collection query on a document path", [&] { Query::collection("items/a"); }},
      {"group id with a slash", [&] { Query::collectionGroup("a/b"); }},
  };
  for (const Case& c : cases) {
    try {
      // A case that throws nothing reaches ADD_FAILURE, which is not fatal, so the rest of the
      // table still runs. An exception of a type other than DocdbError passes the catch and fails
      // the whole test.
      c.build();
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << c.name;
    }
  }
}

}  // namespace
}  // namespace dorv::platform::backend
