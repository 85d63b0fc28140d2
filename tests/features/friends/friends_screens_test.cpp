// The follow button, the follow lists, the friend QR sheet, the friend link page and the
// new-friend banner as a user meets them in the program's window; and two climbers becoming
// friends through a QR code.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/backend/auth_token_source.h"
#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/utils/web_links.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/interaction.h"
#include "core/widgets/network_images.h"
#include "core/widgets/qr_view.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/follows/presentation/follow_button.h"
#include "features/follows/presentation/follow_list_screen.h"
#include "features/follows/presentation/follow_providers.h"
#include "features/friends/presentation/friend_join_screen.h"
#include "features/friends/presentation/friend_providers.h"
#include "features/friends/presentation/friend_qr_sheet.h"
#include "features/friends/presentation/friends_toast.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/auth/auth_client.h"
#include "platform/device/qr_code.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/overlay_layer.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::friends {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;
using test::ProgramWindow;

// Loaded on first use and kept for the whole run, so the returned reference stays valid. Expected
// texts come from the same localizations as the program's and not from copies in the test.
const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *l;
}

// Whether a visible label in the window reads the text.
bool shows(const ProgramWindow& w, const QString& text) {
  // Searches every top-level widget of the process, so texts in dialogs and banners with a window
  // of their own are found too. The whole text must match, and a label under a hidden parent does
  // not count as visible.
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == text) return true;
  (void)w;
  return false;
}

// Sets up users and follows directly on the server, as if other people had made them, and finds
// and presses the follow buttons in list rows.
class FriendsScreensTest : public test::ScreenTest {
 protected:
  // An empty bio is left out of the document instead of being stored as an empty text; such a
  // user's row shows the presence.
  void user(const QString& uid, const QString& name, const QString& bio = {}) {
    Map data{{"uid", uid}, {"displayName", name}};
    if (!bio.isEmpty()) data.insert("bio", bio);
    serverWrite({Write::set("users/" + uid, data)});
  }
  // The document id joins both user ids, follower first, so following the same user twice meets
  // the same document.
  void follows(const QString& from, const QString& to) {
    serverWrite({Write::set("follows/" + from + "_" + to,
                            {{"followerId", from}, {"followedId", to}, {"createdAt", Value::serverTimestamp()}})});
  }
  // Returns null when the user has no row or the row holds no button, so callers check it before
  // use.
  follows::FollowButton* buttonOf(const ProgramWindow& w, const QString& uid) {
    QWidget* tile = w.find("followTile_" + uid);
    return tile ? tile->findChild<follows::FollowButton*>() : nullptr;
  }
  // True means a visible pill was clicked, not that the click had an effect: a press on a busy
  // button also returns true. The interface is settled before returning, so callers can check the
  // outcome at once.
  bool pressIn(QWidget* within) {
    auto* pill = within ? within->findChild<QAbstractButton*>("followButton") : nullptr;
    if (!pill || !pill->isVisible()) return false;
    // The guard is shared by the whole process. Resetting it keeps an earlier press in the test
    // from affecting this one.
    core::TapGuard::reset();
    QTest::mouseClick(pill, Qt::LeftButton);
    settleUi();
    return true;
  }
};

