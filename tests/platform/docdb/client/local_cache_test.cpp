// The cache file on its own: the write queue's stored form and the few rows a known query reads.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/docdb/client/local_cache.h"
#include "platform/docdb/client/write_codec.h"
#include "platform/docdb/error.h"
#include "platform/sqlite/database.h"
#include "tests/platform/docdb/nested_blob.h"

namespace dorv::platform::docdb {
namespace {

TEST(WriteCodecTest, RoundTripKeepsEveryKindOfWriteAndTransform) {
  QList<Write> writes;
  writes << Write::set("a/1", {{"plain", 1}, {"at", Value::serverTimestamp()}, {"nested", Map{{"n", Value::increment(2.5)}}}});
  writes << Write::setMerge("a/2", {{"gone", Value::deleteField()}, {"m", Map{{"tags", Value::arrayUnion({"x", Map{{"k", 1}}})}}}});
  writes << Write::setMergeFields("a/3", {{"x", 1}, {"y", 2}}, {FieldPath::fromDotted("x")});
  writes << Write::update("a/4", {{"count", Value::increment(qint64(3))}, {"odd.path", Value::arrayRemove({1, 2})}, {"m", Map{}}});
  writes << Write::remove("a/5");
  writes << Write::verify("a/6", Precondition{std::nullopt, Timestamp{42}});
  writes << Write::verify("a/7", Precondition{false, std::nullopt});
  const QList<Write> back = decodeWrites(encodeWrites(writes));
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
    const std::optional<Map> expected = applyWrite(a, base, Timestamp{7});
    const std::optional<Map> actual = applyWrite(b, base, Timestamp{7});
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
      EXPECT_TRUE(Value(*actual).identical(Value(*expected)));
    }
  }
  EXPECT_THROW(decodeWrites(QByteArray("damaged")), DocdbError);
}

TEST(LocalCacheTest, KnownQueryReadsItsMembersAndWhatChangedSince) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cache.db");
  const Query query = Query::collection("items").where("group", "==", 1).orderBy("n").limit(3);
  {
    LocalCache cache(file);
    std::vector<CachedDocument> docs;
    for (int i = 0; i < 200; ++i)
      docs.push_back(CachedDocument{QStringLiteral("items/d%1").arg(i, 3, 10, QLatin1Char('0')),
                                    Document{QStringLiteral("items/d%1").arg(i, 3, 10, QLatin1Char('0')),
                                             {{"group", i % 2}, {"n", i}}, Timestamp{1}, Timestamp{1}},
                                    Timestamp{10}});
    cache.putDocuments(docs);
    const CachedQueryResult unknown = cache.runQuery(query, {});
    EXPECT_FALSE(unknown.targetKnown);
    EXPECT_EQ(cache.lastQueryRowsRead(), 200) << "an unknown query reads the whole cached collection";
    cache.resetTarget(query.canonicalId(), {"items/d001", "items/d003", "items/d005"});
    // A document changed after the target was stored is found as well.
    cache.putDocuments({CachedDocument{"items/d199", Document{"items/d199", {{"group", 1}, {"n", -1}}, {}, {}}, Timestamp{20}}});
    // An older state never replaces a newer one.
    cache.putDocuments({CachedDocument{"items/d003", std::nullopt, Timestamp{5}}});
  }
  LocalCache reopened(file);
  const CachedQueryResult known = reopened.runQuery(query, {"items/d002"});
  EXPECT_TRUE(known.targetKnown);
  EXPECT_EQ(reopened.lastQueryRowsRead(), 4 + 1) << "members, the changed document and the extra path";
  QStringList ids;
  for (const Document& d : known.documents) ids << d.id();
  EXPECT_EQ(ids, (QStringList{"d199", "d001", "d003"}));
  ASSERT_EQ(known.extra.size(), 1u);
  EXPECT_EQ(known.extra[0].path, QStringLiteral("items/d002"));
}

TEST(LocalCacheTest, PendingBatchesKeepTheirOrderAndUserAcrossReopening) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cache.db");
  {
    LocalCache cache(file);
    cache.addBatch(PendingBatchRecord{"k1", "alice", Timestamp{1}, {Write::set("a/1", {{"v", 1}})}});
    cache.addBatch(PendingBatchRecord{"k2", "bob", Timestamp{2}, {Write::remove("a/2")}});
    cache.addBatch(PendingBatchRecord{"k3", "alice", Timestamp{3}, {Write::update("a/1", {{"v", 2}})}});
    cache.removeBatch("k1");
  }
  LocalCache reopened(file);
  const std::vector<PendingBatchRecord> batches = reopened.batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].key, QStringLiteral("k2"));
  EXPECT_EQ(batches[0].uid, QStringLiteral("bob"));
  EXPECT_EQ(batches[1].key, QStringLiteral("k3"));
  EXPECT_EQ(batches[1].writes[0].kind, WriteKind::Update);
}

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
  const Case cases[] = {
      {"not a blob of values", QByteArray("damaged")},
      {"nested 60,000 levels deep", nestedBlob(60000, Nesting::Maps)},
      {"arrays nested 60,000 levels deep", nestedBlob(60000, Nesting::Arrays)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      sqlite::Database db(file);
      db.run("UPDATE batches SET writes = ? WHERE batch_key = 'second'", {c.blob});
    }
    {
      LocalCache cache(file);
      std::vector<PendingBatchRecord> batches = cache.batches();
      ASSERT_EQ(batches.size(), 2u);
      EXPECT_EQ(batches[0].key, "first");
      EXPECT_EQ(batches[1].key, "third");
      EXPECT_EQ(batches[1].writes.size(), 1);
    }
    sqlite::Database db(file);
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
