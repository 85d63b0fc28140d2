// The behaviour both short-link stores share, run against the memory store and the document
// database's store (over the program's backend and its short-link rules), through the service that
// writes the links.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/utils/docdb_short_link_store.h"
#include "core/utils/short_links.h"
#include "platform/docdb/client/sync_engine.h"
#include "platform/docdb/write.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"

namespace dorv::core {
namespace {

namespace backend = platform::backend;
namespace docdb = platform::docdb;
using platform::async::test::capture;

// One store and what the suite needs around it.
class StoreHarness {
 public:
  // The suite owns its harness through a pointer to this base, so the destructor has to be
  // virtual.
  virtual ~StoreHarness() = default;
  virtual ShortLinkStore& store() = 0;
  // Lets the store's work finish.
  virtual void settle() {}
  // A document for `slug` written by someone else.
  virtual void seed(const QString& slug, const ShortLinkFields& fields) = 0;
  // The route w1/r1 the links name, under `name` (the server takes links of existing routes only).
  virtual void route(const QString&) {}
  // The fields of the slug's document as stored, none when there is none.
  virtual std::optional<ShortLinkFields> stored(const QString& slug) = 0;
};

// Keeps the empty settle() and route() of the base: this store has no server to wait for and no
// rule about existing routes.
class MemoryHarness final : public StoreHarness {
 public:
  ShortLinkStore& store() override { return store_; }
  void seed(const QString& slug, const ShortLinkFields& fields) override { store_.documents[slug].fields = fields; }
  std::optional<ShortLinkFields> stored(const QString& slug) override {
    // Asked first because operator[] would add an empty document for a slug that is merely looked
    // up.
    if (!store_.documents.contains(slug)) return std::nullopt;
    return store_.documents[slug].fields;
  }

 private:
  MemoryShortLinkStore store_;
};

// Keeps a missing field apart from one that holds an empty text, which toString() alone would not
// show.
std::optional<QString> optionalText(const docdb::Map& data, const char* field) {
  if (!data.contains(QLatin1String(field))) return std::nullopt;
  return data.value(QLatin1String(field)).toString();
}

// Works on two sides: store() writes through a client, while seed(), route() and stored() go
// straight to the server. A write made through the store therefore shows in stored() after
// settle() has let it arrive.
class DatabaseHarness final : public StoreHarness {
 public:
  ShortLinkStore& store() override { return store_; }
  void settle() override { backend_.settle(); }
  void seed(const QString& slug, const ShortLinkFields& fields) override {
    docdb::Map data{{QStringLiteral("wallId"), fields.wallId}, {QStringLiteral("routeId"), fields.routeId}};
    // Optional fields are added when they are set, so an unset one is missing from the document
    // and reads back as nullopt.
    if (fields.routeName) data.insert(QStringLiteral("routeName"), *fields.routeName);
    if (fields.routeGrade) data.insert(QStringLiteral("routeGrade"), *fields.routeGrade);
    backend_.serverWrite({docdb::Write::set(QStringLiteral("shortLinks/") + slug, data)});
  }
  void route(const QString& name) override {
    backend_.serverWrite(
        {docdb::Write::set(QStringLiteral("walls/w1"), {{QStringLiteral("name"), QStringLiteral("North")}}),
         docdb::Write::set(QStringLiteral("walls/w1/routes/r1"), {{QStringLiteral("name"), name}})});
  }
  std::optional<ShortLinkFields> stored(const QString& slug) override {
    const auto doc = backend_.serverDocument(QStringLiteral("shortLinks/") + slug);
    if (!doc) return std::nullopt;
    return ShortLinkFields{doc->data.value(QStringLiteral("wallId")).toString(),
                           doc->data.value(QStringLiteral("routeId")).toString(), optionalText(doc->data, "routeName"),
                           optionalText(doc->data, "routeGrade")};
  }
  dorv::test::TestBackend& backend() { return backend_; }
  dorv::test::BackendClient& client() { return *client_; }

 private:
  // The order of these three members matters: the client is made by the backend and the store
  // refers to the client's database. They are built from top to bottom and destroyed in reverse,
  // so nothing outlives what it uses.
  dorv::test::TestBackend backend_;
  std::unique_ptr<dorv::test::BackendClient> client_ =
      backend_.makeClient(QStringLiteral("u1"), QStringLiteral("client.cache"));
  DocdbShortLinkStore store_{*client_->db};
};

// Holds a factory instead of a finished harness, so each test starts with a store of its own and
// no documents left from another.
struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<StoreHarness>()> make;
};

// GoogleTest finds this by the argument's type and prints the name; without it the parameter would
// appear as raw bytes.
void PrintTo(const StoreKind& kind, std::ostream* out) { *out << kind.name; }

class ShortLinkStoreSuite : public ::testing::TestWithParam<StoreKind> {
 protected:
  // Runs the service's task to its end, which must succeed.
  void run(platform::async::Task<void> task) { EXPECT_FALSE(finish(std::move(task))); }
  // Runs the service's task to its end; its error, if any.
  std::exception_ptr finish(platform::async::Task<void> task) {
    // The task may still be waiting when capture() returns, as the database store needs the
    // server's answer. The result is therefore looked at after settling.
    auto out = capture(std::move(task));
    harness_->settle();
    EXPECT_TRUE(out->done);
    return out->error;
  }

