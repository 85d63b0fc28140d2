/*
 * Builds a signed-in client on top of the in-process test backend and gives tests ways to act on
 * either side of it. Sign-ins run through the repository, which gets its Google credential from
 * nextCredential_, and the backend checks the resulting tokens with the same account service that
 * issued them. The server helpers bypass that client and act as the backend service. Work waits on
 * the fake scheduler, so a result is read only after settle() or advance().
 */
#include "tests/features/auth/accounts_fixture.h"

namespace dorv::auth::test {

using namespace platform;

dorv::test::BackendOptions AccountsTest::withAccounts(dorv::test::BackendOptions options) {
  options.start = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
  // accounts_ is made right after the backend, before any client sends a token.
  options.verifier = [this](const QString& token) -> std::optional<backend::Caller> {
    // A token that fails verification throws; that becomes "no caller" here, so the exception does
    // not escape into the backend.
    try {
      return backend::Caller::user(accounts_->verifyAccountToken(token).uid);
    } catch (...) {
      return std::nullopt;
    }
  };
  return options;
}

// The members depend on each other in the header's order: accounts_, auth_, tokens_, client_. The
// references transport_ and db_ bind to client_ after that, so the repository, which needs db_, is
// made in the body.
AccountsTest::AccountsTest()
    : accounts_(std::make_unique<backend::accounts::AccountService>(
          testBackend_.filePath("accounts"), backend::accounts::AccountService::Options{"dorv-test", {}})),
      auth_(std::make_unique<platform::auth::AuthClient>(*accounts_, testBackend_.filePath("session.json"))),
      tokens_(std::make_unique<core::AuthTokenSource>(*auth_)),
      client_(testBackend_.makeClient(*tokens_, "cache.db")) {
  repository_ = std::make_unique<AuthRepositoryImpl>(environment());
  settle();
}

AccountsTest::~AccountsTest() {
  // The repository holds plain pointers to auth_ and the database, so it goes first. The last
  // settle() runs leftover work while the backend still exists.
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
    // nextCredential_ keeps its value, so later calls get the same credential until a test
    // replaces or resets it.
    std::optional<platform::auth::AuthCredential> next = nextCredential_;
    co_return next;
  };
  return env;
}

void AccountsTest::settle() { testBackend_.settle(); }

void AccountsTest::advance(std::chrono::milliseconds span) { testBackend_.advance(span); }

platform::auth::AuthCredential AccountsTest::googleCredentialFor(const QString& name, const QString& email) {
  QString subject;
  // An identity with this email is reused and `name` is then ignored; a second identity would have
  // another subject and not be the same person.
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
  // ASSERT macros cannot be used in a function that returns a value, so a failed sign-in is
  // recorded and gives an empty uid if nobody is signed in.
  EXPECT_TRUE(out->done);
  if (out->error) ADD_FAILURE() << async::describeError(out->error).toStdString();
  return auth_->currentUser() ? auth_->currentUser()->uid : QString();
}

std::optional<docdb::Document> AccountsTest::serverDocument(const QString& path) {
  return server_->getDocument(backend::Caller::backendService(), path).document;
}

void AccountsTest::serverWrite(const QList<docdb::Write>& writes) {
  server_->commit(backend::Caller::backendService(), writes, QString(),
                  [](std::exception_ptr, const docdb::CommitResponse&) {});
  // Runs what the commit set in motion, so callers see its effects on return.
  settle();
}

}  // namespace dorv::auth::test
