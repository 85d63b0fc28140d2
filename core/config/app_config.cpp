#include "core/config/app_config.h"

#include <QtGlobal>

namespace dorv::core {

namespace {

QString option(const char* environmentName, const char* builtIn) {
  const QString fromEnvironment = qEnvironmentVariable(environmentName);
  return fromEnvironment.isEmpty() ? QString::fromLatin1(builtIn) : fromEnvironment;
}

}  // namespace

QString AppVersion::full() { return QStringLiteral("%1+%2").arg(QLatin1String(kName)).arg(kBuildNumber); }

BackendOptions BackendOptions::ofBuild() {
  // The embedded backend accepts any well-formed key of its project; these are the values of the
  // development project.
  BackendOptions o;
  o.apiKey = option("DORV_BACKEND_API_KEY", "AIzaDorvLocalDevelopmentKey0123456789_-");
  o.appId = option("DORV_BACKEND_APP_ID", "1:121000000000:web:d0e1f2a3b4c5d6e7");
  o.messagingSenderId = option("DORV_BACKEND_MESSAGING_SENDER_ID", "121000000000");
  o.projectId = option("DORV_BACKEND_PROJECT_ID", "dorv-local");
  o.authDomain = option("DORV_BACKEND_AUTH_DOMAIN", "dorv-local.firebaseapp.com");
  o.storageBucket = option("DORV_BACKEND_STORAGE_BUCKET", "dorv-local.appspot.com");
  return o;
}

QString BackendOptions::missingOption() const {
  if (apiKey.isEmpty()) return QStringLiteral("apiKey");
  if (appId.isEmpty()) return QStringLiteral("appId");
  if (messagingSenderId.isEmpty()) return QStringLiteral("messagingSenderId");
  if (projectId.isEmpty()) return QStringLiteral("projectId");
  if (authDomain.isEmpty()) return QStringLiteral("authDomain");
  if (storageBucket.isEmpty()) return QStringLiteral("storageBucket");
  return {};
}

}  // namespace dorv::core