  // Has to stay above service_, whose initialiser takes the store from this harness.
  std::unique_ptr<StoreHarness> harness_ = GetParam().make();
  ShortLinkService service_{harness_->store()};
};

// The blanks around the ids, the name and the grade must be gone in the document, and texts that
// are too long are cut: a name of 250 characters to 200, a grade of 40 to 32. The second call then
// shows that writing merges into the document instead of replacing it.
TEST_P(ShortLinkStoreSuite, WritesTrimmedFieldsReadsThemBackAndKeepsEarlierOnes) {
  harness_->route(QString(250, QLatin1Char('n')));
  // The arguments are grade, route id, name and wall id. All are QStrings, so the compiler does
  // not notice two that are swapped.
  run(service_.ensureRouteShortLink(QStringLiteral(" 6A+ "), QStringLiteral(" r1 "), QString(250, QLatin1Char('n')),
                                    QStringLiteral(" w1 ")));
  // Built from the ids without blanks, so finding the document under this slug shows that the
  // service trims before it derives the slug.
  const QString slug = ShortSlugUtils::forRoute(QStringLiteral("r1"), QStringLiteral("w1"));
  std::optional<ShortLinkFields> doc = harness_->stored(slug);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->wallId, QStringLiteral("w1"));
  EXPECT_EQ(doc->routeId, QStringLiteral("r1"));
  ASSERT_TRUE(doc->routeName);
  EXPECT_EQ(doc->routeName->size(), 200);
  EXPECT_EQ(doc->routeGrade, QStringLiteral("6A+"));
  auto read = capture(harness_->store().read(slug));
  harness_->settle();
  // Two layers are checked in turn: the outer value says that the read has finished with a result,
  // the inner optional whether there is a target.
  ASSERT_TRUE(read->done && read->value);
  EXPECT_EQ(*read->value,
            (std::optional<ShortLinkTarget>(ShortLinkTarget{QStringLiteral("w1"), QStringLiteral("r1")})));

  // A name of blanks leaves the field out of the merge: the stored name stays.
  run(service_.ensureRouteShortLink(QString(40, QLatin1Char('g')), QStringLiteral("r1"), QStringLiteral("   "),
                                    QStringLiteral("w1")));
  doc = harness_->stored(slug);
  ASSERT_TRUE(doc && doc->routeName && doc->routeGrade);
  // Still the length from the first call, because the second one passed a blank name.
  EXPECT_EQ(doc->routeName->size(), 200);
  EXPECT_EQ(doc->routeGrade->size(), 32);
}

TEST_P(ShortLinkStoreSuite, SlugOfAnotherRouteIsLeftAlone) {
  // Two routes whose slugs coincide: the write of the second is refused, the first keeps the slug.
  const QString slug = ShortSlugUtils::forRoute(QStringLiteral("r1"), QStringLiteral("w1"));
  // Puts a document of w9/r9 under the slug that r1 of w1 would get, which stands for a collision
  // without having to find two routes that really collide.
  harness_->seed(slug, {QStringLiteral("w9"), QStringLiteral("r9"), QStringLiteral("Other"), std::nullopt});
  // Here the error is the expected outcome, so finish() is called directly instead of run(), which
  // would report it as a failure.
  EXPECT_TRUE(finish(
      service_.ensureRouteShortLink(QString(), QStringLiteral("r1"), QStringLiteral("Mine"), QStringLiteral("w1"))));
  const std::optional<ShortLinkFields> doc = harness_->stored(slug);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->wallId, QStringLiteral("w9"));
  EXPECT_EQ(doc->routeId, QStringLiteral("r9"));
  EXPECT_EQ(doc->routeName, QStringLiteral("Other"));
  // The grade was never set and must remain so: a refused write may not leave a part of itself
  // behind.
  EXPECT_EQ(doc->routeGrade, std::nullopt);
}

// A missing document is an ordinary answer and no failure: the read finishes without an error and
// its value is an empty target.
TEST_P(ShortLinkStoreSuite, ASlugWithoutDocumentReadsAsNone) {
  auto read = capture(harness_->store().read(QStringLiteral("zahekefuta")));
  harness_->settle();
  ASSERT_TRUE(read->done);
  ASSERT_FALSE(read->error);
  EXPECT_EQ(*read->value, std::nullopt);
}

// The last argument makes the store's name part of the test's name. GoogleTest accepts letters,
// digits and underscores there, so a new kind needs a name without blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Stores, ShortLinkStoreSuite,
                         ::testing::Values(StoreKind{"memory", [] { return std::make_unique<MemoryHarness>(); }},
                                           StoreKind{"database", [] { return std::make_unique<DatabaseHarness>(); }}),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

