// A gym's server that signs its climbers in through an OpenID provider, end to end: a real provider
// (the `oidc-provider` package of tests/oidc, on Node.js) and a `dorv-backend` process on loopback
// with --oidc-provider, then programs in child processes of this test (DORV_BACKEND_URL only) whose
// Google button opens headless Chromium, which signs in at the provider's own login form. The same
// person on a second program gets the same account, another person another. The first climber's
// program makes a wall, a route and a send; the other climber's program sees them, and cannot sign
// in with an ID token of the first that was used already. The relay's refusals
// that need the provider (a replayed answer, the state of another attempt, the provider down) are
// sent by hand, as a browser would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <iostream>

#include "app/register_program_backend.h"
#include "core/app/dorv_app.h"
#include "core/auth/auth_state.h"
#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"
#include "core/config/app_config.h"
#include "core/session/session_root.h"
#include "dorv/test_paths.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/trust_disclaimer_screen.h"
#include "features/auth/register_auth.h"
#include "features/ascents/data/ascent_repository_impl.h"
#include "features/routes/data/route_repository_impl.h"
#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/route_stat.h"
#include "features/walls/data/wall_repository_impl.h"
#include "core/data/database_provider.h"
#include "platform/storage/storage.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/transport/network_accounts.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/device/preferences_store.h"
#include "platform/device/url_launcher.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"
#include "tests/support/headless_chromium.h"

namespace dorv::test {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;

// Opens the address in a headless Chromium with a profile folder of its own. The destructor waits
// for the browser's end before profile_ removes the folder the browser writes to.
class ChromiumLauncher final : public platform::device::UrlLauncher {
 public:
  explicit ChromiumLauncher(QString program) : program_(std::move(program)) {}
  ~ChromiumLauncher() override {
    browser_.kill();
    browser_.waitForFinished(10000);
  }
  bool canLaunch(const QUrl&) const override { return true; }
  platform::async::Task<bool> launch(const QUrl& url) override {
    browser_.setProgram(program_);
    browser_.setArguments(headlessChromiumArguments(profile_.path(), url.toString()));
    browser_.setProcessChannelMode(QProcess::MergedChannels);
    browser_.start();
    // True means only that the process started, not that the page has loaded; the test finds that
    // out through the DevTools connection.
    co_return browser_.waitForStarted(15000);
  }
  QString profile() const { return profile_.path(); }

 private:
  QString program_;
  QTemporaryDir profile_;
  QProcess browser_;
};

// Finds a shown descendant by its C++ type; dynamic_cast lets W do without a meta-object of its
// own. Hidden screens do not count, and the result is null while none is shown.
template <typename W>
W* visible(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* typed = dynamic_cast<W*>(w); typed && typed->isVisible()) return typed;
  return nullptr;
}

// The person signs in at the provider's login form and confirms what the backend asks for; each
// page is answered once.
QString fillProviderPages(const QString& person) {
  // The mark sits on the page's window, so calls repeated on one page return 'waiting' while the
  // next page starts without it. A page with neither form gives its title. `person` goes into a
  // quoted JavaScript string as it is, so it must hold no quote or backslash.
  return QStringLiteral(
             "(() => { if (window.__answered) return 'waiting';"
             " const login = document.querySelector('input[name=login]');"
             " if (login) { login.value = '%1'; document.querySelector('input[name=password]').value = 'any';"
             "   window.__answered = true; login.form.submit(); return 'login'; }"
             " const consent = document.querySelector('input[name=prompt][value=consent]');"
             " if (consent) { window.__answered = true; consent.form.submit(); return 'consent'; }"
             " return document.title; })()")
      .arg(person);
}

