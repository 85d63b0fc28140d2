// The own profile tried as a new climber would, over the fixture's embedded backend with the
// program's rules and triggers: signed in, every tab opened by a tap, the friend QR code shown,
// feedback with two photos sent from the settings tab, and the account deleted through the sheet
// after its countdown. The login page follows with nothing to go back to, none of the climber's
// documents are left, and the friend link handed out before answers another climber "invalid".
#include <gtest/gtest.h>

#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include "core/backend/auth_token_source.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/feedback/domain/feedback_rules.h"
#include "features/feedback/presentation/feedback_screen.h"
#include "features/friends/data/friend_qr_repository.h"
#include "features/friends/domain/friend_code.h"
#include "features/profile/presentation/delete_account_sheet.h"
#include "features/profile/presentation/pages/profile_screen.h"
#include "platform/auth/auth_client.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/storage/storage.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/tab_bar.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::profile {
namespace {

using namespace std::chrono_literals;
using platform::async::test::capture;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;
using test::ProgramWindow;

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
};

TEST_F(NewUserEndToEndTest, EveryTabTheFeedbackAndTheDeletionOfANewClimber) {
  // Another climber on a computer of his own, who follows the new one and will try the new one's
  // friend link afterwards.
  platform::auth::AuthClient benAuth(*accounts_, testBackend_.filePath("ben-session.json"));
  core::AuthTokenSource benTokens(benAuth);
  auto benSignIn = capture(benAuth.signInWithCredential(googleCredentialFor("Ben", "ben@example.org")));
  settle();
  ASSERT_TRUE(benSignIn->done && !benSignIn->error);
  const QString ben = benAuth.currentUser()->uid;
  std::unique_ptr<test::BackendClient> benClient = testBackend_.makeClient(benTokens, "ben.db");

  const QString me = signInAs("Nova", "nova@example.org");
  ASSERT_FALSE(me.isEmpty());
  serverWrite({Write::set("users/" + ben, {{"uid", ben}, {"displayName", "Ben"}}),
               Write::set("follows/" + ben + "_" + me,
                          {{"followerId", ben}, {"followedId", me}, {"createdAt", Value::serverTimestamp()}})});

  std::vector<platform::state::Override> overrides = deviceOverrides();
  overrides.push_back(auth::authRepositoryProvider.overrideWithValue(
      std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository_.get())));
  ProgramWindow window(
      "/profile", 800, [this] { settleUi(); }, std::move(overrides));
  ProfileScreen* screen = window.first<ProfileScreen>();
  ASSERT_NE(screen, nullptr);

  // Every tab, by a tap on its label.
  const char* pages[] = {"profileOwnOverview", "profileMyRoutesTab", nullptr, "profileIsticTab", "profileDorvTab"};
  for (int tab : {1, 2, 3, 4, 0}) {
    tapTab(screen, tab);
    EXPECT_EQ(screen->currentTab(), tab);
    ASSERT_TRUE(screen->tabPage(tab)->isVisible()) << tab;
    if (pages[tab]) {
      EXPECT_EQ(screen->tabPage(tab)->objectName(), pages[tab]);
    }
  }

  // The friend QR code of the app bar: its link is made once and shown.
  ASSERT_TRUE(window.press("profileFriendQr"));
  for (int i = 0; i < 10 && !serverDocument("friendCodes/" + me); ++i) advanceUi(100ms);
  const std::optional<platform::docdb::Document> code = serverDocument("friendCodes/" + me);
  ASSERT_TRUE(code);
  const QString friendCode = code->data.value("code").toString();
  ASSERT_EQ(friendCode.size(), 32);
  QWidget* qrSheet = window.find("friendQrSheet");
  ASSERT_NE(qrSheet, nullptr);
  ASSERT_TRUE(platform::ui::closeOverlay(qrSheet));
  settleUi();

  // Feedback with two photos from the settings tab.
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
    return store_->runQuery(platform::backend::Caller::backendService(), platform::docdb::Query::collection("feedback"))
        .documents;
  };
  for (int i = 0; i < 20 && messages().empty(); ++i) advanceUi(100ms);
  ASSERT_EQ(messages().size(), 1u);
  const platform::docdb::Document sent = messages().front();
  const QString id = sent.path.section('/', 1);
  EXPECT_EQ(sent.data.value("uid"), Value(me));
  ASSERT_EQ(sent.data.value("photoPaths").toArray().size(), 2);
  for (int i = 0; i < 2; ++i) {
    auto meta = capture(storage_->ref(feedback::feedbackPhotoPath(me, id, i)).getMetadata());
    settleUi();
    ASSERT_TRUE(meta->done && !meta->error) << i;
    EXPECT_EQ(meta->value->contentType, "image/jpeg");
  }
  EXPECT_EQ(window.router()->location(), "/profile");

  // The deletion: the settings tab's row, the sheet's in-app choice, its countdown, a new sign-in.
  screen = window.first<ProfileScreen>();
  ASSERT_NE(screen, nullptr);
  tapTab(screen, 4);
  ASSERT_TRUE(window.press("settingsDeleteAccount"));
  ASSERT_TRUE(window.press("deleteAccountViaApp"));
  advanceUi(15s);
  nextCredential_ = googleCredentialFor("Nova", "nova@example.org");
  ASSERT_TRUE(window.press("deleteAccountConfirm"));
  for (int i = 0; i < 60 && window.first<DeleteAccountSheet>(); ++i) advanceUi(1s);
  settleUi();
  EXPECT_EQ(window.first<DeleteAccountSheet>(), nullptr);
  EXPECT_TRUE(window.router()->location().startsWith("/login")) << window.router()->location().toStdString();
  EXPECT_FALSE(window.router()->canPop());

  // None of the climber's documents, nor the account.
  EXPECT_FALSE(serverDocument("users/" + me));
  EXPECT_FALSE(serverDocument("userCounters/" + me));
  EXPECT_FALSE(serverDocument("friendCodes/" + me));
  EXPECT_TRUE(serverQuery("follows", "followedId", me).empty());
  EXPECT_TRUE(serverQuery("follows", "followerId", me).empty());
  EXPECT_TRUE(serverQuery("favorites", "userId", me).empty());
  EXPECT_TRUE(serverQuery("userRouteStats", "uid", me).empty());
  EXPECT_FALSE(accounts_->accountByUid(me));
  EXPECT_TRUE(serverDocument("feedback/" + id)) << "the message stays with the team";

  // The old friend link, tried by Ben.
  friends::FriendQrRepository bens(*benClient->db);
  auto answer = capture(bens.redeem(friendCode, me, ben));
  for (int i = 0; i < 30 && !answer->done; ++i) advanceUi(1s);
  ASSERT_TRUE(answer->done);
  ASSERT_FALSE(answer->error) << platform::async::describeError(answer->error).toStdString();
  EXPECT_EQ(answer->value->status, friends::FriendScanStatus::invalid);
}

}  // namespace
}  // namespace dorv::profile
