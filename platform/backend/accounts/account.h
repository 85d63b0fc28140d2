// The accounts the embedded backend keeps, and the error its account operations raise.
#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

namespace dorv::platform::backend::accounts {

// Provider ids of the identity providers an account can be linked with.
inline constexpr char kGoogleProviderId[] = "google.com";
inline constexpr char kAppleProviderId[] = "apple.com";

// One identity provider linked to an account, with the profile the provider gave.
struct ProviderLink {
  QString providerId;
  QString providerUid;
  QString email;
  QString displayName;
  QString photoUrl;
  bool operator==(const ProviderLink&) const = default;
};

struct Account {
  QString uid;  // 20 letters and digits
  QString email;
  bool emailVerified = false;
  QString displayName;
  QString photoUrl;
  qint64 createdAtMs = 0;
  qint64 lastSignInAtMs = 0;
  bool disabled = false;
  QList<ProviderLink> providers;
  bool operator==(const Account&) const = default;
};

struct TokenPair {
  QString idToken;
  QString refreshToken;
  qint64 expiresAtMs = 0;  // when the ID token stops being accepted
};

struct SignInResult {
  Account account;
  TokenPair tokens;
  bool isNewUser = false;
};

// A local identity of the sign-in relay page: the person chose or created it there.
struct RelayIdentity {
  QString subject;
  QString name;
  QString email;
  bool operator==(const RelayIdentity&) const = default;
};

// An account operation refused; `code` is the authentication service's error code
// ("invalid-credential", "user-disabled", ...). For "account-exists-with-different-credential"
// and "credential-already-in-use" `email` names the e-mail concerned.
class AccountError : public std::runtime_error {
 public:
  AccountError(QString code, const QString& message, QString email = {})
      : std::runtime_error(message.toStdString()), code_(std::move(code)), email_(std::move(email)) {}
  const QString& code() const { return code_; }
  const QString& email() const { return email_; }

 private:
  QString code_;
  QString email_;
};

}  // namespace dorv::platform::backend::accounts
