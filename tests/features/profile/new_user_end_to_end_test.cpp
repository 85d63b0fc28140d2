// The own profile tried as a new climber would, over the fixture's embedded backend with the
// program's rules and triggers: signed in, every tab opened by a tap, the friend QR code shown,
// feedback with two photos sent from the settings tab, and the account deleted through the sheet
// after its countdown. The login page follows with nothing to go back to, none of the climber's
// documents are left, and the friend link handed out before answers another climber "invalid".
// The first test takes its Google answers from the fixture; the second signs in on the login page
// and proves the deletion's new sign-in through the relay page in headless Chromium (driven over
// the DevTools protocol), with everything else still on the fake scheduler: only the browser's
// round trips wait on real time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/backend/auth_token_source.h"
#include "core/localization/app_localizations_x.h"
#include "features/auth/data/auth_repository_impl.h"
#include "features/auth/data/windows_google_auth.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/feedback/domain/feedback_rules.h"
#include "features/feedback/presentation/feedback_screen.h"
#include "features/friends/data/friend_qr_repository.h"
#include "features/friends/domain/friend_code.h"
#include "features/profile/presentation/delete_account_sheet.h"
#include "features/profile/presentation/screens/profile_screen.h"
#include "l10n/app_localizations.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/web/security_event_log.h"
#include "platform/backend/web/web_server.h"
#include "platform/device/url_launcher.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/storage/storage.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/tab_bar.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/headless_chromium.h"
#include "tests/support/screen_fixture.h"

namespace dorv::profile {
namespace {

using namespace std::chrono_literals;
using platform::async::test::capture;
using platform::async::test::processEventsUntil;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;
using test::ProgramWindow;

// The climber's browser: headless Chromium with a fresh profile, opened on each address the program
// asks it to open (the one before is closed).
class ChromiumLauncher final : public platform::device::UrlLauncher {
 public:
  explicit ChromiumLauncher(QString program) : program_(std::move(program)) {}
  ~ChromiumLauncher() override { close(); }
  bool canLaunch(const QUrl&) const override { return true; }
  platform::async::Task<bool> launch(const QUrl& url) override {
    close();
    ++launches_;
    profile_ = std::make_unique<QTemporaryDir>();
    browser_.setProgram(program_);
    browser_.setArguments(test::headlessChromiumArguments(profile_->path(), url.toString()));
    browser_.setStandardOutputFile(QProcess::nullDevice());
    browser_.setStandardErrorFile(QProcess::nullDevice());
    browser_.start();
    co_return browser_.waitForStarted(15000);
  }
  void close() {
    if (browser_.state() == QProcess::NotRunning) return;
    browser_.kill();
    browser_.waitForFinished(10000);
  }
  QString profile() const { return profile_ ? profile_->path() : QString(); }
  int launches() const { return launches_; }

