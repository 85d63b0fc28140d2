#include "core/backend/backend_server.h"

#include <QDir>

#include "platform/backend/accounts/account_service.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/server_store.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/docdb/error.h"

namespace dorv::core {

using namespace dorv::platform;

std::unique_ptr<backend::InProcessServer> openBackendServer(const QString& backendFolder,
                                                            backend::web::EmbeddedServices& services,
                                                            const QString& storeLocation) {
  QDir().mkpath(backendFolder);
  auto store = std::make_unique<backend::ServerStore>(
      storeLocation.isEmpty() ? QDir(backendFolder).filePath(QStringLiteral("documents.sqlite")) : storeLocation,
      backend::BackendRegistry::accessRules());
  backend::BackendRegistry::addTriggersTo(*store);
  // Triggers remove the files of documents that went with the backend's own rights, on the file
  // service's thread.
  backend::files::FileService* files = &services.files();
  store->setFileRemoval(
      [files](const QStringList& paths, const QStringList& folders) { files->removeAsBackend(paths, folders); });
  // Opened here, on the owner's thread, not by the first request on the server's.
  backend::accounts::AccountService* accounts = &services.accounts();
  auto server = std::make_unique<backend::InProcessServer>(
      std::move(store), [accounts](const QString& token) -> std::optional<backend::Caller> {
        // Every token is verified; none is trusted because it arrived. A token the accounts
        // refuse is no caller; accounts that cannot be read (their store is down) say nothing
        // about the token, and the request fails "unavailable" to be tried again.
        try {
          return backend::Caller::user(accounts->verifyAccountToken(token).uid);
        } catch (const backend::accounts::AccountError&) {
          return std::nullopt;
        } catch (const std::exception&) {
          platform::docdb::throwError(platform::docdb::ErrorCode::Unavailable,
                                      QStringLiteral("The accounts cannot be read now"));
        }
      });
  // Storage rules read documents on the server's thread, where the store lives; once the server
  // is gone they read none.
  services.files().setDocumentAccess(server->documentAccess());
  return server;
}

}  // namespace dorv::core
