// The cache file on its own: the write queue's stored form, the rows each form of query reads (what
// it returns, never the collection), and a file of the earlier layout opened again.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/docdb/client/local_cache.h"
#include "platform/docdb/client/write_codec.h"
#include "platform/docdb/error.h"
#include "platform/docdb/value_codec.h"
#include "platform/sqlite/database.h"
#include "tests/platform/docdb/nested_blob.h"

namespace dorv::platform::docdb {
namespace {

// The writes are encoded as one list, decoded, and compared twice: field by field, and then by
// what each pair does to the same document. A field added to Write needs its own comparison here,
// since the second check notices it only if it changes the result for this base.
TEST(WriteCodecTest, RoundTripKeepsEveryKindOfWriteAndTransform) {
  QList<Write> writes;
  // An increment inside a nested map checks that transforms are kept below the top level as well.
  writes << Write::set("a/1",
                       {{"plain", 1}, {"at", Value::serverTimestamp()}, {"nested", Map{{"n", Value::increment(2.5)}}}});
  writes << Write::setMerge(
      "a/2", {{"gone", Value::deleteField()}, {"m", Map{{"tags", Value::arrayUnion({"x", Map{{"k", 1}}})}}}});
  writes << Write::setMergeFields("a/3", {{"x", 1}, {"y", 2}}, {FieldPath::fromDotted("x")});
  writes << Write::update(
      "a/4", {{"count", Value::increment(qint64(3))}, {"odd.path", Value::arrayRemove({1, 2})}, {"m", Map{}}});
  writes << Write::remove("a/5");
  // The two verify writes each leave out one half of the precondition. The codec must therefore
  // keep an absent value apart from a present one, including an absent exists from an exists of
  // false.
  writes << Write::verify("a/6", Precondition{std::nullopt, Timestamp{42}});
  writes << Write::verify("a/7", Precondition{false, std::nullopt});
  const QList<Write> back = decodeWrites(encodeWrites(writes));
  // This stops the test on a short list, because the loop below indexes back by the positions of
  // writes.
  ASSERT_EQ(back.size(), writes.size());
  for (qsizetype i = 0; i < writes.size(); ++i) {
    const Write& a = writes[i];
    const Write& b = back[i];
    SCOPED_TRACE(a.path.toStdString());
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.path, a.path);
    EXPECT_EQ(b.merge, a.merge);
    EXPECT_EQ(b.mergeFields, a.mergeFields);
    EXPECT_TRUE(Value(b.data).identical(Value(a.data)));
    ASSERT_EQ(b.updates.size(), a.updates.size());
    for (qsizetype j = 0; j < a.updates.size(); ++j) {
      EXPECT_EQ(b.updates[j].first, a.updates[j].first);
      EXPECT_TRUE(b.updates[j].second.identical(a.updates[j].second));
    }
    EXPECT_EQ(b.precondition.exists, a.precondition.exists);
    EXPECT_EQ(b.precondition.updateTime, a.precondition.updateTime);
    // The decoded write does to a document what the original does.
    const std::optional<Map> base = Map{{"count", 1}, {"gone", true}, {"odd", Map{{"path", Array{1, 3}}}}};
    // Both calls get the same base and the same time, so a difference can come only from the
    // decoded write. The a/4 update, for example, takes count from 1 to 4 on both sides. The
    // results are optional, hence has_value() is compared before either is dereferenced.
    const std::optional<Map> expected = applyWrite(a, base, Timestamp{7});
    const std::optional<Map> actual = applyWrite(b, base, Timestamp{7});
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
      EXPECT_TRUE(Value(*actual).identical(Value(*expected)));
    }
  }
  EXPECT_THROW(decodeWrites(QByteArray("damaged")), DocdbError);
}

