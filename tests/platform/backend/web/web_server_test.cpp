/*
 * Runs the embedded backend on a real loopback port and checks what its web server answers: the
 * sign-in relay pages, file downloads and security-event reports, and how it treats connections.
 * Asking the services for their base address starts the server, and the tests then reach it over
 * HTTP while the event loop runs. Ordinary requests go through Qt's client; raw sockets serve
 * where the exact bytes, a held-back body or the closing of a connection matter. Idle limits pass
 * on a fake scheduler's clock, while the age of relay attempts follows the separate clock function
 * given in the services' options.
 */
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/accounts/crypto_library.h"
#include "platform/backend/files/file_service.h"
#include "platform/backend/files/object_path.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/backend/web/loopback_http_server.h"
#include "platform/backend/web/security_event_log.h"
#include "platform/backend/web/web_server.h"
#include "tests/platform/async/capture.h"
#include "tests/platform/backend/web/http_test_client.h"
#include "tests/support/raw_http.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <algorithm>

#include <gtest/gtest.h>

namespace dorv::platform::backend::web {
namespace {

using test::httpRequest;

// A state the relay accepts, 32 characters with the marks "-", "." and "_" among them. The tests
// also pass it straight to issueRelayToken when they need a signed-in account without going
// through the page.
constexpr char kState[] = "AbCdEfGhIjKlMnOpQrStUvWxYz012-._";

// Gives each test a backend with a folder and fake clock of its own. The order of the members
// matters: the scheduler is in place and the folder exists before the services are built, and on
// the way out the services close before the folder is removed and the former scheduler returns.
class WebServerTest : public ::testing::Test {
 protected:
  WebServerTest() : services_(dir_.path(), {"dorv-test", "bucket", {}}) {}
  // Asking for the base address starts the web server if it is not running yet, so a test needs no
  // separate start; port() and host() rely on the same.
  QUrl url(const QString& pathAndQuery) const { return QUrl(services_.baseUrl() + pathAndQuery); }
  quint16 port() const { return static_cast<quint16>(QUrl(services_.baseUrl()).port()); }
  QByteArray host() const { return "127.0.0.1:" + QByteArray::number(port()); }
  // Returns the hidden value that ties a posted form to the page it came from, or an empty string
  // when the page holds no form, as on an error page.
  QString formNonce(const QByteArray& html) const {
    const auto m = QRegularExpression(R"re(name="form" value="([^"]+)")re").match(QString::fromUtf8(html));
    return m.hasMatch() ? m.captured(1) : QString();
  }
  // The body has to arrive already encoded for a form: "+" for a space and "%40" for "@".
  test::HttpResult postForm(const QString& body) {
    return httpRequest("POST", url("/desktop-login/"), body.toUtf8(),
                       {{"Content-Type", "application/x-www-form-urlencoded"}});
  }

  // The connections' idle timers run on the fake clock.
  async::FakeScheduler fake_;
  async::ScopedDefaultScheduler useFake_{fake_};
  QTemporaryDir dir_;
  EmbeddedServices services_;
};

// The services open without a listening port; the first ask for the address starts the server,
// which then answers on it.
TEST(EmbeddedServicesTest, TheWebServerListensFromTheFirstAskForItsAddress) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler useFake{fake};
  QTemporaryDir dir;
  EmbeddedServices services(dir.path(), {"dorv-test", "bucket", {}});
  EXPECT_FALSE(services.webServerStarted());
  const QString base = services.baseUrl();
  EXPECT_TRUE(services.webServerStarted());
  // A second ask gives the same address, port included, so the server is started once and not
  // again for each caller.
  EXPECT_EQ(services.baseUrl(), base);
  // The 404 is the server's own answer and proves that something is serving at the address.
  EXPECT_EQ(httpRequest("GET", QUrl(base + "/no-such-page")).status, 404);
}

// Opening the services, and serving, signs nothing: the signing library is opened by the first
// token the accounts issue.
TEST(EmbeddedServicesTest, TheSigningLibraryOpensWithTheFirstToken) {
  // The state belongs to the process and not to these services, so the test can tell something
  // only while no token has been issued before it.
  if (accounts::CryptoLibrary::isOpen()) GTEST_SKIP() << "an earlier test of this process opened it";
  QTemporaryDir dir;
  EmbeddedServices services(dir.path(), {"dorv-test", "bucket", {}});
  // Called just to start the web server, so that the check below covers serving as well as
  // opening.
  services.baseUrl();
  EXPECT_FALSE(accounts::CryptoLibrary::isOpen());
  const auto identity = services.accounts().createRelayIdentity("Ada", "ada@example.org");
  EXPECT_FALSE(services.accounts().issueRelayToken(identity.subject, kState).isEmpty());
  EXPECT_TRUE(accounts::CryptoLibrary::isOpen());
}

// A first start, with no stored session, makes no store: the accounts open with the first call
// that needs them, the file index with the first use of the storage (which checks tokens).
TEST(EmbeddedServicesTest, EachStoreOpensWithTheFirstUseOfItsService) {
  QTemporaryDir dir;
  const QString backend = dir.filePath("backend");
  EmbeddedServices services(backend, {"dorv-test", "bucket", {}});
  // The client gets a function instead of the service itself, so building it does not open the
  // account store.
  platform::auth::AuthClient client([&services]() -> accounts::AccountService& { return services.accounts(); },
                                    dir.filePath("session.json"));
  // With no session file there is nobody to restore, and the answer comes without calling that
  // function; the two checks below would find the folders otherwise.
  EXPECT_FALSE(client.currentUser());
  EXPECT_FALSE(QFileInfo::exists(backend + "/accounts"));
  EXPECT_FALSE(QFileInfo::exists(backend + "/files"));

  // One call opens both stores, because the file service needs the accounts to check tokens.
  services.files();
  EXPECT_TRUE(QFileInfo::exists(backend + "/accounts/accounts.sqlite"));
  EXPECT_TRUE(QFileInfo::exists(backend + "/files"));
  // The service is kept after its first use; a second call returns the same object instead of
  // opening the store again.
  EXPECT_EQ(&services.accounts(), &services.accounts());
}

// An account store that cannot be opened fails the call that needed it, as the service's own
// failure, not the client's construction.
TEST(EmbeddedServicesTest, AnAccountStoreThatCannotOpenFailsTheSignIn) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("backend"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();
  EmbeddedServices services(dir.filePath("backend"), {"dorv-test", "bucket", {}});
  platform::auth::AuthClient client([&services]() -> accounts::AccountService& { return services.accounts(); },
                                    dir.filePath("session.json"));
  // capture() keeps the outcome of the asynchronous call, so a failure to open the store can be
  // examined after the event loop has delivered it.
  auto signingIn =
      async::test::capture(client.signInWithCredential(platform::auth::AuthCredential{"google.com", "token"}));
  ASSERT_TRUE(async::test::processEventsUntil([&] { return signingIn->done; }));
  ASSERT_TRUE(signingIn->failedWith<platform::auth::AuthException>())
      << "the sign-in succeeded without an account store";
  // The error is held as an exception pointer, so it has to be thrown again before its code can be
  // read.
  try {
    std::rethrow_exception(signingIn->error);
  } catch (const platform::auth::AuthException& e) {
    EXPECT_EQ(e.code(), QStringLiteral("internal-error"));
  }
  EXPECT_FALSE(client.currentUser());
}

// Two kinds of refusal are kept apart. Malformed parameters get 400; a well-formed port and state
// that match no registered attempt get 404. Both have to belong to the same attempt: port 53123
// with another state is as unknown as port 53124 with the right one. The port is judged as text
// too, since "080" is refused although it reads as 80, and 65536 is one above the largest port.
TEST_F(WebServerTest, RelayPageValidatesItsParameters) {
  services_.webServer().registerRelayAttempt(53123, kState);
  struct Case {
    const char* name;
    QString query;
    int status;
  } cases[] = {{"valid", QString("?port=53123&state=") + kState, 200},
               {"an attempt the program did not begin", QString("?port=53124&state=") + kState, 404},
               {"another state of the attempt's port", "?port=53123&state=ZZZZZZZZZZZZZZZZZZZZ", 404},
               {"no port", QString("?state=") + kState, 400},
               {"no state", "?port=53123", 400},
               {"port zero", QString("?port=0&state=") + kState, 400},
               {"port too big", QString("?port=65536&state=") + kState, 400},
               {"leading zero", QString("?port=080&state=") + kState, 400},
               {"port not a number", QString("?port=12ab&state=") + kState, 400},
               {"two ports", QString("?port=1&port=2&state=") + kState, 400},
               {"short state", "?port=53123&state=abc", 400},
               {"markup in state", "?port=53123&state=%3Cscript%3Ealert(1)%3C%2Fscript%3E", 400}};
  for (const auto& c : cases) {
    const auto r = httpRequest("GET", url("/desktop-login/" + c.query));
    ASSERT_TRUE(r.finished) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    // The error pages are HTML as well, so they need the same ban on framing as the form.
    EXPECT_TRUE(r.header("Content-Type").startsWith("text/html")) << c.name;
    EXPECT_EQ(r.header("X-Frame-Options"), "DENY") << c.name;
    // The last case sends a script tag as the state, and the page refusing it must not repeat the
    // tag as markup.
    EXPECT_FALSE(r.body.contains("<script>")) << c.name;
  }
}

// The relay page speaks the language the program passes ("hl"), else the browser's, else Slovak
// (the test's client names a language of its own when it is given none);
// so do its error pages and the form shown again with what was wrong.
TEST_F(WebServerTest, RelayPagesSpeakTheProgramsLanguage) {
  services_.webServer().registerRelayAttempt(53123, kState);
  struct Case {
    const char* name;
    QString hl;
    QByteArray acceptLanguage;
    const char* lang;
    const char* heading;
  } cases[] = {{"English program", "en", {}, "en", "Sign in to Dorv"},
               {"Czech program, English browser", "cs", "en-GB,en;q=0.9", "cs", "Přihlášení do Dorvu"},
               {"Ukrainian program", "uk", {}, "uk", "Вхід до Dorv"},
               {"a language the program does not have", "de", "fr-FR,fr;q=0.8", "fr", "Connexion à Dorv"},
               {"nothing passed, a Polish browser", {}, "pl-PL,pl;q=0.9,en;q=0.5", "pl", "Logowanie do Dorv"},
               {"no language the program has", {}, "de-DE,de;q=0.9", "sk", "Prihlásenie do Dorvu"},
               {"markup as the language", "%3Cb%3E", "de", "sk", "Prihlásenie do Dorvu"}};
  for (const auto& c : cases) {
    QList<QPair<QByteArray, QByteArray>> headers;
    // The cases that leave the header out name a language the program has, so the locale of the
    // machine running the test cannot decide the result.
    if (!c.acceptLanguage.isEmpty()) headers.append({"Accept-Language", c.acceptLanguage});
    // The value goes into the query as written, so the markup case is already percent-encoded in
    // the table.
    const QString hl = c.hl.isEmpty() ? QString() : "&hl=" + c.hl;
    const auto page = httpRequest("GET", url(QString("/desktop-login/?port=53123&state=") + kState + hl), {}, headers);
    ASSERT_EQ(page.status, 200) << c.name;
    const QString html = QString::fromUtf8(page.body);
    EXPECT_TRUE(html.contains(QString("<html lang=\"%1\">").arg(c.lang)))
        << c.name << ": " << html.left(120).toStdString();
    EXPECT_TRUE(html.contains(QString("<h1>%1</h1>").arg(QString::fromUtf8(c.heading)))) << c.name;
  }
  // The form shown again after a mistake, in the language the page was opened in.
  const auto czech = httpRequest("GET", url(QString("/desktop-login/?port=53123&state=") + kState + "&hl=cs"));
  // The post names no language itself. The Czech answer shows that the language is remembered with
  // the form and not worked out again from the request.
  const auto bad = postForm("form=" + formNonce(czech.body) + "&account=new&name=Ema&email=not-an-email");
  EXPECT_EQ(bad.status, 400);
  EXPECT_TRUE(QString::fromUtf8(bad.body).contains("Zadej platný e-mail.")) << bad.body.left(300).toStdString();
  EXPECT_TRUE(bad.body.contains("<html lang=\"cs\">"));
  // The error page of an attempt the server does not know, in the language passed.
  const auto unknown = httpRequest("GET", url("/desktop-login/?port=53124&state=ZZZZZZZZZZZZZZZZZZZZ&hl=en"));
  EXPECT_EQ(unknown.status, 404);
  EXPECT_TRUE(unknown.body.contains("This sign-in request does not exist or has expired."));
}

// Follows one attempt from its page to the redirect that hands the token to the program's local
// listener, then shows that the attempt is spent. The second attempt is registered for the refusal
// at the end, because the first can give no further answer by then.
TEST_F(WebServerTest, RelayFormRedirectsToTheLoopbackListenerOnce) {
  services_.webServer().registerRelayAttempt(53123, kState);
  services_.webServer().registerRelayAttempt(53124, "ZZZZZZZZZZZZZZZZZZZZ");
  const auto page = httpRequest("GET", url(QString("/desktop-login/?port=53123&state=") + kState));
  const QString nonce = formNonce(page.body);
  ASSERT_FALSE(nonce.isEmpty());

  // A bad e-mail keeps the form usable and says what is wrong.
  const auto bad = postForm("form=" + nonce + "&account=new&name=Climber+One&email=not-an-email");
  EXPECT_EQ(bad.status, 400);
  // The corrected form is posted below with the same nonce, so a mistake must not use it up.
  EXPECT_EQ(formNonce(bad.body), nonce);

  const auto r = postForm("form=" + nonce + "&account=new&name=Climber+One&email=climber.one%40example.org");
  ASSERT_EQ(r.status, 303);
  // The answer travels in the redirect's address: the host is fixed to the loopback address and
  // the port is that of the registered attempt. The state goes back unchanged, so the listener can
  // match the answer to what it began.
  const QUrl target(QString::fromLatin1(r.header("Location")));
  EXPECT_EQ(target.host(), "127.0.0.1");
  EXPECT_EQ(target.port(), 53123);
  const QUrlQuery q(target);
  EXPECT_EQ(q.queryItemValue("state"), kState);
  const QString idToken = q.queryItemValue("idToken");
  ASSERT_FALSE(idToken.isEmpty());
  // The token from the redirect has to work as a sign-in credential, which ties the page to the
  // account service.
  const auto signedIn = services_.accounts().signInWithIdp(accounts::kGoogleProviderId, idToken);
  EXPECT_EQ(signedIn.account.displayName, "Climber One");
  // The address was merely typed into the form, so the account must not count it as verified.
  EXPECT_FALSE(signedIn.account.emailVerified);

  // The form was used up; a new page for the same state lists the account but gets no second token.
  EXPECT_EQ(postForm("form=" + nonce + "&account=new&name=X&email=x%40example.org").status, 400);
  const auto second = httpRequest("GET", url(QString("/desktop-login/?port=53123&state=") + kState));
  EXPECT_TRUE(second.body.contains("climber.one@example.org"));
  const QString subject = services_.accounts().relayIdentities().first().subject;
  // The nonce is new and the account exists, so the 400 comes from the attempt, which has already
  // issued its token.
  EXPECT_EQ(postForm("form=" + formNonce(second.body) + "&account=" + subject).status, 400);

  // Refusing answers with access_denied.
  const auto other = httpRequest("GET", url("/desktop-login/?port=53124&state=ZZZZZZZZZZZZZZZZZZZZ"));
  // Refusing also redirects to the listener, with an error in place of a token, so the waiting
  // program learns that the sign-in ended.
  const auto denied = postForm("form=" + formNonce(other.body) + "&account=deny");
  ASSERT_EQ(denied.status, 303);
  EXPECT_EQ(QUrlQuery(QUrl(QString::fromLatin1(denied.header("Location")))).queryItemValue("error"), "access_denied");
}

TEST_F(WebServerTest, ServesDownloadsAndNothingElse) {
  auto& accounts = services_.accounts();
  const auto identity = accounts.createRelayIdentity("A", "a@example.org");
  const auto r =
      accounts.signInWithIdp(accounts::kGoogleProviderId, accounts.issueRelayToken(identity.subject, kState));
  // The slashes and the space test the encoding of the path: in the download address they have to
  // appear as %2F and %20.
  const QString path = "users/" + r.account.uid + "/photo 1.png";
  QByteArray bytes;
  // Binary content that begins with a zero byte, so a transfer that treated it as text would be
  // noticed.
  for (int i = 0; i < 3000; ++i) bytes.append(static_cast<char>(i * 7));
  auto& files = services_.files();
  // An upload runs in three steps: begin announces the size and metadata, append adds the bytes,
  // and finish completes the file. The download token is asked for after that.
  const QString upload =
      files.beginUpload(r.tokens.idToken, "bucket", path, bytes.size(), {"image/png", "public, max-age=60", {}});
  files.appendUpload(upload, bytes);
  files.finishUpload(upload);
  const QString token = files.downloadToken(r.tokens.idToken, "bucket", path);
  const QString download = files::downloadUrl(services_.baseUrl(), "bucket", path, token);
  EXPECT_TRUE(download.contains("/o/users%2F" + r.account.uid + "%2Fphoto%201.png?alt=media&token="));

  const auto ok = httpRequest("GET", QUrl(download));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, bytes);
  EXPECT_EQ(ok.header("Content-Type"), "image/png");
  EXPECT_EQ(ok.header("Cache-Control"), "public, max-age=60");

