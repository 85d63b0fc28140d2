/*
 * Signs a user in through an OpenID Connect provider, as the client that trades an authorization
 * code for a checked ID token. discover fills the endpoints in client_ and goes on to fetchKeys,
 * which stores the provider's key set through accounts_. authorizationUrl and exchange read those
 * endpoints, so they need them filled first. exchange posts the code and passes the returned token
 * to verify, which checks it against the stored keys and may fetch them once more. Every request
 * goes through send, and results arrive in callbacks that check a lifetime token before they touch
 * the relay.
 */
#include "platform/backend/web/oidc_relay.h"

#include "platform/backend/accounts/account.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/modules/network.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>

namespace dorv::platform::backend::web {

namespace {

constexpr qsizetype kMaxAnswer = 256 * 1024;

// None for a body over the limit, for malformed JSON and for a top-level array or other
// non-object. Callers handle none as an unreadable answer, whatever the HTTP status was.
std::optional<QJsonObject> jsonObject(const QByteArray& body) {
  if (body.size() > kMaxAnswer) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

bool isLoopbackHost(const QString& host) {
  const auto info = modules::addressInfo(host);
  return host == QLatin1String("localhost") || (info && info->loopback);
}

}  // namespace

bool isFetchableUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

// The S256 method of PKCE: the 32-byte digest becomes 43 base64url characters without padding. The
// verifier must be plain ASCII, since toLatin1 cannot keep characters outside Latin-1.
QString pkceChallenge(const QString& verifier) {
  return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

OidcRelay::OidcRelay(accounts::AccountService& accounts, OidcClient client, QObject* parent)
    : QObject(parent), accounts_(accounts), client_(std::move(client)) {}

// Ends the tokens before the members are destroyed, so an answer that still arrives stops at its
// alive check.
OidcRelay::~OidcRelay() { lifetime_.end(); }

// Status 0 with an empty body means that no HTTP answer was had. When the URL is refused or the
// network module gives no access, the callback runs before send returns.
void OidcRelay::send(int operation, const QUrl& url, const QByteArray& body, Answer answer) {
  if (!isFetchableUrl(url)) return answer(0, {});
  if (!http_) http_ = modules::newHttpAccess();
  if (!http_) return answer(0, {});
  modules::HttpCall call;
  call.operation = static_cast<modules::HttpCall::Operation>(operation);
  call.method = operation == int(modules::HttpCall::Operation::Post) ? "POST" : "GET";
  call.url = url;
  call.body = body;
  // A redirect comes back as its own 3xx status instead of being followed, so no request reaches
  // an address that isFetchableUrl has not passed. The callers accept only 200, so it ends as a
  // failure.
  call.redirects = modules::HttpCall::Redirects::Manual;
  call.bypassCache = true;
  call.headers = {qMakePair(QByteArray("Accept"), QByteArray("application/json"))};
  if (call.operation == modules::HttpCall::Operation::Post) {
    call.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    // client_secret_basic: the id and the secret, each form-encoded, as the user and password.
    const QByteArray user = QUrl::toPercentEncoding(client_.provider.clientId);
    const QByteArray password = QUrl::toPercentEncoding(QString::fromUtf8(client_.clientSecret));
    // Encoding each part before joining keeps the first colon the separator: an id "a:b" is sent
    // as "a%3Ab".
    call.headers.append(qMakePair(QByteArray("Authorization"), "Basic " + (user + ':' + password).toBase64()));
  }
  // The callback has to exist before the reply does, so it shares this slot with the timer, and
  // the slot is filled when the call returns.
  auto reply = std::make_shared<std::unique_ptr<modules::HttpReply>>();
  auto finished = [reply, answer]() {
    if (!*reply) return;
    // Moving the reply out empties the slot: a second call returns above, the timer finds nothing
    // to abort, and the answer runs at most once. The reply lives until the callback ends.
    const std::unique_ptr<modules::HttpReply> done = std::move(*reply);
    const int status = done->status();
    const QByteArray body = status ? done->body() : QByteArray();
    answer(status, body);
  };
  *reply = http_->send(call, finished);
  QTimer::singleShot(kRequestTimeoutMs, this, [reply] {
    if (*reply) (*reply)->abort();
  });
}

void OidcRelay::get(const QUrl& url, Answer answer) {
  send(int(modules::HttpCall::Operation::Get), url, {}, std::move(answer));
}

void OidcRelay::post(const QUrl& url, const QByteArray& form, Answer answer) {
  send(int(modules::HttpCall::Operation::Post), url, form, std::move(answer));
}

void OidcRelay::discover(std::function<void(const QString& error)> done) {
  QUrl discovery(client_.provider.issuer);
  QString path = discovery.path();
  // An issuer path "/tenant" gives "/tenant/.well-known/openid-configuration", and an empty path
  // becomes "/" first.
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  discovery.setPath(path + QStringLiteral(".well-known/openid-configuration"));
  if (!isFetchableUrl(discovery))
    return done(QStringLiteral("the issuer %1 is neither https nor http on loopback").arg(client_.provider.issuer));
  const auto alive = lifetime_.token();
  get(discovery, [this, alive, done](int status, const QByteArray& body) {
    if (!alive) return;
    const auto doc = jsonObject(body);
    if (status != 200 || !doc)
      return done(QStringLiteral("the discovery document of %1 could not be read (HTTP %2)")
                      .arg(client_.provider.issuer)
                      .arg(status));
    // The document must be the issuer's own (OpenID Connect Discovery 1.0, 4.3).
    if (doc->value("issuer").toString() != client_.provider.issuer)
      return done(QStringLiteral("the discovery document names another issuer (%1)")
                      .arg(doc->value("issuer").toString().left(200)));
    client_.authorizationEndpoint = QUrl(doc->value("authorization_endpoint").toString());
    client_.tokenEndpoint = QUrl(doc->value("token_endpoint").toString());
    client_.jwksUri = QUrl(doc->value("jwks_uri").toString());
    // A member missing from the document reads as an empty URL, which fails this check too.
    for (const QUrl& url : {client_.authorizationEndpoint, client_.tokenEndpoint, client_.jwksUri})
      if (!isFetchableUrl(url))
        return done(QStringLiteral("the discovery document names an address that is neither https nor http on "
                                   "loopback: %1")
                        .arg(url.toString().left(200)));
    fetchKeys(done);
  });
}

void OidcRelay::fetchKeys(std::function<void(const QString& error)> done) {
  // Noted when the fetch starts, so a failed fetch also counts towards the interval that verify
  // keeps between refetches.
  lastKeyFetchMs_ = accounts_.nowMs();
  const auto alive = lifetime_.token();
  get(client_.jwksUri, [this, alive, done](int status, const QByteArray& body) {
    if (!alive) return;
    const auto doc = jsonObject(body);
    if (status != 200 || !doc || !doc->value("keys").isArray())
      return done(
          QStringLiteral("the key set of %1 could not be read (HTTP %2)").arg(client_.provider.issuer).arg(status));
    try {
      accounts_.storeProviderKeys(client_.provider.issuer, *doc);
    } catch (const std::exception& e) {
      return done(QStringLiteral("the key set could not be stored: %1").arg(QString::fromUtf8(e.what())));
    }
    done({});
  });
}

QUrl OidcRelay::authorizationUrl(const QString& redirectUri, const QString& state, const QString& nonce,
                                 const QString& codeVerifier) const {
  QUrl url = client_.authorizationEndpoint;
  // Starts from the endpoint's own query, so parameters it already carries are kept.
  QUrlQuery query(url);
  query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
  query.addQueryItem(QStringLiteral("client_id"), client_.provider.clientId);
  query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
  query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid email profile"));
  query.addQueryItem(QStringLiteral("state"), state);
  query.addQueryItem(QStringLiteral("nonce"), nonce);
  // Only the hash passes through the browser. The verifier itself goes to the token endpoint in
  // exchange, which must be given the same one, along with the same redirect URI and nonce.
  query.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(codeVerifier));
  query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
  url.setQuery(query);
  return url;
}

void OidcRelay::exchange(const QString& code, const QString& redirectUri, const QString& codeVerifier,
                         const QString& nonce,
                         std::function<void(std::optional<QString> idToken, const QString& error)> done) {
  QUrlQuery form;
  form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
  form.addQueryItem(QStringLiteral("code"), code);
  form.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
  form.addQueryItem(QStringLiteral("code_verifier"), codeVerifier);
  QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
  // "+" is a blank in a form; QUrlQuery leaves it unencoded.
  body.replace("+", "%2B");
  const auto alive = lifetime_.token();
  post(client_.tokenEndpoint, body, [this, alive, nonce, done](int status, const QByteArray& answer) {
    if (!alive) return;
    const auto doc = jsonObject(answer);
    // Tested before the refusal below: a 400 with a JSON object is invalid_grant, but a 400 with
    // an HTML page counts as temporary.
    if (status == 0 || status >= 500 || !doc) return done(std::nullopt, QStringLiteral("temporarily_unavailable"));
    // A code used before, or refused otherwise, is answered 400 "invalid_grant".
    if (status != 200) return done(std::nullopt, QStringLiteral("invalid_grant"));
    const QString idToken = doc->value("id_token").toString();
    if (idToken.isEmpty()) return done(std::nullopt, QStringLiteral("temporarily_unavailable"));
    verify(idToken, nonce, done, false);
  });
}

void OidcRelay::verify(const QString& idToken, const QString& nonce,
                       const std::function<void(std::optional<QString> idToken, const QString& error)>& done,
                       bool refetched) {
  // The header is read unverified, only to tell which key the token needs; nothing in it is relied
  // on until verifyOidcIdToken has passed.
  const auto header = accounts::peekJwsHeader(idToken);
  if (!header) return done(std::nullopt, QStringLiteral("invalid_token"));
  std::optional<std::pair<QJsonObject, qint64>> keys;
  try {
    keys = accounts_.providerKeys(client_.provider.issuer);
  } catch (const std::exception&) {
    return done(std::nullopt, QStringLiteral("temporarily_unavailable"));
  }
  // A key the set lacks: the provider may have rotated its keys. The set is fetched again, at most
  // once per interval, so that made-up key ids cost the provider nothing.
  if (!refetched && (!keys || !accounts::hasKeyFor(keys->first, *header)) &&
      accounts_.nowMs() - lastKeyFetchMs_ >= kKeyRefetchIntervalMs) {
    const auto alive = lifetime_.token();
    return fetchKeys([this, alive, idToken, nonce, done](const QString& error) {
      if (!alive) return;
      if (!error.isEmpty()) return done(std::nullopt, QStringLiteral("temporarily_unavailable"));
      // Passing true rules out another fetch, so a key still missing from the new set is left to
      // the verification to judge.
      verify(idToken, nonce, done, true);
    });
  }
  // Reached without a key set when a refetch is not yet due.
  if (!keys) return done(std::nullopt, QStringLiteral("invalid_token"));
  try {
    // The clock is handed over in whole seconds: 1700000000999 ms becomes 1700000000.
    accounts::verifyOidcIdToken(idToken, client_.provider, keys->first, accounts_.nowMs() / 1000, nonce);
  } catch (const accounts::AccountError&) {
    return done(std::nullopt, QStringLiteral("invalid_token"));
  }
  done(idToken, {});
}

}  // namespace dorv::platform::backend::web
