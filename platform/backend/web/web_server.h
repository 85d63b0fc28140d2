// The embedded backend's web server on 127.0.0.1 (a port the system assigns): the desktop
// sign-in relay page, file downloads by download URL and the HTTPS function
// "recordSecurityEvent". It serves nothing else: no directory listing, no other paths, and every
// parameter is checked before use. Requests whose Host is not this loopback address are refused,
// so that a web page cannot reach the server through a rebound DNS name.
#pragma once

#include <QAbstractHttpServer>
#include <QHash>
#include <QString>

namespace dorv::platform::backend::accounts {
class AccountService;
}
namespace dorv::platform::backend::files {
class FileService;
}

namespace dorv::platform::backend::web {

class SecurityEventLog;

class WebServer final : public QAbstractHttpServer {
  Q_OBJECT

 public:
  WebServer(accounts::AccountService& accounts, files::FileService& files, SecurityEventLog& events,
            QObject* parent = nullptr);
  ~WebServer() override;

  // Binds to 127.0.0.1 on a system-assigned port; false when binding failed.
  bool start();
  quint16 port() const { return port_; }
  // "http://127.0.0.1:<port>"
  QString baseUrl() const;

  static constexpr int kMaxPendingRelayForms = 256;
  static constexpr qint64 kRelayFormLifetimeMs = 15 * 60 * 1000;

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct PendingRelay {
    quint16 port = 0;
    QString state;
    qint64 expiresAtMs = 0;
  };
  struct Reply;

  Reply route(const QHttpServerRequest& request);
  Reply relayGet(const QHttpServerRequest& request);
  Reply relayPost(const QHttpServerRequest& request);
  Reply download(const QHttpServerRequest& request, bool headOnly);
  Reply recordSecurityEvent(const QHttpServerRequest& request);
  QString newRelayForm(quint16 port, const QString& state);
  bool hostIsOurs(const QHttpServerRequest& request) const;

  accounts::AccountService& accounts_;
  files::FileService& files_;
  SecurityEventLog& events_;
  quint16 port_ = 0;
  QHash<QString, PendingRelay> relayForms_;
};

// The query parameters the relay page accepts: a decimal port 1..65535 without leading zeros,
// and a state of 16 to 128 characters from A-Z a-z 0-9 - . _ ~.
bool isValidRelayPort(const QString& text);
bool isValidRelayState(const QString& text);

}  // namespace dorv::platform::backend::web
