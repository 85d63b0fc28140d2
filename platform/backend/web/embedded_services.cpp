#include "platform/backend/web/embedded_services.h"

#include "platform/backend/accounts/account_service.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/web/security_event_log.h"
#include "platform/backend/web/web_server.h"

#include <QDir>

namespace dorv::platform::backend::web {

EmbeddedServices::EmbeddedServices(const QString& backendFolder, Options options)
    : folder_(backendFolder), options_(std::move(options)) {
  events_ = std::make_unique<SecurityEventLog>(QDir(folder_).filePath("events"));
}

EmbeddedServices::~EmbeddedServices() {
  // The server answers with the services: it goes first.
  server_.reset();
}

accounts::AccountService& EmbeddedServices::accounts() const {
  if (!accounts_)
    accounts_ = std::make_unique<accounts::AccountService>(
        QDir(folder_).filePath("accounts"), accounts::AccountService::Options{options_.projectId, options_.nowMs});
  return *accounts_;
}

files::FileService& EmbeddedServices::files() const {
  if (!files_)
    files_ = std::make_unique<files::FileService>(QDir(folder_).filePath("files"), options_.storageBucket, accounts(),
                                                  options_.storageRules);
  return *files_;
}

WebServer& EmbeddedServices::webServer() const {
  if (!server_) {
    auto server = std::make_unique<WebServer>(accounts(), files(), *events_);
    if (!server->start()) throw std::runtime_error("the backend's web server cannot listen on 127.0.0.1");
    server_ = std::move(server);
  }
  return *server_;
}

QString EmbeddedServices::baseUrl() const { return webServer().baseUrl(); }

}  // namespace dorv::platform::backend::web