// The file is filled and the query made known in a first scope, then read through a second
// LocalCache, so the member list and the later change must both come from the file.
TEST(LocalCacheTest, KnownQueryReadsItsMembersAndWhatChangedSince) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cache.db");
  // Odd numbers have group 1, so over the original documents the answer is d001, d003, d005.
  const Query query = Query::collection("items").where("group", "==", 1).orderBy("n").limit(3);
  {
    LocalCache cache(file);
    std::vector<CachedDocument> docs;
    for (int i = 0; i < 200; ++i)
      docs.push_back(CachedDocument{QStringLiteral("items/d%1").arg(i, 3, 10, QLatin1Char('0')),
                                    Document{QStringLiteral("items/d%1").arg(i, 3, 10, QLatin1Char('0')),
                                             {{"group", i % 2}, {"n", i}},
                                             Timestamp{1},
                                             Timestamp{1}},
                                    Timestamp{10}});
    cache.putDocuments(docs);
    EXPECT_EQ(cache.sequenceWrites(), 1) << "one write of the sequence counter for a batch of 200";
    const CachedQueryResult unknown = cache.runQuery(query, {}, 0);
    EXPECT_FALSE(unknown.targetKnown);
    EXPECT_EQ(cache.lastQueryRowsRead(), 3) << "an unknown query reads what it returns";
    // Storing members under the query's canonical id is what makes the query known. The three
    // paths are what the query returned at that point.
    cache.resetTarget(query.canonicalId(), {"items/d001", "items/d003", "items/d005"});
    EXPECT_TRUE(cache.runQuery(query, {}, 0).targetKnown) << "found unknown before, known once it listened";
    // A document changed after the target was stored is found as well.
    cache.putDocuments(
        {CachedDocument{"items/d199", Document{"items/d199", {{"group", 1}, {"n", -1}}, {}, {}}, Timestamp{20}}});
    // An older state never replaces a newer one.
    cache.putDocuments({CachedDocument{"items/d003", std::nullopt, Timestamp{5}}});
    EXPECT_EQ(cache.sequenceWrites(), 3);
  }
  LocalCache reopened(file);
  // The extra path d002 has group 0 and does not match the query, so it is expected in extra and
  // not among the documents. The last argument, one pending overlay, widens the limit from 3 to 4.
  const CachedQueryResult known = reopened.runQuery(query, {"items/d002"}, 1);
  EXPECT_TRUE(known.targetKnown);
  EXPECT_EQ(reopened.lastQueryRowsRead(), 3 + 1 + 1) << "the limit, one more for the pending write, and the extra path";
  QStringList ids;
  // d199 leads because its changed n is -1. d003 is still there because its deletion carried
  // version 5, older than the stored version 10.
  for (const Document& d : known.documents) ids << d.id();
  // Among the members and the document changed since; d005 is the one more a pending write may need.
  EXPECT_EQ(ids, (QStringList{"d199", "d001", "d003", "d005"}));
  ASSERT_EQ(known.extra.size(), 1u);
  EXPECT_EQ(known.extra[0].path, QStringLiteral("items/d002"));
}

// The order is kept, so comparing two of these lists checks sorting as well as membership. Full
// paths are used because a collection group query can return documents from different parents.
QStringList pathsOf(const std::vector<Document>& docs) {
  QStringList out;
  for (const Document& d : docs) out << d.path;
  return out;
}

