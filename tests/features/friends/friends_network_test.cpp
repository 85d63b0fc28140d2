// Two climbers on two computers becoming friends through a gym's shared `dorv-backend` process
// (started by the test on 127.0.0.1 with the program's rules and triggers): each with their own
// client stack over their own sockets, signed in through the server's relay page. Ada shows her
// code; Ben opens the link in the program's window; the server's trigger answers, both friend sets
// follow; Ben unfollows and follows again from his list; Ada renews her code and the old link no
// longer connects.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/localization/app_localizations_x.h"
#include "core/utils/web_links.h"
#include "core/widgets/interaction.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/follows/presentation/follow_button.h"
#include "features/follows/presentation/follow_list_screen.h"
#include "features/follows/presentation/follow_providers.h"
#include "features/friends/presentation/friend_join_screen.h"
#include "features/friends/presentation/friend_providers.h"
#include "features/friends/presentation/friend_qr_sheet.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/fake_scheduler.h"
#include "platform/auth/auth_client.h"
#include "platform/backend/transport/network_transport.h"
#include "platform/device/qr_code.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/router/navigator.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "tests/features/shared_backend/gym_screen_test.h"
#include "tests/features/shared_backend/gym_server.h"
#include "tests/features/shared_backend/program_on.h"
#include "tests/support/screen_fixture.h"

namespace dorv::friends {
namespace {

using test::ProgramOn;
using test::ProgramWindow;

const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *l;
}

bool shows(const QString& text) {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == text) return true;
  return false;
}

class FriendsOverNetworkTest : public test::GymScreenTest {
 protected:
  // Whether the server holds the document, read by `reader` from the server.
  bool onServer(test::GymClient& reader, const QString& path) {
    auto read = platform::async::test::capture(reader.db->doc(path).get(platform::docdb::Source::Server));
    EXPECT_TRUE(waitUi([&] { return read->done; }));
    EXPECT_FALSE(read->error) << path.toStdString() << ": "
                              << platform::async::describeError(read->error).toStdString();
    return read->value && read->value->exists();
  }

  static std::optional<QSet<QString>> friendsIn(platform::state::ProviderContainer& container) {
    const auto value = container.read(follows::friendIdsProvider);
    return value.valueOrNull() ? std::optional(*value.valueOrNull()) : std::nullopt;
  }

  bool pressFollow(const ProgramWindow& window, const QString& uid) {
    QWidget* tile = window.find("followTile_" + uid);
    auto* pill = tile ? tile->findChild<QAbstractButton*>("followButton") : nullptr;
    if (!pill || !pill->isVisible()) return false;
    core::TapGuard::reset();
    QTest::mouseClick(pill, Qt::LeftButton);
    settleUi();
    return true;
  }
};