  // Each case changes one thing about a working address. A wrong token gets the same 404 as
  // another bucket, while an address that lacks a required part, or whose path climbs upwards,
  // gets 400.
  const QString encoded = files::encodeObjectPath(path);
  struct Case {
    const char* name;
    QString pathAndQuery;
    int status;
  } cases[] = {{"wrong token", "/v0/b/bucket/o/" + encoded + "?alt=media&token=" + token + "x", 404},
               {"no token", "/v0/b/bucket/o/" + encoded + "?alt=media", 400},
               {"metadata request", "/v0/b/bucket/o/" + encoded + "?token=" + token, 400},
               {"other bucket", "/v0/b/other/o/" + encoded + "?alt=media&token=" + token, 404},
               {"folder listing", "/v0/b/bucket/o/", 404},
               {"folder listing 2", "/v0/b/bucket/o?prefix=users", 404},
               {"dot dot", "/v0/b/bucket/o/..%2F..%2Fetc%2Fpasswd?alt=media&token=" + token, 400},
               {"root", "/", 404},
               {"unknown", "/accounts.sqlite", 404}};
  for (const auto& c : cases) {
    const auto res = httpRequest("GET", url(c.pathAndQuery));
    EXPECT_EQ(res.status, c.status) << c.name;
    // The status alone would not show a leak, so the body is compared with the file as well.
    EXPECT_NE(res.body, bytes) << c.name;
  }
  // A page reaching the server under another host name (DNS rebinding) is refused.
  const auto rebound = httpRequest("GET", QUrl(download), {}, {{"Host", "attacker.example:80"}});
  EXPECT_EQ(rebound.status, 421);
  // The download address allows reading; holding its token gives no right to delete the file.
  EXPECT_EQ(httpRequest("DELETE", QUrl(download)).status, 405);
}

// Below a guarded folder the download URL opens for the caller its ID token names when the read
// rules admit that caller, as the file API judges it: refused for another account and for a signed-
// out one, "not a valid token" for a forged one.
TEST(WebServerGuardedDownloadsTest, AGuardedFileOpensOnlyForTheCallerItsRulesAdmit) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler useFake{fake};
  QTemporaryDir dir;
  // The rules are filled in before the options are moved into the services. Writing and reading
  // are tied to the caller's own folder, and guardDownloads makes the download address ask those
  // read rules too.
  EmbeddedServices::Options options{"dorv-test", "bucket", {}};
  options.storageRules.allowWrite("private", files::StorageRules::ownFolder());
  options.storageRules.allowRead("private", files::StorageRules::ownFolderRead());
  options.storageRules.guardDownloads("private");
  EmbeddedServices services(dir.path(), std::move(options));
  auto& accounts = services.accounts();
  const auto signIn = [&](const QString& name, const char* state) {
    const auto identity = accounts.createRelayIdentity(name, name.toLower() + "@example.org");
    return accounts.signInWithIdp(accounts::kGoogleProviderId, accounts.issueRelayToken(identity.subject, state));
  };
  const auto owner = signIn("A", kState);
  const auto stranger = signIn("B", "ZyXwVuTsRqPoNmLkJiHgFeDcBa987-._");
  const QString path = "private/" + owner.account.uid + "/photo.png";
  auto& files = services.files();
  const QString upload = files.beginUpload(owner.tokens.idToken, "bucket", path, 5, {"image/png", {}, {}});
  files.appendUpload(upload, "PHOTO");
  files.finishUpload(upload);
  // The address contains a valid download token. That is enough for unguarded files, but the
  // signed-out case below shows that it does not open this one.
  const QUrl download(files::downloadUrl(services.baseUrl(), "bucket", path,
                                         files.downloadToken(owner.tokens.idToken, "bucket", path)));
  const auto bearer = [](const QString& token) {
    return QList<QPair<QByteArray, QByteArray>>{{"Authorization", "Bearer " + token.toLatin1()}};
  };
  // 403 means that the rules do not admit the caller, be it another account or nobody. 401 means
  // that credentials were sent but are no valid token; a header with another scheme counts as that
  // and not as signed out.
  struct Case {
    const char* name;
    QList<QPair<QByteArray, QByteArray>> headers;
    int status;
  } cases[] = {{"the owner", bearer(owner.tokens.idToken), 200},
               {"another account", bearer(stranger.tokens.idToken), 403},
               {"signed out", {}, 403},
               {"a forged token", bearer("forged.token.value"), 401},
               {"another scheme", {{"Authorization", "Basic YTpi"}}, 401}};
  for (const Case& c : cases) {
    const auto res = httpRequest("GET", download, {}, c.headers);
    EXPECT_EQ(res.status, c.status) << c.name;
    // Checked both ways: the owner gets the content, and no refusal may carry it.
    EXPECT_EQ(res.body == "PHOTO", c.status == 200) << c.name;
  }
}

// Stored files come from users, so one opened in the browser must not run as a page of this
// server. The listed plain images, PDF, spreadsheets and CSV may show inline; types that can carry
// script, and unknown or empty ones, are sent as attachments.
TEST_F(WebServerTest, DownloadsAreNeverPagesOfThisOrigin) {
  auto& accounts = services_.accounts();
  const auto identity = accounts.createRelayIdentity("A", "a@example.org");
  const auto r =
      accounts.signInWithIdp(accounts::kGoogleProviderId, accounts.issueRelayToken(identity.subject, kState));
  auto& files = services_.files();
  struct Case {
    QString contentType;
    QByteArray disposition;
  };
  // The type is compared without regard to case, as IMAGE/WEBP shows, and without its parameters,
  // as the charset cases show. SVG is an image by name but can contain scripts, hence an
  // attachment.
  const Case cases[] = {
      {"image/jpeg", "inline"},
      {"image/png", "inline"},
      {"IMAGE/WEBP", "inline"},
      {"application/pdf", "inline"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "inline"},
      {"text/csv; charset=utf-8", "inline"},
      {"text/html", "attachment"},
      {"text/html; charset=utf-8", "attachment"},
      {"image/svg+xml", "attachment"},
      {"application/xhtml+xml", "attachment"},
      {"text/javascript", "attachment"},
      {"application/octet-stream", "attachment"},
      {"", "attachment"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentType.toStdString());
    const QString path = QStringLiteral("users/%1/file%2").arg(r.account.uid).arg(++n);
    // The same HTML is stored under each type, so the declared type decides the disposition and
    // not the content. The nosniff header keeps the browser from finding out for itself.
    const QByteArray bytes = "<html><script>alert(document.cookie)</script></html>";
    const QString upload = files.beginUpload(r.tokens.idToken, "bucket", path, bytes.size(), {c.contentType, {}, {}});
    files.appendUpload(upload, bytes);
    files.finishUpload(upload);
    const QUrl download(
        files::downloadUrl(services_.baseUrl(), "bucket", path, files.downloadToken(r.tokens.idToken, "bucket", path)));
    // HEAD has to announce the same headers as GET, even though it brings no body.
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("HEAD")}) {
      SCOPED_TRACE(method.toStdString());
      const auto res = httpRequest(method, download);
      EXPECT_EQ(res.status, 200);
      EXPECT_EQ(res.header("Content-Disposition"), c.disposition);
      EXPECT_EQ(res.header("X-Content-Type-Options"), "nosniff");
      EXPECT_EQ(res.header("Content-Security-Policy"), "sandbox; default-src 'none'");
    }
  }
}

