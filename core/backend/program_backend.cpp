/*
 * Builds the client side of the document database once and hands out raw pointers into it. A
 * static holder owns the stack: openProgramBackend fills it on the first call, later calls return
 * the same objects, and closeProgramBackend empties it. The backend client must exist first,
 * because the folder, the sign-in client and the choice between shared and embedded backend come
 * from it. The web server's address travels as a function, not as a text, so it is looked up when
 * it is needed.
 */
#include "core/backend/program_backend.h"

#include <QDir>

#include <memory>

#include "core/backend/auth_token_source.h"
#include "core/backend/backend_client.h"
#include "core/backend/backend_server.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/files/object_path.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/backend/web/web_server.h"
#include "platform/docdb/client/database.h"
#include "platform/backend/transport/network_accounts.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/storage/file_backend.h"
#include "platform/storage/storage.h"

namespace dorv::core {

using namespace dorv::platform;

namespace {

// Teardown takes each user before what it uses: db was given raw pointers to the tokens and the
// transport, and the in-process transport was made over the server. With a shared backend, server
// and transport stay null and their resets do nothing.
struct ProgramDocuments {
  std::unique_ptr<backend::InProcessServer> server;
  std::unique_ptr<backend::InProcessTransport> transport;
  std::unique_ptr<AuthTokenSource> tokens;
  std::unique_ptr<docdb::Database> db;
  std::unique_ptr<storage::Storage> storage;
  ~ProgramDocuments() {
    storage.reset();
    db.reset();
    tokens.reset();
    transport.reset();
    server.reset();
  }
};

std::unique_ptr<ProgramDocuments>& programDocuments() {
  static std::unique_ptr<ProgramDocuments> documents;
  return documents;
}

// The web server's address, read when first needed, from the backend client of that moment.
QString servicesBaseUrl() {
  BackendClient* client = BackendClient::instance();
  if (!client) throw std::runtime_error("the embedded backend is closed");
  return client->servicesBaseUrl();
}

}  // namespace

backend::AccessRules programAccessRules() { return backend::BackendRegistry::accessRules(); }

std::optional<ProgramBackend> openProgramBackend(const QString& /*dataDirectory: the backend client's own*/) {
  BackendClient* client = BackendClient::instance();
  if (!client) return std::nullopt;
  // The stack is built in a local and moved into the holder last, so an exception on the way
  // leaves the holder empty and the next call starts again.
  if (!programDocuments()) {
    auto documents = std::make_unique<ProgramDocuments>();
    const QDir folder(client->clientFolder());
    // SQLite creates a missing database file but not its folder, so the folder has to be there
    // before the cache is opened.
    QDir().mkpath(folder.path());
    docdb::DatabaseSettings settings;
    if (backend::NetworkTransport* shared = client->shared()) {
      // The shared backend's store, rules and files are the server's; this side keeps its cache.
      settings.transport = shared;
      documents->storage = std::make_unique<storage::Storage>(
          std::make_shared<storage::NetworkFileBackend>(
              storage::NetworkFileBackend::Options{servicesBaseUrl, client->options().storageBucket}),
          client->auth());
    } else {
      documents->server = openBackendServer(folder.path(), client->services());
      // The transport takes a reference to the server, so the server has to be created first.
      documents->transport = std::make_unique<backend::InProcessTransport>(*documents->server);
      settings.transport = documents->transport.get();
      documents->storage = std::make_unique<storage::Storage>(client->services().files(), client->auth(),
                                                              std::function<QString()>(servicesBaseUrl));
    }
    documents->tokens = std::make_unique<AuthTokenSource>(client->auth());
    settings.cacheFile = folder.filePath(QStringLiteral("client_cache.sqlite"));
    settings.tokenSource = documents->tokens.get();
    documents->db = std::make_unique<docdb::Database>(settings);
    programDocuments() = std::move(documents);
  }
  ProgramDocuments& d = *programDocuments();
  return ProgramBackend{&client->auth(), d.db.get(), d.storage.get(), servicesBaseUrl};
}

QString programServicesBaseUrl() { return servicesBaseUrl(); }

async::Task<void> registerProgramRelayAttempt(quint16 port, QString state) {
  BackendClient* client = BackendClient::instance();
  if (!client) throw std::runtime_error("the backend is closed");
  if (backend::NetworkTransport* shared = client->shared()) {
    async::Task<void> registering = backend::NetworkAccountBackend::registerRelayAttempt(*shared, port, state);
    co_await registering;
    co_return;
  }
  client->services().webServer().registerRelayAttempt(port, state);
}

QUrl programDownloadAddress(const QUrl& url) {
  BackendClient* client = BackendClient::instance();
  if (!client) return url;
  const auto parts = backend::files::parseDownloadUrl(url);
  // An address that does not parse, or names another bucket, returns before the web server's
  // address is asked for, since asking can start the embedded server listening.
  if (!parts || parts->bucket != client->options().storageBucket) return url;
  const QString base = client->servicesBaseUrl();
  if (base.isEmpty()) return url;
  return backend::files::rebaseDownloadUrl(url, QUrl(base));
}

bool programBackendIsOpen() { return programDocuments() != nullptr; }

// The db and storage handles given out earlier are invalid after this, while the auth client
// belongs to the backend client and is not ended here. A later openProgramBackend builds a new
// stack.
void closeProgramBackend() { programDocuments().reset(); }

}  // namespace dorv::core
