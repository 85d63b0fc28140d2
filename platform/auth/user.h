// The signed-in user as the authentication client reports it, and the credentials it signs in with.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace dorv::platform::auth {

inline constexpr char kGoogleProviderId[] = "google.com";
inline constexpr char kAppleProviderId[] = "apple.com";

// One sign-in method of the account with the profile that provider gave.
struct UserInfo {
  QString providerId;
  QString uid;
  QString email;
  QString displayName;
  QString photoUrl;
  bool operator==(const UserInfo&) const = default;
};

struct UserMetadata {
  std::optional<QDateTime> creationTime;
  std::optional<QDateTime> lastSignInTime;
  bool operator==(const UserMetadata&) const = default;
};

struct User {
  QString uid;
  std::optional<QString> email;
  bool emailVerified = false;
  std::optional<QString> displayName;
  std::optional<QString> photoUrl;
  QList<UserInfo> providerData;
  UserMetadata metadata;
  bool operator==(const User&) const = default;
};

// What a sign-in method proved: for Google the identity token and, when there is one, the
// access token.
struct AuthCredential {
  QString providerId;
  QString idToken;
  std::optional<QString> accessToken;
  bool operator==(const AuthCredential&) const = default;
};

struct GoogleAuthProvider {
  // An empty access token is passed as none.
  static AuthCredential credential(const QString& idToken, const QString& accessToken = {}) {
    return AuthCredential{QString::fromLatin1(kGoogleProviderId), idToken,
                          accessToken.isEmpty() ? std::nullopt : std::optional<QString>(accessToken)};
  }
};

// A provider flow the client would run itself (Apple: "apple.com" with scopes).
struct AuthProvider {
  QString providerId;
  QStringList scopes;
};

struct UserCredential {
  std::optional<User> user;
  std::optional<AuthCredential> credential;
  bool isNewUser = false;
};

}  // namespace dorv::platform::auth
