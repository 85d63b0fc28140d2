/*
 * Combines values compiled into the build with environment variables, read anew on each call of
 * ofBuild. Nothing is validated while reading; missingOption reports the first gap afterwards.
 */
#include "core/config/app_config.h"

#include <QtGlobal>

namespace dorv::core {

namespace {

// A variable that is set but empty counts as unset, so it cannot blank out a built-in value.
QString option(const char* environmentName, const char* builtIn) {
  const QString fromEnvironment = qEnvironmentVariable(environmentName);
  return fromEnvironment.isEmpty() ? QString::fromLatin1(builtIn) : fromEnvironment;
}

}  // namespace

QString AppVersion::full() { return QStringLiteral("%1+%2").arg(QLatin1String(kName)).arg(kBuildNumber); }

BackendOptions BackendOptions::ofBuild() {
  // The build's settings (cmake/DorvSettings.cmake); the embedded backend accepts any well-formed
  // key of its project.
  BackendOptions o;
  o.apiKey = option("DORV_BACKEND_API_KEY", build::kBackendApiKey);
  o.appId = option("DORV_BACKEND_APP_ID", build::kBackendAppId);
  o.messagingSenderId = option("DORV_BACKEND_MESSAGING_SENDER_ID", build::kBackendSenderId);
  o.projectId = option("DORV_BACKEND_PROJECT_ID", build::kBackendProjectId);
  o.authDomain = option("DORV_BACKEND_AUTH_DOMAIN", build::kBackendAuthDomain);
  o.storageBucket = option("DORV_BACKEND_STORAGE_BUCKET", build::kBackendStorageBucket);
  // Trimming comes after the choice, so a variable of spaces only replaces the built-in address
  // and ends as empty, which selects the embedded backend.
  o.backendUrl = option("DORV_BACKEND_URL", build::kBackendUrl).trimmed();
  return o;
}

// backendUrl is not tested, because empty is a valid choice for it.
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
