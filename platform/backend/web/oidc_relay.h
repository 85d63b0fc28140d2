// The relay page's side of an OpenID Connect identity provider: its discovery document and key
// set, the authorization request of one sign-in (code flow with PKCE S256, a state and a nonce of
// its own) and the exchange of the code the provider returns for an ID token, which is verified
// before anything is handed on. Every address it talks to is HTTPS, or HTTP to this machine's
// loopback only; the client secret goes to the token endpoint and nowhere else.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/backend/accounts/oidc_token.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace dorv::platform::modules {
class HttpAccess;
}
namespace dorv::platform::backend::accounts {
class AccountService;
}

namespace dorv::platform::backend::web {

// What the backend knows of one provider it is a client of.
struct OidcClient {
  accounts::OidcProvider provider;
  QByteArray clientSecret;
  // From the discovery document.
  QUrl authorizationEndpoint;
  QUrl tokenEndpoint;
  QUrl jwksUri;
};

// Whether the backend may send a request (with a code or a secret) to `url`: https, or http to a
// loopback address.
bool isFetchableUrl(const QUrl& url);

// The PKCE challenge of a verifier: base64url(SHA-256(verifier)), without padding.
QString pkceChallenge(const QString& verifier);

class OidcRelay final : public QObject {
 public:
  // The requests to the provider end after this long.
  static constexpr int kRequestTimeoutMs = 10000;
  // A token naming a key id the set lacks fetches the set again at most this often.
  static constexpr qint64 kKeyRefetchIntervalMs = 30 * 1000;

  OidcRelay(accounts::AccountService& accounts, OidcClient client, QObject* parent = nullptr);
  ~OidcRelay() override;

  const OidcClient& client() const { return client_; }

  // Reads the discovery document of the issuer and the key set it names (stored with the
  // accounts, for every process of a shared store); `done` gets an empty text on success, else
  // what went wrong.
  void discover(std::function<void(const QString& error)> done);

  // The provider's authorization address for one sign-in.
  QUrl authorizationUrl(const QString& redirectUri, const QString& state, const QString& nonce,
                        const QString& codeVerifier) const;

  // Exchanges `code` at the token endpoint and verifies the ID token it answers with (its nonce
  // must be `nonce`). `done` gets the ID token, or none with an OAuth error code for the program:
  // "temporarily_unavailable" when the provider cannot be reached or answers nonsense,
  // "invalid_token" when its token does not pass.
  void exchange(const QString& code, const QString& redirectUri, const QString& codeVerifier, const QString& nonce,
                std::function<void(std::optional<QString> idToken, const QString& error)> done);

 private:
  using Answer = std::function<void(int status, const QByteArray& body)>;
  void get(const QUrl& url, Answer answer);
  void post(const QUrl& url, const QByteArray& form, Answer answer);
  void send(int operation, const QUrl& url, const QByteArray& body, Answer answer);
  void fetchKeys(std::function<void(const QString& error)> done);
  void verify(const QString& idToken, const QString& nonce,
              const std::function<void(std::optional<QString> idToken, const QString& error)>& done, bool refetched);

  accounts::AccountService& accounts_;
  OidcClient client_;
  std::unique_ptr<modules::HttpAccess> http_;
  qint64 lastKeyFetchMs_ = 0;
  // Answers of the provider that come after the relay is gone find it ended.
  async::LifetimeGuard lifetime_;
};

}  // namespace dorv::platform::backend::web
