// The account, file and function services of the embedded backend with the web server that
// fronts them. Data lives in the given backend folder: the signing key and account tables in
// accounts/, the files' index and bytes in files/ (the tables of both in a shared database,
// Options::store, and the files' bytes in Options::filesContents when those are given), the
// security events in events/. The web server is made and
// starts listening when its address or the server itself is first asked for, so that a start of
// the program that serves nothing over HTTP binds no port. It listens on the port it had the last
// time (kept in web_port), so the download URLs of one data folder keep naming the same address;
// only when that port is taken does it get another, which is then kept instead. (Download URLs
// naming an older address still work: the storage client reads them by bucket and path.)
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "platform/backend/files/storage_rules.h"

#include "platform/backend/accounts/oidc_token.h"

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
    // The accounts, the signing key and the files' index in this database (a libpq connection
    // URI shared by several server processes) instead of accounts/ and files/.
    QString store;
    // The folder of the files' bytes instead of files/ (one that several server processes share).
    QString filesContents;
    // The OpenID Connect providers whose ID tokens the accounts take (a backend server program's).
    QList<accounts::OidcProvider> providers;
  };

  // The services' data below `backendFolder`: each store is opened (created) on the first use of
  // its service, so that a start without a signed-in user opens none.
  EmbeddedServices(const QString& backendFolder, Options options);
  ~EmbeddedServices();

  // Opened on the first call (throws std::runtime_error when it cannot be).
  accounts::AccountService& accounts() const;
  // Opened on the first call (throws std::runtime_error when it cannot be).
  files::FileService& files() const;
  SecurityEventLog& securityEvents() { return *events_; }
  // The web server, listening; made on the first call. Throws std::runtime_error when it cannot
  // listen.
  WebServer& webServer() const;
  // The web server of a backend server program instead of the loopback one: it serves the
  // connections the program's listener hands it (see WebServer::servePublic).
  WebServer& startPublicWebServer(const QUrl& publicUrl, quint16 listenPort,
                                  std::function<void(const QString&)> log = {});
  bool webServerStarted() const { return server_ != nullptr; }
  // "http://127.0.0.1:<port>", starting the server when it is not yet listening.
  QString baseUrl() const;
  // The file that keeps the web server's port between runs.
  QString portFile() const;

 private:
  QString folder_;
  Options options_;
  mutable std::unique_ptr<accounts::AccountService> accounts_;
  mutable std::unique_ptr<files::FileService> files_;
  std::unique_ptr<SecurityEventLog> events_;
  mutable std::unique_ptr<WebServer> server_;
};

}  // namespace dorv::platform::backend::web