// A known query checks the rows of its index order against its members, without decoding the rows
// that are not members, and follows each change of the members, also after reopening.
TEST(LocalCacheTest, KnownQueryFollowsItsMembersAndDecodesNoOtherRow) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cache.db");
  const Query query = Query::collection("items").orderBy("n").limit(3);
  // The query runs with no extra paths and no overlays, so the limit is not widened.
  // lastQueryRowsRead() describes the latest run, so it has to be read after this call and before
  // the next one.
  auto idsOf = [](LocalCache& cache, const Query& q) {
    QStringList ids;
    for (const Document& d : cache.runQuery(q, {}, 0).documents) ids << d.id();
    return ids;
  };
  {
    LocalCache cache(file);
    std::vector<CachedDocument> docs;
    for (int i = 0; i < 20; ++i) {
      const QString path = QStringLiteral("items/d%1").arg(i, 2, 10, QLatin1Char('0'));
      docs.push_back(CachedDocument{path, Document{path, {{"n", i}}, Timestamp{1}, Timestamp{1}}, Timestamp{10}});
    }
    cache.putDocuments(docs);
    // There is one member more than the limit, and d07 stays out until an earlier member leaves.
    // None of the even documents may fill in, although they match the query and sort among the
    // members.
    cache.resetTarget(query.canonicalId(), {"items/d01", "items/d03", "items/d05", "items/d07"});
    EXPECT_EQ(idsOf(cache, query), (QStringList{"d01", "d03", "d05"}));
    EXPECT_EQ(cache.lastQueryRowsRead(), 3) << "d00, d02 and d04 come before in the index and are not decoded";
    // The first list is added and the second removed, which leaves d00, d01, d05 and d07. The
    // first three by n are the next expected result.
    cache.updateTarget(query.canonicalId(), {"items/d00"}, {"items/d03"});
    EXPECT_EQ(idsOf(cache, query), (QStringList{"d00", "d01", "d05"}));
    EXPECT_EQ(cache.lastQueryRowsRead(), 3);
  }
  LocalCache reopened(file);
  EXPECT_EQ(idsOf(reopened, query), (QStringList{"d00", "d01", "d05"}));
  // A reset replaces the whole member set instead of adding to it. One document comes back despite
  // the limit of 3, as non-members do not fill the gap.
  reopened.resetTarget(query.canonicalId(), {"items/d10"});
  EXPECT_EQ(idsOf(reopened, query), QStringList{"d10"});
  // Another query of the same shape keeps members of its own.
  const Query other = Query::collection("items").orderBy("n").limit(2);
  // This query differs from the first in its limit alone, which is enough to give it another
  // canonical id. Had the two shared one member set, the last check would find d12 and d19 in
  // place of d10.
  reopened.resetTarget(other.canonicalId(), {"items/d12", "items/d19"});
  EXPECT_EQ(idsOf(reopened, other), (QStringList{"d12", "d19"}));
  EXPECT_EQ(idsOf(reopened, query), QStringList{"d10"});
}

// A known query whose members were deleted or left its filter since still fills its limit from the
// members that remain and the documents changed since, never from documents the server did not give
// it, and decodes only the rows it returns; also once reopened, with the members read from the file.
TEST(LocalCacheTest, KnownQueryWithMembersGoneSinceStillFillsItsLimit) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cache.db");
  auto path = [](int i) { return QStringLiteral("items/d%1").arg(i, 2, 10, QLatin1Char('0')); };
  // The version argument decides whether a put takes effect: documents start at 10, and the later
  // changes use 20 to replace them.
  auto doc = [&](int i, int group, int n, qint64 version) {
    return CachedDocument{path(i), Document{path(i), {{"group", group}, {"n", n}}, Timestamp{1}, Timestamp{1}},
                          Timestamp{version}};
  };
  // The limit is left off here and added by each case. It is part of the canonical id, so each
  // case needs its own resetTarget() below before it counts as known.
  const Query base = Query::collection("items").where("group", "==", 0).orderBy("n");
  struct Case {
    const char* name;
    qint64 limit;
    qsizetype overlays;
    QStringList ids;
  };
  // Left of the members d00..d18 (the even ones): d06 and those after it. d21 joined the filter since;
  // d20..d38 match too but are not members.
  const Case cases[] = {
      {"the limit", 5, 0, {"d06", "d21", "d08", "d10", "d12"}},
      {"the limit and two overlays", 5, 2, {"d06", "d21", "d08", "d10", "d12", "d14", "d16"}},
      {"a limit past the members", 20, 0, {"d06", "d21", "d08", "d10", "d12", "d14", "d16", "d18"}},
  };
  {
    LocalCache cache(file);
    std::vector<CachedDocument> docs;
    for (int i = 0; i < 40; ++i) docs.push_back(doc(i, i % 2, i, 10));
    cache.putDocuments(docs);
    QStringList members;
    for (int i = 0; i < 20; i += 2) members << path(i);
    for (const Case& c : cases) cache.resetTarget(base.limit(c.limit).canonicalId(), members);
    // Two members are deleted, d02 moves to group 1 and d21 moves into group 0. The targets are
    // deliberately not updated, so the cache must notice by itself that stored members no longer
    // match and that a changed document now does.
    cache.putDocuments({CachedDocument{path(0), std::nullopt, Timestamp{20}},
                        CachedDocument{path(4), std::nullopt, Timestamp{20}}, doc(2, 1, 2, 20), doc(21, 0, 7, 20)});
  }
  LocalCache reopened(file);
  // The pass name is only a label. What differs is the state of reopened: the first round runs
  // right after opening, the second after each query has already run once. Keep this loop outside
  // the one over the cases, and run no query on reopened before it.
  for (const char* pass : {"members read from the file", "members kept in memory"}) {
    SCOPED_TRACE(pass);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const CachedQueryResult r = reopened.runQuery(base.limit(c.limit), {}, c.overlays);
      EXPECT_TRUE(r.targetKnown);
      QStringList ids;
      for (const Document& d : r.documents) ids << d.id();
      EXPECT_EQ(ids, c.ids);
      EXPECT_EQ(reopened.lastQueryRowsRead(), qint64(c.ids.size())) << "rows that are not members are not decoded";
      // The last case shows why this is an upper bound: it reads 8 rows against a limit of 20.
      EXPECT_LE(reopened.lastQueryRowsRead(), c.limit + c.overlays);
      EXPECT_EQ(reopened.lastQueryFullScanSteps(), 0);
    }
  }
}

