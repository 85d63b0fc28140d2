#include "core/app/app_main.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "core/app/dorv_app.h"
#include "core/app/first_screen.h"
#include "core/app/startup_error_screen.h"
#include "core/app/toolkit_errors.h"
#include "core/auth/auth_state.h"
#include "core/config/app_config.h"
#include "core/analytics/analytics.h"
#include "core/backend/program_backend.h"
#include "core/data/auth_client_source.h"
#include "core/data/data_backend.h"
#include "core/data/program_document_writer.h"
#include "core/data/quiet_task.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/io/download.h"
#include "core/navigation/app_recovery.h"
#include "core/assets/assets.h"
#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"
#include "core/upload/close_while_uploading.h"
#include "platform/device/directories.h"
#include "platform/device/http_client.h"
#include "platform/device/network_image_loader.h"
#include "platform/device/preferences_store.h"
#include "core/network/firestore_resilience_service.h"
#include "core/services/security_event_reporter.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/device/app_lifecycle.h"
#include "platform/functions/endpoints.h"
#include "core/session/session_rescue.h"
#include "core/session/session_root.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "platform/async/completer.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/scheduler.h"
#include "platform/async/timeout.h"
#include "platform/engine/engine_api.h"
#include "platform/engine/plugin_channels.h"
#include "platform/ui/icon.h"

