// The command line of the backend server program.
#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace dorv::server {

struct ServerOptions {
  QString dataDirectory;
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8787;
  QString tlsCertificateFile;
  QString tlsKeyFile;
  std::optional<QSslConfiguration> tls;

  // The address clients use for this server (DORV_BACKEND_URL), "https://gym.example:8787":
  // download URLs, the sign-in relay page and the files name it, and the web server answers
  // requests addressed to it. Default: the listening address and port (http, or https with TLS).
  QUrl publicUrl;
  // Where the documents are: empty for the data folder's SQLite file, else a libpq connection URI
  // (its password, if any, comes from PGPASSWORD or the file PGPASSFILE names, never from here).
  QString store;
  // Where the files' bytes are: empty for the data folder's files/, else a folder (one that every
  // process on a shared store reaches, such as a network file system).
  QString filesDirectory;
  // The sign-in relay page's local accounts (anyone who reaches the page signs in as anyone) on an
  // address other than loopback, where the server otherwise refuses to start without an identity
  // provider; the page then says so in a banner.
  bool demoAccounts = false;
  // OpenID Connect providers the Google sign-in goes through (--oidc-provider), each with this
  // backend's client id there and the client secret read from its file.
  struct IdentityProvider {
    QString providerId;
    QString issuer;
    QString clientId;
    QByteArray clientSecret;
  };
  QList<IdentityProvider> providers;
};

// The options of `arguments` (the program's name first), with the certificate and key read;
// nothing, with the reason in `error`, when they cannot be used. An address that is not loopback
// needs a certificate and key: the ID tokens would otherwise cross the network in the clear.
std::optional<ServerOptions> parseServerOptions(const QStringList& arguments, QString* error, bool* helpShown);

}  // namespace dorv::server
