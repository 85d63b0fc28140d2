/*
 * Runs the server program as a child process, and builds a fixture on it that gives each test a
 * backend of its own, with real users and database clients. The constructor settles the store
 * location first, then either starts the process or opens an in-process server, and the members of
 * the other wire stay empty. Clients reach the backend through makeTransport(), and users come
 * from accounts(). clients_ holds raw pointers to what openClient() returned, and loseBackend()
 * and bringBackBackend() walk it, so a test must keep its clients alive until those calls are
 * over.
 */
#include "tests/core/backend/shared_backend_fixture.h"
#include "dorv/test_paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>

#include "app/register_program_backend.h"
#include "core/backend/backend_server.h"
#include "dorv/build_settings.h"
#include "platform/backend/accounts/account.h"
#include "platform/backend/accounts/account_backend.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/transport/network_accounts.h"

namespace dorv::core::test {

using namespace dorv::platform;
using namespace std::chrono_literals;

BackendProcess::~BackendProcess() { kill(); }

// DORV_BUNDLE_DIR is joined to the name by the compiler, so it has to be defined as a string
// literal.
QString BackendProcess::programPath() { return QStringLiteral(DORV_BUNDLE_DIR "/dorv-backend"); }

QString BackendProcess::testProgramPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backend_test_server"));
}

// Drains both pipes, standard error first, so lines of the two streams can stand in output_ in
// another order than they were written.
void BackendProcess::readOutput() {
  if (!process_) return;
  output_ += QString::fromUtf8(process_->readAllStandardError());
  output_ += QString::fromUtf8(process_->readAllStandardOutput());
}

// Ends a process this object still runs, so one object can be started again and again. Clearing
// output_ keeps the search below from finding the address of the run before.
bool BackendProcess::start(const QString& dataDirectory, const QStringList& arguments) {
  kill();
  output_.clear();
  url_.clear();
  process_ = std::make_unique<QProcess>();
  if (openFileLimit_ > 0) {
    const rlim_t limit = rlim_t(openFileLimit_);
    // The modifier runs in the child before the program is loaded, so the test's own limit stays
    // as it is.
    process_->setChildProcessModifier([limit] {
      const rlimit both{limit, limit};
      ::setrlimit(RLIMIT_NOFILE, &both);
    });
  }
  process_->start(program_, QStringList{QStringLiteral("--data"), dataDirectory} + arguments);
  if (!process_->waitForStarted(10000)) {
    output_ = process_->errorString();
    return false;
  }
  static const QRegularExpression serving(QStringLiteral(" on (wss?://[^\\s]+)"));
  QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired()) {
    // Read before the state is looked at, so that when the process has exited its last words are
    // already in output_ for the caller to check.
    readOutput();
    const QRegularExpressionMatch m = serving.match(output_);
    if (m.hasMatch()) {
      url_ = m.captured(1);
      return true;
    }
    if (process_->state() == QProcess::NotRunning) return false;
    process_->waitForReadyRead(200);
  }
  // Out of time, but the process is left running: the next start(), kill() or the destructor ends
  // it.
  return false;
}

// Means something only after a start() that returned true; kill() leaves url_ alone, so the port
// can still be asked for afterwards.
quint16 BackendProcess::port() const { return quint16(QUrl(url_).port()); }

void BackendProcess::kill() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    ::kill(pid_t(process_->processId()), SIGKILL);
    // Waiting for the end lets the next start() take the same port and data folder.
    process_->waitForFinished(10000);
  }
  // The rest of the output has to be fetched before process_ goes, for output() is still read
  // after a kill.
  readOutput();
  process_.reset();
}