 private:
  QString program_;
  std::unique_ptr<QTemporaryDir> profile_;
  QProcess browser_;
  int launches_ = 0;
};

class NewUserEndToEndTest : public test::ScreenTest {
 protected:
  QString photo(const QString& name, QColor colour) {
    const QString path = testBackend_.filePath(name);
    QImage image(480, 360, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  void tapTab(ProfileScreen* s, int index) {
    platform::ui::TabBar* bar = s->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    settleUi();
  }
  std::vector<platform::docdb::Document> serverQuery(const QString& collection, const char* field, const QString& uid) {
    return store_
        ->runQuery(platform::backend::Caller::backendService(),
                   platform::docdb::Query::collection(collection).where(field, "==", Value(uid)))
        .documents;
  }
  std::vector<platform::state::Override> programOverrides() {
    std::vector<platform::state::Override> overrides = deviceOverrides();
    overrides.push_back(auth::authRepositoryProvider.overrideWithValue(
        std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository_.get())));
    return overrides;
  }

  // Another climber on a computer of his own, who will try the new one's friend link afterwards.
  void signInBen() {
    benAuth_ = std::make_unique<platform::auth::AuthClient>(*accounts_, testBackend_.filePath("ben-session.json"));
    benTokens_ = std::make_unique<core::AuthTokenSource>(*benAuth_);
    auto benSignIn = capture(benAuth_->signInWithCredential(googleCredentialFor("Ben", "ben@example.org")));
    settle();
    ASSERT_TRUE(benSignIn->done && !benSignIn->error);
    ben_ = benAuth_->currentUser()->uid;
    benClient_ = testBackend_.makeClient(*benTokens_, "ben.db");
  }
  // Ben follows the new climber.
  void followedByBen(const QString& me) {
    serverWrite({Write::set("users/" + ben_, {{"uid", ben_}, {"displayName", "Ben"}}),
                 Write::set("follows/" + ben_ + "_" + me,
                            {{"followerId", ben_}, {"followedId", me}, {"createdAt", Value::serverTimestamp()}})});
  }

  // Every tab, by a tap on its label.
  void openEveryTab(ProfileScreen* screen) {
    const char* pages[] = {"profileOwnOverview", "profileMyRoutesTab", nullptr, "profileIsticTab", "profileDorvTab"};
    for (int tab : {1, 2, 3, 4, 0}) {
      tapTab(screen, tab);
      EXPECT_EQ(screen->currentTab(), tab);
      ASSERT_TRUE(screen->tabPage(tab)->isVisible()) << tab;
      if (pages[tab]) {
        EXPECT_EQ(screen->tabPage(tab)->objectName(), pages[tab]);
      }
    }
  }

  // The friend QR code of the app bar: its link is made once and shown.
  void showFriendQr(ProgramWindow& window, const QString& me, QString& friendCode) {
    ASSERT_TRUE(window.press("profileFriendQr"));
    for (int i = 0; i < 10 && !serverDocument("friendCodes/" + me); ++i) advanceUi(100ms);
    const std::optional<platform::docdb::Document> code = serverDocument("friendCodes/" + me);
    ASSERT_TRUE(code);
    friendCode = code->data.value("code").toString();
    ASSERT_EQ(friendCode.size(), 32);
    QWidget* qrSheet = window.find("friendQrSheet");
    ASSERT_NE(qrSheet, nullptr);
    ASSERT_TRUE(platform::ui::closeOverlay(qrSheet));
    settleUi();
  }

  // Feedback with two photos from the settings tab; the id of the message the backend holds.
  void sendFeedback(ProgramWindow& window, ProfileScreen* screen, const QString& me, QString& id) {
    tapTab(screen, 4);
    ASSERT_TRUE(window.press("settingsFeedback"));
    auto* text = window.find<QPlainTextEdit>("feedbackText");
    ASSERT_NE(text, nullptr) << window.router()->location().toStdString();
    text->setFocus();
    QTest::keyClicks(text, "First day here: the app works.");
    devices_.picker->selections = {{photo("wall.png", Qt::darkBlue), photo("grip.png", Qt::darkGreen)}};
    ASSERT_TRUE(window.press("feedbackAddPhoto"));
    ASSERT_TRUE(window.press("feedbackSend"));
    const auto messages = [&] {
      return store_
          ->runQuery(platform::backend::Caller::backendService(), platform::docdb::Query::collection("feedback"))
          .documents;
    };
    for (int i = 0; i < 20 && messages().empty(); ++i) advanceUi(100ms);
    ASSERT_EQ(messages().size(), 1u);
    const platform::docdb::Document sent = messages().front();
    id = sent.path.section('/', 1);
    EXPECT_EQ(sent.data.value("uid"), Value(me));
    ASSERT_EQ(sent.data.value("photoPaths").toArray().size(), 2);
    for (int i = 0; i < 2; ++i) {
      auto meta = capture(storage_->ref(feedback::feedbackPhotoPath(me, id, i)).getMetadata());
      settleUi();
      ASSERT_TRUE(meta->done && !meta->error) << i;
      EXPECT_EQ(meta->value->contentType, "image/jpeg");
    }
    EXPECT_EQ(window.router()->location(), "/profile");
  }

  // The deletion up to its last step: the settings tab's row, the sheet's in-app choice, its
  // countdown.
  void openDeletion(ProgramWindow& window) {
    ProfileScreen* screen = window.first<ProfileScreen>();
    ASSERT_NE(screen, nullptr);
    tapTab(screen, 4);
    ASSERT_TRUE(window.press("settingsDeleteAccount"));
    ASSERT_TRUE(window.press("deleteAccountViaApp"));
    advanceUi(15s);
  }

  // The end of the deletion: the login page with nothing to go back to, none of the climber's
  // documents nor the account, and the old friend link tried by Ben.
  void expectDeleted(ProgramWindow& window, const QString& me, const QString& id, const QString& friendCode) {
    for (int i = 0; i < 60 && window.first<DeleteAccountSheet>(); ++i) advanceUi(1s);
    settleUi();
    EXPECT_EQ(window.first<DeleteAccountSheet>(), nullptr);
    EXPECT_TRUE(window.router()->location().startsWith("/login")) << window.router()->location().toStdString();
    EXPECT_FALSE(window.router()->canPop());

    EXPECT_FALSE(serverDocument("users/" + me));
    EXPECT_FALSE(serverDocument("userCounters/" + me));
    EXPECT_FALSE(serverDocument("friendCodes/" + me));
    EXPECT_TRUE(serverQuery("follows", "followedId", me).empty());
    EXPECT_TRUE(serverQuery("follows", "followerId", me).empty());
    EXPECT_TRUE(serverQuery("favorites", "userId", me).empty());
    EXPECT_TRUE(serverQuery("userRouteStats", "uid", me).empty());
    EXPECT_FALSE(accounts_->accountByUid(me));
    EXPECT_TRUE(serverDocument("feedback/" + id)) << "the message stays with the team";

    friends::FriendQrRepository bens(*benClient_->db);
    auto answer = capture(bens.redeem(friendCode, me, ben_));
    for (int i = 0; i < 30 && !answer->done; ++i) advanceUi(1s);
    ASSERT_TRUE(answer->done);
    ASSERT_FALSE(answer->error) << platform::async::describeError(answer->error).toStdString();
    EXPECT_EQ(answer->value->status, friends::FriendScanStatus::invalid);
  }

  // Waits on real time for the browser, running the program's work that is due meanwhile (the
  // fake scheduler's clock stands still).
  bool waitForBrowser(const std::function<bool()>& done, int limitMs = 30000) {
    return processEventsUntil(
        [&] {
          settleUi();
          return done();
        },
        limitMs);
  }
  // The relay page in the browser launched for the `launch`-th time, loaded, with `page` connected
  // to it.
  void openRelayPage(const ChromiumLauncher& browser, int launch, test::DevToolsPage& page) {
    ASSERT_TRUE(waitForBrowser([&] { return browser.launches() == launch; })) << "the browser was not opened";
    ASSERT_TRUE(waitForBrowser([&] { return QFile(test::devToolsPortFile(browser.profile())).size() > 0; }))
        << "Chromium did not start";
    const QByteArray port = test::devToolsPort(browser.profile());
    ASSERT_FALSE(port.isEmpty());
    QString socket;
    ASSERT_TRUE(waitForBrowser([&] {
      socket = test::devToolsPageSocket(port);
      return !socket.isEmpty();
    }));
    ASSERT_TRUE(page.connect(socket));
    ASSERT_TRUE(waitForBrowser([&] {
      return page.evaluate("document.readyState === 'complete' && !!document.getElementById('create')").toBool();
    })) << "the relay page did not load";
  }
  // The relay's confirmation page, the tokens dropped from its address.
  void expectRelayConfirmed(test::DevToolsPage& page) {
    EXPECT_TRUE(waitForBrowser([&] {
      return page.evaluate("document.title").toString() == "Dorv" &&
             page.evaluate("location.search").toString().isEmpty();
    }));
    EXPECT_TRUE(page.evaluate("document.body.innerText").toString().contains(QString::fromUtf8("Si prihlásený")));
  }

  std::unique_ptr<platform::auth::AuthClient> benAuth_;
  std::unique_ptr<core::AuthTokenSource> benTokens_;
  std::unique_ptr<test::BackendClient> benClient_;
  QString ben_;
};

TEST_F(NewUserEndToEndTest, EveryTabTheFeedbackAndTheDeletionOfANewClimber) {
  ASSERT_NO_FATAL_FAILURE(signInBen());
  const QString me = signInAs("Nova", "nova@example.org");
  ASSERT_FALSE(me.isEmpty());
  followedByBen(me);

  ProgramWindow window(
      "/profile", 800, [this] { settleUi(); }, programOverrides());
  ProfileScreen* screen = window.first<ProfileScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_NO_FATAL_FAILURE(openEveryTab(screen));
  QString friendCode;
  ASSERT_NO_FATAL_FAILURE(showFriendQr(window, me, friendCode));
  QString id;
  ASSERT_NO_FATAL_FAILURE(sendFeedback(window, screen, me, id));

  // The new sign-in of the deletion with the fixture's answer.
  ASSERT_NO_FATAL_FAILURE(openDeletion(window));
  nextCredential_ = googleCredentialFor("Nova", "nova@example.org");
  ASSERT_TRUE(window.press("deleteAccountConfirm"));
  expectDeleted(window, me, id, friendCode);
}

TEST_F(NewUserEndToEndTest, SignsInAndProvesTheDeletionThroughTheRelayPageInChromium) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty())
    GTEST_SKIP() << "Chromium is not installed (apt-get install chromium); the relay run is skipped.";
  ASSERT_NO_FATAL_FAILURE(signInBen());