// A report without sign-in is accepted and stored with an empty uid. Of the requests below just
// the first may leave an event, which the count at the end confirms.
TEST_F(WebServerTest, RecordsSecurityEvents) {
  const QByteArray body = R"({"type":"app.login_suspicious","details":"Auth failure (X), consecutive=3"})";
  const QList<QPair<QByteArray, QByteArray>> json{{"Content-Type", "application/json"}, {"X-Dorv-Client", "1"}};
  EXPECT_EQ(httpRequest("POST", url("/recordSecurityEvent"), body, json).status, 200);
  auto withBadToken = json;
  // A token that does not check out is refused with 401; the report is not quietly stored as one
  // without sign-in.
  withBadToken.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer forged")));
  EXPECT_EQ(httpRequest("POST", url("/recordSecurityEvent"), body, withBadToken).status, 401);
  // Without the X-Dorv-Client header the report is refused, though its body is valid.
  EXPECT_EQ(httpRequest("POST", url("/recordSecurityEvent"), body, {{"Content-Type", "application/json"}}).status, 400);
  // Valid JSON is not enough: the body has to be an object, and its type has to be a string.
  EXPECT_EQ(httpRequest("POST", url("/recordSecurityEvent"), "[1]", json).status, 400);
  EXPECT_EQ(httpRequest("POST", url("/recordSecurityEvent"), R"({"type":5})", json).status, 400);
  EXPECT_EQ(httpRequest("GET", url("/recordSecurityEvent")).status, 405);

  const auto events = services_.securityEvents().recent(10);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].type, "app.login_suspicious");
  EXPECT_EQ(events[0].details, "Auth failure (X), consecutive=3");
  EXPECT_TRUE(events[0].uid.isEmpty());
}