// Every form of query reads the documents it returns and no more: SQLite applies the filters, the
// order and the limit (plus one document per pending overlay) through an index of the query's shape.
// A full scan of the collection reads 2,000 documents and fails every row.
TEST(LocalCacheTest, EachQueryFormReadsOnlyWhatItReturns) {
  // The same documents go into the cache and into a plain list. The query's own run over that list
  // gives the expected answer, so each case checks the SQL result against the in-memory rules, and
  // then the number of rows read.
  QTemporaryDir dir;
  LocalCache cache(dir.filePath("cache.db"));
  constexpr int kDocuments = 2000;
  std::vector<Document> all;
  std::vector<CachedDocument> docs;
  for (int i = 0; i < kDocuments; ++i) {
    // Every fourth document goes into a subcollection that is also called items: i = 7 becomes
    // walls/w1/items/d0007. Collection queries on items must leave these out, while collection
    // group queries must include them.
    const QString path = i % 4 == 3 ? QStringLiteral("walls/w%1/items/d%2").arg(i % 3).arg(i, 4, 10, QLatin1Char('0'))
                                    : QStringLiteral("items/d%1").arg(i, 4, 10, QLatin1Char('0'));
    // Names repeat every 500 documents, so each name occurs four times and ordering by name has
    // ties. The prefix case depends on this: its limit of 5 takes the four documents called "name
    // 120" and one of the four called "name 121", so both sides must break ties alike.
    Map fields{{"group", i % 10}, {"n", i}, {"name", QStringLiteral("name %1").arg(i % 500, 3, 10, QLatin1Char('0'))}};
    // Seven out of eight documents or so have no tags at all, and array queries must pass over
    // them. An odd number such as 21 gets crimp and sloper, an even one such as 14 gets crimp and
    // jug.
    if (i % 7 == 0) fields.insert("tags", Array{"crimp", i % 2 ? "sloper" : "jug"});
    all.push_back(Document{path, fields, Timestamp{1}, Timestamp{1}});
    docs.push_back(CachedDocument{path, all.back(), Timestamp{10}});
  }
  cache.putDocuments(docs);
  const Query items = Query::collection("items");
  const Query group = Query::collectionGroup("items");
  const Direction desc = Direction::Descending;
  struct Case {
    const char* name;
    Query query;
    qsizetype overlays;
  };
  // The overlays value is the count of pending writes the caller might have to lay over the
  // result. With 4 of them, the limit of 50 becomes 54 rows; without a limit there is nothing to
  // widen.
  const Case cases[] = {
      {"equality, order and limit", items.where("group", "==", 3).orderBy("n", desc).limit(50), 0},
      {"the same with pending overlays", items.where("group", "==", 3).orderBy("n", desc).limit(50), 4},
      {"equality without limit", items.where("group", "==", 4), 0},
      {"range and limit", items.where("n", ">=", 1000).where("n", "<", 1500).orderBy("n").limit(20), 0},
      {"prefix range", items.where("name", ">=", "name 12").where("name", "<", "name 13").orderBy("name").limit(5), 0},
      {"in and limit", items.where("group", "in", Value(Array{1, 7})).limit(30), 0},
      {"not-equal and limit", items.where("group", "!=", 0).orderBy("group").limit(25), 0},
      {"array-contains", items.where("tags", "array-contains", "sloper").limit(10), 0},
      {"array-contains-any", items.where("tags", "array-contains-any", Value(Array{"jug", "sloper"})).limit(10), 0},
      {"whole collection by id, limited", items.limit(40), 0},
      {"limit to last", items.orderBy("n").limitToLast(15), 2},
      {"start after a value", items.orderBy("n").startAfter(Array{1200}).limit(10), 0},
      {"end before, limit to last", items.orderBy("n").endBefore(Array{900}).limitToLast(10), 0},
      {"group equality", group.where("group", "==", 5).orderBy("n").limit(12), 0},
      {"group by path", group.limit(8), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CachedQueryResult r = cache.runQuery(c.query, {}, c.overlays);
    // The query's own answer in memory, with the limit widened by the overlays.
    std::vector<Document> expected = Query(c.query).run(all);
    // A limit to last has to be widened with limitToLast(), since limit() would take the extra
    // documents from the wrong end. For a limit of 15 and 2 overlays, the expected answer is the
    // last 17 documents.
    if (c.query.limitCount()) {
      const Query widened = c.query.limitType() == LimitType::Last
                                ? c.query.limitToLast(*c.query.limitCount() + c.overlays)
                                : c.query.limit(*c.query.limitCount() + c.overlays);
      expected = widened.run(all);
    }
    EXPECT_EQ(pathsOf(r.documents), pathsOf(expected));
    EXPECT_EQ(cache.lastQueryRowsRead(), qint64(expected.size()));
    // The bound is 200 rows, and the equality case without a limit reaches it exactly: group 4
    // holds every tenth document, and as their numbers are all even, none of them lies under
    // walls. Adding a broader query without a limit would break this check.
    EXPECT_LE(cache.lastQueryRowsRead(), kDocuments / 10);
    EXPECT_EQ(cache.lastQueryFullScanSteps(), 0) << "an index of the query's shape serves it";
    if (c.query.limitCount()) {
      EXPECT_LE(cache.lastQueryRowsRead(), *c.query.limitCount() + c.overlays);
    }
  }
  // A query that listened before reads among its members and what changed since, as few as well.
  const Query wall = Query::collection("walls/w1/items").orderBy("n").limit(5);
  // The members are the query's own first five, those with i = 7, 19, 31, 43 and 55. The result
  // must then equal them in the same order.
  QStringList members;
  for (const Document& d : wall.run(all)) members << d.path;
  cache.resetTarget(wall.canonicalId(), members);
  const CachedQueryResult known = cache.runQuery(wall, {}, 0);
  EXPECT_TRUE(known.targetKnown);
  EXPECT_EQ(pathsOf(known.documents), members);
  EXPECT_EQ(cache.lastQueryRowsRead(), 5);
}

// A file made before documents had key columns and array rows answers queries once reopened.
TEST(LocalCacheTest, AFileOfTheEarlierLayoutIsUpgradedInPlace) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cache.db");
  {
    // The old file is written with plain SQL, as LocalCache would create the current layout. The
    // scope closes this connection before the cache opens the same file.
    sqlite::Database db(file);
    db.exec(
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
        "INSERT INTO meta(key, value) VALUES('seq', 2);"
        "CREATE TABLE documents(path TEXT PRIMARY KEY, parent TEXT NOT NULL, collection_id TEXT NOT NULL,"
        " exists_flag INTEGER NOT NULL, data BLOB, create_time INTEGER NOT NULL, update_time INTEGER NOT NULL,"
        " version INTEGER NOT NULL, seq INTEGER NOT NULL);"
        "CREATE TABLE batches(id INTEGER PRIMARY KEY AUTOINCREMENT, batch_key TEXT NOT NULL UNIQUE,"
        " uid TEXT NOT NULL, local_time INTEGER NOT NULL, writes BLOB NOT NULL);");
    // The columns are filled by position, so the values must follow the order of the CREATE TABLE
    // above. The last ones are the version 10 and the sequence number; the two rows use 1 and 2,
    // in step with the seq value of 2 in meta.
    db.run("INSERT INTO documents VALUES('items/a', 'items', 'items', 1, ?, 1, 1, 10, 1)",
           {encodeFields(Map{{"n", 2}, {"tags", Array{"x"}}})});
    db.run("INSERT INTO documents VALUES('items/b', 'items', 'items', 1, ?, 1, 1, 10, 2)",
           {encodeFields(Map{{"n", 1}})});
    db.run("INSERT INTO batches(batch_key, uid, local_time, writes) VALUES('k', 'u', 1, ?)",
           {encodeWrites({Write::remove("items/c")})});
  }
  LocalCache cache(file);
  // b has the smaller n, so the expected order is the reverse of both path order and insertion
  // order. It can come out right only if n was taken from the stored fields of the old rows.
  EXPECT_EQ(pathsOf(cache.runQuery(Query::collection("items").orderBy("n"), {}, 0).documents),
            (QStringList{"items/b", "items/a"}));
  // The old table has no separate rows for array elements, so finding a by its tag needs them to
  // be built from the stored data.
  EXPECT_EQ(pathsOf(cache.runQuery(Query::collection("items").where("tags", "array-contains", "x"), {}, 0).documents),
            QStringList{"items/a"});
  ASSERT_EQ(cache.batches().size(), 1u) << "pending writes survive the upgrade";
}

