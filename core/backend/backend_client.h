// The backend as the application reaches it: the embedded backend's services started in the data
// folder with the build's backend options, and the authentication client that talks to them. One
// per process, made by start-up; the services of later layers (documents, files, functions) join
// here.
#pragma once

#include <QString>

#include <memory>

#include "core/config/app_config.h"

namespace dorv::platform::auth {
class AuthClient;
}
namespace dorv::platform::backend::web {
class EmbeddedServices;
}

namespace dorv::core {

class BackendClient {
 public:
  // Starts the services below `dataDirectory`/backend and restores the stored sign-in from
  // `dataDirectory`/auth. Throws std::runtime_error with the reason when they cannot be opened.
  static BackendClient& initialize(const QString& dataDirectory, const BackendOptions& options);
  // Null before initialize().
  static BackendClient* instance();

  ~BackendClient();
  platform::auth::AuthClient& auth() { return *auth_; }
  platform::backend::web::EmbeddedServices& services() { return *services_; }
  const BackendOptions& options() const { return options_; }

 private:
  BackendClient() = default;
  BackendOptions options_;
  std::unique_ptr<platform::backend::web::EmbeddedServices> services_;
  std::unique_ptr<platform::auth::AuthClient> auth_;
};

}  // namespace dorv::core
