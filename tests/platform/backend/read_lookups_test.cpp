// Read rules that look up other documents: a route's rule reads its wall (creator, hidden flag), a
// hidden comment's rule reads its route, every rule may read the caller's `roles/{uid}`. Judged the
// same way for a get, a query, a count and a watch, on the server store and through the client; a
// document looked up once is read once per request; a watch judges again when a looked-up document
// changes.
#include <gtest/gtest.h>

#include "platform/docdb/client/references.h"
#include "platform/docdb/error.h"
#include "tests/platform/async/capture.h"
#include "tests/platform/docdb/client/client_fixture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::platform::backend {
namespace {

using namespace docdb;
using async::test::capture;
using docdb::test::errorCode;
using docdb::test::record;

// u1 creates w1 and its routes, u2 creates w2. The uid admin has no power of its own: it counts as
// an administrator through the document roles/admin that the fixture seeds.
const QString kOwner = QStringLiteral("u1");
const QString kOther = QStringLiteral("u2");
const QString kAdmin = QStringLiteral("admin");

// The role comes from a lookup made through the request, so it shows up in the query's lookup
// counts. Signed-out callers are turned away first, before a path is built from their uid; a
// missing role document means no administrator.
bool isAdministrator(const ReadRequest& r) {
  if (!r.caller.signedIn()) return false;
  const std::optional<Document> role = r.get(QStringLiteral("roles/") + r.caller.uid);
  return role && role->data.value(QStringLiteral("role")) == Value(QStringLiteral("admin"));
}

// A wall is seen by everyone signed in unless it is hidden; a hidden one by its creator and the
// administrators.
bool maySeeWall(const ReadRequest& r, const std::optional<Document>& wall) {
  if (!r.caller.signedIn() || !wall) return false;
  // Deciding on the flag before looking at the role keeps a visible wall to a single lookup, a
  // number the thousand-route test checks.
  if (!wall->data.value(QStringLiteral("hidden")).toBool()) return true;
  // The creator is compared first, so the role document is read just for callers who did not
  // create the hidden wall.
  return wall->data.value(QStringLiteral("creatorId")) == Value(r.caller.uid) || isAdministrator(r);
}

// The rules under test. A wall is judged on itself, a route wholly on its wall, and a comment on
// itself with its route as the last resort, so the three differ in how many other documents they
// read.
AccessRules wallRules() {
  AccessRules rules;
  rules.allowRead(QStringLiteral("walls/{wallId}"), [](const ReadRequest& r) {
    // The wall is the requested document here and needs no lookup; if it does not exist, the empty
    // optional makes maySeeWall refuse.
    return maySeeWall(r, r.resource ? std::optional<Document>(*r.resource) : std::nullopt);
  });
  rules.allowRead(QStringLiteral("walls/{wallId}/routes/{routeId}"), [](const ReadRequest& r) {
    // The wall's path is rebuilt from the matched wallId, so all routes of one wall ask for the
    // same document and can share one read.
    return maySeeWall(r, r.get(QStringLiteral("walls/") + r.params.value(QStringLiteral("wallId"))));
  });
  // A hidden comment: its author and the route's creator.
  rules.allowRead(QStringLiteral("walls/{wallId}/routes/{routeId}/comments/{commentId}"), [](const ReadRequest& r) {
    if (!r.caller.signedIn() || !r.resource) return false;
    // A comment without the field counts as not hidden: c2 in the comment test has none and is
    // seen by all three callers.
    if (!r.resource->data.value(QStringLiteral("hidden")).toBool()) return true;
    if (r.resource->data.value(QStringLiteral("authorId")) == Value(r.caller.uid)) return true;
    // Reached just for a hidden comment whose author is someone else, so other comments cost no
    // route lookup. A missing route refuses the read.
    const std::optional<Document> route =
        r.get(QStringLiteral("walls/%1/routes/%2")
                  .arg(r.params.value(QStringLiteral("wallId")), r.params.value(QStringLiteral("routeId"))));
    return route && route->data.value(QStringLiteral("creatorId")) == Value(r.caller.uid);
  });
  // Needs a state before and after, which admits updates and refuses creation and removal.
  // Checking creatorId on both sides stops a creator from handing the wall over and anyone else
  // from taking it.
  rules.allowWrite(QStringLiteral("walls/{wallId}"), [](const WriteRequest& r) {
    return r.before && r.after && r.before->data.value(QStringLiteral("creatorId")) == Value(r.caller.uid) &&
           r.after->data.value(QStringLiteral("creatorId")) == Value(r.caller.uid);
  });
  return rules;
}

class ReadLookupsTest : public ::testing::Test {
 protected:
  ReadLookupsTest() {
    // Both walls start visible. w1 gets the routes r0 to r2 with i from 0 to 2, while w2 has none
    // until a test adds them.
    QList<Write> seed{Write::set(QStringLiteral("roles/") + kAdmin, {{"role", "admin"}}),
                      Write::set(QStringLiteral("walls/w1"), {{"creatorId", kOwner}, {"hidden", false}}),
                      Write::set(QStringLiteral("walls/w2"), {{"creatorId", kOther}, {"hidden", false}})};
    for (int i = 0; i < 3; ++i)
      seed << Write::set(QStringLiteral("walls/w1/routes/r%1").arg(i), {{"i", i}, {"creatorId", kOwner}});
    backend_.serverWrite(seed);
  }
  // Written as the backend, so no write rule applies, and as an update, so the creatorId that the
  // rules compare stays in place.
  void hideWall(bool hidden) {
    backend_.serverWrite({Write::update(QStringLiteral("walls/w1"), {{"hidden", hidden}})});
  }
  Query routesOfW1() const { return Query::collection(QStringLiteral("walls/w1/routes")).orderBy(QStringLiteral("i")); }