TEST_F(FriendsOverNetworkTest, TwoClimbersBecomeFriendsFollowAndRenewOverTheServer) {
  auto adaClient = signedIn(QStringLiteral("Ada Horváth"));
  auto benClient = signedIn(QStringLiteral("Ben"));
  const QString ada = adaClient->uid();
  const QString ben = benClient->uid();
  ASSERT_FALSE(ada.isEmpty());
  ASSERT_FALSE(ben.isEmpty());

  // Ada's computer: her sheet in a session of its own.
  auth::AppUser adaUser;
  adaUser.uid = ada;
  adaUser.displayName = QStringLiteral("Ada Horváth");
  platform::state::ProviderScope adaScreen(
      std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
          core::databaseProvider.overrideWithValue(adaClient->db.get()),
          auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>(adaUser))}));
  adaScreen.resize(420, 860);
  adaScreen.show();
  std::optional<FriendNotice> notice;
  const auto notices = adaScreen.container().listen(
      friendNoticeProvider, [&](const auto*, const platform::state::AsyncValue<std::optional<FriendNotice>>& v) {
        if (v.valueOrNull()) notice = *v.valueOrNull();
      });
  const auto adaFriends = adaScreen.container().listen(follows::friendIdsProvider, [](const auto*, const auto&) {});
  auto* sheet = new FriendQrSheet;
  adaScreen.setChild(sheet);
  ASSERT_TRUE(waitUi([&] { return sheet->link().has_value(); })) << "the sheet never showed a code";
  const QStringList read = platform::device::decodeQr(adaScreen.grab().toImage());
  ASSERT_EQ(read.size(), 1) << "the sheet's code is readable";
  EXPECT_EQ(read.front(), *sheet->link());
  const QString link = read.front();
  EXPECT_TRUE(onServer(*adaClient, "friendCodes/" + ada)) << "the code is the server's";

  // Ben's computer: the program's window; his own profile's code sheet, whose paste button takes
  // the link (a computer without a camera has no other way from the sheet).
  ProgramOn program(*benClient);
  ProgramWindow window(
      "/profile", 420, [this] { settleUi(); }, deviceOverrides());
  ASSERT_TRUE(waitUi([&] { return window.router()->location() == "/profile"; }))
      << window.router()->location().toStdString();
  ASSERT_TRUE(window.press("profileFriendQr"));
  ASSERT_TRUE(waitUi([&] { return window.find<QAbstractButton>("friendPasteLink") != nullptr; }));
  ASSERT_TRUE(window.press("friendPasteLink"));
  auto* field = window.find<QLineEdit>("openLinkField");
  ASSERT_NE(field, nullptr);
  field->setText(link);
  ASSERT_TRUE(window.press("openLinkOpen"));
  ASSERT_TRUE(waitUi([&] { return dynamic_cast<FriendJoinScreen*>(window.topPage()) != nullptr; }))
      << window.router()->location().toStdString();
  auto* page = dynamic_cast<FriendJoinScreen*>(window.topPage());
  ASSERT_NE(page, nullptr) << window.router()->location().toStdString();
  ASSERT_TRUE(waitUi([&] { return page->result().has_value(); })) << "the server never answered";
  EXPECT_EQ(page->result()->status, FriendScanStatus::ok);
  EXPECT_TRUE(shows(en().friendsNow()));
  EXPECT_TRUE(shows(en().friendsNowWith("Ada Horváth")));
  EXPECT_FALSE(onServer(*benClient, "friendScans/" + ben + "_" + ada)) << "the request is gone";

  // Both friend sets hold the other, each over its own socket; Ada's notice names Ben.
  const auto benFriends = window.container().listen(follows::friendIdsProvider, [](const auto*, const auto&) {});
  EXPECT_TRUE(waitUi([&] { return friendsIn(window.container()) == QSet<QString>{ada}; }));
  EXPECT_TRUE(waitUi([&] { return friendsIn(adaScreen.container()) == QSet<QString>{ben}; }));
  EXPECT_TRUE(waitUi([&] { return notice && notice->name == QStringLiteral("Ben"); }));

  // Ben unfollows Ada from the list of his followers, where she stays: one way is no friendship,
  // on Ada's computer too. Following her back makes them friends again.
  window.router()->go("/users/" + ben + "/followers");
  ASSERT_TRUE(waitUi([&] {
    auto* list = dynamic_cast<follows::FollowListScreen*>(window.topPage());
    return list && list->listed() == QStringList{ada};
  }));
  // The look of Ada's row once no write of it is under way (a tap while busy does nothing).
  const auto lookOfAda = [&] {
    QWidget* tile = window.find("followTile_" + ada);
    auto* button = tile ? tile->findChild<follows::FollowButton*>() : nullptr;
    return button && !button->isBusy() ? std::optional(button->look()) : std::nullopt;
  };
  EXPECT_TRUE(waitUi([&] { return lookOfAda() == follows::FollowButton::Look::following; }));
  ASSERT_TRUE(pressFollow(window, ada));
  ASSERT_TRUE(window.press("confirmYes"));
  EXPECT_TRUE(waitUi([&] { return friendsIn(adaScreen.container()) == QSet<QString>{}; }));
  EXPECT_FALSE(onServer(*adaClient, "follows/" + ben + "_" + ada));
  EXPECT_TRUE(onServer(*adaClient, "follows/" + ada + "_" + ben)) << "Ada still follows Ben";
  EXPECT_TRUE(waitUi([&] { return lookOfAda() == follows::FollowButton::Look::follow; }));
  ASSERT_TRUE(pressFollow(window, ada));
  EXPECT_TRUE(waitUi([&] { return friendsIn(adaScreen.container()) == QSet<QString>{ben}; }));
  EXPECT_TRUE(onServer(*adaClient, "follows/" + ben + "_" + ada));
  EXPECT_TRUE(waitUi([&] { return lookOfAda() == follows::FollowButton::Look::following; }));

  // Ada renews her code: the old link answers "invalid".
  auto* renew = adaScreen.findChild<QAbstractButton*>("friendQrRenew");
  ASSERT_NE(renew, nullptr);
  renew->click();
  ASSERT_TRUE(waitUi([&] { return sheet->link().has_value() && *sheet->link() != link; }));
  window.router()->push("/friend/" + link.section("/friend/", 1));
  page = nullptr;
  ASSERT_TRUE(waitUi([&] {
    page = dynamic_cast<FriendJoinScreen*>(window.topPage());
    return page && page->result().has_value();
  }));
  EXPECT_EQ(page->result()->status, FriendScanStatus::invalid);
  EXPECT_TRUE(shows(en().friendJoinInvalid()));
}

}  // namespace
}  // namespace dorv::friends
