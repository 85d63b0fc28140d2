// The loopback listener of one desktop sign-in attempt: an HTTP listener on 127.0.0.1 only, on a
// port the system assigns, with the connection cap, idle limit and request limits of
// LoopbackHttpServer. Requests are answered one at a time in arrival order; the first request that
// carries "idToken" or "error" together with the attempt's state is the answer, and an "idToken"
// counts only when the token's own "state" claim is the attempt's too, so that a token made for
// another attempt never signs this one in.
//
// The browser is not opened on the relay page itself, whose address holds the state (a command
// line is readable by other local users), but on a one-time address of this listener that sends
// it on to the relay page.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <memory>
#include <optional>

#include "platform/async/completer.h"
#include "platform/backend/web/loopback_http_server.h"

namespace dorv::platform::async {
class Scheduler;
}

namespace dorv::auth {

using RelayAnswer = QMap<QString, QString>;

class RelayListener final : public QObject {
 public:
  // The idle timers of the connections run on `scheduler`.
  RelayListener(QString expectedState, platform::async::Scheduler& scheduler, QObject* parent = nullptr);
  ~RelayListener() override;

  // False when binding failed.
  bool listen();
  quint16 port() const { return server_->port(); }
  QHostAddress address() const { return server_->address(); }
  bool isListening() const { return server_->isListening(); }
  int connectionCount() const { return server_->connectionCount(); }

  // The address to open the browser on: http://127.0.0.1:<port>/start/<one-time secret>, which
  // answers its first request with a redirect to `relay` and is unknown afterwards. It holds
  // nothing of the state. Call after listen().
  QUrl startUrl(const QUrl& relay);

  // The answer's query, or none when the listener closed first.
  platform::async::Task<std::optional<RelayAnswer>> answer() const;
  // Forced: drops open connections and ends the wait with none.
  void close();

  // The confirmation page: `completed` false for an "error" answer.
  static QByteArray confirmationPage(bool completed);
  // The "state" claim of an identity token (a JWT), read without checking the signature (the
  // backend checks it when the token is used); none when the token has no such claim.
  static std::optional<QString> tokenState(const QString& idToken);
  // Whether an identity token was made for the attempt of `state`: the relay page's own tokens
  // carry the state, an identity provider's carry the nonce the relay page derived from it
  // (relayAttemptNonce).
  static bool isTokenOfAttempt(const QString& idToken, const QString& state);

 private:
  struct Pending {
    platform::backend::web::HttpResponder responder;
    QByteArray target;
  };
  void serveNext();

  QString expectedState_;
  std::unique_ptr<platform::backend::web::LoopbackHttpServer> server_;
  QString startPath_;  // empty once used
  QUrl relay_;
  std::deque<Pending> queue_;  // complete requests in arrival order
  bool serving_ = false;
  bool answered_ = false;
  platform::async::Completer<std::optional<RelayAnswer>> done_;
};

}  // namespace dorv::auth
