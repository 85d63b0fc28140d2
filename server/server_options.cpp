/*
 * Turns the server's command line into checked ServerOptions, or into a message saying why it
 * cannot be used. parseServerOptions declares the options, parses them and then checks them one
 * after another, stopping at the first that fails. The order matters: the listening address is
 * settled before the public URL, and both before the TLS checks, which depend on them. Client
 * secrets, certificate and key are read here, so an unusable file is reported before runServer
 * opens the store or a port. Without a certificate the function returns early, and only for a
 * loopback address.
 */
#include "server/server_options.h"

#include <exception>

#include <QCommandLineParser>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include "platform/backend/store/postgres_engine.h"
#include "platform/backend/store/sql_engine.h"

namespace dorv::server {

namespace {

// "127.0.0.1:8787", "[::1]:8787", "0.0.0.0:8787".
bool parseListen(const QString& text, QHostAddress* address, quint16* port) {
  // The last colon, because an IPv6 address has colons of its own: "[::1]:8787" splits at index 5
  // into "[::1]" and "8787".
  const int colon = text.lastIndexOf(QLatin1Char(':'));
  // Refuses text without a colon (-1) and text without a host (0), such as ":8787".
  if (colon <= 0) return false;
  QString host = text.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  bool ok = false;
  // An empty, negative or non-numeric port clears ok. The range check must come before the cast to
  // quint16, which would turn 70000 into 4464. Port 0 passes.
  const uint number = text.mid(colon + 1).toUInt(&ok);
  if (!ok || number > 65535) return false;
  // setAddress takes literal addresses and looks up no names, so localhost is translated by hand
  // and any other host name is refused.
  if (host == QLatin1String("localhost")) host = QStringLiteral("127.0.0.1");
  if (!address->setAddress(host)) return false;
  *port = quint16(number);
  return true;
}

}  // namespace

// Both pointers are written without a check, so neither may be null. An empty result has two
// meanings: with helpShown true, error holds the help text, which runServer prints to stdout with
// exit code 0; otherwise it holds the reason, printed to stderr with code 2.
std::optional<ServerOptions> parseServerOptions(const QStringList& arguments, QString* error, bool* helpShown) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("The shared backend of Dorv: documents, accounts, files and functions."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption data(QStringLiteral("data"),
                                QStringLiteral("The backend's folder (store, accounts, files, signing key)."),
                                QStringLiteral("DIR"));
  // The default given here is what parser.value(listen) returns when the option is absent, so
  // parseListen has an address to read in that case too.
  const QCommandLineOption listen(QStringLiteral("listen"),
                                  QStringLiteral("The address to listen on (default 127.0.0.1:8787)."),
                                  QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:8787"));
  const QCommandLineOption cert(QStringLiteral("tls-cert"),
                                QStringLiteral("The TLS certificate (PEM); needed for any address but loopback."),
                                QStringLiteral("FILE"));
  const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("The TLS private key (PEM)."),
                               QStringLiteral("FILE"));
  parser.addOptions({data, listen, cert, key});

  // The address clients use.
  const QCommandLineOption publicUrl(
      QStringLiteral("public-url"),
      QStringLiteral("The address clients use (DORV_BACKEND_URL) and download URLs name, such as "
                     "https://gym.example:8787 (default: the listening address)."),
      QStringLiteral("URL"));
  parser.addOption(publicUrl);

  // The document store on a shared database.
  const QCommandLineOption store(
      QStringLiteral("store"),
      QStringLiteral("The document store: a PostgreSQL connection URI (postgresql://...) that several server "
                     "processes share; the password comes from PGPASSWORD or PGPASSFILE. Default: a SQLite file "
                     "in the data folder."),
      QStringLiteral("URI"));
  parser.addOption(store);
  const QCommandLineOption files(
      QStringLiteral("files"),
      QStringLiteral("The folder of the files' bytes (uploads and stored objects); with --store, one that every "
                     "process on the database reaches. Default: files/ in the data folder."),
      QStringLiteral("DIR"));
  parser.addOption(files);
  const QCommandLineOption demo(
      QStringLiteral("demo-accounts"),
      QStringLiteral("Serve the sign-in page's local accounts on an address other than loopback: anyone who "
                     "reaches the page can sign in as anyone. For trying the server out only."));
  parser.addOption(demo);
  const QCommandLineOption oidc(
      QStringLiteral("oidc-provider"),
      QStringLiteral("An OpenID Connect provider of the sign-in: the provider id the program uses (google.com), "
                     "the issuer URL, this backend's client id there and a file holding the client secret, "
                     "separated by commas. The redirect URL to register with it is <public URL>"
                     "/desktop-login/callback."),
      QStringLiteral("ID,ISSUER,CLIENT_ID,SECRET_FILE"));
  parser.addOption(oidc);
  *helpShown = false;
  // parse() only reports; process() would print and end the program itself, leaving the caller no
  // say in stream or exit code.
  if (!parser.parse(arguments)) {
    *error = parser.errorText();
    return std::nullopt;
  }
  // Ahead of the checks for required options, so that --help works without --data.
  if (parser.isSet(help)) {
    *helpShown = true;
    *error = parser.helpText();
    return std::nullopt;
  }
  // The server takes options only. A word left over, as when the dashes before an option are
  // forgotten, stops the start instead of being ignored.
  if (!parser.positionalArguments().isEmpty()) {
    *error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
    return std::nullopt;
  }
  ServerOptions o;
  o.dataDirectory = parser.value(data);
  if (o.dataDirectory.isEmpty()) {
    *error = QStringLiteral("--data DIR is required: the folder of the backend's store, accounts and files");
    return std::nullopt;
  }
  o.store = parser.value(store);
  // isSet tells a missing option from an empty one: without --files the directory stays empty and
  // means the default, while --files "" is refused rather than quietly taken for the default.
  if (parser.isSet(files)) {
    o.filesDirectory = parser.value(files);
    if (o.filesDirectory.isEmpty()) {
      *error = QStringLiteral("--files takes a folder");
      return std::nullopt;
    }
  }
  // An empty value, given or not, selects the SQLite file and skips these checks.
  if (!o.store.isEmpty()) {
    // The URI itself is never repeated: it may name more than it should.
    QString uriError;
    // The form of the address is tested first, so the PostgreSQL client library is needed only for
    // something that looks like its URI.
    if (!dorv::platform::backend::isPostgresLocation(o.store)) {
      *error = QStringLiteral("--store takes a PostgreSQL connection URI (postgresql://...)");
      return std::nullopt;
    }
    bool hasPassword = false;
    try {
      hasPassword = dorv::platform::backend::connectionHasPassword(o.store, &uriError);
    } catch (const std::exception& e) {
      // The PostgreSQL client library is opened on first use: without it there is no store to open.
      *error = QStringLiteral("--store needs the PostgreSQL client library: %1").arg(QString::fromUtf8(e.what()));
      return std::nullopt;
    }
    if (hasPassword) {
      *error = QStringLiteral(
          "--store carries a password: command lines are visible to every user of the machine; put it in "
          "PGPASSWORD or in the file PGPASSFILE names");
      return std::nullopt;
    }
    if (!uriError.isEmpty()) {
      *error = QStringLiteral("--store is not a connection URI: %1").arg(uriError);
      return std::nullopt;
    }
  }
  if (!parseListen(parser.value(listen), &o.address, &o.port)) {
    *error =
        QStringLiteral("--listen \"%1\" is not an address and port such as 127.0.0.1:8787").arg(parser.value(listen));
    return std::nullopt;
  }
  // The address clients use.
  if (parser.isSet(publicUrl)) {
    // Strict mode makes a malformed address invalid, where the tolerant one would try to repair
    // it.
    const QUrl url(parser.value(publicUrl), QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment()) {
      *error = QStringLiteral("--public-url \"%1\" is not an address such as https://gym.example:8787")
                   .arg(parser.value(publicUrl));
      return std::nullopt;
    }
    o.publicUrl = url.adjusted(QUrl::RemovePath);
  } else if (parser.isSet(cert) && (o.address == QHostAddress::Any || o.address == QHostAddress::AnyIPv4 ||
                                    o.address == QHostAddress::AnyIPv6)) {
    // (Without TLS such an address is refused below.)
    *error = QStringLiteral(
                 "--listen %1 is every address of this machine: give --public-url with the one clients use, "
                 "such as https://gym.example:8787")
                 .arg(parser.value(listen));
    return std::nullopt;
  }

  // Recorded as given; runServer turns the local accounts on with it only when no identity
  // provider is configured.
  o.demoAccounts = parser.isSet(demo);
  for (const QString& value : parser.values(oidc)) {
    const QStringList fields = value.split(QLatin1Char(','));
    // split keeps empty fields, so exactly three commas are needed and a file path containing a
    // comma is refused. Only the client id is tested for emptiness here; an empty provider id,
    // issuer or file name fails a later check.
    if (fields.size() != 4 || fields[2].trimmed().isEmpty()) {
      *error = QStringLiteral("--oidc-provider takes ID,ISSUER,CLIENT_ID,SECRET_FILE");
      return std::nullopt;
    }
    ServerOptions::IdentityProvider p{fields[0].trimmed(), fields[1].trimmed(), fields[2].trimmed(), {}};
    // Together with the check for repeats below, this leaves at most one entry in the list.
    if (p.providerId != QLatin1String("google.com")) {
      *error = QStringLiteral("--oidc-provider: the program signs in through a provider only for google.com");
      return std::nullopt;
    }
    for (const auto& other : std::as_const(o.providers))
      if (other.providerId == p.providerId) {
        *error = QStringLiteral("--oidc-provider %1 is given twice").arg(p.providerId);
        return std::nullopt;
      }
    const QUrl issuer(p.issuer, QUrl::StrictMode);
    const bool loopback = issuer.host() == QLatin1String("localhost") || QHostAddress(issuer.host()).isLoopback();
    if (!issuer.isValid() || issuer.host().isEmpty() || !issuer.userInfo().isEmpty() || issuer.hasQuery() ||
        !(issuer.scheme() == QLatin1String("https") || (issuer.scheme() == QLatin1String("http") && loopback))) {
      *error = QStringLiteral("--oidc-provider: the issuer must be an https URL (http only on loopback)");
      return std::nullopt;
    }
    // The secret is read from a file, never taken from the command line, which every user of the
    // machine can read.
    QFile secret(fields[3].trimmed());
    if (!secret.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("--oidc-provider: the client secret file %1 cannot be read").arg(fields[3].trimmed());
      return std::nullopt;
    }
    // Trimming removes the newline that editors leave at the end of a file, which would otherwise
    // become part of the secret. A file with nothing but white space therefore counts as empty.
    p.clientSecret = secret.read(4096).trimmed();
    if (p.clientSecret.isEmpty()) {
      *error = QStringLiteral("--oidc-provider: the client secret file %1 is empty").arg(fields[3].trimmed());
      return std::nullopt;
    }
    // Appended only after every check has passed, so the list never holds a provider without its
    // secret.
    o.providers.append(p);
  }
  // Empty when not given. From here on a non-empty certificate path is what stands for "serves
  // TLS".
  o.tlsCertificateFile = parser.value(cert);
  o.tlsKeyFile = parser.value(key);
  // Without --public-url the scheme is empty and this passes; runServer then derives an https
  // address itself. An https public URL without a certificate is not refused here.
  if (!o.tlsCertificateFile.isEmpty() && o.publicUrl.scheme() == QLatin1String("http")) {
    // Clients would send their tokens to the plain address the server names.
    *error = QStringLiteral("--public-url \"%1\" is http:// but the server serves TLS: give its https:// address")
                 .arg(parser.value(publicUrl));
    return std::nullopt;
  }
  // The two differ exactly when one of them is given without the other.
  if (o.tlsCertificateFile.isEmpty() != o.tlsKeyFile.isEmpty()) {
    *error = QStringLiteral("--tls-cert and --tls-key go together");
    return std::nullopt;
  }
  if (o.tlsCertificateFile.isEmpty()) {
    if (!o.address.isLoopback()) {
      *error = QStringLiteral(
                   "--listen %1 is not a loopback address: give --tls-cert and --tls-key, so that sign-ins "
                   "and tokens do not cross the network in the clear")
                   .arg(parser.value(listen));
      return std::nullopt;
    }
    // Returns with tls unset, which runServer takes as plain http. The check for an identity
    // provider below is skipped, as it concerns only addresses other than loopback.
    return o;
  }
  // Without an identity provider the relay page can only offer its local accounts, which anyone who
  // reaches it may pick: other machines get that only when asked for in so many words.
  if (!o.address.isLoopback() && o.providers.isEmpty() && !o.demoAccounts) {
    *error = QStringLiteral(
                 "--listen %1 is not a loopback address: without an identity provider (--oidc-provider) anyone on "
                 "the network could sign in as anyone; give --demo-accounts to allow that for a trial")
                 .arg(parser.value(listen));
    return std::nullopt;
  }

  // The file's order is kept, and the TLS configuration takes the first certificate as the
  // server's own and the rest as intermediates, so the server's must come first. A file that
  // cannot be read also gives an empty list and so the same message.
  const QList<QSslCertificate> chain = QSslCertificate::fromPath(o.tlsCertificateFile, QSsl::Pem);
  if (chain.isEmpty()) {
    *error = QStringLiteral("--tls-cert %1 holds no PEM certificate").arg(o.tlsCertificateFile);
    return std::nullopt;
  }
  QFile keyFile(o.tlsKeyFile);
  // Opened separately from the parsing, so that an unreadable file and one without a key get
  // different messages.
  if (!keyFile.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("--tls-key %1 cannot be read").arg(o.tlsKeyFile);
    return std::nullopt;
  }
  const QByteArray pem = keyFile.readAll();
  // QSslKey must be told the algorithm and is null when the file holds another kind, hence RSA
  // first and then EC. No passphrase is passed, so an encrypted key stays null and is refused
  // below.
  QSslKey privateKey(pem, QSsl::Rsa, QSsl::Pem);
  if (privateKey.isNull()) privateKey = QSslKey(pem, QSsl::Ec, QSsl::Pem);
  if (privateKey.isNull()) {
    *error = QStringLiteral("--tls-key %1 holds no PEM RSA or EC private key").arg(o.tlsKeyFile);
    return std::nullopt;
  }
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificateChain(chain);
  tls.setPrivateKey(privateKey);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients prove who they are with their ID tokens
  // Set only once chain and key are both loaded; runServer passes it to the network server and
  // chooses https by its presence.
  o.tls = tls;
  return o;
}

}  // namespace dorv::server
