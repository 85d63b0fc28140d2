#include "core/app/app_main.h"

#include <QDir>

#include <cstdio>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "core/app/dorv_app.h"
#include "core/app/startup_error_screen.h"
#include "core/app/toolkit_errors.h"
#include "core/auth/auth_state.h"
#include "core/config/app_config.h"
#include "core/diagnostics/analytics.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/navigation/app_recovery.h"
#include "core/platform/assets.h"
#include "core/platform/backend_client.h"
#include "platform/device/preferences_store.h"
#include "core/services/presence_service.h"
#include "core/session/session_rescue.h"
#include "core/session/session_root.h"
#include "platform/async/completer.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/timeout.h"
#include "platform/engine/engine_api.h"
#include "platform/engine/plugin_channels.h"

namespace dorv::core {

using namespace std::chrono_literals;
namespace engine = platform::engine;

namespace {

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
    co_return;
  }

  SessionRescue::start(store, AuthSession::instance().currentUid());
  CrashReporter::instance().init(store);
  Analytics::instance().init(store);
  // The system bars follow "dorv_theme_mode"; a desktop window has none to style.

  SessionRoot::Options options;
  options.store = store;
  options.child = [] { return new DorvApp; };
  putOnScreen(view, new SessionRoot(std::move(options)));

  context.addPostFrameCallback([stopwatch] { Analytics::instance().markReady(stopwatch->elapsed()); });
  context.scheduleFrame();
  // The date formats of every language come with ICU's built-in data: nothing to install.
  FirestoreResilienceService::instance().start();
}

}  // namespace

void installErrorHooks() {
  setToolkitErrorHandler([](std::exception_ptr error, const QString& details) {
    CrashReporter::instance().recordToolkitError(error, details);
    AppRecovery::recoverFromNavigationError(error);
  });
  platform::async::setUncaughtErrorHandler([](std::exception_ptr error) {
    CrashReporter::instance().recordError(error, {}, QStringLiteral("uncaught_error"), true);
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
  AuthSession::instance().follow(backend.auth());
}

int appMain(engine::EngineContext& context) {
  auto stopwatch = std::make_shared<QElapsedTimer>();
  stopwatch->start();
  gPreviousMessageHandler = qInstallMessageHandler(dropDebugOutput);
  installErrorHooks();
  static platform::async::DelegatingFrameHooks hooks(
      [&context](std::function<void()> fn) { context.addPostFrameCallback(std::move(fn)); },
      [&context] { context.scheduleFrame(); });
  platform::async::setFrameHooks(&hooks);
  setAssetDirectory(context.assetDirectory());
  platform::async::detach(runStartUp(context, stopwatch));
  return 0;
}

}  // namespace dorv::core