// What a connection is told when its head alone decides: nothing of the announced body is sent, so
// an answer proves that the server did not wait for it.
TEST_F(WebServerTest, RequestsAreRefusedOnTheirHeadBeforeAnyBody) {
  // The host is checked before the length: the foreign host also announces 400 MB and still gets
  // 421, not 413. Cases without a content type are those where the head itself cannot be accepted,
  // such as two different lengths or an unknown protocol.
  struct Case {
    const char* name;
    QByteArray head;
    int status;
    QByteArray contentType;  // empty: no body expected
  } cases[] = {
      {"an event of 400 MB",
       "POST /recordSecurityEvent HTTP/1.1\r\nHost: HOST\r\nContent-Type: application/json\r\n"
       "X-Dorv-Client: 1\r\nContent-Length: 400000000\r\n\r\n",
       413, "application/json; charset=utf-8"},
      {"a relay form of 9 KB", "POST /desktop-login/ HTTP/1.1\r\nHost: HOST\r\nContent-Length: 9000\r\n\r\n", 413,
       "text/html; charset=utf-8"},
      {"a body on a download", "GET /v0/b/bucket/o/x HTTP/1.1\r\nHost: HOST\r\nContent-Length: 100000\r\n\r\n", 413,
       "application/json; charset=utf-8"},
      {"a foreign host before a large body",
       "POST /recordSecurityEvent HTTP/1.1\r\nHost: attacker.example\r\nContent-Length: 400000000\r\n\r\n", 421,
       "application/json; charset=utf-8"},
      {"a chunked body",
       "POST /recordSecurityEvent HTTP/1.1\r\nHost: HOST\r\nTransfer-Encoding: chunked\r\n\r\n",
       501,
       {}},
      {"two lengths",
       "POST /recordSecurityEvent HTTP/1.1\r\nHost: HOST\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
       400,
       {}},
      {"a length that is no number",
       "POST /recordSecurityEvent HTTP/1.1\r\nHost: HOST\r\nContent-Length: -1\r\n\r\n",
       400,
       {}},
      {"no request line", "GARBAGE\r\n\r\n", 400, {}},
      {"another protocol", "GET / HTTP/2.0\r\nHost: HOST\r\n\r\n", 505, {}},
      {"a head of 20 KB", "GET / HTTP/1.1\r\nHost: HOST\r\nX-Pad: " + QByteArray(20 * 1024, 'a') + "\r\n\r\n", 431, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The port is known only at run time, so the table holds a placeholder. The replacement minds
    // case, which leaves the header name "Host" alone.
    c.head.replace("HOST", host());
    dorv::test::RawConnection connection(port());
    ASSERT_TRUE(connection.isOpen());
    connection.send(c.head);
    const auto responses = connection.responses(1);
    ASSERT_EQ(responses.size(), 1);
    EXPECT_EQ(responses[0].status, c.status);
    EXPECT_EQ(responses[0].header("Connection"), "close");
    if (!c.contentType.isEmpty()) {
      EXPECT_EQ(responses[0].header("Content-Type"), c.contentType);
      EXPECT_EQ(responses[0].header("X-Content-Type-Options"), "nosniff");
      EXPECT_FALSE(responses[0].body.isEmpty());
    }
    // The body that would follow is never read: the connection ends with the answer.
    EXPECT_TRUE(connection.waitClosed());
  }
  // None of the refused reports may have reached the log.
  EXPECT_TRUE(services_.securityEvents().recent(10).isEmpty());
}

// Tells apart connections that end with their answer and those kept open until the idle limit. The
// path does not exist, so each complete request is answered with 404 and the count of answers
// shows how many were understood.
TEST_F(WebServerTest, ConnectionsEndWhenAskedOrIdle) {
  const QByteArray get = "GET /nothing HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  struct Case {
    const char* name;
    QByteArray requests;
    int answers;
    bool closedAfterAnswers;
  } cases[] = {
      {"keep-alive, two pipelined requests", get + get, 2, false},
      {"Connection: close", "GET /nothing HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n", 1, true},
      {"close among other tokens", "GET /nothing HTTP/1.1\r\nHost: " + host() + "\r\nConnection: TE, Close\r\n\r\n", 1,
       true},
      {"HTTP/1.0", "GET /nothing HTTP/1.0\r\nHost: " + host() + "\r\n\r\n", 1, true},
      {"a body, then the next request",
       "POST /nothing HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 3\r\n\r\nabc" + get, 2, false},
      {"nothing sent", {}, 0, false},
      {"half a head", "GET /nothing HTTP/1.1\r\nHo", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dorv::test::RawConnection connection(port());
    ASSERT_TRUE(connection.isOpen());
    if (!c.requests.isEmpty()) connection.send(c.requests);
    const auto responses = connection.responses(c.answers);
    ASSERT_EQ(responses.size(), c.answers);
    for (const auto& r : responses) EXPECT_EQ(r.status, 404);
    // A connection that is to close with its answer has no idle time to wait for, so the clock is
    // left alone.
    if (c.closedAfterAnswers) {
      EXPECT_TRUE(connection.waitClosed());
      continue;
    }
    connection.settle();
    EXPECT_TRUE(connection.isOpen());
    // Just this case's connection is counted, which also shows that those of the earlier cases are
    // gone.
    EXPECT_EQ(services_.webServer().connectionCount(), 1);
    // Idle: closed once its limit has passed on the scheduler's clock, not before.
    fake_.advance(std::chrono::milliseconds(4900));
    connection.settle();
    EXPECT_TRUE(connection.isOpen());
    fake_.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(connection.waitClosed());
    EXPECT_EQ(services_.webServer().connectionCount(), 0);
  }
}

TEST_F(WebServerTest, AFloodOfConnectionsLeavesRoomToServeAndToOpenFiles) {
  // Both ends of a connection lie in this process and count towards its limit of 2,300 open files.
  // The flood takes 2,000 of them, so a server that kept its end of each would need 4,000 in all.
  constexpr int kFlood = 2000;
  // Room for the flood's own sockets and a little more, not for the server to keep them all.
  dorv::test::ScopedFileLimit limit(kFlood + 300);
  dorv::test::SocketFlood flood;
  flood.open(port(), kFlood);
  EXPECT_EQ(flood.size(), kFlood);
  // The server keeps at most 64 connections at a time; the flood's own count below shows that the
  // others were closed and not just left uncounted.
  EXPECT_LE(services_.webServer().connectionCount(), 64);
  EXPECT_LE(flood.openCount(), 64);

  // While the flood holds its connections, a request is served and files open.
  services_.webServer().registerRelayAttempt(53123, kState);
  const auto page = httpRequest("GET", url(QString("/desktop-login/?port=53123&state=") + kState));
  EXPECT_EQ(page.status, 200);
  // Opening a file fails when the process has no descriptor left, so this shows that the flood has
  // not used them up.
  QTemporaryFile file(dir_.filePath("while-flooded-XXXXXX"));
  EXPECT_TRUE(file.open());

  // Five seconds is the idle limit, so the connections that remain end without a further request.
  fake_.advance(std::chrono::seconds(5));
  EXPECT_TRUE(flood.waitAllClosed());
  EXPECT_EQ(services_.webServer().connectionCount(), 0);
}

// Sockets that announce a body and never send it hold the server's places only until new
// connections need them: every normal request among them is answered.
TEST_F(WebServerTest, ConnectionsHoldingBackABodyGiveWayToNewRequests) {
  // A hundred holders are more than the 64 places. Each sends a complete head with a small length,
  // so it is not refused on its head and the server really waits for the body.
  std::vector<std::unique_ptr<dorv::test::RawConnection>> holders;
  for (int i = 0; i < 100; ++i) {
    holders.push_back(std::make_unique<dorv::test::RawConnection>(port()));
    holders.back()->send("POST /desktop-login/ HTTP/1.1\r\nHost: " + host() +
                         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\n");
  }
  holders.back()->settle();
  int answered = 0;
  // httpRequest opens a new connection for each call, so each of these requests has to find a
  // place of its own.
  for (int i = 0; i < 100; ++i)
    if (httpRequest("GET", url("/nothing")).status == 404) ++answered;
  EXPECT_EQ(answered, 100);
  EXPECT_LE(services_.webServer().connectionCount(), 64);
}

// Downloads are streamed: 64 readers of a 20 MB photo that stop reading cost the server a few
// chunks each, not the photo, and a reader that reads on gets every byte.
TEST_F(WebServerTest, SlowReadersOfALargePhotoHoldAFewChunksEach) {
  // As many readers as the server keeps connections, so none has to give way to another.
  constexpr int kReaders = 64;
  constexpr qint64 kPhoto = 20 * 1000 * 1000;
  auto& accounts = services_.accounts();
  const auto identity = accounts.createRelayIdentity("A", "a@example.org");
  const auto r =
      accounts.signInWithIdp(accounts::kGoogleProviderId, accounts.issueRelayToken(identity.subject, kState));
  const QString path = "users/" + r.account.uid + "/large.jpg";
  QByteArray bytes(kPhoto, Qt::Uninitialized);
  // The index is 64 bits wide because the product goes up to about 2,620,000,000, which a 32-bit
  // int cannot hold.
  for (qint64 i = 0; i < kPhoto; ++i) bytes[i] = static_cast<char>((i * 131) >> 7);
  auto& files = services_.files();
  const QString upload = files.beginUpload(r.tokens.idToken, "bucket", path, kPhoto, {"image/jpeg", {}, {}});
  // Sends the photo in pieces of 1,048,576 bytes: nineteen full ones and a last one of 77,056,
  // which mid() cuts at the end by itself.
  for (qint64 at = 0; at < kPhoto; at += 1 << 20) files.appendUpload(upload, bytes.mid(at, 1 << 20));
  files.finishUpload(upload);
  const QUrl download(
      files::downloadUrl(services_.baseUrl(), "bucket", path, files.downloadToken(r.tokens.idToken, "bucket", path)));
  // A request line holds the path and query alone, so the scheme and the authority are taken off
  // the address.
  const QByteArray request = "GET " + download.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                             " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";

  // Readers that take a few kilobytes and then nothing more.
  std::vector<std::unique_ptr<QTcpSocket>> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(std::make_unique<QTcpSocket>());
    // Qt stops reading from the system once 4 KB wait in the socket. The system's buffers then
    // fill up and hold the server back, which makes this a reader that has stopped.
    readers.back()->setReadBufferSize(4096);
    readers.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), port());
  }
  ASSERT_TRUE(platform::async::test::processEventsUntil(
      [&] {
        return std::all_of(readers.begin(), readers.end(),
                           [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
      },
      dorv::test::kHangGuardMs));
  for (const auto& reader : readers) {
    reader->write(request);
    reader->flush();
  }
  // Every answer stalls once the system's buffers are full; the server then holds at least a
  // chunk of each.
  const WebServer& server = services_.webServer();
  constexpr qint64 kChunk = LoopbackHttpServer::kStreamChunk;
  // Waits until the server is truly held up. Without this the limit below could pass simply
  // because little had been sent yet.
  ASSERT_TRUE(platform::async::test::processEventsUntil([&] { return server.queuedBytes() >= kReaders * kChunk; },
                                                        dorv::test::kHangGuardMs));
  // A stalled reader is not dropped to save memory; the limit has to hold with all 64 connected.
  EXPECT_EQ(server.connectionCount(), kReaders);
  // At most two chunks and a head each, where reading the photo whole would hold 20 MB each.
  EXPECT_LE(server.peakQueuedBytes(), kReaders * (2 * kChunk + 1024));

  // One of them reads on to the end and gets the photo.
  QTcpSocket& first = *readers.front();
  QByteArray received;
  const auto take = [&] { received += first.readAll(); };
  QObject::connect(&first, &QTcpSocket::readyRead, take);
  // The socket's buffer is full by now, so no readyRead would come for what already lies in it.
  // Emptying it once by hand starts the transfer again, and the signal does the rest.
  take();
  // Gives the place of the blank line that ends the head, or -1 while the head is incomplete; the
  // body begins four bytes after it.
  const auto bodyStart = [&] { return received.indexOf("\r\n\r\n"); };
  ASSERT_TRUE(platform::async::test::processEventsUntil(
      [&] { return bodyStart() >= 0 && received.size() - (bodyStart() + 4) >= kPhoto; }, dorv::test::kHangGuardMs));
  EXPECT_TRUE(received.startsWith("HTTP/1.1 200"));
  EXPECT_TRUE(received.left(bodyStart()).contains("Content-Length: " + QByteArray::number(kPhoto)));
  // Compared as a plain truth value, so a mismatch does not print 20 MB twice.
  EXPECT_TRUE(received.mid(bodyStart() + 4) == bytes) << "the streamed photo is the stored one";
  // Checked again because sending a whole photo must not raise the peak either.
  EXPECT_LE(server.peakQueuedBytes(), kReaders * (2 * kChunk + 1024));
}

// Relay forms are made only for the attempts the program registered, and bounded per attempt, so
// that page requests of one attempt, or of many made-up ones, never push out the form another
// attempt has open: made-up attempts are answered 404 and hold no place.
TEST(WebServerRelayFormsTest, AFloodOfPagesKeepsAnotherAttemptsForm) {
  // The first case asks 300 times for one registered attempt, the second asks once for each of
  // 1,000 attempts nobody registered. The form opened before the flood has to outlive both.
  struct Case {
    const char* name;
    bool distinctAttempts;
    int flood;
  } cases[] = {{"one attempt", false, 300}, {"made-up attempts", true, 1000}};
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler useFake(fake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    EmbeddedServices services(dir.path(), {"dorv-test", "bucket", {}});
    const auto pageOf = [&](int port, const QString& state) {
      return httpRequest(
          "GET", QUrl(services.baseUrl() + "/desktop-login/?port=" + QString::number(port) + "&state=" + state));
    };
    const auto nonceOf = [](const QByteArray& html) {
      const auto m = QRegularExpression(R"re(name="form" value="([^"]+)")re").match(QString::fromUtf8(html));
      return m.hasMatch() ? m.captured(1) : QString();
    };
    services.webServer().registerRelayAttempt(53123, kState);
    // The flooding attempt of the first case is one the program began too.
    if (!c.distinctAttempts) services.webServer().registerRelayAttempt(40000, "FloodFloodFloodFlood");
    // Opened before the flood and posted after it, so this is the oldest form the server holds.
    const QString mine = nonceOf(pageOf(53123, kState).body);
    ASSERT_FALSE(mine.isEmpty());

    int refused = 0;
    QStringList floodForms;
    for (int i = 0; i < c.flood; ++i) {
      // Padded to four digits, the made-up states have 20 characters like the registered one, for
      // example FloodFloodFlood-0007. They are well formed, so their refusal is a 404 for an
      // unknown attempt and not a 400.
      const QString state =
          c.distinctAttempts ? QString("FloodFloodFlood-%1").arg(i, 4, 10, QChar('0')) : "FloodFloodFloodFlood";
      const auto r = pageOf(c.distinctAttempts ? 40000 + i % 1000 : 40000, state);
      if (r.status == 404) {
        ++refused;
        EXPECT_TRUE(r.header("Content-Type").startsWith("text/html"));
        EXPECT_TRUE(nonceOf(r.body).isEmpty());
      } else {
        ASSERT_EQ(r.status, 200) << i;
        floodForms.append(nonceOf(r.body));
      }
    }
    // Made-up attempts get no form at all; one attempt only replaces its own.
    EXPECT_EQ(refused, c.distinctAttempts ? c.flood : 0);

    const auto post = [&](const QString& nonce) {
      return httpRequest("POST", QUrl(services.baseUrl() + "/desktop-login/"),
                         ("form=" + nonce + "&account=new&name=Climber&email=climber%40example.org").toUtf8(),
                         {{"Content-Type", "application/x-www-form-urlencoded"}});
    };
    // The real sign-in is still served: its page made now, and the form it had open.
    EXPECT_FALSE(nonceOf(pageOf(53123, kState).body).isEmpty());
    // The page just requested made a newer form for the same attempt; the older one still has to
    // work beside it.
    const auto answer = post(mine);
    ASSERT_EQ(answer.status, 303);
    EXPECT_EQ(QUrlQuery(QUrl(QString::fromLatin1(answer.header("Location")))).queryItemValue("state"), kState);
    if (!c.distinctAttempts) {
      // The flooding attempt keeps its newest forms only.
      EXPECT_EQ(post(floodForms.first()).status, 400);
      EXPECT_EQ(post(floodForms.last()).status, 303);
    }
  }
}

// The program keeps its newest attempts only, and each for the forms' lifetime.
TEST(WebServerRelayFormsTest, RegisteredAttemptsAreBoundedAndExpire) {
  // The services read this variable through the function given below, so the test moves their time
  // by changing it. The fake scheduler has a clock of its own.
  qint64 nowMs = 1'700'000'000'000;
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler useFake(fake);
  QTemporaryDir dir;
  EmbeddedServices services(dir.path(), {"dorv-test", "bucket", [&nowMs] { return nowMs; }});
  const auto status = [&](int port) {
    return httpRequest("GET",
                       QUrl(services.baseUrl() + "/desktop-login/?port=" + QString::number(port) + "&state=" + kState))
        .status;
  };
  // The loop runs one time more than there are places. The attempts share a state and differ by
  // port, so the last registration pushes out port 50000 alone, and 50001 has to be there still.
  for (int i = 0; i <= WebServer::kMaxRelayAttempts; ++i) services.webServer().registerRelayAttempt(50000 + i, kState);
  EXPECT_EQ(status(50000), 404) << "the oldest gave its place to the newest";
  EXPECT_EQ(status(50001), 200);
  EXPECT_EQ(status(50000 + WebServer::kMaxRelayAttempts), 200);
  // The clock has stood still since the registrations, so the attempt is now exactly as old as the
  // lifetime allows; at that age it already counts as expired.
  nowMs += WebServer::kRelayFormLifetimeMs;
  EXPECT_EQ(status(50001), 404) << "expired";
}

}  // namespace
}  // namespace dorv::platform::backend::web