// The parent test starts this same binary with a filter for this test and gives its orders in
// environment variables. The results go back as the exit code and as printed lines that the parent
// matches with patterns, so a change to the wording of a line needs the same change there.
TEST(OidcSignInChild, RunsAsTheParentSays) {
  const QString folder = qEnvironmentVariable("DORV_OIDC_SIGN_IN_CHILD");
  if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of OidcSignInEndToEnd";
  const QString person = qEnvironmentVariable("DORV_OIDC_PERSON");
  app::registerProgramBackend();
  core::BackendClient& backend = core::BackendClient::initialize(folder, core::BackendOptions::ofBuild());
  ASSERT_TRUE(backend.shared());
  ASSERT_TRUE(processEventsUntil([&] { return backend.shared()->isConnected(); }, 15000));
  core::AuthSession::instance().follow(backend.auth());
  auth::registerAuth();
  ChromiumLauncher browser(QStandardPaths::findExecutable("chromium"));
  // These handles belong to the process and outlive this function, while the launcher and the
  // preferences given to them are locals; the end of the test takes both out again.
  auth::AccountsBackend& handles = auth::AccountsBackend::process();
  ASSERT_TRUE(handles.auth);
  handles.launcher = &browser;
  // Onboarding and welcome start as done, since the test waits for the login screen right away.
  platform::device::MemoryPreferencesStore prefs({{"onboarding_seen", true}, {"welcome_dismissed", true}});
  handles.grantConsent = [&prefs] { return prefs.setBool("analytics_consent_v1", true); };
  {
    // The inner scope ends the window, the repositories and the subscriptions before the backend
    // under them is disconnected and closed.
    core::SessionRoot::Options options;
    options.store = &prefs;
    options.child = [] { return new core::DorvApp; };
    core::SessionRoot root(options);
    root.resize(1000, 760);
    root.show();
    ASSERT_TRUE(processEventsUntil([&] { return visible<auth::LoginScreen>(&root) != nullptr; }, 15000));
    auto* google = visible<auth::LoginScreen>(&root)->findChild<QPushButton*>("loginGoogleButton");
    ASSERT_TRUE(google);
    QElapsedTimer took;
    // Started before the click, so the printed time includes the start of the browser and the
    // provider's pages.
    took.start();
    google->click();
    // The sign-in is complete when the disclaimer screen is shown and has finished its check; the
    // screen alone is not enough.
    const auto signedIn = [&] {
      auto* screen = visible<auth::TrustDisclaimerScreen>(&root);
      return screen && !screen->checking();
    };
    ASSERT_TRUE(processEventsUntil([&] { return !devToolsPort(browser.profile()).isEmpty(); }, 30000))
        << "Chromium did not start";
    // Asked for separately from the port, because the browser can have its DevTools port before it
    // has a page to connect to.
    QString socket;
    ASSERT_TRUE(processEventsUntil(
        [&] {
          socket = devToolsPageSocket(devToolsPort(browser.profile()));
          return !socket.isEmpty();
        },
        30000));
    DevToolsPage page;
    ASSERT_TRUE(page.connect(socket));
    QElapsedTimer limit;
    limit.start();
    // Login and consent are separate pages, so the script runs again on whatever page is open.
    // processEventsUntil returns as soon as the program is signed in and otherwise leaves 250 ms
    // for the next page to load; after 60 s the loop gives up.
    while (!signedIn() && limit.elapsed() < 60000) {
      page.evaluate(fillProviderPages(person));
      processEventsUntil(signedIn, 250);
    }
    ASSERT_TRUE(signedIn()) << "the program did not sign in; the browser shows "
                            << page.evaluate("document.body.innerText").toString().left(400).toStdString();
    const qint64 ms = took.elapsed();
    ASSERT_TRUE(backend.auth().currentUser());
    // The login typed at the provider is expected to come back as the account's display name.
    EXPECT_EQ(backend.auth().currentUser()->displayName, person);
    // The parent reads the uid and the milliseconds out of this line.
    std::cout << "signed in " << backend.auth().currentUser()->uid.toStdString() << " in " << ms << " ms" << std::endl;
    const QString me = backend.auth().currentUser()->uid;

    // What the program's screens do, through its repositories over its own handles.
    core::ProgramHandles& program = core::ProgramHandles::process();
    walls::WallRepositoryImpl walls(*program.db, &backend.auth(), program.storage.get());
    routes::RouteRepositoryImpl routes(*program.db, &backend.auth(), program.storage.get());
    ascents::AscentRepositoryImpl ascents(*program.db, QStringLiteral("userRouteStats"),
                                          [](const QString&, const std::optional<QString>&) {});
    // Takes captures of different result types, as it only looks at `done`; false after 30 s,
    // while an error of the task itself counts as settled.
    const auto settle = [](auto& outcome) { return processEventsUntil([&] { return outcome->done; }, 30000); };
    // The three steps depend on each other: the route needs the id of the wall, and the send needs
    // the ids of both.
    if (qEnvironmentVariableIsSet("DORV_OIDC_MAKE_ROUTE")) {
      const QString cover = QDir(folder).filePath("cover.png");
      // The repositories take the photo as a file path, so a small real PNG is written first.
      QImage photo(64, 48, QImage::Format_RGB32);
      photo.fill(Qt::darkGreen);
      ASSERT_TRUE(photo.save(cover));
      walls::WallEntity wall;
      wall.name = QStringLiteral("Gym Wall");
      wall.creatorId = me;
      wall.creatorName = person;
      wall.createdAt = QDateTime::currentDateTimeUtc();
      auto made = capture(walls.create(wall, cover, {}, std::nullopt, false));
      ASSERT_TRUE(settle(made));
      // The value is there only when the creation worked; otherwise the message shows the task's
      // error.
      ASSERT_TRUE(made->value) << platform::async::describeError(made->error).toStdString();
      routes::ClimbingRoute route;
      route.wallId = *made->value;
      route.name = QStringLiteral("Open Door");
      route.grade = QStringLiteral("6A");
      route.creatorId = me;
      route.creatorName = person;
      route.createdAt = QDateTime::currentDateTimeUtc();
      // Four holds in a row at half height: x is 0.2, 0.4, 0.6 and 0.8.
      for (int i = 0; i < 4; ++i) {
        routes::RoutePoint hold;
        hold.x = 0.2 * (i + 1);
        hold.y = 0.5;
        route.points.append(hold);
      }
      auto created = capture(routes.create(route, [](double) {}, std::nullopt, {cover}, {}));
      ASSERT_TRUE(settle(created));
      ASSERT_TRUE(created->value) << platform::async::describeError(created->error).toStdString();
      auto sent = capture(ascents.confirmSend(me, routes::RouteKey{route.wallId, *created->value}, std::nullopt,
                                              route.grade, route.name, person, std::nullopt));
      ASSERT_TRUE(settle(sent));
      ASSERT_FALSE(sent->error) << platform::async::describeError(sent->error).toStdString();
      // The parent takes the wall id and the route id from here and hands them to the other
      // climber's run.
      std::cout << "made route " << route.wallId.toStdString() << " " << created->value->toStdString() << std::endl;
    }
    if (const QString wallId = qEnvironmentVariable("DORV_OIDC_SEE_WALL"); !wallId.isEmpty()) {
      // The other climber's route and send reach this program.
      QList<routes::ClimbingRoute> seen;
      // Each update replaces the whole list. The handle is declared after `seen`, so it goes away
      // before the list its callback writes to.
      auto following = routes.watchByWall(wallId).listen([&](const QList<routes::ClimbingRoute>& now) { seen = now; });
      // The first lists may be empty while the data is still on its way, so the test waits for
      // content and not for the first call.
      ASSERT_TRUE(processEventsUntil([&] { return !seen.isEmpty(); }, 30000)) << "no route seen";
      ASSERT_EQ(seen.size(), 1);
      EXPECT_EQ(seen.first().id, qEnvironmentVariable("DORV_OIDC_SEE_ROUTE"));
      EXPECT_EQ(seen.first().creatorId, qEnvironmentVariable("DORV_OIDC_SEE_CLIMBER"));
      QList<routes::RouteStat> sends;
      auto watching = ascents.watchWallSends(wallId).listen([&](const QList<routes::RouteStat>& now) { sends = now; });
      ASSERT_TRUE(processEventsUntil([&] { return !sends.isEmpty(); }, 30000)) << "no send seen";
      EXPECT_EQ(sends.first().uid, qEnvironmentVariable("DORV_OIDC_SEE_CLIMBER"));
      EXPECT_EQ(sends.first().routeId, qEnvironmentVariable("DORV_OIDC_SEE_ROUTE"));
      std::cout << "saw route and send of " << sends.first().uid.toStdString() << std::endl;
    }
    if (const QString stolen = qEnvironmentVariable("DORV_OIDC_STOLEN_TOKEN"); !stolen.isEmpty()) {
      // An ID token of another climber, used already, does not sign this program in as them.
      auto as = capture(backend.auth().signInWithCredential(platform::auth::GoogleAuthProvider::credential(stolen)));
      ASSERT_TRUE(settle(as));
      // Both halves matter: the sign-in must report an error, and the program must still be signed
      // in as its own climber afterwards.
      EXPECT_TRUE(as->error) << "signed in with another climber's used token";
      ASSERT_TRUE(backend.auth().currentUser());
      EXPECT_EQ(backend.auth().currentUser()->uid, me);
      // The parent only looks for the word "refused"; whether the token really was refused reaches
      // it through the exit code, which a failed expectation above makes non-zero.
      std::cout << "refused " << platform::async::describeError(as->error).toStdString() << std::endl;
    }
  }
  // `browser` and `prefs` are about to go out of scope, so the process-wide handles let go of them
  // before the backend is taken down.
  handles.launcher = nullptr;
  handles.grantConsent = {};
  auth::disconnectProgramBackend(handles);
  core::closeProgramBackend();
}

