// The desktop sign-in of a program pointed at a gym's `dorv-backend` by DORV_BACKEND_URL alone: the
// login screen's Google button, the attempt announced over the program's connection, the server's
// relay page (answered by a small browser of this test that fills in its form), the loopback
// listener, and a signed-in program; then linking and the new sign-in before a deletion through the
// same relay, and the account deleted from the settings tab's sheet: its countdown on a fake clock,
// its button pressed, the new sign-in through the relay page, and the login page after it. The
// linked-accounts sheet shows Google connected and offers nothing to link (Google is the only
// method of this platform, and the account signed in with it). The program runs in a child process
// of this test (this same executable), since the backend client is one per process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <iostream>

#include "app/register_program.h"
#include "app/register_program_backend.h"
#include "core/app/dorv_app.h"
#include "core/auth/auth_state.h"
#include "core/backend/backend_client.h"
#include "core/backend/program_backend.h"
#include "platform/backend/transport/network_transport.h"
#include "core/config/app_config.h"
#include "core/data/database_provider.h"
#include "core/session/session_root.h"
#include "dorv/test_paths.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/data/auth_repository_impl.h"
#include "features/auth/domain/auth_failure.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/trust_disclaimer_screen.h"
#include "features/auth/presentation/linked_accounts_sheet.h"
#include "features/auth/register_auth.h"
#include "features/profile/presentation/delete_account_sheet.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "core/widgets/interaction.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/device/preferences_store.h"
#include "platform/device/url_launcher.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/tab_bar.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/platform/async/capture.h"

namespace dorv::test {
namespace {

using platform::async::test::capture;
using platform::async::test::processEventsUntil;

// The user's browser on the relay page: it opens the address, follows the redirects to the page,
// picks the local account named `name` (or makes it) and follows the answer to the program's
// loopback listener.
class FormFillingBrowser final : public platform::device::UrlLauncher {
 public:
  QString name;
  int pages = 0;
  // The language of each relay page, and the first page's heading.
  QStringList languages;
  QString firstHeading;
  bool canLaunch(const QUrl&) const override { return true; }
  platform::async::Task<bool> launch(const QUrl& url) override {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_.get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
      reply->deleteLater();
      fill(reply->url(), QString::fromUtf8(reply->readAll()));
    });
    co_return true;
  }

 private:
  void fill(const QUrl& page, const QString& html) {
    ++pages;
    static const QRegularExpression language(QStringLiteral("<html lang=\"([^\"]*)\""));
    static const QRegularExpression heading(QStringLiteral("<h1>([^<]*)</h1>"));
    languages.append(language.match(html).captured(1));
    if (firstHeading.isEmpty()) firstHeading = heading.match(html).captured(1);
    static const QRegularExpression form(QStringLiteral("name=\"form\" value=\"([^\"]+)\""));
    const QRegularExpressionMatch nonce = form.match(html);
    if (!nonce.hasMatch()) return;
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("form"), nonce.captured(1));
    const QRegularExpression account(QStringLiteral("value=\"(\\d+)\" id=\"account-\\d+\">") +
                                     QRegularExpression::escape(name) + QStringLiteral("<"));
    const QRegularExpressionMatch known = account.match(html);
    if (known.hasMatch()) {
      answer.addQueryItem(QStringLiteral("account"), known.captured(1));
    } else {
      answer.addQueryItem(QStringLiteral("account"), QStringLiteral("new"));
      answer.addQueryItem(QStringLiteral("name"), name);
      answer.addQueryItem(QStringLiteral("email"), name.toLower() + QStringLiteral("@example.org"));
    }
    QNetworkRequest post(page.resolved(QUrl(QStringLiteral("/desktop-login/"))));
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network_.post(post, answer.toString(QUrl::FullyEncoded).toUtf8());
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
      reply->deleteLater();
      const QUrl back(QString::fromLatin1(reply->rawHeader("Location")));
      if (back.host() == QLatin1String("127.0.0.1")) network_.get(QNetworkRequest(back));
    });
  }

  QNetworkAccessManager network_;
};

template <typename W>
W* visible(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* typed = dynamic_cast<W*>(w); typed && typed->isVisible()) return typed;
  return nullptr;
}

// What the window shows, for a failure's message.
std::string shownTexts(QWidget* root) {
  QStringList texts;
  for (QLabel* label : root->findChildren<QLabel*>())
    if (label->isVisible() && !label->text().isEmpty()) texts.append(label->text());
  return texts.join(" | ").toStdString();
}

