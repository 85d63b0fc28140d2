/*
 * Assembles a server and its clients in one process and drives them by hand. The constructor puts
 * a store behind a server that runs on the calling thread; makeClient then gives a user a token
 * source, a transport to that server and a database. Qt events and the fake scheduler are pumped
 * together in settle, which restart and advance both end with.
 */
#include "tests/platform/docdb_client/client_fixture.h"

#include <QCoreApplication>

namespace dorv::platform::docdb::test {

// User "u1" gets "token-u1". A signed-out source has an empty uid and returns an empty token,
// which lacks the prefix the server looks for.
async::Task<IdToken> FakeTokenSource::idToken() {
  const QString uid = uid_;
  co_return IdToken{uid, uid.isEmpty() ? QString() : QStringLiteral("token-") + uid};
}

ErrorCode errorCode(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DocdbError& e) {
    return e.code();
  } catch (...) {
  }
  // Reached for a null pointer as well as for a foreign exception. The code returned next is only
  // a filler; the recorded failure is what counts.
  ADD_FAILURE() << "not a database error";
  return ErrorCode::Cancelled;
}

backend::AccessRules testRules() {
  backend::AccessRules rules = backend::AccessRules::defaults();
  auto signedIn = [](const backend::WriteRequest& r) { return r.caller.signedIn(); };
  rules.allowWrite(QStringLiteral("items/{id}"), signedIn);
  rules.allowWrite(QStringLiteral("items/{id}/notes/{noteId}"), signedIn);
  return rules;
}

ClientTest::ClientTest() {
  auto store = std::make_unique<backend::ServerStore>(dir_.filePath(QStringLiteral("server.db")), testRules());
  // Kept before ownership moves into the server; the pointer is valid only as long as `server_`
  // lives.
  store_ = store.get();
  server_ = std::make_unique<backend::InProcessServer>(
      std::move(store),
      [](const QString& token) -> std::optional<backend::Caller> {
        if (!token.startsWith(QLatin1String("token-"))) return std::nullopt;
        // Drops the six characters of "token-", so "token-u1" becomes the caller "u1".
        return backend::Caller::user(token.mid(6));
      },
      backend::InProcessServer::Threading::CallerThread);
}

ClientTest::~ClientTest() = default;

std::unique_ptr<Client> ClientTest::makeClient(const QString& uid, const QString& cacheName) {
  auto c = std::make_unique<Client>();
  c->tokens = std::make_unique<FakeTokenSource>(uid);
  c->transport = std::make_unique<backend::InProcessTransport>(*server_, &fake_);
  restart(*c, cacheName.isEmpty() ? uid + QStringLiteral(".cache") : cacheName);
  return c;
}

void ClientTest::restart(Client& client, const QString& cacheName) {
  // The old database goes first, so that two never have the same cache file open. For a new client
  // this does nothing.
  client.db.reset();
  DatabaseSettings s;
  s.cacheFile = dir_.filePath(cacheName);
  s.transport = client.transport.get();
  s.tokenSource = client.tokens.get();
  s.scheduler = &fake_;
  s.cacheOnWorkerThread = false;
  client.db = std::make_unique<Database>(s);
  settle();
}

void ClientTest::settle() {
  // An event can queue scheduler work and that work can post events, hence several rounds. A chain
  // longer than five rounds stays partly pending.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    fake_.flush();
  }
}

void ClientTest::advance(std::chrono::milliseconds span) {
  fake_.advance(span);
  settle();
}

std::optional<Document> ClientTest::serverDocument(const QString& path) {
  return store_->get(backend::Caller::backendService(), path);
}

void ClientTest::serverWrite(const QList<Write>& writes) { store_->commit(backend::Caller::backendService(), writes); }

}  // namespace dorv::platform::docdb::test
