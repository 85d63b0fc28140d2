/*
 * Makes the backend's services on demand and keeps one of each. Asking for the files makes the
 * accounts first, since the file service is built on them, and asking for the web server makes
 * both. The loopback server and the public one share one pointer, so a second start of the public
 * one is refused. That pointer is set after a successful start, so a failed start leaves it null
 * and a later call tries again.
 */
#include "platform/backend/web/embedded_services.h"

#include "platform/backend/accounts/account_service.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/web/security_event_log.h"
#include "platform/backend/web/web_server.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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
        QDir(folder_).filePath("accounts"),
        accounts::AccountService::Options{options_.projectId, options_.nowMs, options_.store, options_.providers});
  return *accounts_;
}

files::FileService& EmbeddedServices::files() const {
  if (!files_)
    files_ = std::make_unique<files::FileService>(QDir(folder_).filePath("files"), options_.storageBucket, accounts(),
                                                  options_.storageRules,
                                                  files::FileService::Options{options_.store, options_.filesContents});
  return *files_;
}

namespace {

// The port kept by an earlier run; 0 when none is kept (or the file says nothing sensible).
quint16 keptPort(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  bool ok = false;
  // Trimming takes off the line end that keepPort writes.
  const uint port = f.read(16).trimmed().toUInt(&ok);
  // A text such as "99999" is a number but above 65535, so it counts as no port kept, just like
  // "80" or "abc".
  return ok && port >= 1024 && port <= 65535 ? static_cast<quint16>(port) : 0;
}

void keepPort(const QString& file, quint16 port) {
  // QSaveFile replaces the old file on commit, so an interrupted write leaves the earlier port
  // readable.
  QSaveFile f(file);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QByteArray::number(port) + '\n');
  f.commit();  // a failure only costs the next run another port
}

}  // namespace

QString EmbeddedServices::portFile() const { return QDir(folder_).filePath(QStringLiteral("web_port")); }

WebServer& EmbeddedServices::webServer() const {
  if (!server_) {
    auto server = std::make_unique<WebServer>(accounts(), files(), *events_);
    const quint16 kept = keptPort(portFile());
    if (!server->start(kept)) throw std::runtime_error("the backend's web server cannot listen on 127.0.0.1");
    // Without a kept port, kept is 0 and differs from the real one, so a first run writes the
    // file.
    if (server->port() != kept) {
      QDir().mkpath(folder_);
      keepPort(portFile(), server->port());
    }
    server_ = std::move(server);
  }
  return *server_;
}

WebServer& EmbeddedServices::startPublicWebServer(const QUrl& publicUrl, quint16 listenPort,
                                                  std::function<void(const QString&)> log) {
  // A loopback server started by webServer or baseUrl counts too, so this call has to come before
  // either of them.
  if (server_) throw std::runtime_error("the backend's web server is already listening");
  auto server = std::make_unique<WebServer>(accounts(), files(), *events_);
  server->servePublic(publicUrl, listenPort, std::move(log));
  server_ = std::move(server);
  return *server_;
}

QString EmbeddedServices::baseUrl() const { return webServer().baseUrl(); }

}  // namespace dorv::platform::backend::web