// The location is made absolute against the address of the request, so it can be passed straight
// to the next browse(). Without a Location header it is the address of the request itself, because
// an empty reference resolves to its base.
struct Answer {
  int status = 0;
  QUrl location;
  QByteArray body;
};

// One request of a browser with its cookies; redirects are not followed.
Answer browse(QNetworkAccessManager& browser, const QUrl& url, const QByteArray& form = {}) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = nullptr;
  // An empty form means GET, so a POST needs at least one field.
  if (form.isEmpty()) {
    reply = browser.get(request);
  } else {
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    reply = browser.post(request, form);
  }
  processEventsUntil([&] { return reply->isFinished(); }, 15000);
  Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
           url.resolved(QUrl(QString::fromLatin1(reply->rawHeader("Location")))), reply->readAll()};
  delete reply;
  return a;
}

// The answer the provider sends the browser back to the backend with, for a new attempt of the
// program connected over `connection` (its listener on `port`): the address of the callback, not
// yet opened.
QUrl providerAnswer(const QString& webUrl, platform::backend::NetworkTransport& connection, quint16 port,
                    const QString& state, const QString& person) {
  // Announced before the page is opened, since the relay page serves only attempts it has been
  // told of.
  auto announced = capture(platform::backend::NetworkAccountBackend::registerRelayAttempt(connection, port, state));
  if (!processEventsUntil([&] { return announced->done; }, 15000) || announced->error) return {};
  // A new browser for each call starts without cookies, so no login of an earlier attempt carries
  // over.
  QNetworkAccessManager browser;
  Answer a = browse(browser, QUrl(webUrl + QStringLiteral("/desktop-login/?port=%1&state=%2").arg(port).arg(state)));
  // Follows redirects by hand, at most 12 rounds: a page with a form is submitted, and the answer
  // to that is the redirect the next round starts from. Any other status ends the loop.
  for (int step = 0; step < 12 && a.status >= 300 && a.status < 400; ++step) {
    // Checked before the redirect is followed, so the code in the address is still unused when the
    // caller gets it.
    if (a.location.toString().startsWith(webUrl + "/desktop-login/callback")) return a.location;
    a = browse(browser, a.location);
    static const QRegularExpression action(QStringLiteral("action=\"([^\"]+)\""));
    const QRegularExpressionMatch form = action.match(QString::fromUtf8(a.body));
    if (a.status == 200 && form.hasMatch()) {
      // The two forms are told apart by the login field; a form without it is taken as the consent
      // page.
      const bool login = a.body.contains("name=\"login\"");
      QUrlQuery fields;
      fields.addQueryItem("prompt", login ? "login" : "consent");
      if (login) {
        fields.addQueryItem("login", person);
        fields.addQueryItem("password", "any");
      }
      // For a page answered with 200 the location is the page's own address, so a relative form
      // action resolves against the right base.
      a = browse(browser, a.location.resolved(QUrl(form.captured(1))), fields.toString(QUrl::FullyEncoded).toUtf8());
    }
  }
  // An empty address stands for every failure here: a page without a form, an error status or too
  // many rounds.
  return {};
}

