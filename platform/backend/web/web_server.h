// The embedded backend's web server on 127.0.0.1 (the port it is asked for when that is free, else
// one the system assigns): the desktop
// sign-in relay page, file downloads by download URL, the file service for storage clients of
// other machines (file_api.h) and the HTTPS function
// "recordSecurityEvent". It serves nothing else: no directory listing, no other paths, and every
// parameter is checked before use. Requests whose Host is not this loopback address are refused,
// so that a web page cannot reach the server through a rebound DNS name; that, and the size of a
// body, are checked on the request's head, before any body is read. The connections themselves
// (their cap, idle limit and the request parser) are those of LoopbackHttpServer.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace dorv::platform::backend::accounts {
class AccountService;
}
namespace dorv::platform::backend::files {
class FileService;
}

namespace dorv::platform::async {
class Scheduler;
}

namespace dorv::platform::backend::web {

class FileHttpApi;
class LoopbackHttpServer;
class HttpResponder;
class OidcRelay;
class SecurityEventLog;
struct HttpRequest;

class WebServer final : public QObject {
 public:
  // The idle timers run on `scheduler` (default: the process-wide one when the server is made).
  WebServer(accounts::AccountService& accounts, files::FileService& files, SecurityEventLog& events,
            QObject* parent = nullptr, async::Scheduler* scheduler = nullptr);
  ~WebServer() override;

  // Binds to 127.0.0.1 on `preferredPort` when it is free, else on a system-assigned port; false
  // when binding failed.
  bool start(quint16 preferredPort = 0);
  // The web server of a backend server program: it does not listen itself but serves the
  // connections handed to it (adopt), from any peer, and answers requests whose Host is the
  // authority of `publicUrl` (the address its clients use) or 127.0.0.1:`listenPort`.
  // `log` hears one line per refused file request (never a token).
  void servePublic(const QUrl& publicUrl, quint16 listenPort, std::function<void(const QString&)> log = {});
  // The relay page's local accounts on a server others reach: its page says in a banner that
  // anyone can sign in as anyone.
  void setDemoAccounts(bool demo) { demoAccounts_ = demo; }
  // The Google sign-in through an OpenID Connect provider instead of the local accounts: the page
  // sends the browser to the provider (code flow with PKCE), whose answer comes back to
  // "/desktop-login/callback"; only a verified ID token goes on to the program's listener.
  void setOidcRelay(std::unique_ptr<OidcRelay> relay);
  // The address the provider sends the browser back to (register it with the provider).
  QString oidcRedirectUri() const;
  // Serves a connection accepted by the backend server program's listener; takes ownership.
  void adopt(QTcpSocket* socket);
  quint16 port() const { return port_; }
  // "http://127.0.0.1:<port>", or the public address of a server started with one.
  QString baseUrl() const;

  // The connections held now (tests count them).
  int connectionCount() const;
  // The most answer bytes the server held at once for its connections (downloads are streamed,
  // so this stays a few chunks per reader however large the files and slow the readers).
  qint64 peakQueuedBytes() const;
  qint64 queuedBytes() const;

  // A sign-in attempt of this program (its listener's port and its state), registered before the
  // browser is opened on the relay page: the page makes forms only for registered attempts and
  // answers any other with 404, so that made-up page requests hold no place at all. An attempt
  // stays registered for kRelayFormLifetimeMs; the newest kMaxRelayAttempts are kept.
  void registerRelayAttempt(quint16 port, const QString& state);
  // The same for a program on another machine, announced over its connection from `client`: each
  // address keeps its newest kMaxRelayAttemptsPerAddress attempts (a new one replaces that
  // address's oldest); false when kMaxPublicRelayAttempts of other addresses fill every place.
  bool registerRelayAttempt(const QHostAddress& client, quint16 port, const QString& state);

  // Pending relay forms: at most this many in all, and at most kMaxRelayFormsPerAttempt for one
  // sign-in attempt. A new form of an attempt replaces that attempt's oldest one; when all places
  // are taken by other attempts' forms the page is refused instead, so that page requests never
  // push out the form someone is filling in.
  static constexpr int kMaxPendingRelayForms = 256;
  static constexpr int kMaxRelayFormsPerAttempt = 8;
  static constexpr int kMaxRelayAttempts = 16;
  static constexpr int kMaxRelayAttemptsPerAddress = 4;
  static constexpr int kMaxPublicRelayAttempts = 1024;
  static constexpr qint64 kRelayFormLifetimeMs = 15 * 60 * 1000;

 private:
  struct PendingRelay {
    quint16 port = 0;
    QString state;
    qint64 expiresAtMs = 0;
    quint64 serial = 0;  // order of making
    // An authorization request at the provider (keyed by its own state): its nonce and PKCE
    // verifier. Empty for a form of the local accounts.
    QString nonce;
    QString codeVerifier;
    // The language of the program's pages for this attempt.
    QString language;
  };
  struct RelayAttempt {
    QString client;  // the announcing connection's address; empty for this program's own
    quint16 port = 0;
    QString state;
    qint64 expiresAtMs = 0;
  };
  struct Reply;

  Reply route(const HttpRequest& request);
  Reply relayGet(const HttpRequest& request);
  Reply relayPost(const HttpRequest& request);
  Reply oidcAuthorize(quint16 port, const QString& state, const QString& language);
  void oidcCallback(const HttpRequest& request, HttpResponder responder);
  static Reply otherUsersRelay(const QString& language);
  Reply download(const HttpRequest& request, bool headOnly);
  Reply recordSecurityEvent(const HttpRequest& request);
  // A new form's nonce, or none when the pending forms of other attempts fill every place.
  std::optional<QString> newRelayForm(quint16 port, const QString& state, const QString& language = {});
  bool hostIsOurs(const HttpRequest& request) const;
  bool isRegisteredAttempt(quint16 port, const QString& state);

  accounts::AccountService& accounts_;
  files::FileService& files_;
  SecurityEventLog& events_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<FileHttpApi> fileApi_;
  quint16 port_ = 0;
  QList<RelayAttempt> relayAttempts_;  // oldest first
  std::optional<QUrl> publicUrl_;
  std::function<void(const QString&)> log_;
  QHash<QString, PendingRelay> relayForms_;
  bool demoAccounts_ = false;
  std::unique_ptr<OidcRelay> oidc_;
  quint64 nextFormSerial_ = 0;
};

// The query parameters the relay page accepts: a decimal port 1..65535 without leading zeros,
// and a state of 16 to 128 characters from A-Z a-z 0-9 - . _ ~.
bool isValidRelayPort(const QString& text);
bool isValidRelayState(const QString& text);

}  // namespace dorv::platform::backend::web
