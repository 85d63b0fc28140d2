#include "tests/features/auth/accounts_fixture.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "features/users/backend/userprefs_rules.h"
#include "features/users/backend/users_rules.h"
#include "features/users/backend/users_triggers.h"

namespace dorv::auth::test {

using namespace platform;

backend::AccessRules accountsTestRules() {
  backend::AccessRules rules;
  users::addUsersRules(rules);
  users::addUserPrefsRules(rules);
  auto signedIn = [](const backend::Caller& c, const backend::PathParams&) { return c.signedIn(); };
  auto writes = [](const backend::WriteRequest& r) { return r.caller.signedIn(); };
  for (const char* collection : {"walls", "walls/{w}/routes", "userRouteStats", "invites", "favorites", "routeFavorites",
                                 "follows", "users/{u}/notifications", "users/{u}/blocks"}) {
    rules.allowReadCollection(QString::fromLatin1(collection), signedIn);
    rules.allowWrite(QString::fromLatin1(collection) + QStringLiteral("/{id}"), writes);
  }
  return rules;
}

AccountsTest::AccountsTest() {
  accounts_ = std::make_unique<backend::accounts::AccountService>(dir_.filePath("accounts"),
                                                                  backend::accounts::AccountService::Options{"dorv-test", {}});
  auth_ = std::make_unique<platform::auth::AuthClient>(*accounts_, dir_.filePath("session.json"));
  auto store = std::make_unique<backend::ServerStore>(dir_.filePath("server.db"), accountsTestRules());
  users::addUsersTriggers(*store);
  store_ = store.get();
  backend::accounts::AccountService* accounts = accounts_.get();
  server_ = std::make_unique<backend::InProcessServer>(
      std::move(store),
      [accounts](const QString& token) -> std::optional<backend::Caller> {
        try {
          return backend::Caller::user(accounts->verifyIdToken(token).uid);
        } catch (...) {
          return std::nullopt;
        }
      },
      backend::InProcessServer::Threading::CallerThread);
  transport_ = std::make_unique<backend::InProcessTransport>(*server_, &fake_);
  tokens_ = std::make_unique<core::AuthTokenSource>(*auth_);
  docdb::DatabaseSettings s;
  s.cacheFile = dir_.filePath("cache.db");
  s.transport = transport_.get();
  s.tokenSource = tokens_.get();
  s.scheduler = &fake_;
  s.cacheOnWorkerThread = false;
  db_ = std::make_unique<docdb::Database>(s);
  repository_ = std::make_unique<AuthRepositoryImpl>(environment());
  settle();
}

AccountsTest::~AccountsTest() {
  repository_.reset();
  db_.reset();
  settle();
}

AuthEnvironment AccountsTest::environment() {
  AuthEnvironment env;
  env.auth = auth_.get();
  env.db = db_.get();
  env.appPlatform = QStringLiteral("windows");
  // A named copy: GCC 12 moves from a member named in co_return.
  env.googleCredential = [this]() -> async::Task<std::optional<platform::auth::AuthCredential>> {
    std::optional<platform::auth::AuthCredential> next = nextCredential_;
    co_return next;
  };
  return env;
}

void AccountsTest::settle() {
  for (int i = 0; i < 8; ++i) {
    QCoreApplication::processEvents();
    fake_.flush();
  }
  // Work handed to worker threads (image encoding, hashing) finishes on its own time; on a busy
  // machine it can outlast the rounds above. Wait for its results as events, never for a time.
  for (int i = 0; i < 500 && QThreadPool::globalInstance()->activeThreadCount() > 0; ++i) {
    QThreadPool::globalInstance()->waitForDone(20);
    for (int j = 0; j < 4; ++j) {
      QCoreApplication::processEvents();
      fake_.flush();
    }
  }
}

void AccountsTest::advance(std::chrono::milliseconds span) {
  fake_.advance(span);
  settle();
}

platform::auth::AuthCredential AccountsTest::googleCredentialFor(const QString& name, const QString& email) {
  QString subject;
  for (const auto& identity : accounts_->relayIdentities())
    if (identity.email == email) subject = identity.subject;
  if (subject.isEmpty()) subject = accounts_->createRelayIdentity(name, email).subject;
  const QString state = QStringLiteral("state-of-the-test-attempt-%1").arg(++states_);
  return platform::auth::GoogleAuthProvider::credential(accounts_->issueRelayToken(subject, state));
}

QString AccountsTest::signInAs(const QString& name, const QString& email) {
  nextCredential_ = googleCredentialFor(name, email);
  auto out = capture(repository_->signIn(AuthProviderKind::google));
  settle();
  for (int i = 0; i < 500 && !out->done; ++i) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    settle();
  }
  EXPECT_TRUE(out->done);
  if (out->error) ADD_FAILURE() << async::describeError(out->error).toStdString();
  return auth_->currentUser() ? auth_->currentUser()->uid : QString();
}

std::optional<docdb::Document> AccountsTest::serverDocument(const QString& path) {
  return server_->getDocument(backend::Caller::backendService(), path).document;
}

void AccountsTest::serverWrite(const QList<docdb::Write>& writes) {
  server_->commit(backend::Caller::backendService(), writes, [](std::exception_ptr, const docdb::CommitResponse&) {});
  settle();
}

}  // namespace dorv::auth::test