// The visible widget named `name`, or null.
QWidget* shown(QWidget* root, const QString& name) {
  for (QWidget* w : root->findChildren<QWidget*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

// Clicks the visible widget named `name` as a person would; false when none is shown.
bool press(QWidget* root, const QString& name) {
  QWidget* target = shown(root, name);
  if (!target) return false;
  core::TapGuard::reset();
  if (auto* button = qobject_cast<QAbstractButton*>(target)) {
    button->click();
  } else {
    const QPoint middle = target->rect().center();
    QWidget* hit = target->childAt(middle);
    if (!hit) hit = target;
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(target, middle));
  }
  return true;
}

void say(const QString& line) {
  std::cout << line.toStdString() << std::endl;
  std::cout.flush();
}

TEST(SharedSignInChild, RunsAsTheParentSays) {
  const QString folder = qEnvironmentVariable("DORV_SHARED_SIGN_IN_CHILD");
  if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of SharedSignIn";
  app::registerProgramBackend();
  core::BackendClient& backend = core::BackendClient::initialize(folder, core::BackendOptions::ofBuild());
  ASSERT_TRUE(backend.shared());
  ASSERT_TRUE(processEventsUntil([&] { return backend.shared()->isConnected(); }, 15000));
  core::AuthSession::instance().follow(backend.auth());
  // Every feature's screens, as start-up registers them: the profile and its sheets too.
  app::registerProgram();
  FormFillingBrowser browser;
  browser.name = QStringLiteral("Ema");
  auth::AccountsBackend& handles = auth::AccountsBackend::process();
  ASSERT_TRUE(handles.auth);
  handles.launcher = &browser;
  // A Czech program: the server's relay page speaks Czech.
  platform::device::MemoryPreferencesStore prefs(
      {{"onboarding_seen", true}, {"welcome_dismissed", true}, {"app_locale", QStringLiteral("cs")}});
  handles.grantConsent = [&prefs] { return prefs.setBool("analytics_consent_v1", true); };
  // Outlives the window: the deletion sheet's countdown timer belongs to it.
  platform::async::FakeScheduler countdownClock{QDateTime::currentDateTimeUtc()};
  {
    core::SessionRoot::Options options;
    options.store = &prefs;
    options.child = [] { return new core::DorvApp; };
    core::SessionRoot root(options);
    root.resize(1000, 760);
    root.show();
    ASSERT_TRUE(processEventsUntil([&] { return visible<auth::LoginScreen>(&root) != nullptr; }, 15000));
    auto* google = visible<auth::LoginScreen>(&root)->findChild<QPushButton*>("loginGoogleButton");
    ASSERT_TRUE(google);
    google->click();
    ASSERT_TRUE(processEventsUntil(
        [&] {
          auto* screen = visible<auth::TrustDisclaimerScreen>(&root);
          return screen && !screen->checking();
        },
        30000))
        << "the program did not sign in; it shows " << shownTexts(&root) << "; pages " << browser.pages;
    ASSERT_TRUE(backend.auth().currentUser());
    EXPECT_EQ(backend.auth().currentUser()->displayName, QStringLiteral("Ema"));
    const QString uid = backend.auth().currentUser()->uid;
    EXPECT_EQ(browser.languages, QStringList{"cs"}) << "the relay page speaks the program's language";
    EXPECT_EQ(browser.firstHeading, QStringLiteral("Přihlášení do Dorvu"));

    // Linking and the new sign-in before a deletion go through the same relay of the server.
    auth::AuthRepositoryImpl repository(handles.environment(core::ProgramHandles::process().db));
    browser.name = QStringLiteral("Emka");
    auto linked = capture(repository.link(auth::AuthProviderKind::google));
    ASSERT_TRUE(processEventsUntil([&] { return linked->done; }, 30000));
    EXPECT_TRUE(linked->error) << "the account has its Google sign-in already";
    browser.name = QStringLiteral("Ema");
    auto proved = capture(repository.reauthenticate());
    ASSERT_TRUE(processEventsUntil([&] { return proved->done; }, 30000));
    EXPECT_FALSE(proved->error) << platform::async::describeError(proved->error).toStdString();
    ASSERT_TRUE(backend.auth().currentUser());
    EXPECT_EQ(backend.auth().currentUser()->uid, uid);

    // Past the trust notice to the own profile's settings tab, by the window's buttons.
    auto* disclaimer = visible<auth::TrustDisclaimerScreen>(&root);
    ASSERT_TRUE(disclaimer);
    disclaimer->findChild<QCheckBox*>("trustDisclaimerAgree")->setChecked(true);
    ASSERT_TRUE(press(&root, "trustDisclaimerContinue"));
    // The profile: the rail's item on a wide window, the bottom bar's on a narrow one.
    const auto profileItem = [&] { return shown(&root, "railItem:4") ? "railItem:4" : "navItem:4"; };
    ASSERT_TRUE(processEventsUntil([&] { return shown(&root, profileItem()) != nullptr; }, 15000)) << shownTexts(&root);
    ASSERT_TRUE(press(&root, profileItem()));
    ASSERT_TRUE(processEventsUntil([&] { return visible<profile::ProfileScreen>(&root) != nullptr; }, 15000));
    platform::ui::TabBar* tabs = visible<profile::ProfileScreen>(&root)->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    ASSERT_TRUE(processEventsUntil([&] { return shown(&root, "settingsLinkedAccounts") != nullptr; }, 15000));

    // The linked methods: Google, connected; nothing to link.
    ASSERT_TRUE(press(&root, "settingsLinkedAccounts"));
    ASSERT_TRUE(processEventsUntil([&] { return shown(&root, "linkedAccountConnected_google") != nullptr; }, 15000))
        << shownTexts(&root);
    EXPECT_EQ(shown(&root, "linkedAccountConnect_google"), nullptr);
    platform::ui::closeOverlay(visible<auth::LinkedAccountsSheet>(&root));
    ASSERT_TRUE(processEventsUntil([&] { return visible<auth::LinkedAccountsSheet>(&root) == nullptr; }, 15000));

    // The deletion: the countdown on a fake clock, then the button, the relay page and the login.
    ASSERT_TRUE(press(&root, "settingsDeleteAccount"));
    ASSERT_TRUE(processEventsUntil([&] { return shown(&root, "deleteAccountViaApp") != nullptr; }, 15000));
    {
      platform::async::ScopedDefaultScheduler onTheFakeClock(countdownClock);
      ASSERT_TRUE(press(&root, "deleteAccountViaApp"));
      for (int second = 0; second < profile::DeleteAccountSheet::kCountdownSeconds; ++second) {
        countdownClock.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
        // The sheet's earlier views go as they do between a person's looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
    }
    auto* confirm = qobject_cast<QAbstractButton*>(shown(&root, "deleteAccountConfirm"));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->isEnabled());
    const int pagesBefore = browser.pages;
    ASSERT_TRUE(press(&root, "deleteAccountConfirm"));
    ASSERT_TRUE(processEventsUntil([&] { return visible<auth::LoginScreen>(&root) != nullptr; }, 30000))
        << "no login page after the deletion; the window shows " << shownTexts(&root);
    EXPECT_EQ(browser.pages, pagesBefore + 1) << "the deletion's new sign-in went through the relay page";
    EXPECT_FALSE(backend.auth().currentUser());
    say(QStringLiteral("signed in %1 pages %2").arg(uid).arg(browser.pages));
  }
  handles.launcher = nullptr;
  handles.grantConsent = {};
  auth::disconnectProgramBackend(handles);
  core::closeProgramBackend();
}

TEST(SharedSignIn, TheGoogleButtonSignsInThroughTheServersRelayPage) {
  QTemporaryDir dir;
  GymServer server;
  ASSERT_TRUE(server.start(dir.filePath("server"))) << server.output().toStdString();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DORV_SHARED_SIGN_IN_CHILD", dir.filePath("program"));
  environment.insert("DORV_DATA_DIR", dir.filePath("program"));
  environment.insert("DORV_BACKEND_URL", server.webUrl());
  environment.remove("DORV_SIGN_IN_RELAY_URL");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SharedSignInChild.*"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromUtf8(child.readAll());
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
  static const QRegularExpression line(QStringLiteral("signed in (\\S+) pages (\\d+)"));
  const QRegularExpressionMatch m = line.match(output);
  ASSERT_TRUE(m.hasMatch()) << output.toStdString();
  EXPECT_EQ(m.captured(2).toInt(), 4) << "one relay page for each of the four sign-ins";
  // The account is gone from the server.
  QProcess admin;
  admin.start(QStringLiteral(DORV_BUNDLE_DIR "/dorv-backend"), {"admin", "--data", dir.filePath("server"), "accounts"});
  ASSERT_TRUE(admin.waitForFinished(30000));
  const QString accounts = QString::fromUtf8(admin.readAllStandardOutput());
  EXPECT_EQ(admin.exitCode(), 0) << accounts.toStdString() << admin.readAllStandardError().toStdString();
  EXPECT_FALSE(accounts.contains(m.captured(1))) << accounts.toStdString();
}

}  // namespace
}  // namespace dorv::test
