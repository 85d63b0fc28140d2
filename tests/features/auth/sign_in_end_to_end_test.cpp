// The program's sign-in end to end: the session root with the application root on the embedded
// backend, the Google button, the relay page of the backend's web server in headless Chromium
// (driven over the DevTools protocol), the loopback listener, the user document, the trust
// disclaimer and then home.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebSocket>

#include "app/register_program_backend.h"
#include "core/app/dorv_app.h"
#include "core/auth/auth_state.h"
#include "core/config/app_config.h"
#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"
#include "core/data/database_provider.h"
#include "core/router/screen_registry.h"
#include "core/session/session_root.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/trust_disclaimer_screen.h"
#include "features/auth/register_auth.h"
#include "features/home/presentation/home_screen.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/web/embedded_services.h"
#include "platform/device/preferences_store.h"
#include "platform/device/url_launcher.h"
#include "platform/docdb/client/database.h"
#include "tests/platform/async/capture.h"
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include "platform/ui/animation_driver.h"
#include "tests/support/headless_chromium.h"
#include "tests/support/render.h"
#include "tests/support/rules_fixture.h"

namespace dorv::auth {
namespace {

using platform::async::test::processEventsUntil;

// The user's browser: headless Chromium opened on the address, with its DevTools server.
class ChromiumLauncher final : public platform::device::UrlLauncher {
 public:
  explicit ChromiumLauncher(QString program) : program_(std::move(program)) {}
  ~ChromiumLauncher() override {
    browser_.kill();
    browser_.waitForFinished(10000);
  }
  bool canLaunch(const QUrl&) const override { return true; }
  platform::async::Task<bool> launch(const QUrl& url) override {
    launched_.append(url);
    browser_.setProgram(program_);
    browser_.setArguments(dorv::test::headlessChromiumArguments(profile_.path(), url.toString()));
    browser_.setProcessChannelMode(QProcess::MergedChannels);
    browser_.start();
    co_return browser_.waitForStarted(15000);
  }
  QString portFile() const { return dorv::test::devToolsPortFile(profile_.path()); }
  QString profile() const { return profile_.path(); }
  const QList<QUrl>& launched() const { return launched_; }