TEST_F(FriendsScreensTest, AFollowListLeavesOutHiddenUsersAndFollowsFromItsRows) {
  const QString me = signInAs("Ada", "ada@example.org");
  user("bea001", "Bea", "Crimps all day");
  user("cyd001", "Cyd");
  user("dan001", "Dan");
  follows("bea001", me);
  follows("cyd001", me);
  follows("dan001", me);
  follows("gone01", me);  // a follower whose account is gone
  // The block is the signed-in user's own, stored under their id. Dan's follow document stays, so
  // his absence from the list comes from the block.
  serverWrite({Write::set("users/" + me + "/blocks/dan001", {{"blockedAt", Value::serverTimestamp()}})});

  ProgramWindow window(*this, "/users/" + me + "/followers", 420);
  auto* screen = dynamic_cast<follows::FollowListScreen*>(window.topPage());
  ASSERT_NE(screen, nullptr);
  // The deleted account is still listed, because the list is built from follow documents; its row
  // is what collapses, as checked below.
  EXPECT_EQ(screen->listed(), (QStringList{"bea001", "cyd001", "gone01"})) << "the blocked user is left out";
  EXPECT_TRUE(shows(window, "Crimps all day"));
  EXPECT_TRUE(shows(window, en().presenceOffline())) << "no bio: the presence";
  ASSERT_NE(window.find("followTile_gone01"), nullptr);
  EXPECT_EQ(window.find("followTile_gone01")->height(), 0) << "a missing user's row is empty";
  test::renderToPng(window.root->window(), "follow_list_followers");

  // Follow back from the row, then ask before unfollowing; cancelling keeps the follow.
  follows::FollowButton* bea = buttonOf(window, "bea001");
  ASSERT_NE(bea, nullptr);
  EXPECT_EQ(bea->look(), follows::FollowButton::Look::follow);
  ASSERT_TRUE(pressIn(bea));
  // The first press follows without a question, and the server holds the document as soon as the
  // interface has settled.
  EXPECT_TRUE(serverDocument("follows/" + me + "_bea001").has_value());
  EXPECT_EQ(bea->look(), follows::FollowButton::Look::following);
  // The same button now shows following, so this press opens the question and must not remove
  // anything yet.
  ASSERT_TRUE(pressIn(bea));
  EXPECT_TRUE(shows(window, en().stop_following_question()));
  EXPECT_FALSE(bea->isBusy()) << "asking is not busy";
  ASSERT_TRUE(window.press("confirmCancel"));
  // Read from the server, since the button's look alone would not show that the follow survived
  // the cancel.
  EXPECT_TRUE(serverDocument("follows/" + me + "_bea001").has_value());
  ASSERT_TRUE(pressIn(bea));
  ASSERT_TRUE(window.press("confirmYes"));
  EXPECT_FALSE(serverDocument("follows/" + me + "_bea001").has_value());
  EXPECT_EQ(bea->look(), follows::FollowButton::Look::follow);

  // Offline, a follow keeps the button busy up to 3 s; a tap meanwhile does nothing.
  transport_->cutConnection();
  follows::FollowButton* cyd = buttonOf(window, "cyd001");
  // With the connection cut the server cannot confirm the write, so the button stays busy after
  // the press.
  ASSERT_TRUE(pressIn(cyd));
  EXPECT_TRUE(cyd->isBusy());
  // The click is delivered, which is all this asserts; that it did nothing shows in the missing
  // question on the next line.
  ASSERT_TRUE(pressIn(cyd));
  EXPECT_EQ(window.find("confirmYes"), nullptr) << "no question while busy";
  // Reaches the 3 s limit while still offline: the button is released by time, not by an answer
  // from the server.
  advanceUi(3s);
  EXPECT_FALSE(cyd->isBusy());
  transport_->restoreConnection();
  advanceUi(1s);
  // The follow made offline was kept and sent after reconnecting, without another press. The list
  // of Cyd's followers below relies on it.
  EXPECT_TRUE(serverDocument("follows/" + me + "_cyd001").has_value());

  // Whom the user follows: Cyd now; one's own list shows no button on one's own row.
  window.router()->go("/users/nobod1/following");
  settleUi();
  // This user follows nobody, so the page must reach its empty state. On failure the message
  // prints the location, the page's name and the list's state, which tells a wrong page from a
  // list that is still loading.
  ASSERT_NE(window.find<QLabel>("followListEmpty"), nullptr)
      << window.router()->location().toStdString() << " " << window.topPage()->objectName().toStdString() << " "
      << (dynamic_cast<follows::FollowListScreen*>(window.topPage())
              ? dynamic_cast<follows::FollowListScreen*>(window.topPage())->state().toStdString()
              : "?");
  EXPECT_EQ(window.find<QLabel>("followListEmpty")->text(), en().noFollowingEmpty());
  window.router()->go("/users/cyd001/followers");
  settleUi();
  auto* list = dynamic_cast<follows::FollowListScreen*>(window.topPage());
  ASSERT_NE(list, nullptr);
  // The one follower is the signed-in user, through the follow made offline above.
  EXPECT_EQ(list->listed(), QStringList{me});
  EXPECT_EQ(buttonOf(window, me)->look(), follows::FollowButton::Look::none);
}

