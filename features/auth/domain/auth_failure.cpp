/*
 * Translates sign-in methods to and from their provider ids and builds the text that failures
 * carry. The reverse lookup goes through the forward one, so the two directions cannot drift
 * apart.
 */
#include "features/auth/domain/auth_failure.h"

namespace dorv::auth {

QString providerIdOf(AuthProviderKind kind) {
  return QString::fromLatin1(kind == AuthProviderKind::google ? platform::auth::kGoogleProviderId
                                                              : platform::auth::kAppleProviderId);
}

std::optional<AuthProviderKind> authProviderKindFromId(const QString& id) {
  for (AuthProviderKind kind : {AuthProviderKind::google, AuthProviderKind::apple})
    if (providerIdOf(kind) == id) return kind;
  return std::nullopt;
}

QString nameOf(AuthProviderKind kind) {
  return kind == AuthProviderKind::google ? QStringLiteral("google") : QStringLiteral("apple");
}

// The base is initialised before the member, so the text is built from the message before it is
// moved away.
AuthFailure::AuthFailure(const char* typeName, QString message)
    : std::runtime_error((QString::fromLatin1(typeName) + QLatin1Char('(') + message + QLatin1Char(')')).toStdString()),
      message_(std::move(message)) {}

}  // namespace dorv::auth
