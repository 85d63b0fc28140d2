// The account, file and function services of the embedded backend with the web server that
// fronts them, started together. Data lives in the given backend folder: the signing key and
// account tables in accounts/, the files in files/, the security events in events/.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "platform/backend/files/storage_rules.h"

namespace dorv::platform::backend::accounts {
class AccountService;
}
namespace dorv::platform::backend::files {
class FileService;
}

namespace dorv::platform::backend::web {

class SecurityEventLog;
class WebServer;

class EmbeddedServices {
 public:
  struct Options {
    QString projectId;
    QString storageBucket;
    std::function<qint64()> nowMs;  // default: the system clock
    files::StorageRules storageRules = files::StorageRules::defaults();
  };

  // Opens (creating) the services' data below `backendFolder` and starts the web server.
  // Throws std::runtime_error when the data cannot be opened or the server cannot listen.
  EmbeddedServices(const QString& backendFolder, Options options);
  ~EmbeddedServices();

  accounts::AccountService& accounts() { return *accounts_; }
  files::FileService& files() { return *files_; }
  SecurityEventLog& securityEvents() { return *events_; }
  WebServer& webServer() { return *server_; }
  // "http://127.0.0.1:<port>"
  QString baseUrl() const;

 private:
  std::unique_ptr<accounts::AccountService> accounts_;
  std::unique_ptr<files::FileService> files_;
  std::unique_ptr<SecurityEventLog> events_;
  std::unique_ptr<WebServer> server_;
};

}  // namespace dorv::platform::backend::web
