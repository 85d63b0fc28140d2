/*
 * Runs a document server inside the test process, with clients that reach it by a direct transport
 * or, when asked, over a real WebSocket. Server sockets, transports and databases share one fake
 * scheduler, whose time a test moves with advance. Work caused by a call or a change of time is
 * run to its end by settle, so client state is to be read after it.
 */
#include "tests/support/backend_fixture.h"

#include "tests/support/settle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace dorv::test {

using namespace platform;

QString FakeTokenSource::token() const {
  if (!issued_.isEmpty()) return issued_;
  return uid_.isEmpty() ? QString() : QStringLiteral("token-") + uid_;
}

async::Task<docdb::IdToken> FakeTokenSource::idToken() {
  const docdb::IdToken now{uid_, token()};
  co_return now;
}

namespace {

// Undoes the derived token: 6 is the length of the prefix, so token-alice becomes the user alice.
// An issued token without the prefix is refused here and needs a verifier from the options.
std::optional<backend::Caller> fakeTokenCaller(const QString& token) {
  if (!token.startsWith(QLatin1String("token-"))) return std::nullopt;
  return backend::Caller::user(token.mid(6));
}

}  // namespace

TestBackend::TestBackend(BackendOptions options) : fake_(options.start) {
  auto store = std::make_unique<backend::ServerStore>(
      options.store.isEmpty() ? dir_.filePath(QStringLiteral("server.db")) : options.store, std::move(options.rules));
  if (options.triggers) options.triggers(*store);
  // The store moves into the server below; this plain pointer stays valid because only the
  // ownership moves, not the object.
  store_ = store.get();
  server_ = std::make_unique<backend::InProcessServer>(
      std::move(store),
      options.verifier ? std::move(options.verifier) : backend::InProcessServer::Verifier(fakeTokenCaller),
      backend::InProcessServer::Threading::CallerThread);
  if (options.network) {
    backend::NetworkServer::Options o;
    o.scheduler = &fake_;
    // The door of the server program: WebSocket handshakes to the server, anything else closed.
    o.plainHttp = [](QTcpSocket* socket) {
      socket->abort();
      socket->deleteLater();
    };
    network_ = std::make_unique<backend::NetworkServer>(*server_, o);
    QString error;
    if (!network_->listen(&error))
      ADD_FAILURE() << "the test's WebSocket server cannot listen: " << error.toStdString();
  }
}

// The network server refers to the in-process one, so it goes first, whatever the order of the
// members.
TestBackend::~TestBackend() { network_.reset(); }

std::unique_ptr<BackendClient> TestBackend::makeClient(const QString& uid, const QString& cacheName) {
  auto tokens = std::make_unique<FakeTokenSource>(uid);
  FakeTokenSource& source = *tokens;
  auto client = makeClient(source, cacheName.isEmpty() ? uid + QStringLiteral(".cache") : cacheName);
  client->tokens = std::move(tokens);
  return client;
}

// The caller keeps the token source, which has to outlive the client's use of it.
std::unique_ptr<BackendClient> TestBackend::makeClient(docdb::TokenSource& tokens, const QString& cacheName) {
  auto client = std::make_unique<BackendClient>();
  client->tokenSource = &tokens;
  if (network_) {
    backend::NetworkTransport::Options o;
    o.url = QUrl(network_->url());
    o.scheduler = &fake_;
    client->network = std::make_unique<backend::NetworkTransport>(o);
    networkClients_.emplace_back(client->alive, client->network.get());
  } else {
    client->transport = std::make_unique<backend::InProcessTransport>(*server_, &fake_);
  }
  restart(*client, cacheName);
  return client;
}

void TestBackend::restart(BackendClient& client, const QString& cacheName, bool settleAfter) {
  // The old database has to be gone before a new one opens on the same cache file; transport and
  // token source are carried over.
  client.db.reset();
  docdb::DatabaseSettings s;
  s.cacheFile = dir_.filePath(cacheName);
  s.transport = client.transport ? static_cast<docdb::Transport*>(client.transport.get()) : client.network.get();
  s.tokenSource = client.tokenSource;
  s.scheduler = &fake_;
  s.cacheOnWorkerThread = false;
  client.db = std::make_unique<docdb::Database>(s);
  if (settleAfter) settle();
}

bool TestBackend::awaitingServer() {
  bool awaiting = false;
  // The first member of each pair tells whether the client still exists, so the raw transport
  // pointer is read only for a living one. Without a network the list is empty and the answer is
  // false.
  std::erase_if(networkClients_, [&awaiting](const auto& client) {
    if (client.first.expired()) return true;
    awaiting = awaiting || client.second->requestsInFlight() > 0;
    return false;
  });
  return awaiting;
}

void TestBackend::settle() {
  settleUntilIdle({.scheduler = &fake_});
  // Over the network, what a client is owed comes through its socket: the events of the socket
  // are waited for (within a cap) until no client waits on the server and all is idle again.
  QDeadlineTimer cap(30000);
  while (awaitingServer()) {
    if (cap.hasExpired()) {
      ADD_FAILURE() << "a network client still waits on the server after 30 s";
      return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // What came in through the sockets may have queued work on the fake scheduler, which must run
    // before the check repeats.
    settleUntilIdle({.scheduler = &fake_});
  }
}

void TestBackend::advance(std::chrono::milliseconds span) {
  fake_.advance(span);
  settle();
}

std::optional<docdb::Document> TestBackend::serverDocument(const QString& path) {
  return store_->get(backend::Caller::backendService(), path);
}

// Commits to the store directly and does not settle, so a test settles before it looks at the
// clients.
void TestBackend::serverWrite(const QList<docdb::Write>& writes) {
  store_->commit(backend::Caller::backendService(), writes);
}

}  // namespace dorv::test
