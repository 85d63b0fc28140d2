#include "features/auth/accounts_backend.h"

#include <QCoreApplication>
#include <QUrl>

#include <memory>

#include "core/analytics/analytics.h"
#include "core/backend/program_backend.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/services/security_event_reporter.h"
#include "dorv/build_settings.h"
#include "features/auth/data/windows_google_auth.h"
#include "platform/async/scheduler.h"
#include "platform/device/url_launcher.h"

namespace dorv::auth {

namespace {
std::function<bool(AccountsBackend&)>& connector() {
  static std::function<bool(AccountsBackend&)> fn;
  return fn;
}

platform::device::SystemUrlLauncher& programLauncher() {
  static platform::device::SystemUrlLauncher launcher;
  return launcher;
}
}  // namespace

AccountsBackend& AccountsBackend::process() {
  static AccountsBackend backend;
  if (!backend.auth && connector()) connector()(backend);
  return backend;
}

void AccountsBackend::setConnector(std::function<bool(AccountsBackend&)> fn) { connector() = std::move(fn); }

AuthEnvironment AccountsBackend::environment() const {
  AuthEnvironment env;
  env.auth = auth;
  env.db = db;
  if (launcher) {
    auto relay = std::make_shared<WindowsGoogleAuth>(relayBase, *launcher,
                                                     scheduler ? *scheduler : platform::async::defaultScheduler());
    env.googleCredential = [relay] { return relay->credential(); };
  }
  env.noteSignInAttempt = noteSignInAttempt;
  env.markSignedOut = markSignedOut;
  env.track = track;
  return env;
}

bool connectProgramBackend(AccountsBackend& handles, const QString& dataDirectory) {
  const bool opening = !core::programBackendIsOpen();
  const std::optional<core::ProgramBackend> program = core::openProgramBackend(dataDirectory);
  if (!program) return false;
  if (opening && QCoreApplication::instance())
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { disconnectProgramBackend(AccountsBackend::process()); });
  handles.auth = program->auth;
  handles.db = program->db;
  handles.storage = program->storage;
  if (!handles.launcher) handles.launcher = &programLauncher();
  if (handles.relayBase.isEmpty()) {
    const QString relay = qEnvironmentVariable("DORV_SIGN_IN_RELAY_URL");
    handles.relayBase = QUrl(relay.isEmpty() ? program->servicesBaseUrl : relay);
  }
  if (handles.webSite.isEmpty()) {
    const QString host = qEnvironmentVariable("DORV_WEB_HOST");
    handles.webSite = QUrl(QStringLiteral("https://") + (host.isEmpty() ? QString::fromLatin1(build::kWebHost) : host));
  }
  if (!handles.noteSignInAttempt) handles.noteSignInAttempt = [] { core::CrashReporter::instance().noteSignInAttempt(); };
  if (!handles.markSignedOut) handles.markSignedOut = [] { return core::CrashReporter::instance().markSignedOut(); };
  if (!handles.track)
    handles.track = [](const QString& event, const QVariantMap& parameters) {
      core::Analytics::instance().track(event, parameters.value(QStringLiteral("key")).toString());
    };
  if (!handles.grantConsent) handles.grantConsent = [] { return core::Analytics::instance().grantConsent(); };
  if (!handles.recordLoginSuccess) handles.recordLoginSuccess = [] { core::SecurityEventReporter::instance().recordLoginSuccess(); };
  if (!handles.recordLoginFailure)
    handles.recordLoginFailure = [](const QString& reason, bool high) {
      core::SecurityEventReporter::instance().recordLoginFailure(reason, high);
    };
  return true;
}

void disconnectProgramBackend(AccountsBackend& handles) {
  if (!core::programBackendIsOpen()) return;
  if (handles.launcher == &programLauncher()) handles.launcher = nullptr;
  handles.auth = nullptr;
  handles.db = nullptr;
  handles.storage = nullptr;
  core::closeProgramBackend();
}

}  // namespace dorv::auth
