#include "features/auth/data/relay_listener.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "core/theme/app_colors.h"
#include "features/auth/data/windows_google_auth.h"
#include "platform/backend/accounts/oidc_token.h"
#include "platform/backend/web/loopback_peer.h"

namespace dorv::auth {

using platform::backend::web::HttpRequest;
using platform::backend::web::HttpResponder;
using platform::backend::web::HttpResponse;
using platform::backend::web::LoopbackHttpServer;

namespace {

// A request head larger than this is no answer of the relay page; neither is a request with a
// body (the page's answer is a GET), which is refused on its head: a socket that announces a
// body and never sends it holds no place of the listener.
constexpr qsizetype kMaxRequestHead = 16 * 1024;
constexpr int kStartSecretLength = 32;

RelayAnswer queryOf(const QByteArray& target) {
  RelayAnswer out;
  const QUrlQuery query(QUrl::fromEncoded(target).query(QUrl::FullyEncoded));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
    if (!out.contains(key)) out.insert(key, value);
  return out;
}

HttpResponse page(int status, const QByteArray& body, QList<QPair<QByteArray, QByteArray>> extra = {}) {
  HttpResponse r;
  r.status = status;
  r.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
  r.headers += extra;
  r.headers += {{"Connection", "close"}, {"Content-Length", QByteArray::number(body.size())}};
  r.body = body;
  return r;
}

}  // namespace

RelayListener::RelayListener(QString expectedState, platform::async::Scheduler& scheduler, QObject* parent)
    : QObject(parent), expectedState_(std::move(expectedState)) {
  LoopbackHttpServer::Limits limits;
  limits.maxHeadBytes = kMaxRequestHead;
  server_ = std::make_unique<LoopbackHttpServer>(
      scheduler, limits,
      [](const HttpRequest& head) {
        // Only the browser of the user this program runs as: another user of the machine, who
        // can read the address the browser was opened on, neither takes it nor answers.
        if (!platform::backend::web::isFromThisUser(head)) return LoopbackHttpServer::HeadVerdict{0, page(403, {})};
        return LoopbackHttpServer::HeadVerdict{0, std::nullopt};
      },
      [this](const HttpRequest& request, HttpResponder responder) {
        queue_.push_back({std::move(responder), request.target});
        serveNext();
      });
}

RelayListener::~RelayListener() { close(); }

bool RelayListener::listen() {
  // The IPv4 loopback address only: no other interface can reach the listener.
  return server_->listen();
}

QUrl RelayListener::startUrl(const QUrl& relay) {
  relay_ = relay;
  startPath_ = QStringLiteral("/start/") + WindowsGoogleAuth::randomString(kStartSecretLength);
  QUrl url(QStringLiteral("http://127.0.0.1") + startPath_);
  url.setPort(port());
  return url;
}

platform::async::Task<std::optional<RelayAnswer>> RelayListener::answer() const { return done_.future(); }

void RelayListener::close() {
  server_->close();
  queue_.clear();
  done_.tryComplete(std::nullopt);
}

bool RelayListener::isTokenOfAttempt(const QString& idToken, const QString& state) {
  if (const std::optional<QString> own = tokenState(idToken)) return constantTimeEquals(*own, state);
  const QStringList parts = idToken.split(QLatin1Char('.'));
  if (parts.size() != 3) return false;
  const auto payload = QByteArray::fromBase64Encoding(
      parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!payload) return false;
  const QJsonValue nonce = QJsonDocument::fromJson(*payload).object().value(QStringLiteral("nonce"));
  return nonce.isString() &&
         constantTimeEquals(nonce.toString(), platform::backend::accounts::relayAttemptNonce(state));
}

std::optional<QString> RelayListener::tokenState(const QString& idToken) {
  const QStringList parts = idToken.split(QLatin1Char('.'));
  if (parts.size() != 3) return std::nullopt;
  const auto payload = QByteArray::fromBase64Encoding(
      parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!payload) return std::nullopt;
  const QJsonDocument claims = QJsonDocument::fromJson(*payload);
  const QJsonValue state = claims.object().value(QStringLiteral("state"));
  if (!state.isString()) return std::nullopt;
  return state.toString();
}

void RelayListener::serveNext() {
  while (!serving_ && !queue_.empty()) {
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    if (!next.responder.isOpen()) continue;
    const RelayAnswer query = queryOf(next.target);
    const bool carriesAnswer = query.contains(QStringLiteral("idToken")) || query.contains(QStringLiteral("error"));
    // The state first: an answer that is not this attempt's is treated like any stray request. A
    // token must have been made for this attempt as well; an "error" answer is taken by its error,
    // and an empty token signs nothing in (the attempt fails for it).
    const QString idToken = query.value(QStringLiteral("idToken"));
    const bool isAnswer =
        !answered_ && carriesAnswer && constantTimeEquals(query.value(QStringLiteral("state")), expectedState_) &&
        (query.contains(QStringLiteral("error")) || idToken.isEmpty() || isTokenOfAttempt(idToken, expectedState_));
    const QString path = QUrl::fromEncoded(next.target).path(QUrl::FullyEncoded);
    const bool isStart = !answered_ && !carriesAnswer && !startPath_.isEmpty() && constantTimeEquals(path, startPath_);

    HttpResponse response = page(404, {});
    if (isAnswer) {
      answered_ = true;
      response = page(200, confirmationPage(!query.contains(QStringLiteral("error"))));
    } else if (isStart) {
      // Used once: whoever comes later learns nothing from this address.
      startPath_.clear();
      response = page(
          303, {}, {{"Location", relay_.toString(QUrl::FullyEncoded).toLatin1()}, {"Referrer-Policy", "no-referrer"}});
    }
    serving_ = true;
    auto finish = [this, isAnswer, query] {
      serving_ = false;
      if (isAnswer) {
        // The answer ends the wait once its page is on its way; later requests are not taken. The
        // waiting attempt resumes on a later turn, outside this connection's signal, since it
        // releases the listener.
        server_->stopListening();
        QMetaObject::invokeMethod(
            this, [this, query] { done_.tryComplete(query); }, Qt::QueuedConnection);
        return;
      }
      QMetaObject::invokeMethod(
          this, [this] { serveNext(); }, Qt::QueuedConnection);
    };
    if (!next.responder.respond(std::move(response), finish)) {
      serving_ = false;
      if (isAnswer) answered_ = false;
    }
  }
}

QByteArray RelayListener::confirmationPage(bool completed) {
  const QString heading = completed ? QStringLiteral("Hotovo") : QStringLiteral("Prihlásenie sa nedokončilo");
  const QString text =
      completed ? QStringLiteral("Si prihlásený. Toto okno môžeš zavrieť a vrátiť sa do Dorvu.")
                : QStringLiteral("Prihlásenie sa nedokončilo. Toto okno môžeš zavrieť a vrátiť sa do Dorvu.");
  const QString mark = completed ? QStringLiteral("&#10004;") : QStringLiteral("&#10006;");
  const QString page =
      QStringLiteral(
          "<!DOCTYPE html><html lang=\"sk\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
          "<title>Dorv</title>"
          "<script>try{history.replaceState(null,'','/');}catch(e){}</script>"
          "<style>body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
          "background:#f7f8fc;font-family:system-ui,sans-serif;color:#1a1c28}"
          ".card{background:#fff;border-radius:20px;padding:32px 40px;text-align:center;"
          "box-shadow:0 8px 30px rgba(0,0,0,.08);max-width:420px}"
          ".mark{font-size:44px;color:%1}h1{margin:8px 0;font-size:24px}p{color:#5a5f73}</style>"
          "</head><body><div class=\"card\"><div class=\"mark\">%2</div><h1>%3</h1><p>%4</p></div>"
          "</body></html>")
          .arg(QColor::fromRgba(completed ? core::kBrandBlue : core::kErrorRed).name(), mark, heading, text);
  return page.toUtf8();
}

}  // namespace dorv::auth