// Empty unless the answer is a 303 to this attempt's own port. An empty query also has no idToken,
// so a check that the token is missing proves something only beside a check of `error` or `state`.
QUrlQuery loopbackQuery(const Answer& a, quint16 port) {
  if (a.status != 303 || a.location.host() != QLatin1String("127.0.0.1") || a.location.port() != port) return {};
  return QUrlQuery(a.location);
}

TEST(OidcSignInEndToEnd, ClimbersSignInThroughTheProvidersLoginFormAndNoneAsAnother) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  const QString node = QStandardPaths::findExecutable("node");
  const QString providerScript = QStringLiteral(DORV_SOURCE_DIR "/tests/oidc/provider.mjs");
  // Both programs come from outside the build, so a computer without them skips the test instead
  // of failing it.
  if (chromium.isEmpty() || node.isEmpty())
    GTEST_SKIP() << "Chromium or Node.js is not installed (scripts/setup-deps installs both)";
  if (!QDir(QStringLiteral(DORV_SOURCE_DIR "/tests/oidc/node_modules/oidc-provider")).exists())
    GTEST_SKIP() << "the test OpenID provider is not installed (scripts/setup-deps runs npm ci in tests/oidc)";

  QTemporaryDir dir;
  // The backend's port first: the provider knows the backend's redirect address.
  quint16 port = 0;
  {
    // Port 0 lets the system choose a free port; the probe closes at the end of the block, which
    // frees it for the server.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  const QString webUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
  // The provider and the server get the same file, so both hold the same client secret.
  const QString secretFile = dir.filePath("client-secret");
  {
    QFile secret(secretFile);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("the-gyms-client-secret\n");
  }
  QProcess provider;
  // Standard output carries the issuer line, and standard error is kept apart for the message when
  // the provider does not come up.
  provider.setProcessChannelMode(QProcess::SeparateChannels);
  provider.start(node, {providerScript, "--client-id", "dorv-gym", "--client-secret-file", secretFile, "--redirect-uri",
                        webUrl + "/desktop-login/callback"});
  QString issuer;
  ASSERT_TRUE(processEventsUntil(
      [&] {
        static const QRegularExpression line(QStringLiteral("issuer (\\S+)"));
        // peek leaves the text in the buffer, so a line that arrives in two pieces is matched
        // whole in a later round.
        provider.waitForReadyRead(50);
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(provider.peek(4096)));
        if (m.hasMatch()) issuer = m.captured(1);
        // Also stops when the provider has exited; the issuer is then still empty and the
        // assertion below prints its errors.
        return !issuer.isEmpty() || provider.state() == QProcess::NotRunning;
      },
      30000));
  ASSERT_FALSE(issuer.isEmpty()) << provider.readAllStandardError().toStdString();

  GymServer server;
  // Four parts split by commas: the provider's id, its issuer address, the client id and the file
  // with the secret. The programs hand the resulting ID tokens in as Google credentials.
  ASSERT_TRUE(server.start(dir.filePath("server"), port,
                           {"--oidc-provider", "google.com," + issuer + ",dorv-gym," + secretFile}))
      << server.output().toStdString();
  EXPECT_TRUE(server.output().contains(webUrl + "/desktop-login/callback")) << "the redirect URL to register";

  // Programs in their own processes: Ema, Ema again on another computer, then Jan.
  struct Run {
    QString uid;
    qint64 ms = 0;
    QString output;
  };
  // `computer` names a folder, so a new name is a computer with no session or cache. Waiting here
  // blocks this process, which does no harm because the server and the provider are processes of
  // their own.
  const auto signInAs = [&](const QString& person, const QString& computer,
                            const QMap<QString, QString>& act = {}) -> Run {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted before the fixed variables, so those win should a name occur twice.
    for (auto it = act.begin(); it != act.end(); ++it) environment.insert(it.key(), it.value());
    environment.insert("DORV_OIDC_SIGN_IN_CHILD", dir.filePath(computer));
    environment.insert("DORV_DATA_DIR", dir.filePath(computer));
    environment.insert("DORV_OIDC_PERSON", person);
    environment.insert("DORV_BACKEND_URL", webUrl);
    // A value inherited from the developer's shell would otherwise reach the child.
    environment.remove("DORV_SIGN_IN_RELAY_URL");
    // The windows need no display this way.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OidcSignInChild.*"});
    EXPECT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    static const QRegularExpression line(QStringLiteral("signed in (\\S+) in (\\d+) ms"));
    const QRegularExpressionMatch m = line.match(output);
    EXPECT_TRUE(m.hasMatch()) << output.toStdString();
    // When the line is missing, the captures are empty: the uid is an empty string and the time 0,
    // so callers assert on the uid before they use the run.
    return {m.captured(1), m.captured(2).toLongLong(), output};
  };
  QElapsedTimer twoClimbers;
  twoClimbers.start();
  // Ema signs in and makes a wall, a route on it and her send.
  const Run ema = signInAs("ema", "ema-laptop", {{"DORV_OIDC_MAKE_ROUTE", "1"}});
  ASSERT_FALSE(ema.uid.isEmpty());
  // The first capture is the wall, the second the route, in the order the child prints them.
  static const QRegularExpression madeLine(QStringLiteral("made route (\\S+) (\\S+)"));
  const QRegularExpressionMatch made = madeLine.match(ema.output);
  ASSERT_TRUE(made.hasMatch()) << ema.output.toStdString();
  const Run emaAgain = signInAs("ema", "ema-desktop");
  // The second run had an empty folder, so the matching uid can only come from the server's side.
  EXPECT_EQ(emaAgain.uid, ema.uid) << "the same person is the same account on another computer";

  // The relay's refusals, sent as a browser would, from a program connected as the server's clients
  // are.
  platform::async::FakeScheduler retryClock{QDateTime::currentDateTimeUtc()};
  // Gives the hand-made requests a connection to announce attempts on. Nothing moves retryClock,
  // so the transport's retries stay still; the server has to stay up until the end of the test.
  GymClient program(webUrl, dir.filePath("by-hand"), retryClock);
  ASSERT_TRUE(eventsUntil([&] { return program.transport->isConnected(); }));
  // Two attempts are open at once, each with its own port and state, and neither callback has been
  // opened yet.
  const QUrl first = providerAnswer(webUrl, *program.transport, 53123, "state-of-attempt-one-0123", "ema");
  const QUrl second = providerAnswer(webUrl, *program.transport, 53124, "state-of-attempt-two-0123", "ema");
  ASSERT_TRUE(first.isValid() && !first.isEmpty());
  ASSERT_TRUE(second.isValid() && !second.isEmpty());
  QNetworkAccessManager browser;
  // The first answer goes on to the program with a verified ID token...
  const QUrlQuery good = loopbackQuery(browse(browser, first), 53123);
  EXPECT_EQ(good.queryItemValue("state"), "state-of-attempt-one-0123");
  EXPECT_FALSE(good.queryItemValue("idToken").isEmpty());
  // ...once: the same answer again finds no attempt.
  EXPECT_EQ(browse(browser, first).status, 400);
  // The first attempt's code under the second attempt's state: the provider refuses the code (used,
  // and not the second attempt's PKCE challenge), and the second program hears why.
  QUrl crossed = second;
  // Starts from the second answer and swaps only the code, so the state still names the second
  // attempt and the answer goes to port 53124.
  QUrlQuery crossedQuery(second);
  crossedQuery.removeAllQueryItems("code");
  crossedQuery.addQueryItem("code", QUrlQuery(first).queryItemValue("code"));
  crossed.setQuery(crossedQuery);
  const QUrlQuery refused = loopbackQuery(browse(browser, crossed), 53124);
  EXPECT_EQ(refused.queryItemValue("error"), "invalid_grant");
  EXPECT_TRUE(refused.queryItemValue("idToken").isEmpty());
  // The good token signs in once; again, or from another attempt, it does not.
  auto in = capture(program.auth->signInWithCredential(
      platform::auth::GoogleAuthProvider::credential(good.queryItemValue("idToken", QUrl::FullyDecoded))));
  ASSERT_TRUE(eventsUntil([&] { return in->done; }));
  EXPECT_FALSE(in->error) << platform::async::describeError(in->error).toStdString();
  // The token obtained by hand leads to the same account as the two runs with the real program.
  EXPECT_EQ(program.uid(), ema.uid);
  auto replayed = capture(program.auth->signInWithCredential(
      platform::auth::GoogleAuthProvider::credential(good.queryItemValue("idToken", QUrl::FullyDecoded))));
  ASSERT_TRUE(eventsUntil([&] { return replayed->done; }));
  EXPECT_TRUE(replayed->error) << "a replayed ID token";

  // Jan signs in on his own program, sees Ema's route and send, and cannot become Ema with her
  // token.
  const Run jan = signInAs("jan", "jan-laptop",
                           {{"DORV_OIDC_SEE_WALL", made.captured(1)},
                            {"DORV_OIDC_SEE_ROUTE", made.captured(2)},
                            {"DORV_OIDC_SEE_CLIMBER", ema.uid},
                            {"DORV_OIDC_STOLEN_TOKEN", good.queryItemValue("idToken", QUrl::FullyDecoded)}});
  // By now the token given to this run has signed in once and been refused once.
  ASSERT_FALSE(jan.uid.isEmpty());
  EXPECT_NE(jan.uid, ema.uid);
  // The line ends with the uid the child read from the send, so it must be Ema's and not Jan's.
  EXPECT_TRUE(jan.output.contains("saw route and send of " + ema.uid)) << jan.output.toStdString();
  EXPECT_TRUE(jan.output.contains("refused ")) << jan.output.toStdString();
  std::cout << "one whole sign-in (button to signed-in program): " << ema.ms << ", " << emaAgain.ms << ", " << jan.ms
            << " ms; the two climbers' run " << twoClimbers.elapsed() << " ms" << std::endl;

  // The provider down: the answer of an attempt cannot be exchanged, the program hears so.
  const QUrl third = providerAnswer(webUrl, *program.transport, 53125, "state-of-attempt-three-01", "jan");
  // Both answers are fetched while the provider still runs, because its login pages are needed for
  // them; they are opened only after it is gone.
  const QUrl fourth = providerAnswer(webUrl, *program.transport, 53126, "state-of-attempt-four-012", "jan");
  ASSERT_FALSE(third.isEmpty());
  ASSERT_FALSE(fourth.isEmpty());
  provider.kill();
  // The port has to be free again before another server can listen on it below.
  provider.waitForFinished(10000);
  const QUrlQuery down = loopbackQuery(browse(browser, third), 53125);
  EXPECT_EQ(down.queryItemValue("error"), "temporarily_unavailable");
  // The state comes back with an error too, so the program can tell which attempt failed.
  EXPECT_EQ(down.queryItemValue("state"), "state-of-attempt-three-01");
  // Something else on the provider's address answering nonsense: the same.
  QTcpServer nonsense;
  // Takes over the port in the issuer's address, where the backend still expects its provider.
  ASSERT_TRUE(nonsense.listen(QHostAddress::LocalHost, quint16(QUrl(issuer).port())));
  // These handlers run on this thread's event loop, which browse() keeps going while it waits for
  // the backend's answer.
  QObject::connect(&nonsense, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = nonsense.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        socket->readAll();
        // A well-formed HTTP answer whose body is exactly the 12 bytes announced but stops in the
        // middle of the JSON, so the failure lies in reading the content and not in the
        // connection.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n"
            "Connection: close\r\n\r\n{\"id_token\":");
        socket->disconnectFromHost();
      });
    }
  });
  const QUrlQuery garbage = loopbackQuery(browse(browser, fourth), 53126);
  // The program hears the same error as with the provider down, although this time something did
  // answer.
  EXPECT_EQ(garbage.queryItemValue("error"), "temporarily_unavailable");
  EXPECT_TRUE(garbage.queryItemValue("idToken").isEmpty());
}

}  // namespace
}  // namespace dorv::test
