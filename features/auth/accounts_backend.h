// The authentication client and the device services the accounts screens work with, one set per
// process: start-up fills it (registerAuth), tests hand their own through accountsBackendProvider.
// The document database and the file storage are core's (core/data/database_provider.h).
#pragma once

#include <QUrl>

#include <functional>

#include "core/utils/opened_on_first_use.h"
#include "features/auth/data/auth_environment.h"

namespace dorv::platform::async {
class Scheduler;
}
namespace dorv::platform::device {
class UrlLauncher;
}
namespace dorv::platform::storage {
class Storage;
}

namespace dorv::auth {

struct AccountsBackend {
  platform::auth::AuthClient* auth = nullptr;
  platform::device::UrlLauncher* launcher = nullptr;
  platform::async::Scheduler* scheduler = nullptr;  // null: the default scheduler
  // The site of the desktop sign-in relay page (the embedded backend's web server by default),
  // asked for on the first sign-in with Google.
  std::function<QUrl()> relayBase;
  // The language the relay page speaks: the program's.
  std::function<QString()> language;
  // Registers each sign-in attempt with the relay site before the browser opens (the backend's
  // web server serves the relay page only for attempts it was told of); none for another site.
  std::function<platform::async::Task<void>(quint16 port, const QString& state)> registerRelayAttempt;
  // The product's web site of the terms and the privacy policy ("https://dorv.sk").
  QUrl webSite;
  // Diagnostics hooks handed to the sign-in repository (see AuthEnvironment).
  std::function<void()> noteSignInAttempt;
  std::function<platform::async::Task<void>()> markSignedOut;
  std::function<void(const QString&, const QVariantMap&)> track;
  // Usage-statistics consent (stores "analytics_consent_v1" true).
  std::function<platform::async::Task<void>()> grantConsent;
  // Security events of the login screen: success, and failure with a reason and a high signal.
  std::function<void()> recordLoginSuccess;
  std::function<void(const QString& reason, bool highSignal)> recordLoginFailure;

  // The process's handles; the connector (set by registerAuth) fills them on first use after
  // start-up has opened the backend.
  static AccountsBackend& process();
  static void setConnector(std::function<bool(AccountsBackend&)> connector);
  // The repository's environment built from these handles and the database (the Google step
  // through the relay).
  AuthEnvironment environment(core::OpenedOnFirstUse<platform::docdb::Database> db) const;
};

// Fills `backend` from the embedded backend. False while start-up has not opened the backend yet.
bool connectProgramBackend(AccountsBackend& backend);
// Empties `backend`'s handles and ends the database stack; at the end of the program, before the
// embedded backend goes.
void disconnectProgramBackend(AccountsBackend& backend);

}  // namespace dorv::auth