  // Must stay above store_, whose initializer calls backend_.store().
  dorv::test::TestBackend backend_{dorv::test::BackendOptions{.rules = wallRules()}};
  ServerStore& store_ = backend_.store();
};

struct Case {
  const char* name;
  QString uid;  // empty: signed out
  bool hidden;
  bool sees;
};

// Shared by the store test and the client test. Each row sets the wall's flag itself, so rows do
// not depend on the one before. For a hidden w1, u1 passes as creator, admin passes through the
// role document, and u2 has neither and is refused.
const Case kCases[] = {
    {"owner, visible wall", kOwner, false, true}, {"owner, hidden wall", kOwner, true, true},
    {"other, visible wall", kOther, false, true}, {"other, hidden wall", kOther, true, false},
    {"admin, hidden wall", kAdmin, true, true},   {"signed out, visible wall", QString(), false, false},
};

Caller callerOf(const QString& uid) { return uid.isEmpty() ? Caller::anonymous() : Caller::user(uid); }

// A refusal shows in two ways: a get throws PermissionDenied, while a query and a count leave the
// routes out and succeed with nothing.
TEST_F(ReadLookupsTest, GetQueryAndCountOnTheStore) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    hideWall(c.hidden);
    const Caller caller = callerOf(c.uid);
    bool readable = true;
    try {
      store_.get(caller, QStringLiteral("walls/w1/routes/r1"));
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::PermissionDenied);
      readable = false;
    }
    EXPECT_EQ(readable, c.sees);
    EXPECT_EQ(store_.runQuery(caller, routesOfW1()).documents.size(), c.sees ? 3u : 0u);
    EXPECT_EQ(store_.count(caller, routesOfW1()), c.sees ? 3 : 0);
    // What the caller may not read is left out before the limit and the cursor.
    EXPECT_EQ(store_.runQuery(caller, routesOfW1().startAfter(Array{0}).limit(1)).documents.size(), c.sees ? 1u : 0u);
  }
}

// Repeats the table through a real client, asking the server for the get and the query, and adds a
// listener to the ways of reading.
TEST_F(ReadLookupsTest, GetQueryCountAndListenersThroughTheClient) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    hideWall(c.hidden);
    // The cache name joins uid and flag, a pair that no two rows share, so no row opens a cache
    // filled by an earlier one.
    auto client = backend_.makeClient(c.uid, QStringLiteral("%1-%2.cache").arg(c.uid).arg(c.hidden));
    const auto route = capture(client->db->doc(QStringLiteral("walls/w1/routes/r1")).get(Source::Server));
    const QueryReference routes = client->db->collection(QStringLiteral("walls/w1/routes")).orderBy("i");
    const auto query = capture(routes.get(Source::Server));
    const auto count = capture(routes.count());
    auto listener = record(routes.snapshots());
    // The three requests and the listener are all started first; settle() lets them run to their
    // results before anything is checked.
    backend_.settle();
    ASSERT_TRUE(route->done && query->done && count->done);
    if (c.sees) {
      EXPECT_TRUE(route->value && route->value->exists());
      ASSERT_TRUE(query->value);
      EXPECT_EQ(query->value->size(), 3);
      EXPECT_EQ(count->value, 3);
      ASSERT_FALSE(listener->values.empty());
      EXPECT_EQ(listener->last().size(), 3);
    } else {
      EXPECT_EQ(errorCode(route->error), ErrorCode::PermissionDenied);
      ASSERT_TRUE(query->value);
      EXPECT_EQ(query->value->size(), 0) << "a query leaves out what the caller may not read";
      EXPECT_EQ(count->value, 0);
      // Both no snapshot at all and an empty one are accepted. The empty() test has to come first,
      // as last() needs a value to return.
      EXPECT_TRUE(listener->values.empty() || listener->last().empty());
    }
  }
}