TEST(DocdbShortLinkStoreTest, StampsTheServersTime) {
  DatabaseHarness harness;
  harness.route(QStringLiteral("Arête"));
  ShortLinkService service(harness.store());
  auto out = capture(service.ensureRouteShortLink(QStringLiteral("6A"), QStringLiteral("r1"), QStringLiteral("Arête"),
                                                  QStringLiteral("w1")));
  harness.settle();
  ASSERT_TRUE(out->done);
  // Read as a raw document because ShortLinkFields has no place for updatedAt. The type is
  // compared and not the value, which depends on the time of the write.
  const auto doc = harness.backend().serverDocument(
      QStringLiteral("shortLinks/") + ShortSlugUtils::forRoute(QStringLiteral("r1"), QStringLiteral("w1")));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->data.value(QStringLiteral("routeName")).toString(), QStringLiteral("Arête"));
  EXPECT_EQ(doc->data.value(QStringLiteral("updatedAt")).type(), docdb::ValueType::Timestamp);
}

// The service writes without reading the document first: a link shared offline waits in the
// client's queue, goes out once the connection is back, and then resolves.
TEST(DocdbShortLinkStoreTest, ALinkSharedOfflineIsSentLaterAndResolves) {
  DatabaseHarness harness;
  harness.route(QStringLiteral("Arête"));
  ShortLinkService service(harness.store());
  harness.client().transport->cutConnection();
  // Lets the client notice the lost connection before the link is shared.
  harness.settle();
  auto shared = capture(service.ensureRouteShortLink(QStringLiteral("6A"), QStringLiteral("r1"),
                                                     QStringLiteral("Arête"), QStringLiteral("w1")));
  harness.settle();
  // The task ends with the server's answer and not with the local write, so a caller that waits
  // for it offline keeps waiting.
  EXPECT_FALSE(shared->done) << "waiting for the server";
  // One write in the queue and no document on the server together show that the link is held by
  // the client and has not been lost.
  EXPECT_EQ(harness.client().db->engine().pendingWriteCount(), 1);
  const QString slug = ShortSlugUtils::forRoute(QStringLiteral("r1"), QStringLiteral("w1"));
  EXPECT_FALSE(harness.stored(slug));

  // Nothing is shared a second time: the queued write goes out by itself, and the task captured
  // earlier finishes with it.
  harness.client().transport->restoreConnection();
  harness.settle();
  ASSERT_TRUE(shared->done);
  EXPECT_FALSE(shared->error);
  auto read = capture(harness.store().read(slug));
  harness.settle();
  ASSERT_TRUE(read->done && read->value);
  EXPECT_EQ(*read->value,
            (std::optional<ShortLinkTarget>(ShortLinkTarget{QStringLiteral("w1"), QStringLiteral("r1")})));
}

// A refused write of the slug of another route is shown at once and taken back in the writer's
// listener when the server refuses it.
TEST(DocdbShortLinkStoreTest, ARefusedLinkRollsBackInTheWritersListener) {
  DatabaseHarness harness;
  ShortLinkService service(harness.store());
  const QString slug = ShortSlugUtils::forRoute(QStringLiteral("r1"), QStringLiteral("w1"));
  harness.seed(slug, {QStringLiteral("w9"), QStringLiteral("r9"), std::nullopt, std::nullopt});
  // Collects the route id of each snapshot. The listener holds a reference to this list, so the
  // list is declared before the subscription and outlives it.
  std::vector<QString> routes;
  const platform::async::Subscription listening =
      harness.client()
          .db->doc(QStringLiteral("shortLinks/") + slug)
          .snapshots()
          .listen([&routes](const docdb::DocumentSnapshot& s) {
            routes.push_back(s.data().value(QStringLiteral("routeId")).toString());
          });
  harness.settle();
  // With the connection up, one settle() could carry the write to the server and back, and the
  // refusal would hide the state shown in between. Offline, the local value stays visible until
  // the connection returns.
  harness.client().transport->cutConnection();
  harness.settle();
  auto shared = capture(
      service.ensureRouteShortLink(QString(), QStringLiteral("r1"), QStringLiteral("Mine"), QStringLiteral("w1")));
  harness.settle();
  // Must stop the test on failure, since back() on an empty vector is undefined.
  ASSERT_FALSE(routes.empty());
  EXPECT_EQ(routes.back(), QStringLiteral("r1")) << "shown at once";
  harness.client().transport->restoreConnection();
  harness.settle();
  ASSERT_TRUE(shared->done);
  EXPECT_TRUE(shared->error);
  // The last entry is compared and not the whole list, so the test does not depend on how many
  // snapshots arrive in between.
  EXPECT_EQ(routes.back(), QStringLiteral("r9")) << "taken back";
  // The server kept r9 throughout; the r1 seen above existed in the client's view alone.
  EXPECT_EQ(harness.stored(slug)->routeId, QStringLiteral("r9"));
}

}  // namespace
}  // namespace dorv::core
