#include "server/server_run.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/register_program_backend.h"
#include "core/backend/backend_server.h"
#include "dorv/build_settings.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/transport/epoll_event_dispatcher.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/network_server.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/backend/web/oidc_relay.h"
#include "platform/backend/web/web_server.h"
#include "server/admin_channel.h"
#include "server/admin_command.h"
#include "server/server_options.h"

namespace {

int signalPipe[2] = {-1, -1};

void onStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void logLine(const QString& line) {
  const QByteArray text =
      (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + line + QLatin1Char('\n'))
          .toUtf8();
  std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
  std::fflush(stderr);
}

// The build's setting, overridden by the same environment variable the program reads.
QString buildOption(const char* environmentName, const char* builtIn) {
  const QString fromEnvironment = qEnvironmentVariable(environmentName);
  return fromEnvironment.isEmpty() ? QString::fromLatin1(builtIn) : fromEnvironment;
}

// The most files this process may open: the soft limit raised to the hard one, so that the usual
// soft limit of 1024 does not cap a gym's connections.
rlim_t raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur;
}

// The folder and every folder below it readable by this account alone (the documents, accounts,
// signing key and photos, hidden walls' too, are no other local account's).
void keepPrivate(const QString& folder) { ::chmod(QFile::encodeName(folder).constData(), S_IRWXU); }

}  // namespace

