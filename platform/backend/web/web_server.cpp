#include "platform/backend/web/web_server.h"

#include "platform/async/scheduler.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/accounts/random_text.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/files/object_path.h"
#include "platform/backend/web/file_api.h"
#include "platform/backend/web/loopback_http_server.h"
#include "platform/backend/web/loopback_peer.h"
#include "platform/backend/web/oidc_relay.h"
#include "platform/backend/web/relay_page.h"
#include "platform/backend/web/security_event_log.h"
#include "platform/modules/network.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <vector>

namespace dorv::platform::backend::web {

namespace {

// The status codes this server answers with.
enum class Status : int {
  Ok = 200,
  SeeOther = 303,
  BadRequest = 400,
  Unauthorized = 401,
  Forbidden = 403,
  NotFound = 404,
  MethodNotAllowed = 405,
  PayloadTooLarge = 413,
  UnsupportedMediaType = 415,
  MisdirectedRequest = 421,
  TooManyRequests = 429,
  InternalServerError = 500,
  ServiceUnavailable = 503,
};

constexpr qsizetype kMaxEventBody = 16 * 1024;
constexpr qsizetype kMaxEventType = 100;
constexpr qsizetype kMaxEventDetails = 2000;
constexpr qsizetype kMaxFormBody = 8 * 1024;
// The other routes take no body; a small one is read and ignored.
constexpr qsizetype kMaxIgnoredBody = 8 * 1024;

bool isRelayPath(const QString& path) {
  return path == QLatin1String("/desktop-login/") || path == QLatin1String("/desktop-login");
}

constexpr char kCallbackPath[] = "/desktop-login/callback";

// An error code of the provider, as it goes on to the program: OAuth's own characters only.
QString errorCodeOf(const QString& text) {
  QString out;
  for (const QChar c : text.left(64))
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_')) out.append(c);
  return out.isEmpty() ? QStringLiteral("server_error") : out;
}

QByteArray headerOf(const HttpRequest& request, const QByteArray& name) { return request.header(name); }

QUrlQuery queryOf(const HttpRequest& request) { return QUrlQuery(request.url()); }

// Types a browser may show in the page that opens a download: raster images and the documents the
// program exports. Anything else (HTML, SVG, scripts) would run on the relay page's origin, so it is
// only ever handed over as an attachment.
bool isShownInline(const QByteArray& contentType) {
  static const QByteArrayList kImages = {"image/jpeg", "image/png", "image/gif", "image/webp", "image/bmp"};
  static const QByteArrayList kExports = {"application/pdf", "text/csv",
                                          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"};
  const qsizetype parameters = contentType.indexOf(';');
  const QByteArray type = (parameters < 0 ? contentType : contentType.left(parameters)).trimmed().toLower();
  return kImages.contains(type) || kExports.contains(type);
}

// Form bodies encode blanks as "+", which QUrlQuery leaves alone.
QUrlQuery parseForm(const QByteArray& body) {
  QByteArray b = body;
  b.replace('+', "%20");
  return QUrlQuery(QString::fromUtf8(b));
}

// One value of a query; none when the key is missing or given more than once (an ambiguous
// request is not guessed at).
std::optional<QString> single(const QUrlQuery& query, const QString& key) {
  const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
  if (values.size() != 1) return std::nullopt;
  return values.first();
}

// The language of a sign-in page: the program's ("hl" of the relay address), else the browser's.
QString pageLanguage(const HttpRequest& request) {
  const QString asked = single(QUrlQuery(request.url()), QStringLiteral("hl")).value_or(QString());
  return relayLanguage(asked.left(16) + QLatin1Char(',') + QString::fromLatin1(request.header("Accept-Language")));
}

QByteArray relayErrorHtml(RelayMessage message, const QString& language) {
  return web::relayErrorHtml(relayMessage(message, language), language);
}

}  // namespace

struct WebServer::Reply {
  Status status = Status::Ok;
  QByteArray contentType;
  QByteArray body;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  bool omitBody = false;
  qint64 contentLength = -1;          // when it differs from the body (HEAD, a stream)
  std::shared_ptr<QIODevice> stream;  // the body, read as the client takes it

