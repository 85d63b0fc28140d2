// What the sign-in repository is given: the authentication and database clients, the Google
// credential step (the desktop relay), the settings it reads and the diagnostics it feeds. The
// diagnostics are hooks so that the crash reporter and the analytics queue plug in where start-up
// has them; each defaults to nothing.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "core/utils/opened_on_first_use.h"
#include "platform/async/task.h"
#include "platform/auth/user.h"

namespace dorv::platform::auth {
class AuthClient;
}
namespace dorv::platform::docdb {
class Database;
}

namespace dorv::auth {

struct AuthEnvironment {
  platform::auth::AuthClient* auth = nullptr;
  // Opened when first read (see AccountsBackend).
  core::OpenedOnFirstUse<platform::docdb::Database> db;
  // A Google credential, or none when the user cancelled.
  std::function<platform::async::Task<std::optional<platform::auth::AuthCredential>>()> googleCredential;

  // Apple's private relay addresses end with this domain (overridable by DORV_APPLE_RELAY_DOMAIN).
  QString appleRelayDomain = defaultAppleRelayDomain();
  QString appVersion = QStringLiteral("1.12.25");
  // The operating system's name in lower case ("windows", "linux").
  QString appPlatform = defaultAppPlatform();
  // The device clock (creation times of new user documents).
  std::function<QDateTime()> now;

  std::function<void()> noteSignInAttempt;
  std::function<platform::async::Task<void>()> markSignedOut;
  std::function<void(const QString& event, const QVariantMap& parameters)> track;

  static QString defaultAppleRelayDomain();
  static QString defaultAppPlatform();
};

}  // namespace dorv::auth