TEST_F(FriendsScreensTest, TheLinkPageRefusesOwnAndMalformedLinksWithoutAsking) {
  const QString me = signInAs("Ada", "ada@example.org");
  // The first token has a full 32-character code but names the signed-in user; the second names
  // someone else but has only 15 characters. Each is therefore refused for one reason.
  struct Case {
    QString token;
    QString title;
  } cases[] = {
      {me + "." + QString(32, 'a'), en().friendJoinSelf()},
      {"bea001." + QString(15, 'a'), en().friendJoinInvalid()},
  };
  for (const Case& c : cases) {
    // A new window for each case, opened at home so that the pushed link page has a page beneath
    // it to return to.
    ProgramWindow window(*this, "/home", 420);
    window.router()->push("/friend/" + c.token);
    settleUi();
    auto* page = dynamic_cast<FriendJoinScreen*>(window.topPage());
    ASSERT_NE(page, nullptr) << c.token.toStdString();
    // The answer is there right after settling, and the missing request document below shows that
    // it was reached without the backend.
    ASSERT_TRUE(page->result().has_value());
    EXPECT_TRUE(shows(window, c.title));
    // The part before the first dot is the user id: from bea001 followed by a dot and the code,
    // section takes bea001. That gives the id a request would have had.
    EXPECT_FALSE(serverDocument("friendScans/" + me + "_" + c.token.section('.', 0, 0)).has_value());
    test::renderToPng(window.root->window(),
                      c.title == en().friendJoinSelf() ? "friend_link_self" : "friend_link_invalid");
    // A tap beside the card closes the page once there is an answer.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(4, 4));
    settleUi();
    // The page may already be deleted, so the pointer is only compared and not followed.
    EXPECT_NE(window.topPage(), page);
  }
}

// At both widths: the QR card's texts keep clear of the card's edges, and the link page's scrim
// darkens the rail beside the pages as well as the pages.
TEST_F(FriendsScreensTest, TheQrCardKeepsItsTextsInsideAndTheLinkPageDimsTheRailToo) {
  signInAs("Ada", "ada@example.org");
  // The two widths are meant to meet both arrangements, but the test asks the frame whether its
  // rail is visible instead of assuming it from the width.
  for (const int width : {800, 1360}) {
    SCOPED_TRACE(width);
    ProgramWindow window(*this, "/profile?tab=nastavenia", width);
    settleUi();
    auto* card = window.find<core::DorvCard>("friendQrCardFrame");
    ASSERT_NE(card, nullptr);
    // The margins are measured from the card's own rectangle, not from the widget that holds it,
    // as the two need not coincide.
    const QRect inside = card->cardRect();
    for (const char* name : {"friendQrCardTitle", "friendQrCardSubtitle"}) {
      auto* label = card->findChild<QLabel*>(name);
      ASSERT_NE(label, nullptr) << name;
      // A label's position is relative to its parent, which may be nested in the card, so its
      // corner is mapped into the card's coordinates before comparing.
      const QRect at(label->mapTo(card, QPoint(0, 0)), label->size());
      EXPECT_GE(at.top() - inside.top(), 12) << name;
      EXPECT_GE(inside.bottom() - at.bottom(), 12) << name;
      EXPECT_GE(inside.right() - at.right(), 12) << name;
    }

    auto* frame = window.root->window()->findChild<core::WebFrame*>();
    ASSERT_NE(frame, nullptr);
    QWidget* rail = frame->rail();
    const bool withRail = rail && rail->isVisible();
    const QPoint probe = withRail ? rail->geometry().center() : QPoint();
    // The grey value at the rail's centre before the link page opens, kept as the baseline for the
    // darkening check. Without a visible rail there is nothing to sample and the 0 goes unused.
    const int before = withRail ? qGray(frame->grab().toImage().pixel(probe)) : 0;
    // A code of 15 characters is refused on the spot, so the page has its answer and can later be
    // closed by a tap beside the card.
    window.router()->push("/friend/bea001." + QString(15, 'a'));
    advanceUi(400ms);
    if (!withRail) {  // the phone arrangement: the pages take the window, scrim and all
      // In this arrangement a separate scrim for the rail must be absent or hidden.
      QWidget* scrim = frame->findChild<QWidget*>("friendJoinRailScrim");
      EXPECT_TRUE(!scrim || !scrim->isVisible());
      continue;
    }
    QWidget* scrim = frame->findChild<QWidget*>("friendJoinRailScrim");
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(scrim->isVisible());
    EXPECT_TRUE(scrim->geometry().contains(rail->geometry())) << "the rail is under the scrim";
    // Grey runs from 0 to 255. With a baseline of 240 the pixel must fall below 200, so a slight
    // change in rendering is not taken for the scrim.
    EXPECT_LT(qGray(frame->grab().toImage().pixel(probe)), before - 40) << "the rail is drawn darker";
    auto* page = dynamic_cast<FriendJoinScreen*>(window.topPage());
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(4, 4));
    advanceUi(400ms);
    // Qt carries out deleteLater through deferred events. They are delivered here so that a scrim
    // waiting for deletion is gone before the search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looked up afresh, because the earlier scrim pointer may refer to a deleted widget.
    QWidget* left = frame->findChild<QWidget*>("friendJoinRailScrim");
    EXPECT_TRUE(!left || !left->isVisible()) << "the scrim goes with the page";
  }
}