  static Reply html(Status status, QByteArray body) {
    Reply r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(body);
    // The relay page must not be framed by another site (clickjacking), cached or leak its
    // address (which carries the sign-in state) to other sites.
    r.headers = {{"X-Frame-Options", "DENY"},
                 {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'"},
                 {"Cache-Control", "no-store"},
                 {"Referrer-Policy", "no-referrer"}};
    return r;
  }
  static Reply json(Status status, const QJsonObject& object) {
    Reply r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
  }
  static Reply error(Status status, const QString& message) {
    return json(status, QJsonObject{{"error", QJsonObject{{"code", static_cast<int>(status)}, {"message", message}}}});
  }

  HttpResponse toResponse() const {
    HttpResponse out;
    out.status = static_cast<int>(status);
    out.headers = {{"Content-Type", contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType},
                   {"Content-Length", QByteArray::number(contentLength >= 0 ? contentLength : body.size())},
                   {"X-Content-Type-Options", "nosniff"}};
    for (const auto& [key, value] : headers) out.headers.append({key, value});
    if (!omitBody) {
      out.body = body;
      out.stream = stream;
      out.streamLength = stream ? contentLength : 0;
    }
    return out;
  }
};

bool isValidRelayPort(const QString& text) {
  if (text.isEmpty() || text.size() > 5 || text.startsWith(QLatin1Char('0'))) return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  const int port = text.toInt();
  return port >= 1 && port <= 65535;
}

bool isValidRelayState(const QString& text) {
  if (text.size() < 16 || text.size() > 128) return false;
  for (const QChar c : text) {
    const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                    (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                    (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                    c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('~');
    if (!ok) return false;
  }
  return true;
}

WebServer::WebServer(accounts::AccountService& accounts, files::FileService& files, SecurityEventLog& events,
                     QObject* parent, async::Scheduler* scheduler)
    : QObject(parent),
      accounts_(accounts),
      files_(files),
      events_(events),
      fileApi_(std::make_unique<FileHttpApi>(accounts, files)) {
  auto checkHead = [this](const HttpRequest& head) -> LoopbackHttpServer::HeadVerdict {
    // Before any body: a request that is not for this loopback address, or whose body is larger
    // than its route takes, gets its answer from the head alone.
    const auto peer = modules::addressInfo(head.peer);
    if ((!publicUrl_ && !(peer && peer->loopback)) || !hostIsOurs(head))
      return {0, Reply::error(Status::MisdirectedRequest,
                              QStringLiteral("This server only answers on its loopback address."))
                     .toResponse()};
    const bool relayForm = head.method == "POST" && isRelayPath(head.url().path(QUrl::FullyEncoded));
    const bool event =
        head.method == "POST" && head.url().path(QUrl::FullyEncoded) == QLatin1String("/recordSecurityEvent");
    const bool file = FileHttpApi::handles(head.url().path(QUrl::FullyEncoded));
    const qint64 limit = relayForm ? kMaxFormBody
                         : event   ? kMaxEventBody
                         : file    ? FileHttpApi::kMaxBody
                                   : kMaxIgnoredBody;
    if (head.contentLength <= limit) return {limit, std::nullopt};
    if (relayForm)
      return {0, Reply::html(Status::PayloadTooLarge, relayErrorHtml(RelayMessage::tooLarge, pageLanguage(head)))
                     .toResponse()};
    return {0, Reply::error(Status::PayloadTooLarge, QStringLiteral("Too large.")).toResponse()};
  };
  auto handle = [this](const HttpRequest& request, HttpResponder responder) {
    if (oidc_ && request.url().path(QUrl::FullyEncoded) == QLatin1String(kCallbackPath) && request.method == "GET") {
      try {
        oidcCallback(request, responder);
      } catch (const std::exception&) {
        responder.respond(Reply::error(Status::InternalServerError, QStringLiteral("Internal error")).toResponse());
      }
      return;
    }
    if (FileHttpApi::handles(request.url().path(QUrl::FullyEncoded))) {
      try {
        HttpResponse response = fileApi_->handle(request);
        if (log_ && response.status >= 400)
          log_(QStringLiteral("refused %1 %2 from %3: %4")
                   .arg(QString::fromLatin1(request.method), request.url().path(), request.peer)
                   .arg(response.status));
        responder.respond(std::move(response));
      } catch (const std::exception&) {
        responder.respond(Reply::error(Status::InternalServerError, QStringLiteral("Internal error")).toResponse());
      }
      return;
    }
    Reply reply;
    try {
      reply = route(request);
    } catch (const std::exception&) {
      // A failing store must not take the process down with it; the request simply fails, as
      // one to try again shortly (the store is down or busy), the relay page as a page.
      reply = isRelayPath(request.url().path(QUrl::FullyEncoded))
                  ? Reply::html(Status::ServiceUnavailable,
                                relayErrorHtml(RelayMessage::unavailable, pageLanguage(request)))
                  : Reply::error(Status::ServiceUnavailable, QStringLiteral("Temporarily unavailable"));
      reply.headers.emplace_back("Retry-After", "5");
    }
    responder.respond(reply.toResponse());
  };
  server_ = std::make_unique<LoopbackHttpServer>(scheduler ? *scheduler : async::defaultScheduler(),
                                                 LoopbackHttpServer::Limits{}, std::move(checkHead), std::move(handle));
}

WebServer::~WebServer() = default;

bool WebServer::start(quint16 preferredPort) {
  if (!server_->listen(preferredPort)) return false;
  port_ = server_->port();
  return port_ != 0;
}

void WebServer::servePublic(const QUrl& publicUrl, quint16 listenPort, std::function<void(const QString&)> log) {
  log_ = std::move(log);
  QUrl url = publicUrl;
  url.setPath({});
  url.setQuery(QString());
  url.setFragment({});
  publicUrl_ = url;
  port_ = listenPort;
}

void WebServer::adopt(QTcpSocket* socket) { server_->adopt(socket); }

QString WebServer::baseUrl() const {
  if (publicUrl_) return publicUrl_->toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
  return QStringLiteral("http://127.0.0.1:") + QString::number(port_);
}

int WebServer::connectionCount() const { return server_->connectionCount(); }

qint64 WebServer::peakQueuedBytes() const { return server_->peakQueuedBytes(); }

qint64 WebServer::queuedBytes() const { return server_->queuedBytes(); }

bool WebServer::hostIsOurs(const HttpRequest& request) const {
  const QByteArray host = headerOf(request, "Host").toLower();
  const QByteArray port = QByteArray::number(port_);
  if (host == "127.0.0.1:" + port || host == "localhost:" + port) return true;
  if (!publicUrl_) return false;
  // The public address as clients name it: its host, with its port unless it is the scheme's own.
  const QByteArray publicHost = publicUrl_->host(QUrl::EncodeUnicode).toLower().toLatin1();
  const int defaultPort = publicUrl_->scheme() == QLatin1String("https") ? 443 : 80;
  const int publicPort = publicUrl_->port(defaultPort);
  const QByteArray bracketed = publicHost.contains(':') ? "[" + publicHost + "]" : publicHost;
  return host == bracketed + ":" + QByteArray::number(publicPort) || (publicPort == defaultPort && host == bracketed);
}

WebServer::Reply WebServer::route(const HttpRequest& request) {
  // The Host was checked on the head.
  Reply reply;
  const QString path = request.url().path(QUrl::FullyEncoded);
  const QByteArray& method = request.method;
  if (isRelayPath(path)) {
    if (method == "GET")
      reply = relayGet(request);
    else if (method == "POST")
      reply = relayPost(request);
    else
      reply = Reply::error(Status::MethodNotAllowed, QStringLiteral("Method not allowed"));
  } else if (path.startsWith(QLatin1String("/v0/b/"))) {
    if (method == "GET" || method == "HEAD")
      reply = download(request, method == "HEAD");
    else
      reply = Reply::error(Status::MethodNotAllowed, QStringLiteral("Method not allowed"));
  } else if (path == QLatin1String("/recordSecurityEvent")) {
    if (method == "POST")
      reply = recordSecurityEvent(request);
    else
      reply = Reply::error(Status::MethodNotAllowed, QStringLiteral("Method not allowed"));
  } else {
    reply = Reply::error(Status::NotFound, QStringLiteral("Not found"));
  }
  return reply;
}

// --- the sign-in relay ---------------------------------------------------------------------------

// The sign-in pages serve the browser of the user this program runs as: another user of the
// machine, who can read the address the browser was opened on, gets no form and posts none. Asked
// only of requests that name a registered attempt or a pending form, so that made-up requests
// cost no look at the system's tables.
WebServer::Reply WebServer::otherUsersRelay(const QString& language) {
  return Reply::html(Status::Forbidden, relayErrorHtml(RelayMessage::otherUser, language));
}

void WebServer::registerRelayAttempt(quint16 port, const QString& state) {
  const qint64 now = accounts_.nowMs();
  relayAttempts_.removeIf(
      [&](const RelayAttempt& a) { return a.expiresAtMs <= now || (a.client.isEmpty() && a.port == port); });
  while (relayAttempts_.size() >= kMaxRelayAttempts) relayAttempts_.removeFirst();
  relayAttempts_.append(RelayAttempt{{}, port, state, now + kRelayFormLifetimeMs});
}

bool WebServer::registerRelayAttempt(const QHostAddress& client, quint16 port, const QString& state) {
  if (!isValidRelayState(state) || port == 0) return false;
  // An IPv4 client reached over an IPv6 socket counts as its IPv4 address.
  bool isV4 = false;
  const quint32 v4 = client.toIPv4Address(&isV4);
  const QString address = isV4 ? QHostAddress(v4).toString() : client.toString();
  const qint64 now = accounts_.nowMs();
  relayAttempts_.removeIf(
      [&](const RelayAttempt& a) { return a.expiresAtMs <= now || (a.client == address && a.port == port); });
  qsizetype ofAddress = 0;
  for (const RelayAttempt& a : std::as_const(relayAttempts_)) ofAddress += a.client == address ? 1 : 0;
  // An address makes room with its own attempts only; the others' stay until they expire.
  for (qsizetype i = 0; ofAddress >= kMaxRelayAttemptsPerAddress && i < relayAttempts_.size();) {
    if (relayAttempts_[i].client == address) {
      relayAttempts_.removeAt(i);
      --ofAddress;
    } else {
      ++i;
    }
  }
  if (relayAttempts_.size() >= kMaxPublicRelayAttempts) return false;
  relayAttempts_.append(RelayAttempt{address, port, state, now + kRelayFormLifetimeMs});
  return true;
}

bool WebServer::isRegisteredAttempt(quint16 port, const QString& state) {
  const qint64 now = accounts_.nowMs();
  relayAttempts_.removeIf([&](const RelayAttempt& a) { return a.expiresAtMs <= now; });
  // Compared in full, in time that does not depend on where a guessed state differs.
  bool found = false;
  for (const RelayAttempt& a : std::as_const(relayAttempts_)) {
    const QByteArray mine = a.state.toUtf8();
    const QByteArray theirs = state.toUtf8();
    unsigned char diff = mine.size() == theirs.size() ? 0 : 1;
    for (qsizetype i = 0; i < std::min(mine.size(), theirs.size()); ++i)
      diff |= static_cast<unsigned char>(mine[i] ^ theirs[i]);
    found = found || (a.port == port && diff == 0);
  }
  return found;
}

std::optional<QString> WebServer::newRelayForm(quint16 port, const QString& state, const QString& language) {
  const qint64 now = accounts_.nowMs();
  auto oldestOfAttempt = relayForms_.end();
  int ofAttempt = 0;
  for (auto it = relayForms_.begin(); it != relayForms_.end();) {
    if (it->expiresAtMs <= now) {
      it = relayForms_.erase(it);
      continue;
    }
    if (it->port == port && it->state == state) {
      ++ofAttempt;
      if (oldestOfAttempt == relayForms_.end() || it->serial < oldestOfAttempt->serial) oldestOfAttempt = it;
    }
    ++it;
  }
  // Only the attempt's own forms make room; those of other attempts stay until they expire. On a
  // shared server every form belongs to an announced attempt, and those are bounded per address,
  // so the forms are bounded by the attempts and no total of them turns anyone away.
  const qsizetype totalLimit =
      publicUrl_ ? qsizetype(kMaxPublicRelayAttempts) * kMaxRelayFormsPerAttempt : kMaxPendingRelayForms;
  if (oldestOfAttempt != relayForms_.end() &&
      (ofAttempt >= kMaxRelayFormsPerAttempt || relayForms_.size() >= totalLimit))
    relayForms_.erase(oldestOfAttempt);
  if (relayForms_.size() >= totalLimit) return std::nullopt;
  const QString nonce = accounts::newNonce();
  relayForms_.insert(nonce, PendingRelay{port, state, now + kRelayFormLifetimeMs, nextFormSerial_++, {}, {}, language});
  return nonce;
}

WebServer::Reply WebServer::relayGet(const HttpRequest& request) {
  const QUrlQuery query = queryOf(request);
  const auto port = single(query, QStringLiteral("port"));
  const auto state = single(query, QStringLiteral("state"));
  const QString language = pageLanguage(request);
  if (!port || !state || !isValidRelayPort(*port) || !isValidRelayState(*state))
    return Reply::html(Status::BadRequest, relayErrorHtml(RelayMessage::invalidRequest, language));
  // Only attempts a program announced (this one directly, a shared server's clients over their
  // connections): any other request makes no form and holds no place.
  if (!isRegisteredAttempt(static_cast<quint16>(port->toUInt()), *state))
    return Reply::html(Status::NotFound, relayErrorHtml(RelayMessage::unknownAttempt, language));
  if (!publicUrl_ && !isFromThisUser(request)) return otherUsersRelay(language);
  if (oidc_) return oidcAuthorize(static_cast<quint16>(port->toUInt()), *state, language);
  const std::optional<QString> form = newRelayForm(static_cast<quint16>(port->toUInt()), *state, language);
  if (!form) return Reply::html(Status::ServiceUnavailable, relayErrorHtml(RelayMessage::tooManyAttempts, language));
  return Reply::html(Status::Ok,
                     relayPageHtml(accounts_.relayIdentities(), *form, {}, {}, {}, demoAccounts_, language));
}

void WebServer::setOidcRelay(std::unique_ptr<OidcRelay> relay) { oidc_ = std::move(relay); }

QString WebServer::oidcRedirectUri() const { return baseUrl() + QLatin1String(kCallbackPath); }

WebServer::Reply WebServer::oidcAuthorize(quint16 port, const QString& state, const QString& language) {
  const std::optional<QString> key = newRelayForm(port, state, language);
  if (!key) return Reply::html(Status::ServiceUnavailable, relayErrorHtml(RelayMessage::tooManyAttempts, language));
  PendingRelay& pending = relayForms_[*key];
  // Every authorization request of one attempt asks for the same nonce, which the program
  // recognises its token by; the first token with it signs in, and it is used up then.
  pending.nonce = accounts::relayAttemptNonce(state);
  pending.codeVerifier =
      accounts::randomText(64, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"));
  accounts_.issueOidcNonce(pending.nonce, pending.expiresAtMs);
  Reply reply = Reply::html(Status::SeeOther, {});
  reply.headers.emplace_back("Location",
                             oidc_->authorizationUrl(oidcRedirectUri(), *key, pending.nonce, pending.codeVerifier)
                                 .toString(QUrl::FullyEncoded)
                                 .toLatin1());
  return reply;
}

void WebServer::oidcCallback(const HttpRequest& request, HttpResponder responder) {
  const QUrlQuery query = queryOf(request);
  const auto key = single(query, QStringLiteral("state"));
  const auto found = key ? relayForms_.constFind(*key) : relayForms_.constEnd();
  if (found == relayForms_.constEnd() || found->expiresAtMs <= accounts_.nowMs() || found->codeVerifier.isEmpty()) {
    responder.respond(
        Reply::html(Status::BadRequest, relayErrorHtml(RelayMessage::usedAnswer, pageLanguage(request))).toResponse());
    return;
  }
  // Each authorization answer is taken once: a replayed callback finds nothing.
  const PendingRelay pending = *found;
  relayForms_.remove(*key);
  const auto back = [port = pending.port, state = pending.state](QUrlQuery answer) {
    answer.addQueryItem(QStringLiteral("state"), state);
    QUrl target(QStringLiteral("http://127.0.0.1/"));
    target.setPort(port);
    target.setQuery(answer);
    Reply reply = Reply::html(Status::SeeOther, {});
    reply.headers.emplace_back("Location", target.toString(QUrl::FullyEncoded).toLatin1());
    return reply.toResponse();
  };
  if (const auto error = single(query, QStringLiteral("error"))) {
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("error"), errorCodeOf(*error));
    responder.respond(back(answer));
    return;
  }
  const auto code = single(query, QStringLiteral("code"));
  if (!code || code->isEmpty() || code->size() > 2048) {
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("error"), QStringLiteral("invalid_request"));
    responder.respond(back(answer));
    return;
  }
  oidc_->exchange(*code, oidcRedirectUri(), pending.codeVerifier, pending.nonce,
                  [responder, back](std::optional<QString> idToken, const QString& error) mutable {
                    QUrlQuery answer;
                    if (idToken)
                      answer.addQueryItem(QStringLiteral("idToken"), *idToken);
                    else
                      answer.addQueryItem(QStringLiteral("error"), error);
                    responder.respond(back(answer));
                  });
}

WebServer::Reply WebServer::relayPost(const HttpRequest& request) {
  // With a provider there are no local accounts to pick.
  if (oidc_) return Reply::error(Status::NotFound, QStringLiteral("Not found"));
  if (request.body.size() > kMaxFormBody)
    return Reply::html(Status::PayloadTooLarge, relayErrorHtml(RelayMessage::tooLarge, pageLanguage(request)));
  const QUrlQuery form = parseForm(request.body);
  const auto nonce = single(form, QStringLiteral("form"));
  const auto choice = single(form, QStringLiteral("account"));
  if (!nonce || !choice || !relayForms_.contains(*nonce) || relayForms_.value(*nonce).expiresAtMs <= accounts_.nowMs())
    return Reply::html(Status::BadRequest, relayErrorHtml(RelayMessage::expiredForm, pageLanguage(request)));
  const PendingRelay pending = relayForms_.value(*nonce);
  if (!publicUrl_ && !isFromThisUser(request)) return otherUsersRelay(pending.language);

  QUrlQuery answer;
  if (*choice == QLatin1String("deny")) {
    relayForms_.remove(*nonce);
    answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    answer.addQueryItem(QStringLiteral("state"), pending.state);
  } else {
    QString subject = *choice;
    if (*choice == QLatin1String("new")) {
      const QString name = single(form, QStringLiteral("name")).value_or(QString());
      const QString email = single(form, QStringLiteral("email")).value_or(QString());
      try {
        subject = accounts_.createRelayIdentity(name, email).subject;
      } catch (const accounts::AccountError& error) {
        // The same form stays usable, so the person can correct what they typed.
        const QString message = relayMessage(
            error.code() == QLatin1String("invalid-argument") && !accounts::isPlausibleEmail(email.trimmed())
                ? RelayMessage::enterEmail
                : RelayMessage::enterName,
            pending.language);
        return Reply::html(Status::BadRequest, relayPageHtml(accounts_.relayIdentities(), *nonce, message, name, email,
                                                             demoAccounts_, pending.language));
      }
    } else if (!accounts_.relayIdentity(subject)) {
      return Reply::html(Status::BadRequest, relayPageHtml(accounts_.relayIdentities(), *nonce,
                                                           relayMessage(RelayMessage::noSuchAccount, pending.language),
                                                           {}, {}, demoAccounts_, pending.language));
    }
    QString token;
    try {
      token = accounts_.issueRelayToken(subject, pending.state);
    } catch (const accounts::AccountError&) {
      relayForms_.remove(*nonce);
      return Reply::html(Status::BadRequest, relayErrorHtml(RelayMessage::answered, pending.language));
    }
    relayForms_.remove(*nonce);
    answer.addQueryItem(QStringLiteral("idToken"), token);
    answer.addQueryItem(QStringLiteral("state"), pending.state);
  }
  QUrl target(QStringLiteral("http://127.0.0.1/"));
  target.setPort(pending.port);
  target.setQuery(answer);
  Reply reply = Reply::html(Status::SeeOther, {});
  reply.headers.emplace_back("Location", target.toString(QUrl::FullyEncoded).toLatin1());
  return reply;
}

// --- downloads -------------------------------------------------------------------------------------

WebServer::Reply WebServer::download(const HttpRequest& request, bool headOnly) {
  // /v0/b/<bucket>/o/<object path, percent-encoded as one segment>
  const QStringList parts = request.url().path(QUrl::FullyEncoded).split(QLatin1Char('/'));
  if (parts.size() != 6 || !parts[0].isEmpty() || parts[4] != QLatin1String("o") || parts[5].isEmpty())
    return Reply::error(Status::NotFound, QStringLiteral("Not found"));
  const QString bucket = QUrl::fromPercentEncoding(parts[3].toLatin1());
  const QString objectPath = QUrl::fromPercentEncoding(parts[5].toLatin1());
  const QUrlQuery query = queryOf(request);
  const auto alt = single(query, QStringLiteral("alt"));
  const auto token = single(query, QStringLiteral("token"));
  if (!alt || *alt != QLatin1String("media") || !token)
    return Reply::error(Status::BadRequest, QStringLiteral("Only media downloads with a token are served."));
  if (!files::isValidObjectPath(objectPath))
    return Reply::error(Status::BadRequest, QStringLiteral("Invalid object path."));
  // The caller, named as the file API names it: some folders' files are served only to a reader
  // their rules admit, whoever holds the URL.
  const QByteArray authorization = headerOf(request, "Authorization");
  if (!authorization.isEmpty() && !authorization.startsWith("Bearer "))
    return Reply::error(Status::Unauthorized, QStringLiteral("Unsupported authorization."));
  std::optional<files::Download> found;
  try {
    found = files_.download(bucket, objectPath, *token, QString::fromLatin1(authorization.mid(7)));
  } catch (const files::StorageServerError& e) {
    if (e.code() == QLatin1String("unauthenticated"))
      return Reply::error(Status::Unauthorized, QStringLiteral("The ID token is not valid."));
    if (log_) log_(QStringLiteral("download refused: ") + objectPath);
    return Reply::error(Status::Forbidden, QStringLiteral("Permission denied."));
  }
  if (!found) return Reply::error(Status::NotFound, QStringLiteral("Not found"));
  auto file = std::make_shared<QFile>(found->filePath);
  if (!file->open(QIODevice::ReadOnly)) return Reply::error(Status::NotFound, QStringLiteral("Not found"));
  Reply reply;
  reply.contentType = found->contentType.toLatin1();
  // Never read whole: the server sends the file a chunk at a time as the client takes it, so
  // readers of a large photo cost it a few chunks each, however slowly they read.
  reply.contentLength = found->size;
  if (!headOnly) reply.stream = std::move(file);
  if (!found->cacheControl.isEmpty()) reply.headers.emplace_back("Cache-Control", found->cacheControl.toLatin1());
  // The uploader chose the type: whatever it is, the file is never a page of this origin.
  reply.headers.emplace_back("Content-Disposition", isShownInline(reply.contentType) ? "inline" : "attachment");
  reply.headers.emplace_back("Content-Security-Policy", "sandbox; default-src 'none'");
  if (headOnly) {
    reply.omitBody = true;
    reply.contentLength = found->size;
  }
  return reply;
}

// --- functions -------------------------------------------------------------------------------------

WebServer::Reply WebServer::recordSecurityEvent(const HttpRequest& request) {
  if (headerOf(request, "X-Dorv-Client").isEmpty())
    return Reply::error(Status::BadRequest, QStringLiteral("Missing client header."));
  if (!headerOf(request, "Content-Type").toLower().startsWith("application/json"))
    return Reply::error(Status::UnsupportedMediaType, QStringLiteral("Expected JSON."));
  if (request.body.size() > kMaxEventBody) return Reply::error(Status::PayloadTooLarge, QStringLiteral("Too large."));
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
  if (parseError.error != QJsonParseError::NoError || !doc.isObject())
    return Reply::error(Status::BadRequest, QStringLiteral("The body must be a JSON object."));
  const QJsonValue type = doc.object().value("type");
  const QJsonValue details = doc.object().value("details");
  if (!type.isString() || type.toString().isEmpty() || type.toString().size() > kMaxEventType ||
      (!details.isUndefined() && !details.isString()) || details.toString().size() > kMaxEventDetails)
    return Reply::error(Status::BadRequest, QStringLiteral("Expected a text \"type\" and a text \"details\"."));

  QString uid;
  const QByteArray authorization = headerOf(request, "Authorization");
  if (!authorization.isEmpty()) {
    if (!authorization.startsWith("Bearer "))
      return Reply::error(Status::Unauthorized, QStringLiteral("Unsupported authorization."));
    try {
      uid = accounts_.verifyAccountToken(QString::fromLatin1(authorization.mid(7))).uid;
    } catch (const accounts::AccountError&) {
      return Reply::error(Status::Unauthorized, QStringLiteral("The ID token is not valid."));
    }
  }
  if (!events_.record(SecurityEvent{accounts_.nowMs(), uid, type.toString(), details.toString()}))
    return Reply::error(Status::TooManyRequests, QStringLiteral("Too many events without sign-in; try again later."));
  return Reply::json(Status::Ok, QJsonObject{{"ok", true}});
}

}  // namespace dorv::platform::backend::web
