// A `dorv-backend` on PostgreSQL while the database is away and after it is back: requests fail
// "unavailable" (no token is called invalid for it), the relay page answers that sign-in is not
// possible now, and clients take up their writes and listeners within seconds of its return. The
// database is reached through a socket the test holds, which it closes and opens again.
#include "tests/core/backend/shared_backend_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QUrlQuery>

#include <list>

#include "dorv/build_settings.h"
#include "platform/backend/accounts/account.h"
#include "tests/platform/async/capture.h"
#include "tests/support/postgres_cluster.h"
#include "tests/support/settle.h"

namespace dorv::core::test {
namespace {

using namespace dorv::platform;
using namespace std::chrono_literals;
using async::test::capture;

// A PostgreSQL socket in a folder of the test's that forwards to the cluster's, and can be cut.
// It runs on a thread of its own: the test's thread waits for the server program at times.
class CuttableSocket {
 public:
  CuttableSocket(QString target, QString path) : target_(std::move(target)), path_(std::move(path)) {
    context_.moveToThread(&thread_);
    thread_.start();
    onThread([this] { make(); });
  }
  ~CuttableSocket() {
    onThread([this] {
      cutHere();
      server_.reset();
      context_.moveToThread(nullptr);
    });
    thread_.quit();
    thread_.wait();
  }
  bool open() {
    bool ok = false;
    onThread([&] {
      QLocalServer::removeServer(path_);
      ok = server_->listen(path_);
    });
    return ok;
  }
  // The database goes away: no connection is made, the open ones end.
  void cut() {
    onThread([this] { cutHere(); });
  }

 private:
  void onThread(const std::function<void()>& fn) {
    QMetaObject::invokeMethod(&context_, fn, Qt::BlockingQueuedConnection);
  }
  void make() {
    server_ = std::make_unique<QLocalServer>();
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
      while (QLocalSocket* client = server_->nextPendingConnection()) {
        auto& pair = pairs_.emplace_back();
        pair.client = client;
        pair.server = new QLocalSocket(client);
        QObject::connect(client, &QLocalSocket::readyRead, client,
                         [&pair] { pair.server->write(pair.client->readAll()); });
        QObject::connect(pair.server, &QLocalSocket::readyRead, client,
                         [&pair] { pair.client->write(pair.server->readAll()); });
        QObject::connect(pair.server, &QLocalSocket::disconnected, client,
                         [client] { client->disconnectFromServer(); });
        QObject::connect(client, &QLocalSocket::disconnected, client, [this, client] { forget(client); });
        // A local socket connects at once; the client's first bytes go out only once it has.
        pair.server->connectToServer(target_);
        if (!pair.server->waitForConnected(5000)) client->abort();
        if (client->bytesAvailable() > 0) pair.server->write(client->readAll());
      }
    });
  }
  void cutHere() {
    server_->close();
    QLocalServer::removeServer(path_);
    for (Pair& p : std::exchange(pairs_, {})) {
      QObject::disconnect(p.client, nullptr, nullptr, nullptr);
      p.client->abort();
      p.client->deleteLater();
    }
  }

 private:
  struct Pair {
    QLocalSocket* client = nullptr;
    QLocalSocket* server = nullptr;
  };
  void forget(QLocalSocket* client) {
    pairs_.remove_if([client](const Pair& p) { return p.client == client; });
    client->deleteLater();
  }
  QString target_;
  QString path_;
  QThread thread_;
  QObject context_;
  std::unique_ptr<QLocalServer> server_;
  std::list<Pair> pairs_;
};

class StoreOutageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString whyNot;
    dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(&whyNot);
    if (!cluster) GTEST_SKIP() << "no PostgreSQL server: " << whyNot.toStdString();
    const QString direct = cluster->newStoreLocation();
    // The cluster's socket folder, named in the URI's query.
    const QUrlQuery query(QUrl(direct).query());
    const QString host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    if (!host.startsWith(QLatin1Char('/'))) GTEST_SKIP() << "the cluster is not on a local socket";
    const QStringList sockets = QDir(host).entryList({QStringLiteral(".s.PGSQL.*")}, QDir::System | QDir::Hidden);
    if (sockets.isEmpty()) GTEST_SKIP() << "no socket in the cluster's folder";
    const QString name = sockets.first().section(QLatin1Char('.'), 0, 3);
    socket_ = std::make_unique<CuttableSocket>(QDir(host).filePath(name), QDir(dir_.path()).filePath(name));
    ASSERT_TRUE(socket_->open());
    QString proxied = direct;
    proxied.replace(QString::fromLatin1(QUrl::toPercentEncoding(host)),
                    QString::fromLatin1(QUrl::toPercentEncoding(dir_.path())));
    ASSERT_NE(proxied, direct);
    accounts_ = std::make_unique<backend::accounts::AccountService>(
        dir_.filePath(QStringLiteral("unused")),
        backend::accounts::AccountService::Options{QString::fromLatin1(build::kBackendProjectId), {}, direct});
    ASSERT_TRUE(
        process_.start(dir_.filePath(QStringLiteral("backend")),
                       {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--store"), proxied}))
        << process_.output().toStdString();
    const auto identity = accounts_->createRelayIdentity(QStringLiteral("Eva"), QStringLiteral("eva@example.org"));
    const auto signedIn =
        accounts_->signInWithIdp(QString::fromLatin1(backend::accounts::kGoogleProviderId),
                                 accounts_->issueRelayToken(identity.subject, QStringLiteral("state-outage")));
    tokens_ = std::make_unique<AccountTokens>(signedIn.account.uid, signedIn.tokens.idToken);
    backend::NetworkTransport::Options o;
    o.url = QUrl(process_.url());
    o.scheduler = &clock_;
    transport_ = std::make_unique<backend::NetworkTransport>(o);
    docdb::DatabaseSettings settings;
    settings.cacheFile = dir_.filePath(QStringLiteral("client.cache"));
    settings.transport = transport_.get();
    settings.tokenSource = tokens_.get();
    settings.scheduler = &clock_;
    settings.cacheOnWorkerThread = false;

    db_ = std::make_unique<docdb::Database>(settings);
    ASSERT_TRUE(SharedBackendTest::waitFor([&] { return transport_->isConnected(); }));
  }

  QString notes() const { return QStringLiteral("users/%1/notes").arg(tokens_->currentUid()); }
  // Moves the clients' clock by `step` at a time, letting the event loop run 100 ms between steps,
  // until `done` or `total` has passed; whether `done` came.
  bool advanceUntil(const std::function<bool()>& done, std::chrono::milliseconds total,
                    std::chrono::milliseconds step = 500ms) {
    for (std::chrono::milliseconds passed{0}; passed <= total; passed += step) {
      // The server answers in its own time: a little of it each step.
      QDeadlineTimer answers(100);
      while (!done() && !answers.hasExpired()) {
        dorv::test::settleUntilIdle({.scheduler = &clock_});
        if (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
      }
      if (done()) return true;
      clock_.advance(step);
    }
    return done();
  }

  dorv::test::PrivateNotes privateNotes_;
  QTemporaryDir dir_;
  std::unique_ptr<CuttableSocket> socket_;
  std::unique_ptr<backend::accounts::AccountService> accounts_;
  BackendProcess process_{BackendProcess::testProgramPath()};
  async::FakeScheduler clock_{QDateTime::currentDateTimeUtc()};
  std::unique_ptr<AccountTokens> tokens_;
  std::unique_ptr<backend::NetworkTransport> transport_;
  std::unique_ptr<docdb::Database> db_;
};

TEST_F(StoreOutageTest, WhileTheDatabaseIsAwayRequestsAreUnavailableAndClientsResumeSoonAfterItIsBack) {
  auto first = capture(db_->doc(notes() + QStringLiteral("/before")).set({{"n", 1}}));
  ASSERT_TRUE(advanceUntil([&] { return first->done; }, 5s))
      << (process_.readOutput(), process_.output()).toStdString() << transport_->isConnected() << " "
      << transport_->lastError().toStdString() << " pending timers " << clock_.pendingCount() << " online "
      << db_->engine().isOnline() << " writes " << db_->engine().pendingWriteCount();
  ASSERT_FALSE(first->error) << async::describeError(first->error).toStdString();

  socket_->cut();
  // A read under a valid token: the server cannot tell, and says so.
  auto read = capture(transport_->getDocument(tokens_->token(), notes() + QStringLiteral("/before")));
  ASSERT_TRUE(SharedBackendTest::waitFor([&] { return read->done; }));
  QString code;
  try {
    if (read->error) std::rethrow_exception(read->error);
  } catch (const docdb::DocdbError& e) {
    code = e.codeName();
  }
  EXPECT_EQ(code, QStringLiteral("unavailable"));
  // The relay page says sign-in is not possible now, as a page.
  {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1/desktop-login/?port=50123&state=state-outage").arg(process_.port()))));
    ASSERT_TRUE(SharedBackendTest::waitFor([&] { return reply->isFinished(); }));
    EXPECT_NE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 500);
    delete reply;
  }
  // A listener and a write made while it is away, and a minute of it.
  std::optional<docdb::QuerySnapshot> heard;
  std::exception_ptr listenError;
  auto listening = db_->collection(notes()).snapshots(true).listen([&](const docdb::QuerySnapshot& s) { heard = s; },
                                                                   [&](std::exception_ptr e) { listenError = e; });
  auto during = capture(db_->doc(notes() + QStringLiteral("/during")).set({{"n", 2}}));
  advanceUntil([] { return false; }, 60s, 2s);
  EXPECT_FALSE(during->done);
  EXPECT_FALSE(listenError) << async::describeError(listenError).toStdString();

  ASSERT_TRUE(socket_->open());
  // Back: within a few seconds of the clients' clock the write is confirmed and the listener
  // shows both notes from the server.
  EXPECT_TRUE(advanceUntil(
      [&] { return during->done && heard && heard->size() == 2 && !heard->metadata().hasPendingWrites; }, 10s))
      << (heard ? heard->size() : -1);
  EXPECT_FALSE(during->error) << async::describeError(during->error).toStdString();
  EXPECT_FALSE(listenError) << async::describeError(listenError).toStdString();
}

}  // namespace
}  // namespace dorv::core::test
