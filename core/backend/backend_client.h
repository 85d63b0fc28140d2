// The backend as the application reaches it: the embedded backend's services started in the data
// folder with the build's backend options, or a shared backend server (`dorv-backend`) when the
// options name one (DORV_BACKEND_URL); and the authentication client that talks to either. One per
// process, made by start-up; the program's database stack (program_backend.h) joins here.
//
// With a shared backend, one connection carries the documents and the account requests; the
// files, the sign-in relay page and the functions are the server's web server on the same port.
// What the client keeps (the signed-in session, the document cache with its pending writes) lives
// in a folder of that server's own, so that nothing of the embedded backend or of another server
// is ever sent to it.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/config/app_config.h"

namespace dorv::platform::auth {
class AuthClient;
}
namespace dorv::platform::backend {
class NetworkTransport;
}
namespace dorv::platform::backend::web {
class EmbeddedServices;
}

namespace dorv::core {

class BackendClient {
 public:
  // Starts the services below `dataDirectory`/backend (or connects to the shared backend of
  // options.backendUrl) and restores the stored sign-in from `dataDirectory`/auth. Throws
  // std::runtime_error with the reason when they cannot be opened, or when the shared backend's
  // address is not one to use (not ws(s)/http(s), or without TLS to another machine: the ID tokens
  // would cross the network in the clear).
  static BackendClient& initialize(const QString& dataDirectory, const BackendOptions& options);
  // Null before initialize().
  static BackendClient* instance();
  // Runs `letGo` when the client is about to close (at the end of the program), before its
  // database stack and its authentication client go: whoever keeps a reference to them drops it
  // there, so that nothing reaches them after they are destroyed. Called in the order registered.
  static void whenClosing(std::function<void()> letGo);
  // Closes the client now, as the end of the program does (the closing hooks first); instance() is
  // null again until the next initialize(). For a process that is done with this backend before
  // its end: a test whose data folder goes with it.
  static void close();

  ~BackendClient();
  platform::auth::AuthClient& auth() { return *auth_; }
  // The embedded backend's services; only while no shared backend is used (see shared()).
  platform::backend::web::EmbeddedServices& services() { return *services_; }
  const BackendOptions& options() const { return options_; }
  // The connection to the shared backend server; null with the embedded backend.
  platform::backend::NetworkTransport* shared() const { return network_.get(); }
  // The address of the backend's web server (download URLs, the sign-in relay page, functions):
  // the embedded one ("http://127.0.0.1:<port>", starting it), or the shared server's as it names
  // itself, else as the options name it.
  QString servicesBaseUrl() const;
  // The folder of what this client keeps of its backend's data: `dataDirectory`/backend for the
  // embedded backend, `dataDirectory`/shared-<digest of the address> for a shared one.
  const QString& clientFolder() const { return clientFolder_; }

  // The web address of a shared backend's URL (ws -> http, wss -> https, no path); empty when it is
  // not one to use, with the reason in `error`.
  static QString sharedBackendWebUrl(const QString& backendUrl, QString* error = nullptr);

 private:
  BackendClient() = default;
  BackendOptions options_;
  QString clientFolder_;
  QString sharedWebUrl_;
  std::unique_ptr<platform::backend::web::EmbeddedServices> services_;
  std::unique_ptr<platform::backend::NetworkTransport> network_;
  std::unique_ptr<platform::auth::AuthClient> auth_;
};

}  // namespace dorv::core