TEST_F(FriendsScreensTest, ANewerBannerReplacesTheShownOneAtOnceAndABannerGoesAfterFiveSeconds) {
  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 420);
  // The spaces around the name are deliberate: the banner's text is compared with the one built
  // from the bare name.
  FriendsToast::show(window.topPage(), "  Bea  ", std::nullopt);
  settleUi();
  QWidget* first = FriendsToast::current();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(shows(window, en().friendsNowWith("Bea"))) << "the name trimmed";
  // A QPointer turns null when its widget is deleted, so the check below can accept either a
  // deleted or a hidden banner without touching freed memory.
  const QPointer<QWidget> gone(first);
  // A name of spaces only counts as no name, and the file address must not produce an image.
  FriendsToast::show(window.topPage(), "   ", QStringLiteral("file:///etc/passwd"));
  settleUi();
  EXPECT_TRUE(gone.isNull() || !gone->isVisible()) << "the first goes at once";
  QWidget* second = FriendsToast::current();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_TRUE(shows(window, en().friendsNow()));
  EXPECT_FALSE(second->findChild<QLabel*>("friendsBannerLine")->isVisible()) << "no name, no second line";
  EXPECT_EQ(second->findChild<core::DorvNetworkImage*>(), nullptr) << "a file address is not loaded";
  test::renderToPng(window.root->window(), "friends_banner");
  // The time counts from the second banner. After 4.9 s it must still be there, and the next 500
  // ms pass the 5 s mark. A timer left over from the first banner must not take the second one
  // down.
  advanceUi(4900ms);
  EXPECT_EQ(FriendsToast::current(), second);
  advanceUi(500ms);
  EXPECT_EQ(FriendsToast::current(), nullptr);
}

