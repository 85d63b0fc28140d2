// Decoded query lists kept up to date a change at a time: the documents decoded are counted, and
// every decoded list must equal a whole decode of its snapshot.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/data/snapshot_decoding.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/write_batch.h"
#include "tests/support/backend_fixture.h"

namespace dorv::core {
namespace {

namespace backend = platform::backend;
using namespace platform::docdb;

struct Item {
  QString id;
  QString name;
  qint64 rank = 0;
  bool operator==(const Item&) const = default;
};

backend::AccessRules itemRules() {
  backend::AccessRules rules = backend::AccessRules::defaults();
  rules.allowWrite(QStringLiteral("items/{id}"), [](const backend::WriteRequest& r) { return r.caller.signedIn(); });
  return rules;
}

class SnapshotDecodingTest : public ::testing::Test {
 protected:
  SnapshotDecodingTest() {
    QList<Write> seed;
    for (int i = 0; i < 300; ++i)
      seed << Write::set(QStringLiteral("items/i%1").arg(i, 3, 10, QLatin1Char('0')),
                         Map{{"name", QStringLiteral("Item %1").arg(i)}, {"rank", i}});
    backend_.serverWrite(seed);
  }

  Item decode(const DocumentSnapshot& doc) {
    ++decoded_;
    return Item{doc.id(), doc.data().value("name").toString(), doc.data().value("rank").toInt()};
  }

  // Listens to the items by rank (highest first) through decodeSnapshots, and next to it to the raw
  // snapshots, whose whole decode is what each decoded list must be.
  void listen() {
    QueryReference q = alice_->db->collection("items").orderBy("rank", Direction::Descending);
    decodedSub_ = decodeSnapshots<Item>(q.snapshots(), [this](const DocumentSnapshot& d) {
                    return decode(d);
                  }).listen([this](const QList<Item>& items) { lists_.push_back(items); });
    rawSub_ = q.snapshots().listen([this](const QuerySnapshot& s) {
      QList<Item> whole;
      for (const DocumentSnapshot& d : s.docs())
        whole.append(Item{d.id(), d.data().value("name").toString(), d.data().value("rank").toInt()});
      wholes_.push_back(whole);
    });
    backend_.settle();
  }

  dorv::test::TestBackend backend_{dorv::test::BackendOptions{.rules = itemRules()}};
  std::unique_ptr<dorv::test::BackendClient> alice_ = backend_.makeClient("alice");
  std::unique_ptr<dorv::test::BackendClient> bob_ = backend_.makeClient("bob");
  int decoded_ = 0;
  std::vector<QList<Item>> lists_, wholes_;
  platform::async::Subscription decodedSub_, rawSub_;
};

TEST_F(SnapshotDecodingTest, EachChangeDecodesOnlyTheDocumentsItTouches) {
  listen();
  ASSERT_FALSE(lists_.empty());
  ASSERT_EQ(lists_.back().size(), 300);
  const int first = decoded_;

  struct Case {
    const char* name;
    std::function<void()> change;
    int decodes;  // documents decoded for the change (on the writer's own listener)
    qsizetype size;
  };
  const std::vector<Case> cases = {
      {"another user's rename, in place",
       [&] {
         bob_->db->doc("items/i010").update({{"name", QStringLiteral("Renamed")}});
       },
       1, 300},
      {"a new rank moves a document to the top",
       [&] {
         bob_->db->doc("items/i020").update({{"rank", 1000}});
       },
       1, 300},
      {"a removal decodes nothing", [&] { bob_->db->doc("items/i030").remove(); }, 0, 299},
      {"an addition in the middle",
       [&] {
         bob_->db->doc("items/new").set({{"name", "New"}, {"rank", 150.5}});
       },
       1, 300},
      {"the listener's own write, shown at once and then confirmed",
       [&] {
         alice_->db->doc("items/i040").update({{"name", QStringLiteral("Mine")}});
       },
       1, 300},
  };
  for (const Case& c : cases) {
    const int before = decoded_;
    c.change();
    backend_.settle();
    EXPECT_LE(decoded_ - before, c.decodes * 2) << c.name;  // at most the optimistic value and the confirmed one
    EXPECT_GE(decoded_ - before, c.decodes) << c.name;
    EXPECT_EQ(lists_.back().size(), c.size) << c.name;
    EXPECT_EQ(lists_.back(), wholes_.back()) << c.name;
  }
  EXPECT_EQ(lists_.front().size(), 300);
  EXPECT_LT(decoded_ - first, 20);
}

TEST_F(SnapshotDecodingTest, AChangeThatDoesNotFitIsDecodedWhole) {
  IncrementalDecoder<Item> decoder([this](const DocumentSnapshot& d) { return decode(d); });
  std::vector<QuerySnapshot> snapshots;
  platform::async::Subscription sub = alice_->db->collection("items").orderBy("rank").snapshots().listen(
      [&](const QuerySnapshot& s) { snapshots.push_back(s); });
  backend_.settle();
  bob_->db->doc("items/i000").remove();
  backend_.settle();
  ASSERT_GE(snapshots.size(), 2u);
  decoder.apply(snapshots.front());
  decoder.apply(snapshots.back());
  EXPECT_EQ(decoder.wholeDecodes(), 1);
  // A list that missed a snapshot cannot take the next one's changes: its places do not match.
  IncrementalDecoder<Item> late([this](const DocumentSnapshot& d) { return decode(d); });
  late.apply(snapshots.back());
  const QList<Item>& again = late.apply(snapshots.front());
  EXPECT_EQ(late.wholeDecodes(), 2);
  EXPECT_EQ(again.size(), 300);
  EXPECT_EQ(again.front().id, QStringLiteral("i000"));
}

TEST_F(SnapshotDecodingTest, AWriteMadeWhileDecodingLeavesTheNewerList) {
  // The decode of one document writes another at once: the listener's newer snapshot is applied
  // in the middle of the older one's decode.
  bool wrote = false;
  QList<Item> last;
  QueryReference q = alice_->db->collection("items").orderBy("rank", Direction::Descending);
  platform::async::Subscription sub =
      decodeSnapshots<Item>(q.snapshots(), [&](const DocumentSnapshot& d) {
        if (!wrote && d.id() == QStringLiteral("i100")) {
          wrote = true;
          alice_->db->doc("items/i200").update({{"name", QStringLiteral("Written while decoding")}});
        }
        return decode(d);
      }).listen([&](const QList<Item>& items) { last = items; });
  backend_.settle();
  bob_->db->doc("items/i100").update({{"rank", 5000}});
  backend_.settle();
  bob_->db->doc("items/i150").update({{"name", QStringLiteral("Later")}});
  backend_.settle();
  ASSERT_TRUE(wrote);
  ASSERT_EQ(last.size(), 300);
  EXPECT_EQ(last.front().id, QStringLiteral("i100"));
  QStringList names;
  for (const Item& item : last) names << item.name;
  EXPECT_EQ(names.count(QStringLiteral("Written while decoding")), 1);
  EXPECT_EQ(names.count(QStringLiteral("Later")), 1);
  QSet<QString> ids;
  for (const Item& item : last) ids.insert(item.id);
  EXPECT_EQ(ids.size(), 300);
}

}  // namespace
}  // namespace dorv::core
