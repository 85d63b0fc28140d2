// A document the client adds to a query it listens to shows at once as pending and stays in the
// result through the server's confirmation, although the confirmation reaches the client before the
// watch reports the document as a member; real removals (another client's delete, a refused write)
// still show.
#include <functional>

#include "tests/platform/docdb/client/client_fixture.h"

namespace dorv::platform::docdb::test {
namespace {

using QueryRecorder = std::shared_ptr<Recorder<QuerySnapshot>>;

QStringList idsOf(const QuerySnapshot& s) {
  QStringList ids;
  for (const DocumentSnapshot& d : s.docs()) ids << d.id();
  return ids;
}

// The result points into the snapshot's own documents, so it must not be used after they are gone;
// null means the id is not in the result.
const DocumentSnapshot* find(const QuerySnapshot& s, const QString& id) {
  for (const DocumentSnapshot& d : s.docs())
    if (d.id() == id) return &d;
  return nullptr;
}

// From the first snapshot that shows `id` up to (not including) snapshot `until`, every snapshot
// shows it and none reports it removed.
void expectShownThroughout(const QueryRecorder& r, const QString& id, size_t until, const std::string& name) {
  // If no snapshot shows the id, `first` ends at the number of snapshots, which is at least
  // `until`, so the assertion below fails rather than letting the loop pass over nothing. That
  // assertion leaves only this helper: the calling test goes on.
  size_t first = 0;
  while (first < r->values.size() && !find(r->values[first], id)) ++first;
  ASSERT_LT(first, until) << name << ": " << id.toStdString() << " never shown";
  for (size_t i = first; i < until; ++i) {
    const QuerySnapshot& s = r->values[i];
    EXPECT_TRUE(find(s, id)) << name << ": snapshot " << i << " lacks " << id.toStdString() << " (shows "
                             << idsOf(s).join(',').toStdString() << ")";
    // The documents alone are not enough: a snapshot could hold the id and still report it as
    // removed and added again, which a listener applying the changes would see as a flicker.
    for (const DocumentChange& c : s.docChanges())
      EXPECT_FALSE(c.type == DocumentChange::Type::Removed && c.document.id() == id)
          << name << ": snapshot " << i << " removes " << id.toStdString();
  }
}

// Awaits the write, then runs `then` at once: on the turn the confirmation came, before the watch
// has reported the write.
async::Task<void> whenConfirmed(async::Task<void> write, std::function<void()> then) {
  // A refused write throws here, so `then` does not run; the delete test notices that by its
  // `deleted` flag staying false.
  co_await std::move(write);
  then();
}

class ConfirmWithoutFlickerTest : public ClientTest {};

TEST_F(ConfirmWithoutFlickerTest, ConfirmedNewDocumentStaysInTheResult) {
  struct Case {
    const char* name;
    bool includeMetadata;
    std::optional<qint64> limit;
    QStringList expected;  // the final result
  };
  // The new document gets rank 0 and sorts ahead of a (1) and b (2). With a limit of 2 the result
  // is therefore n, a, and b drops out as soon as the write shows locally.
  const Case cases[] = {
      {"unlimited", false, std::nullopt, {"n", "a", "b"}},
      {"unlimited with metadata changes", true, std::nullopt, {"n", "a", "b"}},
      {"limit 2, pushes the last one out", false, 2, {"n", "a"}},
      {"limit 2 with metadata changes", true, 2, {"n", "a"}},
  };
  int round = 0;
  for (const Case& c : cases) {
    // Each round has its own collection and its own cache file, so documents left by an earlier
    // case cannot enter the result of the next one.
    const QString collection = QStringLiteral("items/c%1/notes").arg(++round);
    serverWrite({Write::set(collection + "/a", {{"rank", 1}}), Write::set(collection + "/b", {{"rank", 2}})});
    auto alice = makeClient(QStringLiteral("alice"), QStringLiteral("alice%1.cache").arg(round));
    QueryReference query = alice->db->collection(collection).orderBy("rank");
    if (c.limit) query = query.limit(*c.limit);
    auto listener = record(query.snapshots(c.includeMetadata));
    settle();
    ASSERT_FALSE(listener->values.empty()) << c.name;
    // Taken after the listener has settled, so that `values[before]` is the first snapshot the
    // write causes; the size check further down has to come before that index is used.
    const size_t before = listener->values.size();

    auto write = capture(alice->db->doc(collection + "/n").set({{"rank", 0}}));
    settle();
    ASSERT_TRUE(write->done) << c.name;
    ASSERT_FALSE(write->error) << c.name;

    ASSERT_GT(listener->values.size(), before) << c.name;
    const DocumentSnapshot* pending = find(listener->values[before], QStringLiteral("n"));
    ASSERT_TRUE(pending) << c.name << ": the write shows at once";
    EXPECT_TRUE(pending->metadata().hasPendingWrites) << c.name;
    expectShownThroughout(listener, QStringLiteral("n"), listener->values.size(), c.name);
    // The size must hold in between as well as at the end: a limited result that briefly fell to
    // one document, or an unlimited one that fell to two, would fail here.
    for (size_t i = before; i < listener->values.size(); ++i)
      EXPECT_EQ(listener->values[i].size(), qsizetype(c.expected.size())) << c.name << ": snapshot " << i;

    EXPECT_EQ(idsOf(listener->last()), c.expected) << c.name;
    // Only metadata changed on the confirmation: a modification at most.
    const QuerySnapshot& last = listener->last();
    EXPECT_FALSE(last.metadata().hasPendingWrites) << c.name;
    EXPECT_FALSE(last.metadata().isFromCache) << c.name;
    const DocumentSnapshot* confirmed = find(last, QStringLiteral("n"));
    ASSERT_TRUE(confirmed) << c.name;
    EXPECT_FALSE(confirmed->metadata().hasPendingWrites) << c.name;
    EXPECT_FALSE(confirmed->metadata().isFromCache) << c.name;
    // An empty list of changes passes too; an Added or Removed here would mean the confirmation
    // took a document out or put one in.
    for (const DocumentChange& change : last.docChanges())
      EXPECT_EQ(change.type, DocumentChange::Type::Modified) << c.name << ": " << change.document.id().toStdString();
  }
}

TEST_F(ConfirmWithoutFlickerTest, DeleteByAnotherClientRightAfterTheConfirmationShows) {
  serverWrite({Write::set(QStringLiteral("items/a"), {{"rank", 1}})});
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener = record(alice->db->collection(QStringLiteral("items")).orderBy("rank").snapshots());
  settle();
  bool deleted = false;
  // Runs within the turn of the confirmation, so the delete reaches the server before the client's
  // watch has reported n as a member. Keeping a confirmed document in the result must not hide
  // this removal.
  std::function<void()> deleteIt = [this, &deleted] {
    serverWrite({Write::remove(QStringLiteral("items/n"))});
    deleted = true;
  };
  async::Task<void> write = alice->db->doc(QStringLiteral("items/n")).set({{"rank", 0}});
  async::Task<void> sequence = whenConfirmed(std::move(write), std::move(deleteIt));
  async::detach(std::move(sequence));
  settle();
  ASSERT_TRUE(deleted);
  ASSERT_FALSE(listener->values.empty());
  EXPECT_EQ(idsOf(listener->last()), QStringList{"a"}) << "the other client's delete shows";
  EXPECT_FALSE(listener->last().metadata().isFromCache);
  // Zero doubles as "no removal found": the first snapshot has nothing before it to remove from,
  // so a real removal has an index above 0. Only the first removal's index is kept, while
  // `removals` counts them all.
  size_t removedAt = 0;
  int removals = 0;
  for (size_t i = 0; i < listener->values.size(); ++i)
    for (const DocumentChange& c : listener->values[i].docChanges())
      if (c.type == DocumentChange::Type::Removed && c.document.id() == QLatin1String("n")) {
        ++removals;
        if (!removedAt) removedAt = i;
      }
  ASSERT_GT(removedAt, 0u) << "the delete is reported as a removal";
  EXPECT_EQ(removals, 1);
  // The end is exclusive, so the snapshot that reports the removal is not required to show n; the
  // loop below covers it and those after it.
  expectShownThroughout(listener, QStringLiteral("n"), removedAt, "until the delete");
  for (size_t i = removedAt; i < listener->values.size(); ++i)
    EXPECT_FALSE(find(listener->values[i], QStringLiteral("n"))) << "snapshot " << i << " shows the deleted document";
}

TEST_F(ConfirmWithoutFlickerTest, RefusedWriteRollsBack) {
  // This write is made as the backend, which is how a document gets into a collection where the
  // client's own write is refused.
  serverWrite({Write::set(QStringLiteral("locked/a"), {{"rank", 1}})});
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener = record(alice->db->collection(QStringLiteral("locked")).orderBy("rank").snapshots());
  settle();
  const size_t before = listener->values.size();
  auto write = capture(alice->db->doc(QStringLiteral("locked/n")).set({{"rank", 0}}));
  settle();
  ASSERT_TRUE(write->done);
  EXPECT_EQ(errorCode(write->error), ErrorCode::PermissionDenied);
  // At least two more snapshots are needed, one that shows the pending document and one that takes
  // it back.
  ASSERT_GT(listener->values.size(), before + 1);
  EXPECT_EQ(idsOf(listener->values[before]), (QStringList{"n", "a"})) << "shown at once";
  EXPECT_EQ(idsOf(listener->last()), QStringList{"a"}) << "rolled back once refused";
  EXPECT_FALSE(listener->last().metadata().hasPendingWrites);
}

TEST_F(ConfirmWithoutFlickerTest, ConfirmedDocumentBeyondALimitedResultIsLeftToTheWatch) {
  serverWrite(
      {Write::set(QStringLiteral("items/a"), {{"rank", 1}}), Write::set(QStringLiteral("items/b"), {{"rank", 2}})});
  auto alice = makeClient(QStringLiteral("alice"));
  auto listener = record(alice->db->collection(QStringLiteral("items")).orderBy("rank").limit(2).snapshots());
  settle();
  // Rank 5 puts n third, behind a (1) and b (2), so the limit of 2 leaves it out although the
  // write itself is confirmed.
  auto write = capture(alice->db->doc(QStringLiteral("items/n")).set({{"rank", 5}}));
  settle();
  ASSERT_TRUE(write->done);
  EXPECT_EQ(idsOf(listener->last()), (QStringList{"a", "b"}));
  // Deleted on the server while beyond the end: the watch has nothing to say about it.
  serverWrite({Write::remove(QStringLiteral("items/n"))});
  settle();
  // Offline, removing a frees one of the two places and only local knowledge can fill it. If the
  // client had kept the confirmed n as a member, the result would become b, n, showing a document
  // the server has already deleted. The settle before the cut gives the watch its chance to report
  // that delete first.
  alice->transport->cutConnection();
  capture(alice->db->doc(QStringLiteral("items/a")).remove());
  settle();
  EXPECT_EQ(idsOf(listener->last()), QStringList{"b"}) << "the confirmed write is no member of the server's result";
}

}  // namespace
}  // namespace dorv::platform::docdb::test
