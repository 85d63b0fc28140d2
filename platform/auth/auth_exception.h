// The error of every authentication call: the service's code and message, and for
// "account-exists-with-different-credential" / "credential-already-in-use" the e-mail concerned and
// the credential that could not be used (so it can be linked after signing in the other way).
#pragma once

#include "platform/auth/user.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace dorv::platform::auth {

class AuthException : public std::runtime_error {
 public:
  AuthException(QString code, const QString& message, std::optional<QString> email = std::nullopt,
                std::optional<AuthCredential> credential = std::nullopt)
      : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
        code_(std::move(code)),
        message_(message),
        email_(std::move(email)),
        credential_(std::move(credential)) {}

  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const std::optional<QString>& email() const { return email_; }
  const std::optional<AuthCredential>& credential() const { return credential_; }

 private:
  QString code_;
  QString message_;
  std::optional<QString> email_;
  std::optional<AuthCredential> credential_;
};

}  // namespace dorv::platform::auth
