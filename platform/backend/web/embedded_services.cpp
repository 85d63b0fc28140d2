#include "platform/backend/web/embedded_services.h"

#include "platform/backend/accounts/account_service.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/web/security_event_log.h"
#include "platform/backend/web/web_server.h"

#include <QDir>

namespace dorv::platform::backend::web {

EmbeddedServices::EmbeddedServices(const QString& backendFolder, Options options) {
  const QDir root(backendFolder);
  accounts_ = std::make_unique<accounts::AccountService>(
      root.filePath("accounts"), accounts::AccountService::Options{options.projectId, options.nowMs});
  files_ = std::make_unique<files::FileService>(root.filePath("files"), options.storageBucket, *accounts_,
                                                std::move(options.storageRules));
  events_ = std::make_unique<SecurityEventLog>(root.filePath("events"));
  server_ = std::make_unique<WebServer>(*accounts_, *files_, *events_);
  if (!server_->start()) throw std::runtime_error("the backend's web server cannot listen on 127.0.0.1");
}

EmbeddedServices::~EmbeddedServices() = default;

QString EmbeddedServices::baseUrl() const { return server_->baseUrl(); }

}  // namespace dorv::platform::backend::web
