#include "tests/support/backend_fixture.h"

#include "tests/support/settle.h"

namespace dorv::test {

using namespace platform;

async::Task<docdb::IdToken> FakeTokenSource::idToken() {
  const QString uid = uid_;
  co_return docdb::IdToken{uid, uid.isEmpty() ? QString() : QStringLiteral("token-") + uid};
}

namespace {

std::optional<backend::Caller> fakeTokenCaller(const QString& token) {
  if (!token.startsWith(QLatin1String("token-"))) return std::nullopt;
  return backend::Caller::user(token.mid(6));
}

}  // namespace

TestBackend::TestBackend(BackendOptions options) : fake_(options.start) {
  auto store =
      std::make_unique<backend::ServerStore>(dir_.filePath(QStringLiteral("server.db")), std::move(options.rules));
  if (options.triggers) options.triggers(*store);
  store_ = store.get();
  server_ = std::make_unique<backend::InProcessServer>(
      std::move(store),
      options.verifier ? std::move(options.verifier) : backend::InProcessServer::Verifier(fakeTokenCaller),
      backend::InProcessServer::Threading::CallerThread);
}

TestBackend::~TestBackend() = default;

std::unique_ptr<BackendClient> TestBackend::makeClient(const QString& uid, const QString& cacheName) {
  auto tokens = std::make_unique<FakeTokenSource>(uid);
  FakeTokenSource& source = *tokens;
  auto client = makeClient(source, cacheName.isEmpty() ? uid + QStringLiteral(".cache") : cacheName);
  client->tokens = std::move(tokens);
  return client;
}

std::unique_ptr<BackendClient> TestBackend::makeClient(docdb::TokenSource& tokens, const QString& cacheName) {
  auto client = std::make_unique<BackendClient>();
  client->tokenSource = &tokens;
  client->transport = std::make_unique<backend::InProcessTransport>(*server_, &fake_);
  restart(*client, cacheName);
  return client;
}

void TestBackend::restart(BackendClient& client, const QString& cacheName) {
  client.db.reset();
  docdb::DatabaseSettings s;
  s.cacheFile = dir_.filePath(cacheName);
  s.transport = client.transport.get();
  s.tokenSource = client.tokenSource;
  s.scheduler = &fake_;
  s.cacheOnWorkerThread = false;
  client.db = std::make_unique<docdb::Database>(s);
  settle();
}

void TestBackend::settle() { settleUntilIdle({.scheduler = &fake_}); }

void TestBackend::advance(std::chrono::milliseconds span) {
  fake_.advance(span);
  settle();
}

std::optional<docdb::Document> TestBackend::serverDocument(const QString& path) {
  return store_->get(backend::Caller::backendService(), path);
}

void TestBackend::serverWrite(const QList<docdb::Write>& writes) {
  store_->commit(backend::Caller::backendService(), writes);
}

}  // namespace dorv::test