TEST_F(ReadLookupsTest, AQueryOfAThousandRoutesReadsTheirWallOnce) {
  QList<Write> routes;
  // The number is padded to four digits, so route 7 becomes x0007 and the ids sort in numeric
  // order.
  for (int i = 0; i < 1000; ++i)
    routes << Write::set(QStringLiteral("walls/w2/routes/x%1").arg(i, 4, 10, QLatin1Char('0')), {{"i", i}});
  // Sent in slices of at most kMaxBatchWrites; mid() shortens the last slice to what is left.
  for (qsizetype first = 0; first < routes.size(); first += kMaxBatchWrites)
    backend_.serverWrite(routes.mid(first, kMaxBatchWrites));
  const Query query = Query::collection(QStringLiteral("walls/w2/routes"));

  // u2 created w2, but that is not what admits the query: the wall is visible, so the rule ends
  // before it compares creators or reads a role.
  const QueryResult byOwner = store_.runQuery(Caller::user(kOther), query);
  EXPECT_EQ(byOwner.documents.size(), 1000u);
  EXPECT_EQ(store_.lastQueryStats().lookupReads, 1) << "the wall, once for all its routes";
  EXPECT_EQ(byOwner.lookedUp, QSet<QString>({QStringLiteral("walls/w2")}));

  // From here the rule goes past the flag for w2, and callers who did not create it also need
  // their role document.
  backend_.serverWrite({Write::update(QStringLiteral("walls/w2"), {{"hidden", true}})});
  EXPECT_EQ(store_.count(Caller::user(kAdmin), query), 1000);
  EXPECT_EQ(store_.lastQueryStats().lookupReads, 2) << "the wall and the caller's role, once each";
  // u1 created w1 but not w2 and has no role document. Looking for that missing role still counts
  // as a read, hence two lookups again. As no route is kept, the limit of 10 is never filled and
  // the scan goes through all 1000.
  EXPECT_TRUE(store_.runQuery(Caller::user(kOwner), query.limit(10)).documents.empty());
  EXPECT_EQ(store_.lastQueryStats().rowsRead, 1000) << "every route is judged, none is kept";
  EXPECT_EQ(store_.lastQueryStats().lookupReads, 2);
}

// The comment rule does not consult roles: admin sees the hidden c1 as its author, u1 sees it as
// creator of route r0, and u2 sees c2 alone.
TEST_F(ReadLookupsTest, AHiddenCommentIsReadByItsAuthorAndTheRoutesCreator) {
  backend_.serverWrite(
      {Write::set(QStringLiteral("walls/w1/routes/r0/comments/c1"), {{"authorId", kAdmin}, {"hidden", true}}),
       Write::set(QStringLiteral("walls/w1/routes/r0/comments/c2"), {{"authorId", kOther}})});
  const Query comments = Query::collection(QStringLiteral("walls/w1/routes/r0/comments"));
  struct Row {
    QString uid;
    qsizetype visible;
  } rows[] = {{kOwner, 2}, {kAdmin, 2}, {kOther, 1}};
  for (const Row& row : rows)
    EXPECT_EQ(qsizetype(store_.runQuery(Caller::user(row.uid), comments).documents.size()), row.visible)
        << row.uid.toStdString();
}

// Follows four listeners while the wall is hidden and shown again, with no route written in
// between. Each step needs settle() before its checks, since the listeners get their changes
// there.
TEST_F(ReadLookupsTest, ListenersAreJudgedAgainWhenALookedUpDocumentChanges) {
  auto owner = backend_.makeClient(kOwner);
  auto other = backend_.makeClient(kOther);
  const QueryReference routes = other->db->collection(QStringLiteral("walls/w1/routes")).orderBy("i");
  // A full query, a limited query and a single document are watched by u2, and the same routes by
  // their creator u1, because each kind reacts differently when the wall is hidden.
  auto all = record(routes.snapshots());
  auto firstTwo = record(routes.limit(2).snapshots());
  auto one = record(other->db->doc(QStringLiteral("walls/w1/routes/r1")).snapshots());
  auto ownView = record(owner->db->collection(QStringLiteral("walls/w1/routes")).snapshots());
  backend_.settle();
  ASSERT_EQ(all->last().size(), 3);
  ASSERT_EQ(firstTwo->last().size(), 2);
  ASSERT_TRUE(one->last().exists());

  // A change to another wall sends nothing.
  const size_t seen = all->values.size();
  // These listeners looked up w1 and not w2, so the number of snapshots must stay the same, not
  // just their content.
  backend_.serverWrite({Write::update(QStringLiteral("walls/w2"), {{"hidden", true}})});
  backend_.settle();
  EXPECT_EQ(all->values.size(), seen);

  // The owner hides the wall through the client: its routes leave other users' listeners.
  const auto hide = capture(owner->db->doc(QStringLiteral("walls/w1")).update({{"hidden", true}}));
  // Lets the client's update reach the server and the listeners be judged again. The update passes
  // the write rule because u1 is the creatorId before and after it.
  backend_.settle();
  ASSERT_TRUE(hide->done);
  EXPECT_FALSE(hide->error);
  EXPECT_TRUE(all->last().empty());
  EXPECT_TRUE(firstTwo->last().empty());
  EXPECT_EQ(errorCode(one->error), ErrorCode::PermissionDenied) << "a document listener ends";
  EXPECT_EQ(ownView->last().size(), 3) << "the creator still sees them";

  // Shown again: the routes come back without any of them changing.
  hideWall(false);
  backend_.settle();
  // The two query listeners were left empty but still running, so they fill again. The document
  // listener ended with its error and is not looked at any more.
  EXPECT_EQ(all->last().size(), 3);
  EXPECT_EQ(firstTwo->last().size(), 2);
}

}  // namespace
}  // namespace dorv::platform::backend
