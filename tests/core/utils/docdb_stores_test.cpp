/*
 * Runs the short link store and the app version source against a real client database and server
 * store joined in one process. Calls are detached and then driven to their end by Backend::settle,
 * so nothing waits on real time. Results are read from the server's store where the write itself
 * matters, and through the source where reading is under test.
 */
#include "core/updater/docdb_app_version_source.h"
#include "core/utils/docdb_short_link_store.h"
#include "platform/async/fake_scheduler.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorv::core;
namespace async = dorv::platform::async;
namespace backend = dorv::platform::backend;
namespace docdb = dorv::platform::docdb;

namespace {

// Signs in u1 for good: the change stream exists but nothing is sent on it. The token's text must
// match what the server's check in Backend takes apart.
class Tokens final : public docdb::TokenSource {
 public:
  QString currentUid() const override { return QStringLiteral("u1"); }
  async::Task<docdb::IdToken> idToken() override { co_return docdb::IdToken{QStringLiteral("u1"), QStringLiteral("token-u1")}; }
  async::Stream<QString> uidChanges() override { return changes_.stream(); }

 private:
  async::StreamController<QString> changes_ = async::StreamController<QString>::broadcast();
};

// A client of one signed-in user against a server store in the test's folder, on the fake clock.
struct Backend {
  QTemporaryDir dir;
  async::FakeScheduler fake;
  backend::ServerStore* store = nullptr;
  std::unique_ptr<backend::InProcessServer> server;
  Tokens tokens;
  std::unique_ptr<backend::InProcessTransport> transport;
  std::unique_ptr<docdb::Database> db;