  // The relay page on a web server over the fixture's accounts, the climber's browser, and the
  // program's Google step through them.
  platform::backend::web::SecurityEventLog events(testBackend_.filePath("events"));
  platform::backend::web::WebServer web(*accounts_, *files_, events, nullptr, &fake_);
  ASSERT_TRUE(web.start());
  ChromiumLauncher browser(chromium);
  auth::WindowsGoogleAuth relay(QUrl(web.baseUrl()), browser, fake_,
                                [&web](quint16 port, const QString& state) -> platform::async::Task<void> {
                                  web.registerRelayAttempt(port, state);
                                  co_return;
                                });
  auth::AuthEnvironment env = environment();
  env.googleCredential = [&relay] { return relay.credential(); };
  repository_ = std::make_unique<auth::AuthRepositoryImpl>(env);

  // The login page: Google, the relay page, a new account typed in.
  ProgramWindow window(
      "/login", 800, [this] { settleUi(); }, programOverrides());
  for (const char* notice : {"trust_disclaimer_dismissed", "welcome_dismissed"}) {
    auto stored = capture(window.store.setBool(notice, true));
    settleUi();
    ASSERT_TRUE(stored->done);
  }
  settleUi();
  ASSERT_TRUE(window.press("loginGoogleButton"));
  {
    test::DevToolsPage page;
    ASSERT_NO_FATAL_FAILURE(openRelayPage(browser, 1, page));
    EXPECT_TRUE(page.evaluate("document.getElementById('name').value = 'Nova';"
                              "document.getElementById('email').value = 'nova@example.org';"
                              "document.getElementById('create').click(); true")
                    .toBool());
    ASSERT_TRUE(waitForBrowser([&] { return auth_->currentUser().has_value(); })) << "not signed in";
    expectRelayConfirmed(page);
  }
  const QString me = auth_->currentUser()->uid;
  EXPECT_EQ(auth_->currentUser()->displayName, "Nova");
  ASSERT_TRUE(waitForBrowser([&] { return serverDocument("users/" + me).has_value(); }));
  followedByBen(me);
  ASSERT_TRUE(waitForBrowser([&] { return !window.router()->location().startsWith("/login"); }))
      << window.router()->location().toStdString();

