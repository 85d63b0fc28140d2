/*
 * Fills the handles the accounts screens run on and turns them into the environment of the sign-in
 * repository. AccountsBackend::process() holds one shared set and runs the connector while its
 * auth pointer is null, so a call made before the backend is open leads to another try later.
 * connectProgramBackend keeps optional handles that already have a value, and environment() copies
 * the set into an AuthEnvironment. When the application quits, disconnectProgramBackend clears the
 * borrowed pointers before the database stack ends.
 */
#include "features/auth/accounts_backend.h"

#include <QCoreApplication>
#include <QUrl>

#include <memory>

#include "core/analytics/analytics.h"
#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"
#include "core/data/database_provider.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/localization/app_strings.h"
#include "core/services/security_event_reporter.h"
#include "dorv/build_settings.h"
#include "features/auth/data/windows_google_auth.h"
#include "platform/async/scheduler.h"
#include "platform/device/url_launcher.h"

namespace dorv::auth {

namespace {
// Kept inside a function so that it exists before its first use, even when setConnector runs
// during the static initialization of another source file.
std::function<bool(AccountsBackend&)>& connector() {
  static std::function<bool(AccountsBackend&)> fn;
  return fn;
}

// One launcher for the whole process: disconnectProgramBackend recognises it by its address.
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

AuthEnvironment AccountsBackend::environment(core::OpenedOnFirstUse<platform::docdb::Database> db) const {
  AuthEnvironment env;
  env.auth = auth;
  env.db = std::move(db);
  // Without a launcher googleCredential stays empty, and the repository answers a Google sign-in
  // with AuthProviderUnavailableFailure.
  if (launcher) {
    // The relay is made on the first sign-in with Google: its site (by default the embedded web
    // server, which starts listening when its address is first asked for) is read then.
    auto relay = std::make_shared<std::shared_ptr<WindowsGoogleAuth>>();
    // The lambda's captures are const and a std::function can be copied, so the relay sits behind
    // a second shared_ptr: the copies share one slot, and later sign-ins reuse the object made by
    // the first.
    env.googleCredential = [relay, site = relayBase, launcher = launcher, scheduler = scheduler,
                            registerAttempt = registerRelayAttempt, language = language] {
      if (!*relay) {
        *relay = std::make_shared<WindowsGoogleAuth>(site ? site() : QUrl(), *launcher,
                                                     scheduler ? *scheduler : platform::async::defaultScheduler(),
                                                     registerAttempt);
        (*relay)->setLanguage(language);
      }
      return (*relay)->credential();
    };
  }
  env.noteSignInAttempt = noteSignInAttempt;
  env.markSignedOut = markSignedOut;
  env.track = track;
  return env;
}

bool connectProgramBackend(AccountsBackend& handles) {
  core::BackendClient* client = core::BackendClient::instance();
  // No handle has been touched yet, so auth stays null and the next process() runs the connector
  // again.
  if (!client) return false;
  handles.auth = &client->auth();
  if (QCoreApplication::instance())
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { disconnectProgramBackend(AccountsBackend::process()); });
  if (!handles.launcher) handles.launcher = &programLauncher();
  if (!handles.relayBase) {
    const QString relay = qEnvironmentVariable("DORV_SIGN_IN_RELAY_URL");
    // The attempt hook is set only together with the embedded server's address; a relay named by
    // the variable gets none here.
    if (relay.isEmpty()) {
      handles.relayBase = [] { return QUrl(core::programServicesBaseUrl()); };
      if (!handles.registerRelayAttempt) handles.registerRelayAttempt = &core::registerProgramRelayAttempt;
    } else {
      handles.relayBase = [relay] { return QUrl(relay); };
    }
  }
  if (!handles.language) handles.language = [] { return core::AppStrings::locale().languageCode(); };
  if (handles.webSite.isEmpty()) {
    const QString host = qEnvironmentVariable("DORV_WEB_HOST");
    handles.webSite = QUrl(QStringLiteral("https://") + (host.isEmpty() ? QString::fromLatin1(build::kWebHost) : host));
  }
  if (!handles.noteSignInAttempt)
    handles.noteSignInAttempt = [] { core::CrashReporter::instance().noteSignInAttempt(); };
  if (!handles.markSignedOut) handles.markSignedOut = [] { return core::CrashReporter::instance().markSignedOut(); };
  if (!handles.track)
    handles.track = [](const QString& event, const QVariantMap& parameters) {
      // Only the "key" entry is passed on. The repository's sign_in event puts the provider's name
      // there.
      core::Analytics::instance().track(event, parameters.value(QStringLiteral("key")).toString());
    };
  if (!handles.grantConsent) handles.grantConsent = [] { return core::Analytics::instance().grantConsent(); };
  if (!handles.recordLoginSuccess)
    handles.recordLoginSuccess = [] { core::SecurityEventReporter::instance().recordLoginSuccess(); };
  if (!handles.recordLoginFailure)
    handles.recordLoginFailure = [](const QString& reason, bool high) {
      core::SecurityEventReporter::instance().recordLoginFailure(reason, high);
    };
  return true;
}

void disconnectProgramBackend(AccountsBackend& handles) {
  // A launcher handed in from elsewhere is left in place.
  if (handles.launcher == &programLauncher()) handles.launcher = nullptr;
  handles.auth = nullptr;
  core::ProgramHandles::disconnect();
}

}  // namespace dorv::auth
