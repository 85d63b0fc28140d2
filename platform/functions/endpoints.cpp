/*
 * Picks each endpoint from an environment variable or else a build setting, reading the
 * environment anew on every call.
 */
#include "platform/functions/endpoints.h"

#include "dorv/build_settings.h"

namespace dorv::platform::functions {

namespace {
QString setting(const char* variable, const char* built) {
  // A variable set to an empty string counts as unset, so it cannot turn off a built-in address.
  const QString fromEnvironment = qEnvironmentVariable(variable);
  return fromEnvironment.isEmpty() ? QString::fromUtf8(built) : fromEnvironment;
}
}  // namespace

QUrl securityEventsEndpoint(const QString& embeddedBaseUrl) {
  const QString value = setting("DORV_SECURITY_EVENTS_URL", build::kSecurityEventsUrl);
  // The path is appended as it stands, so the base must come without a trailing slash.
  if (value == QLatin1String("embedded")) return QUrl(embeddedBaseUrl + QStringLiteral("/recordSecurityEvent"));
  return QUrl(value);
}

std::optional<QUrl> placesProxyEndpoint() {
  const QString value = setting("DORV_PLACES_PROXY_URL", build::kPlacesProxyUrl);
  if (value.isEmpty()) return std::nullopt;
  return QUrl(value);
}

}  // namespace dorv::platform::functions