// Files of the second layout kept a target's members under the query's text id: they are carried
// over, so that a known query keeps leaving out the documents the server did not give it.
TEST(LocalCacheTest, TargetMembersOfTheSecondLayoutAreCarriedOver) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cache.db");
  const Query query = Query::collection("items").where("group", "==", 1).orderBy("n").limit(3);
  {
    // The file starts in the current layout, and the next scope turns the member table back into
    // its older form. This way the documents need no handwritten SQL.
    LocalCache cache(file);
    std::vector<CachedDocument> docs;
    for (int i = 0; i < 20; ++i) {
      const QString path = QStringLiteral("items/d%1").arg(i, 3, 10, QLatin1Char('0'));
      docs.push_back(CachedDocument{path, Document{path, {{"group", i % 2}, {"n", i}}, Timestamp{1}, Timestamp{1}},
                                    Timestamp{10}});
    }
    cache.putDocuments(docs);
    // The empty reset registers the query as a target without giving it members. Any member found
    // after the upgrade must therefore come from the old table.
    cache.resetTarget(query.canonicalId(), {});
  }
  {
    sqlite::Database db(file);
    // Setting the schema number back to 2 goes together with swapping the tables: the next open
    // has to take the file for one of the second layout and convert it.
    db.exec(
        "DROP TABLE target_members;"
        "CREATE TABLE target_documents(target_id TEXT NOT NULL, path TEXT NOT NULL, PRIMARY KEY(target_id, path)) "
        "WITHOUT ROWID;"
        "UPDATE meta SET value = 2 WHERE key = 'schema';");
    // The members skip d001, d005 and d009, which match the filter as well and sort earlier. Were
    // the members ignored, the limit of 3 would give d001, d003 and d005 instead.
    for (const char* member : {"items/d003", "items/d007", "items/d011"})
      db.run("INSERT INTO target_documents VALUES(?, ?)", {query.canonicalId(), QString::fromLatin1(member)});
  }
  LocalCache upgraded(file);
  const CachedQueryResult known = upgraded.runQuery(query, {}, 0);
  EXPECT_TRUE(known.targetKnown);
  EXPECT_EQ(pathsOf(known.documents), (QStringList{"items/d003", "items/d007", "items/d011"}));
}