  Backend() {
    backend::AccessRules rules = backend::AccessRules::defaults();
    // The defaults are widened for the two collections these tests write to; any signed-in caller
    // may write there.
    rules.allowWrite(QStringLiteral("shortLinks/{slug}"), [](const backend::WriteRequest& r) { return r.caller.signedIn(); });
    rules.allowWrite(QStringLiteral("config/{id}"), [](const backend::WriteRequest& r) { return r.caller.signedIn(); });
    auto s = std::make_unique<backend::ServerStore>(dir.filePath(QStringLiteral("server.db")), rules);
    // The plain pointer is taken before the store moves into the server, which owns it from then
    // on. It is valid as long as server is.
    store = s.get();
    server = std::make_unique<backend::InProcessServer>(
        std::move(s),
        [](const QString& token) -> std::optional<backend::Caller> {
          if (!token.startsWith(QLatin1String("token-"))) return std::nullopt;
          // "token-" has 6 characters, so "token-u1" gives the user "u1". Other texts are refused
          // as unknown.
          return backend::Caller::user(token.mid(6));
        },
        backend::InProcessServer::Threading::CallerThread);
    transport = std::make_unique<backend::InProcessTransport>(*server, &fake);
    docdb::DatabaseSettings settings;
    settings.cacheFile = dir.filePath(QStringLiteral("client.cache"));
    settings.transport = transport.get();
    settings.tokenSource = &tokens;
    settings.scheduler = &fake;
    // Keeps the cache off a second thread, so settle can drive the work from the test's own.
    settings.cacheOnWorkerThread = false;
    db = std::make_unique<docdb::Database>(settings);
    settle();
  }
  void settle() {
    // Qt events and the fake clock can each queue work for the other, so they take turns. The
    // count is a fixed 8 rounds: a longer chain of steps would need more.
    for (int i = 0; i < 8; ++i) {
      QCoreApplication::processEvents();
      fake.flush();
    }
  }
  // Reads past the client and its cache, as the backend service, so it shows what truly arrived. A
  // missing document gives an empty map.
  docdb::Map serverData(const QString& path) {
    const auto doc = store->get(backend::Caller::backendService(), path);
    return doc ? doc->data : docdb::Map();
  }
};

TEST(DocdbShortLinkStoreTest, WritesTheMappingAndLeavesAnotherRoutesSlugAlone) {
  Backend b;
  DocdbShortLinkStore store(*b.db);
  ShortLinkService service(store);
  // The slug follows from route and wall, so the test can work out the document's path without
  // asking the service.
  const QString slug = ShortSlugUtils::forRoute(QStringLiteral("r1"), QStringLiteral("w1"));
  async::detach(service.ensureRouteShortLink(QStringLiteral("6A"), QStringLiteral("r1"), QStringLiteral("Arête"),
                                             QStringLiteral("w1")));
  b.settle();
  docdb::Map data = b.serverData(QStringLiteral("shortLinks/") + slug);
  EXPECT_EQ(data.value(QStringLiteral("wallId")).toString(), QStringLiteral("w1"));
  EXPECT_EQ(data.value(QStringLiteral("routeId")).toString(), QStringLiteral("r1"));
  EXPECT_EQ(data.value(QStringLiteral("routeName")).toString(), QStringLiteral("Arête"));
  // The service call passes no time; the type check is enough, as the value is not known to the
  // test.
  EXPECT_EQ(data.value(QStringLiteral("updatedAt")).type(), docdb::ValueType::Timestamp);

  // The slug of r2 already names another route: nothing is merged over it.
  const QString other = ShortSlugUtils::forRoute(QStringLiteral("r2"), QStringLiteral("w1"));
  docdb::Map foreign;
  foreign.insert(QStringLiteral("wallId"), QStringLiteral("w9"));
  foreign.insert(QStringLiteral("routeId"), QStringLiteral("r9"));
  // Settled before the service is called, so the foreign mapping is already in place when the slug
  // is looked at.
  async::detach(b.db->doc(QStringLiteral("shortLinks/") + other).set(foreign));
  b.settle();
  async::detach(service.ensureRouteShortLink(QString(), QStringLiteral("r2"), QStringLiteral("Mine"), QStringLiteral("w1")));
  b.settle();
  data = b.serverData(QStringLiteral("shortLinks/") + other);
  EXPECT_EQ(data.value(QStringLiteral("routeId")).toString(), QStringLiteral("r9"));
  // The foreign document had no routeName, so its absence shows that no field was merged in, not
  // just that routeId was kept.
  EXPECT_FALSE(data.contains(QStringLiteral("routeName")));
}

TEST(DocdbAppVersionSourceTest, ReadsAndFollowsTheDocument) {
  Backend b;
  DocdbAppVersionSource source(*b.db);
  std::vector<std::optional<QVariantMap>> seen;
  auto sub = source.watch().listen([&](const std::optional<QVariantMap>& v) { seen.push_back(v); });
  b.settle();
  ASSERT_FALSE(seen.empty());
  // The document does not exist yet, and the stream says so with an empty value instead of staying
  // silent.
  EXPECT_FALSE(seen.back());
  docdb::Map notes;
  notes.insert(QStringLiteral("en"), QStringLiteral("- one"));
  docdb::Map doc;
  doc.insert(QStringLiteral("latestVersion"), QStringLiteral("1.13.0"));
  doc.insert(QStringLiteral("minimumVersion"), QStringLiteral("1.12.30"));
  doc.insert(QStringLiteral("whatsNew"), notes);
  async::detach(b.db->doc(QStringLiteral("config/app_version")).set(doc));
  b.settle();
  ASSERT_TRUE(seen.back());
  // The list mark is stripped: "- one" becomes the single entry "one".
  EXPECT_EQ(appUpdateInfoFrom(seen.back(), QStringLiteral("en"))->whatsNew, QStringList{QStringLiteral("one")});
  std::optional<QVariantMap> once;
  // Source and result are passed as parameters because the lambda is a temporary: captures would
  // be gone once the statement ends, while the coroutine may still be waiting. Both references
  // name locals that outlive the settle below.
  async::detach([](DocdbAppVersionSource& s, std::optional<QVariantMap>& out) -> async::Task<void> {
    out = co_await s.read();
  }(source, once));
  b.settle();
  // The answer is the latest version, 1.13.0, and not the minimum, 1.12.30.
  EXPECT_EQ(mandatoryUpdateFrom(once), QStringLiteral("1.13.0"));
}

}  // namespace