namespace dorv::server {

namespace {
QList<dorv::platform::backend::accounts::OidcProvider> providersOf(const ServerOptions& options) {
  QList<dorv::platform::backend::accounts::OidcProvider> out;
  for (const ServerOptions::IdentityProvider& p : options.providers) out.append({p.providerId, p.issuer, p.clientId});
  return out;
}
}  // namespace

int runServer(int argc, char** argv) {
  // The main thread serves every connection: its event loop's turn must not cost one step per
  // open socket, most of which are idle.
  QCoreApplication::setEventDispatcher(new dorv::platform::backend::EpollEventDispatcher);
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("dorv-backend"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(dorv::build::kVersion));
  if (app.arguments().value(1) == QLatin1String("admin")) return runAdmin(app.arguments());

  QString error;
  bool help = false;
  const std::optional<dorv::server::ServerOptions> options = parseServerOptions(app.arguments(), &error, &help);
  if (!options) {
    std::fprintf(help ? stdout : stderr, "%s%s\n", help ? "" : "dorv-backend: ", error.toUtf8().constData());
    return help ? 0 : 2;
  }

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
    std::perror("dorv-backend: socketpair");
    return 1;
  }
  struct sigaction stop = {};
  stop.sa_handler = onStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  using namespace dorv::platform::backend;
  dorv::app::registerProgramBackend();
  // What the server creates is its account's alone: folders 0700, files 0600.
  ::umask(S_IRWXG | S_IRWXO);
  const rlim_t fileLimit = raiseOpenFileLimit();
  const QString folder = QDir(options->dataDirectory).absolutePath();
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "dorv-backend: cannot create %s\n", folder.toUtf8().constData());
    return 1;
  }
  keepPrivate(folder);
  if (!options->filesDirectory.isEmpty() && QDir().mkpath(options->filesDirectory))
    keepPrivate(QDir(options->filesDirectory).absolutePath());

  std::unique_ptr<web::EmbeddedServices> services;
  std::unique_ptr<InProcessServer> server;
  try {
    services = std::make_unique<web::EmbeddedServices>(
        folder, web::EmbeddedServices::Options{
                    buildOption("DORV_BACKEND_PROJECT_ID", dorv::build::kBackendProjectId),
                    buildOption("DORV_BACKEND_STORAGE_BUCKET", dorv::build::kBackendStorageBucket),
                    {},
                    BackendRegistry::storageRules(),
                    options->store,
                    options->filesDirectory.isEmpty() ? QString() : QDir(options->filesDirectory).absolutePath(),
                    providersOf(*options)});
    server = dorv::core::openBackendServer(folder, *services, options->store);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dorv-backend: cannot open the backend in %s: %s\n", folder.toUtf8().constData(), e.what());
    return 1;
  }

  NetworkServer::Options networkOptions;
  networkOptions.address = options->address;
  networkOptions.port = options->port;
  networkOptions.tls = options->tls;
  networkOptions.log = logLine;
  // Connections stay below the file limit, with room for the store, the files and the web
  // server's own connections; one address gets at most a quarter of them.
  {
    const qint64 reserve = 256;
    const qint64 room = std::max<qint64>(64, qint64(std::min<rlim_t>(fileLimit, 1 << 20)) - reserve);
    networkOptions.maxConnections = int(std::min<qint64>(room, 50000));
    networkOptions.maxConnectionsPerAddress = std::max(32, networkOptions.maxConnections / 4);
  }
  networkOptions.accounts = &services->accounts();
  // The web server (files, download URLs, the sign-in relay page, functions) answers on the same
  // port: the connections that are not WebSocket handshakes are handed to it.
  web::WebServer* webServer = nullptr;
  networkOptions.plainHttp = [&webServer](QTcpSocket* socket) {
    if (webServer)
      webServer->adopt(socket);
    else
      socket->deleteLater();
  };
  networkOptions.webUrl = options->publicUrl.toString();
  // The relay page serves the sign-in attempts the programs announce over their connections.
  networkOptions.relayAttempt = [&webServer](const QHostAddress& client, quint16 port, const QString& state) {
    return webServer && webServer->registerRelayAttempt(client, port, state);
  };

  auto network = std::make_unique<NetworkServer>(*server, networkOptions);
  if (!network->listen(&error)) {
    std::fprintf(stderr, "dorv-backend: cannot listen on %s:%u: %s\n", options->address.toString().toUtf8().constData(),
                 unsigned(options->port), error.toUtf8().constData());
    return 1;
  }
  // The address clients use: as given, else the listening one.
  {
    QUrl publicUrl = options->publicUrl;
    if (publicUrl.isEmpty()) {
      publicUrl = QUrl(network->url());
      publicUrl.setScheme(options->tls ? QStringLiteral("https") : QStringLiteral("http"));
    }
    try {
      webServer = &services->startPublicWebServer(publicUrl, network->port(), logLine);
      webServer->setDemoAccounts(options->demoAccounts && options->providers.isEmpty());
      for (const ServerOptions::IdentityProvider& p : options->providers) {
        web::OidcClient client{{p.providerId, p.issuer, p.clientId}, p.clientSecret, {}, {}, {}};
        auto relay = std::make_unique<web::OidcRelay>(services->accounts(), std::move(client));
        // The provider's endpoints and keys before the first client: a server that cannot reach
        // its provider does not start.
        QString failure = QStringLiteral("no answer");
        bool answered = false;
        QEventLoop wait;
        relay->discover([&](const QString& error) {
          failure = error;
          answered = true;
          wait.quit();
        });
        QTimer::singleShot(2 * web::OidcRelay::kRequestTimeoutMs + 1000, &wait, &QEventLoop::quit);
        if (!answered) wait.exec();
        if (!answered || !failure.isEmpty()) {
          std::fprintf(stderr, "dorv-backend: the identity provider %s: %s\n", p.issuer.toUtf8().constData(),
                       (answered ? failure : QStringLiteral("no answer")).toUtf8().constData());
          return 1;
        }
        webServer->setOidcRelay(std::move(relay));
        logLine(QStringLiteral("%1 sign-in through %2 (client %3); its redirect URL: %4")
                    .arg(p.providerId, p.issuer, p.clientId, webServer->oidcRedirectUri()));
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "dorv-backend: %s\n", e.what());
      return 1;
    }
    logLine(QStringLiteral("clients use %1").arg(webServer->baseUrl()));
  }

  logLine(QStringLiteral("at most %1 connections, %2 from one address (open files: %3)")
              .arg(networkOptions.maxConnections)
              .arg(networkOptions.maxConnectionsPerAddress)
              .arg(qulonglong(fileLimit)));
  if (options->demoAccounts)
    logLine(QStringLiteral("--demo-accounts: anyone who reaches the sign-in page can sign in as anyone"));
  logLine(QStringLiteral("dorv-backend %1 serving %2 on %3")
              .arg(QCoreApplication::applicationVersion(), folder, network->url()));
  // The store's connection string is not logged: it may name hosts, users and options.
  if (!options->store.isEmpty())
    logLine(QStringLiteral("documents, accounts and the file index in the PostgreSQL store given by --store"));
  if (!options->filesDirectory.isEmpty())
    logLine(QStringLiteral("file contents in %1").arg(QDir(options->filesDirectory).absolutePath()));

  // The administration commands of this folder run here while the server runs.
  auto admin = std::make_unique<AdminChannel>([&](const QStringList& command) {
    const AdminReply reply = runAdminCommand(command, services->accounts(), *server);
    // The account list names e-mails: only that it was asked for is logged.
    logLine(QStringLiteral("administration: %1")
                .arg(command.first() == QLatin1String("accounts") ? QStringLiteral("accounts listed")
                                                                  : reply.output.section(QLatin1Char('\n'), 0, 0)));
    return reply;
  });
  if (!admin->listen(folder, &error)) logLine(QStringLiteral("no administration socket: %1").arg(error));

  QSocketNotifier stopNotifier(signalPipe[1], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&] {
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
    logLine(QStringLiteral("stopping"));
    network->close();
    QCoreApplication::quit();
  });

  const int code = app.exec();
  admin.reset();
  network.reset();
  // Finishes the commits already handed to the store, then closes it.
  server.reset();
  services.reset();
  logLine(QStringLiteral("stopped"));
  return code;
}

}  // namespace dorv::server
