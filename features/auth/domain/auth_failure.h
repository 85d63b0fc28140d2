// The sign-in methods and the closed family of sign-in failures the screens tell apart by type.
// Each failure keeps the raw error text in `message`; its what() is the type's name followed by
// the message in parentheses.
#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

#include "platform/auth/user.h"

namespace dorv::auth {

enum class AuthProviderKind { google, apple };

// The backend's provider id of the method ("google.com", "apple.com").
QString providerIdOf(AuthProviderKind kind);
// The method of a provider id, or none (e-mail, phone and the like).
std::optional<AuthProviderKind> authProviderKindFromId(const QString& id);
// "google" or "apple": the analytics key.
QString nameOf(AuthProviderKind kind);

class AuthFailure : public std::runtime_error {
 public:
  const QString& message() const { return message_; }
  // "AuthNetworkFailure" and the like.
  virtual QString typeName() const = 0;

 protected:
  AuthFailure(const char* typeName, QString message);

 private:
  QString message_;
};

#define DORV_AUTH_FAILURE(Name)                                                \
  class Name final : public AuthFailure {                                      \
   public:                                                                     \
    explicit Name(QString message) : AuthFailure(#Name, std::move(message)) {} \
    QString typeName() const override { return QStringLiteral(#Name); }        \
  };

DORV_AUTH_FAILURE(AuthUnknownFailure)
DORV_AUTH_FAILURE(AuthCredentialInUseFailure)
DORV_AUTH_FAILURE(AuthTooManyRequestsFailure)
DORV_AUTH_FAILURE(AuthUserDisabledFailure)
DORV_AUTH_FAILURE(AuthProviderUnavailableFailure)
DORV_AUTH_FAILURE(AuthNetworkFailure)
DORV_AUTH_FAILURE(AuthConfigurationFailure)
#undef DORV_AUTH_FAILURE

// An account with this e-mail exists and signs in with the other method; `pendingCredential` is
// the credential that could not be used, to be linked after signing in that other way.
class AuthAccountExistsFailure final : public AuthFailure {
 public:
  AuthAccountExistsFailure(QString message, QString existingProviderId, std::optional<QString> email,
                           std::optional<platform::auth::AuthCredential> pendingCredential)
      : AuthFailure("AuthAccountExistsFailure", std::move(message)),
        existingProviderId(std::move(existingProviderId)),
        email(std::move(email)),
        pendingCredential(std::move(pendingCredential)) {}
  QString typeName() const override { return QStringLiteral("AuthAccountExistsFailure"); }

  QString existingProviderId;
  std::optional<QString> email;
  std::optional<platform::auth::AuthCredential> pendingCredential;
};

}  // namespace dorv::auth