int BackendProcess::terminate() {
  if (!process_ || process_->state() == QProcess::NotRunning) return -1;
  ::kill(pid_t(process_->processId()), SIGTERM);
  if (!process_->waitForFinished(15000)) return -1;
  readOutput();
  // An end by a signal is no normal exit and gives -1, so 0 proves that the program handled
  // SIGTERM and returned by itself.
  return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

// GoogleTest takes only letters, digits and underscores here, and each name once:
// "NetworkPostgres", for example.
std::string backendRunName(const ::testing::TestParamInfo<BackendRun>& info) {
  return std::string(info.param.wire == Wire::Network ? "Network" : "InProcess") +
         (info.param.engine == dorv::test::StoreEngine::Postgres ? "Postgres" : "Sqlite");
}

void PrintTo(const BackendRun& run, std::ostream* out) {
  *out << (run.wire == Wire::Network ? "over the network" : "in process") << " on "
       << (run.engine == dorv::test::StoreEngine::Postgres ? "PostgreSQL" : "SQLite");
}

SharedBackendTest::SharedBackendTest() {
  // Comes first because the storage rules handed to the embedded services below are read from the
  // registry.
  app::registerProgramBackend();
  if (GetParam().engine == dorv::test::StoreEngine::Postgres) {
    dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(&noStore_);
    if (!cluster) {
      // SetUp() skips on a non-empty reason only, so a cluster that gave none gets one here; a
      // constructor cannot skip the test itself.
      if (noStore_.isEmpty()) noStore_ = QStringLiteral("the cluster did not start");
      return;
    }
    storeLocation_ = cluster->newStoreLocation();
  }
  if (network()) {
    // The account service of the backend folder: the test signs users up through it, and the
    // server verifies their tokens with the same signing key.
    accounts_ = std::make_unique<backend::accounts::AccountService>(
        QDir(backendFolder()).filePath(QStringLiteral("accounts")),
        backend::accounts::AccountService::Options{QString::fromLatin1(build::kBackendProjectId), {}, storeLocation_});
    if (!process_.start(backendFolder(), processArguments(0)))
      ADD_FAILURE() << "dorv-backend did not start: " << process_.output().toStdString();
    // Kept for the restart: the first start asks for any free port, and bringBackBackend() asks
    // for this one, which the clients' addresses name.
    port_ = process_.port();
  } else {
    services_ = std::make_unique<backend::web::EmbeddedServices>(
        backendFolder(), backend::web::EmbeddedServices::Options{QString::fromLatin1(build::kBackendProjectId),
                                                                 QString::fromLatin1(build::kBackendStorageBucket),
                                                                 {},
                                                                 backend::BackendRegistry::storageRules()});
    server_ = openBackendServer(backendFolder(), *services_, storeLocation_);
  }
}

void SharedBackendTest::SetUp() {
  if (!noStore_.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << noStore_.toStdString();
}

QStringList SharedBackendTest::processArguments(quint16 port) const {
  QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)};
  if (!storeLocation_.isEmpty()) arguments << QStringLiteral("--store") << storeLocation_;
  return arguments;
}

// The process ends before dir_ is removed with the other members, and the in-process server goes
// before the services it was opened on.
SharedBackendTest::~SharedBackendTest() {
  process_.kill();
  server_.reset();
  services_.reset();
}

// Over the network this is the test's own service on the server's accounts, not an object inside
// the server, so it also shows what the server has stored.
backend::accounts::AccountService& SharedBackendTest::accounts() {
  return network() ? *accounts_ : services_->accounts();
}

std::unique_ptr<docdb::Transport> SharedBackendTest::makeTransport() {
  if (!network()) return std::make_unique<backend::InProcessTransport>(*server_);
  backend::NetworkTransport::Options o;
  o.url = QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port_));
  o.scheduler = &retryClock_;
  o.firstRetry = 100ms;
  o.maxRetry = 1s;
  return std::make_unique<backend::NetworkTransport>(o);
}

// Takes the way of a real sign-in: an identity at the relay, a relay token for it, then the
// exchange for the account's uid and tokens. The counter gives each relay token a state of its
// own.
std::unique_ptr<SharedBackendTest::Client> SharedBackendTest::signUp(const QString& name) {
  auto& service = accounts();
  const QString email = name.toLower() + QStringLiteral("@example.org");
  const auto identity = service.createRelayIdentity(name, email);
  const auto result =
      service.signInWithIdp(QString::fromLatin1(backend::accounts::kGoogleProviderId),
                            service.issueRelayToken(identity.subject, QStringLiteral("state-%1").arg(++signUps_)));
  auto client = openClient(result.account.uid, result.tokens.idToken, name);
  client->refreshToken = result.tokens.refreshToken;
  return client;
}

