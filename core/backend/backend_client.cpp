#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/auth/auth_client.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/web/embedded_services.h"

namespace dorv::core {

namespace {
std::unique_ptr<BackendClient>& slot() {
  static std::unique_ptr<BackendClient> client;
  return client;
}
}  // namespace

BackendClient::~BackendClient() {
  // The client talks to the services: it goes first.
  auth_.reset();
  services_.reset();
}

BackendClient* BackendClient::instance() { return slot().get(); }

BackendClient& BackendClient::initialize(const QString& dataDirectory, const BackendOptions& options) {
  if (slot()) return *slot();
  std::unique_ptr<BackendClient> client(new BackendClient);
  client->options_ = options;
  const QDir data(dataDirectory);
  if (!QDir().mkpath(data.filePath(QStringLiteral("auth"))))
    throw std::runtime_error(
        QStringLiteral("cannot create %1").arg(data.filePath(QStringLiteral("auth"))).toStdString());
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
  slot() = std::move(client);
  // Gone with the event loop, while the objects it uses still exist; the program's database stack,
  // which uses the services, goes first.
  if (QCoreApplication::instance())
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
      closeProgramBackend();
      slot().reset();
    });
  return *slot();
}

}  // namespace dorv::core