namespace dorv::core {

using namespace std::chrono_literals;
namespace engine = platform::engine;

namespace {

constexpr std::chrono::milliseconds kFirstScreenPatience{2000};

QtMessageHandler gPreviousMessageHandler = nullptr;

void dropDebugOutput(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Debug prints never reach the console; warnings and worse keep their usual handling.
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (gPreviousMessageHandler) return gPreviousMessageHandler(type, context, message);
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void putOnScreen(QWidget* view, QWidget* content) {
  auto* layout = view->layout() ? view->layout() : new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  layout->addWidget(content);
}

platform::async::Task<void> runStartUp(engine::EngineContext& context, std::shared_ptr<QElapsedTimer> stopwatch) {
  QWidget* view = context.view();
  platform::device::PreferencesStore* store = nullptr;
  try {
    co_await initializeBackend(context);
    store = co_await platform::device::openPreferences();
  } catch (...) {
    // Without the backend or the preferences nothing can work: say why and offer to quit rather
    // than leaving the window empty.
    const std::exception_ptr error = std::current_exception();
    platform::async::reportUncaughtError(error);
    putOnScreen(view, new StartupErrorScreen(platform::async::describeError(error)));
    FirstScreen::release();
    co_return;
  }

  SessionRescue::start(store, AuthSession::instance().currentUid());
  runQuietly(CrashReporter::instance().init(store));
  Analytics::instance().init(store);
  // The system bars follow "dorv_theme_mode"; a desktop window has none to style.

  SessionRoot::Options options;
  options.store = store;
  options.child = [] { return new DorvApp; };
  putOnScreen(view, new SessionRoot(std::move(options)));

  context.addPostFrameCallback([stopwatch] { Analytics::instance().markReady(stopwatch->elapsed()); });
  context.scheduleFrame();
  // The date formats of every language come with ICU's built-in data: nothing to install.
  runQuietly(FirestoreResilienceService::instance().start());
}

}  // namespace

void installErrorHooks() {
  setToolkitErrorHandler([](std::exception_ptr error, const QString& details) {
    ToolkitErrorDetails toolkitError;
    toolkitError.error = error;
    toolkitError.library = QStringLiteral("widgets library");
    toolkitError.context = details;
    CrashReporter::instance().recordToolkitError(toolkitError);
    AppRecovery::recoverFromNavigationError(error);
  });
  // Exceptions thrown while Qt delivers events take the same way as the toolkit's errors.
  installEventErrorGuard();
  platform::async::setUncaughtErrorHandler([](std::exception_ptr error) {
    ErrorReportOptions fatal;
    fatal.fatal = true;
    CrashReporter::instance().recordError(error, std::nullopt, QStringLiteral("uncaught_error"), fatal);
    AppRecovery::recoverFromNavigationError(error);
  });
}

platform::async::Task<void> initializeBackend(engine::EngineContext& context) {
  const BackendOptions options = BackendOptions::ofBuild();
  if (const QString missing = options.missingOption(); !missing.isEmpty())
    throw std::runtime_error(QStringLiteral("the backend option %1 is not set").arg(missing).toStdString());

  platform::async::Completer<QString> directory;
  const QString channel = QStringLiteral("plugins.dorv/backend_core");
  context.messenger().invoke(channel, engine::Side::Host, QString::fromLatin1(engine::kDataDirectoryMethod), {},
                             [directory](engine::ChannelReply reply) {
                               if (reply.ok && !reply.value.toString().isEmpty())
                                 directory.complete(reply.value.toString());
                               else
                                 directory.completeError(std::runtime_error(
                                     QStringLiteral("the backend cannot be opened: %1")
                                         .arg(reply.errorMessage.isEmpty() ? reply.errorCode : reply.errorMessage)
                                         .toStdString()));
                             });
  const QString dataDirectory = co_await platform::async::withTimeout(directory.future(), 10s);
  BackendClient& backend = BackendClient::initialize(dataDirectory, options);
  // Photos stored by an earlier run name that run's web server: they load from this run's.
  platform::device::setSharedAddressResolver([](const QUrl& url) { return programDownloadAddress(url); });
  // Files the backend's rules guard load for the signed-in user who may read them.
  platform::device::NetworkImageLoader::shared().setCredentials(&backendDownloadHeaders);
  AuthSession::instance().follow(backend.auth());
  // The data services (crash reports, analytics, presence, security events) reach the backend here.
  DataBackend& data = DataBackend::process();
  data.auth = std::make_shared<AuthClientSource>(backend.auth());
  if (!data.lifecycle) data.lifecycle = std::make_shared<platform::device::QtAppLifecycle>();
  // Presence writes the signed-in user's document through the program's database, which its first
  // write opens (a start on the sign-in screen writes nothing and opens none).
  data.documents = std::make_shared<ProgramDocumentWriter>(
      [dataDirectory]() -> platform::docdb::Database* {
        const std::optional<ProgramBackend> program = openProgramBackend(dataDirectory);
        return program ? program->db : nullptr;
      },
      [] { return programBackendIsOpen(); });
  // The embedded web server starts listening when an address on it is first needed.
  SecurityEventReporter::instance().setEndpoint(std::function<QUrl()>([]() -> QUrl {
    BackendClient* client = BackendClient::instance();
    return client ? platform::functions::securityEventsEndpoint(client->servicesBaseUrl()) : QUrl();
  }));
  // At the end of the program the data services let go of the client before it closes: a change
  // of the lifecycle at quit (presence marks the user offline) then finds no client instead of a
  // destroyed one.
  BackendClient::whenClosing([] {
    DataBackend& services = DataBackend::process();
    services.auth.reset();
    services.documents.reset();
  });
}

int appMain(engine::EngineContext& context) {
  auto stopwatch = std::make_shared<QElapsedTimer>();
  stopwatch->start();
  gPreviousMessageHandler = qInstallMessageHandler(dropDebugOutput);
  // Before the first screen looks up its first font.
  platform::ui::preferUncompressedIconFont();
  applyFontFallbacks();
  installErrorHooks();
  static platform::async::DelegatingFrameHooks hooks(
      [&context](std::function<void()> fn) { context.addPostFrameCallback(std::move(fn)); },
      [&context] { context.scheduleFrame(); });
  platform::async::setFrameHooks(&hooks);
  // The window opens on the first screen. Should the session take long to resolve, it opens on
  // the splash page instead of staying closed.
  context.deferFirstFrame();
  FirstScreen::expect([&context] { context.allowFirstFrame(); });
  // The first screen shows its photos' placeholders: the photos are fetched and decoded on the
  // turn after its frame is on screen.
  holdViewImageLoads();
  context.addPostFrameCallback(
      [] { QTimer::singleShot(0, QCoreApplication::instance(), [] { releaseViewImageLoads(); }); });
  platform::async::defaultScheduler().after(kFirstScreenPatience, [] { FirstScreen::release(); });
  // Every update of the window is timed for the crash reporter's slow-frame breadcrumb.
  new platform::async::FrameTimingMonitor(context.view()->window(), hooks);
  setAssetDirectory(context.assetDirectory());
  // Temporary photos of a run that was killed belong to no screen or job of this one; at the end
  // of this run nothing needs its own any more.
  platform::device::clearTemporaryFolder(platform::device::SystemDirectories());
  if (QCoreApplication* app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit,
                     [] { platform::device::clearTemporaryFolder(platform::device::SystemDirectories()); });
  // Closing the window while photos upload asks first.
  new CloseWhileUploading(context.view()->window(), context.view());
  platform::async::detach(runStartUp(context, stopwatch));
  return 0;
}

}  // namespace dorv::core