TEST(LocalCacheTest, PendingBatchesKeepTheirOrderAndUserAcrossReopening) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cache.db");
  {
    LocalCache cache(file);
    cache.addBatch(PendingBatchRecord{"k1", "alice", Timestamp{1}, {Write::set("a/1", {{"v", 1}})}});
    cache.addBatch(PendingBatchRecord{"k2", "bob", Timestamp{2}, {Write::remove("a/2")}});
    cache.addBatch(PendingBatchRecord{"k3", "alice", Timestamp{3}, {Write::update("a/1", {{"v", 2}})}});
    // Taking out the oldest entry checks that the remaining ones keep their relative order, k2
    // before k3. Entries of different users share one queue, so each must bring back its own uid.
    cache.removeBatch("k1");
  }
  LocalCache reopened(file);
  const std::vector<PendingBatchRecord> batches = reopened.batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].key, QStringLiteral("k2"));
  EXPECT_EQ(batches[0].uid, QStringLiteral("bob"));
  EXPECT_EQ(batches[1].key, QStringLiteral("k3"));
  // The kind is read from the decoded writes, so this also covers the stored form of the queue and
  // not just its key columns.
  EXPECT_EQ(batches[1].writes[0].kind, WriteKind::Update);
}

// Each case damages one entry with plain SQL, opens the cache, and then looks into the file again.
// The inner scopes make sure that the raw connection and the cache are not open on the file at the
// same time.
TEST(LocalCacheTest, ADamagedQueueEntryIsDroppedAndTheOthersKept) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cache.db");
  const QList<Write> writes{Write::set("a/1", {{"n", 1}})};
  {
    LocalCache cache(file);
    cache.addBatch({"first", "u1", Timestamp{1}, writes});
    cache.addBatch({"second", "u1", Timestamp{2}, writes});
    cache.addBatch({"third", "u1", Timestamp{3}, writes});
  }
  struct Case {
    const char* name;
    QByteArray blob;
  };
  // The deep blobs differ from the first case in how they could fail. A decoder that calls itself
  // once per level might exhaust the stack, which ends the process instead of raising an error
  // that the cache could handle.
  const Case cases[] = {
      {"not a blob of values", QByteArray("damaged")},
      {"nested 60,000 levels deep", nestedBlob(60000, Nesting::Maps)},
      {"arrays nested 60,000 levels deep", nestedBlob(60000, Nesting::Arrays)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      sqlite::Database db(file);
      // In the first case the entry lies between the two others, so a reader that stopped at the
      // damage would lose third. After that it is inserted anew behind third, and the expected
      // result, first and then third, stays the same.
      db.run("UPDATE batches SET writes = ? WHERE batch_key = 'second'", {c.blob});
    }
    {
      LocalCache cache(file);
      std::vector<PendingBatchRecord> batches = cache.batches();
      ASSERT_EQ(batches.size(), 2u);
      EXPECT_EQ(batches[0].key, "first");
      EXPECT_EQ(batches[1].key, "third");
      // The surviving entry must still have its write, not merely its key.
      EXPECT_EQ(batches[1].writes.size(), 1);
    }
    sqlite::Database db(file);
    // The count is taken through a new connection after the cache has closed, so it shows what was
    // really stored and not what the cache held in memory.
    sqlite::Statement left = db.query("SELECT count(*) FROM batches WHERE batch_key = 'second'", {});
    ASSERT_TRUE(left.step());
    EXPECT_EQ(left.int64(0), 0) << "the damaged entry is gone from the file, not skipped at every start";
    // Put back for the next case.
    db.run("INSERT INTO batches(batch_key, uid, local_time, writes) VALUES('second', 'u1', 2, ?)",
           {encodeWrites(writes)});
  }
}

}  // namespace
}  // namespace dorv::platform::docdb
