// How errors of the authentication service and of the Google step become AuthFailure kinds, and the
// display name an account is given.
#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

#include "features/auth/domain/auth_failure.h"
#include "platform/auth/auth_exception.h"
#include "platform/auth/user.h"

namespace dorv::auth {

// An error of a platform channel (the Google sign-in plugins): a code and an optional message.
class PlatformChannelError : public std::runtime_error {
 public:
  PlatformChannelError(QString code, std::optional<QString> message)
      : std::runtime_error((code + QLatin1Char(' ') + message.value_or(QString())).toStdString()),
        code(std::move(code)),
        message(std::move(message)) {}
  QString code;
  std::optional<QString> message;
};

// The user's own cancellation of a provider flow.
bool isCancelCode(const QString& code);

// The failure of a backend error for a sign-in or link with `kind`.
std::exception_ptr mapBackendError(const platform::auth::AuthException& error, AuthProviderKind kind);
// The failure of any other error (AuthFailure unchanged, platform errors by their text).
std::exception_ptr mapOtherError(std::exception_ptr error);

// The first non-blank display name of the account or its providers (trimmed), else the e-mail's
// part before "@" unless it is an address of Apple's private relay `appleRelayDomain`, else "Vezad".
QString bestDisplayName(const platform::auth::User& user, const QString& appleRelayDomain);

}  // namespace dorv::auth