// Ada shows her code on her own device; Ben opens the link in his program and both are friends.
TEST_F(FriendsScreensTest, TwoClimbersBecomeFriendsThroughTheQrCode) {
  // Ada's device: its own sign-in and database client, her sheet in a session of its own.
  platform::auth::AuthClient adaAuth(*accounts_, testBackend_.filePath("ada-session.json"));
  // Ada gets her own sign-in, token source and database file, because the fixture's belong to Ben.
  // Sharing them would leave one signed-in user and one local store for both devices.
  core::AuthTokenSource adaTokens(adaAuth);
  auto signingIn = platform::async::test::capture(
      adaAuth.signInWithCredential(googleCredentialFor("Ada Horváth", "ada@example.org")));
  settle();
  // The user id is read from the current user next, which needs a finished sign-in without an
  // error.
  ASSERT_TRUE(signingIn->done && !signingIn->error);
  const QString ada = adaAuth.currentUser()->uid;
  auto adaClient = testBackend_.makeClient(adaTokens, "ada.db");
  serverWrite({Write::set("users/" + ada,
                          {{"uid", ada}, {"displayName", "Ada Horváth"}, {"photoUrl", "http://127.0.0.1:9/ada.jpg"}})});
  auth::AppUser adaUser;
  adaUser.uid = ada;
  adaUser.displayName = "Ada Horváth";
  // The overrides give this container Ada's database and user, so the providers behind her sheet
  // and friend list work on her data while Ben's window uses the fixture's.
  auto adaContainer = std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
      core::databaseProvider.overrideWithValue(adaClient->db.get()),
      auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>(adaUser))});
  platform::state::ProviderScope adaScreen(std::move(adaContainer));
  adaScreen.resize(420, 860);
  adaScreen.show();
  // What the main shell does with the notices: a banner for each new one after the first.
  std::optional<QDateTime> lastAt;
  bool firstNotice = true;
  int banners = 0;
  const auto listening = adaScreen.container().listen(
      friendNoticeProvider, [&](const auto*, const platform::state::AsyncValue<std::optional<FriendNotice>>& v) {
        const auto* notice = v.valueOrNull();
        // While the provider has no value, nothing is recorded, so loading does not use up the
        // first notice.
        if (!notice) return;
        const std::optional<QDateTime> at = *notice ? (*notice)->at : std::nullopt;
        // The first value only sets the baseline, so an old notice raises no banner at start. If
        // it is empty, lastAt stays empty; Ben's notice with time T then differs and counts once,
        // and the same T delivered again does not.
        if (!firstNotice && at && at != lastAt) {
          ++banners;
          FriendsToast::show(&adaScreen, (*notice)->name, (*notice)->photoUrl);
        }
        firstNotice = false;
        lastAt = at;
      });
  auto* sheet = new FriendQrSheet;
  adaScreen.setChild(sheet);
  settleUi();
  ASSERT_TRUE(sheet->link().has_value());
  test::renderToPng(&adaScreen, "friend_qr_sheet_light");
  // The code is read from the sheet's drawn pixels, so this covers size, contrast and margins as
  // well as the link's text.
  const QStringList read = platform::device::decodeQr(adaScreen.grab().toImage());
  ASSERT_EQ(read.size(), 1) << "the sheet's code is readable";
  EXPECT_EQ(read.front(), *sheet->link());
  const QString link = read.front();

  // Ben pastes it in his program: from his own sheet's paste button to the link page.
  const QString ben = signInAs("Ben", "ben@example.org");
  ProgramWindow window(*this, "/home", 420);
  // The call is detached so that the test can go on and use the sheet while it is open.
  platform::async::detach(showFriendQrSheet(window.topPage()));
  settleUi();
  auto* bensSheet = window.root->window()->findChild<FriendQrSheet*>();
  ASSERT_NE(bensSheet, nullptr);
  EXPECT_TRUE(bensSheet->link().has_value()) << "the sheet over the program shows the code";
  // The desktop has no scanner: the hint names the phone camera and the link buttons instead.
  auto* hint = bensSheet->findChild<QLabel*>("friendQrHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_NE(hint->text(), en().friendQrHint());
  // The two hints are also compared with each other above, so the check would fail if both texts
  // were the same.
  EXPECT_EQ(hint->text(), en().friendQrHintDesktop());
  test::renderToPng(window.root->window(), "friend_qr_sheet_over_home");
  auto* paste = window.root->window()->findChild<QAbstractButton*>("friendPasteLink");
  ASSERT_NE(paste, nullptr);
  paste->click();
  settleUi();
  ASSERT_NE(window.root->window()->findChild<QLineEdit*>("openLinkField"), nullptr) << "the paste dialog opened";
  ASSERT_TRUE(window.press("openLinkCancel"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/home") << "a cancelled paste opens nothing";
  // Again, and this time the link is opened from the sheet's own dialog.
  platform::async::detach(showFriendQrSheet(window.topPage()));
  settleUi();
  ASSERT_TRUE(window.press("friendPasteLink"));
  settleUi();
  auto* field = window.find<QLineEdit>("openLinkField");
  ASSERT_NE(field, nullptr);
  // The text is what was decoded from Ada's picture, which joins the two devices the way a real
  // scan would.
  field->setText(link);
  ASSERT_TRUE(window.press("openLinkOpen"));
  settleUi();
  auto* page = dynamic_cast<FriendJoinScreen*>(window.topPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->result().has_value());
  EXPECT_EQ(page->result()->status, FriendScanStatus::ok);
  EXPECT_TRUE(shows(window, en().friendsNow()));
  // Ben's program learns Ada's name from the answered request, which carries the code owner's
  // name.
  EXPECT_TRUE(shows(window, en().friendsNowWith("Ada Horváth")));
  test::renderToPng(window.root->window(), "friend_link_ok");
  // The request has been removed again although the page still shows its result, so the page does
  // not depend on the document staying.
  EXPECT_FALSE(serverDocument("friendScans/" + ben + "_" + ada).has_value());

  // Both friend sets hold the other; Ada got her banner with Ben's name.
  const auto keepBen = window.container().listen(follows::friendIdsProvider, [](const auto*, const auto&) {});
  settleUi();
  const auto benFriends = window.container().read(follows::friendIdsProvider);
  ASSERT_NE(benFriends.valueOrNull(), nullptr);
  // Each side is checked from its own database client, so both follows must exist and have reached
  // both devices.
  EXPECT_EQ(*benFriends.valueOrNull(), QSet<QString>{ada});
  const auto keep = adaScreen.container().listen(follows::friendIdsProvider, [](const auto*, const auto&) {});
  settleUi();
  const auto adaFriends = adaScreen.container().read(follows::friendIdsProvider);
  ASSERT_NE(adaFriends.valueOrNull(), nullptr);
  EXPECT_EQ(*adaFriends.valueOrNull(), QSet<QString>{ben});
  EXPECT_EQ(banners, 1);
  ASSERT_NE(FriendsToast::current(), nullptr);
  // Both devices run in one process and share the current banner, so its window shows that it
  // appeared on Ada's screen and not on Ben's.
  EXPECT_EQ(FriendsToast::current()->window(), adaScreen.window());

  // The page closes itself after 4 s.
  advanceUi(3900ms);
  EXPECT_EQ(window.topPage(), page);
  advanceUi(200ms);
  EXPECT_NE(window.topPage(), page);

  // Ada renews her code: the old link no longer connects.
  auto* renew = adaScreen.findChild<QAbstractButton*>("friendQrRenew");
  ASSERT_NE(renew, nullptr);
  renew->click();
  settleUi();
  ASSERT_TRUE(sheet->link().has_value());
  EXPECT_NE(*sheet->link(), link);
  // Takes what follows the path's friend part, that is the user id, the dot and the old code, and
  // opens it inside the program as a link page.
  window.router()->push("/friend/" + link.section("/friend/", 1));
  settleUi();
  page = dynamic_cast<FriendJoinScreen*>(window.topPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->result().has_value());
  // The two are already friends, yet the answer is invalid: the old code is judged against the
  // renewed one, not against the existing friendship.
  EXPECT_EQ(page->result()->status, FriendScanStatus::invalid);
  EXPECT_TRUE(shows(window, en().friendJoinInvalid()));
  // Closing it early leaves nothing to close it again later.
  ASSERT_TRUE(window.press("friendJoinClose"));
  // Longer than the 4 s after which the page closes itself, so a timer that outlived the page
  // would have fired by now.
  advanceUi(5s);
  EXPECT_NE(window.topPage(), page);
  // Neither the renewal nor the refused request gave Ada a new notice, so the count stays where
  // the first scan left it.
  EXPECT_EQ(banners, 1);
}

}  // namespace
}  // namespace dorv::friends
