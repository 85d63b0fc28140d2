// The endpoints of the HTTPS functions: build settings, overridable by environment variables.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace dorv::platform::functions {

// The security-event recorder: DORV_SECURITY_EVENTS_URL, else the build setting. The value
// "embedded" (the default) means the backend's own web server, whose base address is given (the
// embedded one's "http://127.0.0.1:<port>", or a shared backend server's); the result then is
// <base>/recordSecurityEvent.
QUrl securityEventsEndpoint(const QString& embeddedBaseUrl);

// The places proxy: DORV_PLACES_PROXY_URL, else the build setting; none when empty (it has no
// embedded counterpart, so the places search is unavailable then).
std::optional<QUrl> placesProxyEndpoint();

}  // namespace dorv::platform::functions
