#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"

#include <QCoreApplication>
#include <QDir>

#include <utility>
#include <vector>

#include <QCryptographicHash>
#include <QUrl>

#include "platform/auth/auth_client.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/transport/network_accounts.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/modules/network.h"

namespace dorv::core {

namespace {
std::unique_ptr<BackendClient>& slot() {
  static std::unique_ptr<BackendClient> client;
  return client;
}

std::vector<std::function<void()>>& closingHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

void closeClient() {
  if (!slot()) return;
  for (const auto& letGo : std::exchange(closingHooks(), {})) letGo();
  // The requests still owed an answer by a shared backend fail now, while the database stack and
  // the authentication client that await them (a sign-in writing the user's document) still exist.
  if (platform::backend::NetworkTransport* shared = slot()->shared()) shared->close();
  closeProgramBackend();
  slot().reset();
}
}  // namespace

BackendClient::~BackendClient() {
  // The client talks to the services: it goes first.
  auth_.reset();
  network_.reset();
  services_.reset();
}

QString BackendClient::sharedBackendWebUrl(const QString& backendUrl, QString* error) {
  const QUrl url(backendUrl, QUrl::StrictMode);
  const QString scheme = url.scheme();
  const bool secure = scheme == QLatin1String("https") || scheme == QLatin1String("wss");
  const bool plain = scheme == QLatin1String("http") || scheme == QLatin1String("ws");
  const auto refuse = [&](const QString& why) {
    if (error) *error = QStringLiteral("DORV_BACKEND_URL \"%1\" %2").arg(backendUrl, why);
    return QString();
  };
  if (!url.isValid() || url.host().isEmpty() || (!secure && !plain) || !url.userInfo().isEmpty() || url.hasQuery() ||
      url.hasFragment() || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
    return refuse(QStringLiteral("is not a backend address such as https://gym.example:8787"));
  const auto address = platform::modules::addressInfo(url.host());
  const bool loopback = url.host() == QLatin1String("localhost") || (address && address->loopback);
  if (plain && !loopback)
    return refuse(
        QStringLiteral("names another machine without TLS: use https:// (wss://) so that sign-ins and "
                       "tokens do not cross the network in the clear"));
  QUrl web;
  web.setScheme(secure ? QStringLiteral("https") : QStringLiteral("http"));
  web.setHost(url.host());
  if (url.port() != -1) web.setPort(url.port());
  return web.toString();
}

QString BackendClient::servicesBaseUrl() const {
  if (!network_) return services_->baseUrl();
  // The address the server names passes the check the configured one passed, and never drops
  // the TLS the configured one has: a server (or whoever answers for it) cannot send this
  // client's tokens in the clear.
  const QString named = network_->webUrl();
  if (named.isEmpty()) return sharedWebUrl_;
  const QString checked = sharedBackendWebUrl(named, nullptr);
  const bool downgrade =
      sharedWebUrl_.startsWith(QLatin1String("https:")) && !checked.startsWith(QLatin1String("https:"));
  return checked.isEmpty() || downgrade ? sharedWebUrl_ : checked;
}

BackendClient* BackendClient::instance() { return slot().get(); }

void BackendClient::whenClosing(std::function<void()> letGo) { closingHooks().push_back(std::move(letGo)); }

void BackendClient::close() { closeClient(); }

BackendClient& BackendClient::initialize(const QString& dataDirectory, const BackendOptions& options) {
  if (slot()) return *slot();
  std::unique_ptr<BackendClient> client(new BackendClient);
  client->options_ = options;
  const QDir data(dataDirectory);
  if (!QDir().mkpath(data.filePath(QStringLiteral("auth"))))
    throw std::runtime_error(
        QStringLiteral("cannot create %1").arg(data.filePath(QStringLiteral("auth"))).toStdString());
  if (!options.backendUrl.isEmpty()) {
    // A shared backend server: documents and accounts over one connection, files over its web
    // server; what this client keeps of it in a folder of that address.
    QString error;
    client->sharedWebUrl_ = sharedBackendWebUrl(options.backendUrl, &error);
    if (client->sharedWebUrl_.isEmpty()) throw std::runtime_error(error.toStdString());
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(client->sharedWebUrl_.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    client->clientFolder_ = data.filePath(QStringLiteral("shared-") + digest);
    if (!QDir().mkpath(client->clientFolder_))
      throw std::runtime_error(QStringLiteral("cannot create %1").arg(client->clientFolder_).toStdString());
    platform::backend::NetworkTransport::Options transport;
    transport.url = QUrl(client->sharedWebUrl_);
    client->network_ = std::make_unique<platform::backend::NetworkTransport>(transport);
    client->auth_ = std::make_unique<platform::auth::AuthClient>(
        std::make_shared<platform::backend::NetworkAccountBackend>(*client->network_),
        QDir(client->clientFolder_).filePath(QStringLiteral("session.json")));
  } else {
    client->clientFolder_ = data.filePath(QStringLiteral("backend"));
    client->services_ = std::make_unique<platform::backend::web::EmbeddedServices>(
        data.filePath(QStringLiteral("backend")),
        // The file storage judges writes by the storage rules the program's features registered.
        platform::backend::web::EmbeddedServices::Options{
            options.projectId, options.storageBucket, {}, platform::backend::BackendRegistry::storageRules()});
    platform::backend::web::EmbeddedServices* services = client->services_.get();
    client->auth_ = std::make_unique<platform::auth::AuthClient>(
        std::function<platform::backend::accounts::AccountService&()>(
            [services]() -> platform::backend::accounts::AccountService& { return services->accounts(); }),
        data.filePath(QStringLiteral("auth/session.json")));
  }
  slot() = std::move(client);
  // Gone with the event loop, while the objects it uses still exist; the program's database stack,
  // which uses the services, goes first. A process that never runs the loop to its end (a test, a
  // tool) closes it when the application object goes: left to the end of the process, it would be
  // destroyed after the scheduler its servers' timers are cancelled on.
  if (QCoreApplication::instance()) {
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &closeClient);
    qAddPostRoutine(&closeClient);
  }
  return *slot();
}

}  // namespace dorv::core