  ASSERT_TRUE(window.press("navItem:4")) << window.router()->location().toStdString();
  ProfileScreen* screen = window.first<ProfileScreen>();
  ASSERT_NE(screen, nullptr) << window.router()->location().toStdString();
  ASSERT_NO_FATAL_FAILURE(openEveryTab(screen));
  QString friendCode;
  ASSERT_NO_FATAL_FAILURE(showFriendQr(window, me, friendCode));
  QString id;
  ASSERT_NO_FATAL_FAILURE(sendFeedback(window, screen, me, id));

  // The deletion's new sign-in refused on the relay page: the sheet says so and keeps its button.
  ASSERT_NO_FATAL_FAILURE(openDeletion(window));
  ASSERT_TRUE(window.press("deleteAccountConfirm"));
  {
    test::DevToolsPage page;
    ASSERT_NO_FATAL_FAILURE(openRelayPage(browser, 2, page));
    EXPECT_TRUE(page.evaluate("document.getElementById('deny').click(); true").toBool());
    ASSERT_TRUE(waitForBrowser([&] {
      DeleteAccountSheet* sheet = window.first<DeleteAccountSheet>();
      return sheet && !sheet->deleting();
    }));
  }
  DeleteAccountSheet* sheet = window.first<DeleteAccountSheet>();
  ASSERT_NE(sheet, nullptr);
  platform::ui::NoteHost* host = platform::ui::NoteHost::of(sheet);
  ASSERT_TRUE(host && host->isShowing());
  EXPECT_EQ(host->currentText(), core::l10nOf(sheet).deleteAccountReauth());
  auto* confirm = window.find<QAbstractButton>("deleteAccountConfirm");
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(confirm->isEnabled());
  EXPECT_TRUE(serverDocument("users/" + me)) << "nothing deleted";
  EXPECT_TRUE(accounts_->accountByUid(me));

  // Tried again: the climber picks the account on the relay page, and the deletion goes through.
  QString subject;
  for (const auto& identity : accounts_->relayIdentities())
    if (identity.email == "nova@example.org") subject = identity.subject;
  ASSERT_FALSE(subject.isEmpty());
  ASSERT_TRUE(window.press("deleteAccountConfirm"));
  {
    test::DevToolsPage page;
    ASSERT_NO_FATAL_FAILURE(openRelayPage(browser, 3, page));
    EXPECT_TRUE(page.evaluate("document.getElementById('account-" + subject + "').click(); true").toBool());
    ASSERT_TRUE(waitForBrowser([&] { return !accounts_->accountByUid(me); }, 60000)) << "the account is still there";
    expectRelayConfirmed(page);
  }
  expectDeleted(window, me, id, friendCode);
}

}  // namespace
}  // namespace dorv::profile