// Shares the uid and the token but not the refresh token, which stays empty. The cache name has to
// differ from the first client's, or both would open one file.
std::unique_ptr<SharedBackendTest::Client> SharedBackendTest::anotherClientOf(const Client& user,
                                                                              const QString& cacheName) {
  return openClient(user.uid(), user.tokens->token(), cacheName);
}

std::unique_ptr<SharedBackendTest::Client> SharedBackendTest::openClient(QString uid, QString token,
                                                                         const QString& cacheName) {
  auto client = std::make_unique<Client>();
  client->tokens = std::make_unique<AccountTokens>(std::move(uid), std::move(token));
  client->transport = makeTransport();
  docdb::DatabaseSettings settings;
  settings.cacheFile = dir_.filePath(cacheName + QStringLiteral(".cache"));
  // The settings take plain pointers, so the transport and the tokens are made first; Client
  // declares db last, which destroys it before them.
  settings.transport = client->transport.get();
  settings.tokenSource = client->tokens.get();
  client->db = std::make_unique<docdb::Database>(settings);
  clients_.push_back(client.get());
  if (network()) {
    EXPECT_TRUE(waitFor([&] { return client->transport->isConnected(); })) << "never connected";
  }
  return client;
}

SharedBackendTest::Accounts SharedBackendTest::makeAuthClient(const QString& name) {
  Accounts a;
  const QString session = dir_.filePath(name + QStringLiteral(".session.json"));
  if (network()) {
    a.transport = makeTransport();
    EXPECT_TRUE(waitFor([&] { return a.transport->isConnected(); }));
    // The cast holds because makeTransport() makes a NetworkTransport whenever network() is true.
    // This transport is not in clients_, so loseBackend() does not wait for it to notice.
    a.auth = std::make_unique<auth::AuthClient>(
        std::make_shared<backend::NetworkAccountBackend>(*static_cast<backend::NetworkTransport*>(a.transport.get())),
        session);
  } else {
    a.auth = std::make_unique<auth::AuthClient>(services_->accounts(), session);
  }
  return a;
}

auth::AuthCredential SharedBackendTest::googleCredential(const QString& name) {
  auto& service = accounts();
  const auto identity = service.createRelayIdentity(name, name.toLower() + QStringLiteral("@example.org"));
  return auth::GoogleAuthProvider::credential(
      service.issueRelayToken(identity.subject, QStringLiteral("state-%1").arg(++signUps_)));
}

void SharedBackendTest::loseBackend() {
  if (network()) {
    process_.kill();
    // A killed server is noticed only as the event loop runs, so wait until each client has seen
    // it; otherwise a test could go on with a client that still believes it is connected.
    EXPECT_TRUE(waitFor([&] {
      for (Client* c : clients_)
        if (c->transport->isConnected()) return false;
      return true;
    }));
    return;
  }
  for (Client* c : clients_) static_cast<backend::InProcessTransport*>(c->transport.get())->cutConnection();
}

void SharedBackendTest::bringBackBackend() {
  if (!network()) {
    for (Client* c : clients_) static_cast<backend::InProcessTransport*>(c->transport.get())->restoreConnection();
    return;
  }
  ASSERT_TRUE(process_.start(backendFolder(), processArguments(port_))) << process_.output().toStdString();
  // The clients come back on their next retry: at most the capped backoff away.
  EXPECT_TRUE(waitFor([&] {
    // Runs on each poll of waitFor(), and one second is the longest retry delay makeTransport()
    // allows, so each pass makes a waiting retry due.
    retryClock_.advance(1s);
    for (Client* c : clients_)
      if (!c->transport->isConnected()) return false;
    return true;
  }));
}

// The condition is tested before the deadline, so one that holds at once succeeds without running
// the loop. It is called many times and may act on each call, as bringBackBackend() does with its
// clock.
bool SharedBackendTest::waitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

}  // namespace dorv::core::test
