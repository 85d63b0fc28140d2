#include "platform/backend/web/embedded_services.h"

#include "platform/backend/accounts/account_service.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/web/security_event_log.h"
#include "platform/backend/web/web_server.h"

#include <QDir>

namespace dorv::platform::backend::web {

EmbeddedServices::EmbeddedServices(const QString& backendFolder, Options options) {
  const QDir root(backendFolder);
  accountsFolder_ = root.filePath("accounts");
  projectId_ = options.projectId;
  nowMs_ = std::move(options.nowMs);
  filesFolder_ = root.filePath("files");
  storageBucket_ = options.storageBucket;
  storageRules_ = std::move(options.storageRules);
  events_ = std::make_unique<SecurityEventLog>(root.filePath("events"));
}

EmbeddedServices::~EmbeddedServices() {
  // The server answers with the services: it goes first.
  server_.reset();
}

accounts::AccountService& EmbeddedServices::accounts() const {
  if (!accounts_)
    accounts_ = std::make_unique<accounts::AccountService>(accountsFolder_, accounts::AccountService::Options{projectId_, nowMs_});
  return *accounts_;
}

files::FileService& EmbeddedServices::files() const {
  if (!files_) files_ = std::make_unique<files::FileService>(filesFolder_, storageBucket_, accounts(), storageRules_);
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