 private:
  QString program_;
  QTemporaryDir profile_;
  QProcess browser_;
  QList<QUrl> launched_;
};

template <typename W>
W* visible(QWidget* root) {
  // Screens without their own meta-object: qobject_cast would match any ConsumerWidget.
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* typed = dynamic_cast<W*>(w); typed && typed->isVisible()) return typed;
  return nullptr;
}

TEST(SignInEndToEndTest, GoogleThroughTheRelayPageLandsOnTheTrustDisclaimerThenHome) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty())
    GTEST_SKIP() << "Chromium is not installed (apt-get install chromium); the end-to-end sign-in test is skipped.";

  QTemporaryDir data;
  const QByteArray previousDataDir = qgetenv("DORV_DATA_DIR");
  qputenv("DORV_DATA_DIR", data.path().toUtf8());
  // The program's rules, triggers and storage rules, registered as start-up does before it opens
  // the backend.
  app::registerProgramBackend();
  core::BackendClient& backend = core::BackendClient::initialize(data.path(), core::BackendOptions::ofBuild());
  registerAuth();
  ChromiumLauncher browser(chromium);
  AccountsBackend& handles = AccountsBackend::process();
  struct Disconnect {
    AccountsBackend& handles;
    QByteArray previousDataDir;
    // The browser, the consent hook and the backend in the temporary folder are this test's: the
    // process must not keep them for the tests that run after it in the same process.
    ~Disconnect() {
      handles.launcher = nullptr;
      handles.grantConsent = {};
      disconnectProgramBackend(handles);
      core::BackendClient::close();
      core::AuthStateNotifier::setSource(nullptr);
      if (previousDataDir.isEmpty())
        qunsetenv("DORV_DATA_DIR");
      else
        qputenv("DORV_DATA_DIR", previousDataDir);
    }
  } disconnect{handles, previousDataDir};
  // The sign-in state follows the backend's authentication client as start-up has it; this test's
  // own, so that the next test in the process does not start signed in.
  core::AuthSession session(false);
  session.follow(backend.auth());
  core::AuthStateNotifier::setSource(&session);
  ASSERT_TRUE(handles.auth) << "the embedded backend was not connected";
  // The document database is made when first read, not by connecting.
  EXPECT_FALSE(core::ProgramHandles::process().db.opened());
  EXPECT_FALSE(core::programBackendIsOpen());
  handles.launcher = &browser;
  platform::device::MemoryPreferencesStore prefs({{"onboarding_seen", true}, {"welcome_dismissed", true}});
  handles.grantConsent = [&prefs] { return prefs.setBool("analytics_consent_v1", true); };

  core::SessionRoot::Options options;
  options.store = &prefs;
  options.auth = &session;
  options.child = [] { return new core::DorvApp; };
  core::SessionRoot root(options);
  root.resize(1000, 760);
  root.show();

  ASSERT_TRUE(processEventsUntil([&] { return visible<LoginScreen>(&root) != nullptr; }, 15000)) << "no login screen";
  // Nothing on the way to the login screen needed the embedded web server: it listens from the
  // first sign-in through its relay page.
  EXPECT_FALSE(backend.services().webServerStarted());
  // Nor the document database, nor the account store: the signed-out screens read neither.
  EXPECT_FALSE(core::programBackendIsOpen());
  EXPECT_FALSE(QFileInfo::exists(data.filePath("backend/accounts")));
  auto* google = visible<LoginScreen>(&root)->findChild<QPushButton*>("loginGoogleButton");
  ASSERT_TRUE(google);
  google->click();
  google->click();  // a second tap while the first runs starts nothing
  ASSERT_TRUE(processEventsUntil([&] { return QFile(browser.portFile()).size() > 0; }, 30000))
      << "Chromium did not start";
  EXPECT_EQ(browser.launched().size(), 1);
  EXPECT_TRUE(backend.services().webServerStarted());
  EXPECT_EQ(prefs.getBool("trust_disclaimer_pending"), true);
  EXPECT_EQ(prefs.getBool("welcome_pending"), false);

  const QByteArray devtoolsPort = dorv::test::devToolsPort(browser.profile());
  ASSERT_FALSE(devtoolsPort.isEmpty());
  QString pageSocket;
  ASSERT_TRUE(processEventsUntil(
      [&] {
        pageSocket = dorv::test::devToolsPageSocket(devtoolsPort);
        return !pageSocket.isEmpty();
      },
      30000));
  dorv::test::DevToolsPage page;
  ASSERT_TRUE(page.connect(pageSocket));
  ASSERT_TRUE(processEventsUntil(
      [&] {
        return page.evaluate("document.readyState === 'complete' && !!document.getElementById('create')").toBool();
      },
      30000))
      << "the relay page did not load";
  EXPECT_TRUE(page.evaluate("document.getElementById('name').value = 'Climber One';"
                            "document.getElementById('email').value = 'climber.one@example.org';"
                            "document.getElementById('create').click(); true")
                  .toBool());

  ASSERT_TRUE(processEventsUntil(
      [&] {
        auto* screen = visible<TrustDisclaimerScreen>(&root);
        return screen && !screen->checking();
      },
      30000))
      << "the trust disclaimer did not show";
  ASSERT_TRUE(backend.auth().currentUser());
  EXPECT_EQ(backend.auth().currentUser()->displayName, QStringLiteral("Climber One"));
  // The browser got the confirmation page and dropped the tokens from its address.
  EXPECT_TRUE(processEventsUntil(
      [&] {
        return page.evaluate("document.title").toString() == "Dorv" &&
               page.evaluate("location.search").toString().isEmpty();
      },
      15000));
  EXPECT_TRUE(page.evaluate("document.body.innerText").toString().contains(QString::fromUtf8("Si prihlásený")));

  const QString uid = backend.auth().currentUser()->uid;
  auto userDoc = platform::async::test::capture(
      core::ProgramHandles::process().db->doc("users/" + uid).get(platform::docdb::Source::Server));
  ASSERT_TRUE(processEventsUntil([&] { return userDoc->done; }, 15000));
  ASSERT_TRUE(userDoc->value) << platform::async::describeError(userDoc->error).toStdString();
  EXPECT_EQ(userDoc->value->get("displayName"), std::optional<platform::docdb::Value>("Climber One"));
  auto counters = platform::async::test::capture(
      core::ProgramHandles::process().db->doc("userCounters/" + uid).get(platform::docdb::Source::Server));
  ASSERT_TRUE(processEventsUntil([&] { return counters->done; }, 15000));
  ASSERT_TRUE(counters->value);
  EXPECT_TRUE(counters->value->exists());

  auto* disclaimer = visible<TrustDisclaimerScreen>(&root);
  auto* proceed = disclaimer->findChild<QAbstractButton*>("trustDisclaimerContinue");
  EXPECT_FALSE(proceed->isEnabled());
  disclaimer->findChild<QCheckBox*>("trustDisclaimerAgree")->setChecked(true);
  EXPECT_TRUE(proceed->isEnabled());
  processEventsUntil([&] { return root.coverValue() == 0; }, 5000);
  ::dorv::test::renderToPng(&root, "accounts_end_to_end_trust_disclaimer");
  proceed->click();
  // The home page as this process has it: the home feature's screen once a test before this one
  // registered the whole program, else the stand-in of the screen registry.
  ASSERT_TRUE(processEventsUntil(
      [&] {
        auto* placeholder = visible<core::PlaceholderScreen>(&root);
        const bool home = (placeholder && placeholder->screen() == "HomeScreen") || visible<home::HomeScreen>(&root);
        return home && !visible<TrustDisclaimerScreen>(&root);
      },
      15000))
      << "home did not show";
  EXPECT_EQ(prefs.getBool("analytics_consent_v1"), true);
  EXPECT_EQ(prefs.getBool("trust_disclaimer_pending"), false);
  // The page transition and the cover finish before the picture is taken.
  processEventsUntil(
      [&] {
        QWidget* transition = root.findChild<QWidget*>("navigatorTransition");
        return root.coverValue() == 0 && platform::ui::AnimationDriver::instance().runningAnimations() == 0 &&
               !(transition && transition->isVisible());
      },
      5000);
  ::dorv::test::renderToPng(&root, "accounts_end_to_end_home");
}

}  // namespace
}  // namespace dorv::auth
