// The screens of other users over the embedded backend: the blocked users list.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "core/providers/shared_preferences_provider.h"
#include "core/utils/catalogue.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/users/presentation/blocked_users_screen.h"
#include "features/users/presentation/users_screen.h"
#include <QLineEdit>
#include <QTest>
#include "features/users/presentation/internal/user_avatar.h"
#include "platform/backend/rules/data_services_rules.h"
#include "platform/backend/rules/moderation_rules.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/note_host.h"
#include "tests/features/auth/accounts_fixture.h"
#include "tests/support/render.h"

namespace dorv::users {
namespace {

using platform::docdb::Map;
using platform::docdb::Write;
using platform::state::ProviderContainer;
using platform::async::test::capture;

class OtherUsersScreensTest : public auth::test::AccountsTest {
 protected:
  OtherUsersScreensTest() {
    platform::backend::addDataServicesRules(store_->rules());
    platform::backend::addModerationRules(store_->rules());
    roles::registerRoles();
    backend_.auth = auth_.get();
    backend_.db = db_.get();
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_),
        auth::authRepositoryProvider.overrideWithValue(std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_)});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    scope_->resize(420, 760);
    scope_->show();
  }
  ~OtherUsersScreensTest() override {
    keep_.clear();
    scope_.reset();
  }
  void show(QWidget* screen) {
    scope_->setChild(screen);
    screen->resize(scope_->size());
    settleUi();
  }
  void settleUi() {
    clock_.advance(500);
    settle();
    clock_.advance(500);
    settle();
  }
  void block(const QString& me, const QString& other) {
    const auto repository = scope_->container().read(moderation::moderationRepositoryProvider);
    auto out = capture(repository->block(me, other));
    settle();
    ASSERT_TRUE(out->done && !out->error);
  }
  ProviderContainer& c() { return scope_->container(); }
  const l10n::AppLocalizations& l10n() { return core::catalogueOf(scope_.get()); }

  platform::ui::ManualAnimationClock clock_;
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
};

TEST(AvatarInitialTest, FirstLetterUpperCasedOrQuestionMark) {
  struct Case {
    QString text, letter;
  };
  const Case cases[] = {{"eva", "E"}, {"  ľubo ", "Ľ"}, {"", "?"}, {"   ", "?"}};
  for (const Case& c : cases) EXPECT_EQ(internal::avatarInitial(c.text), c.letter) << c.text.toStdString();
}

TEST_F(OtherUsersScreensTest, BlockedUsersAreListedAndUnblockedOneByOne) {
  const QString a = signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea Nováková"}})});
  block(a, "B");
  block(a, "gone");  // an account deleted since
  auto* screen = new BlockedUsersScreen;
  show(screen);
  ASSERT_EQ(screen->shownUids(), (QStringList{"B", "gone"}));
  auto* bea = screen->findChild<QWidget*>("blockedTile_B");
  auto* gone = screen->findChild<QWidget*>("blockedTile_gone");
  ASSERT_TRUE(bea && gone);
  EXPECT_EQ(bea->findChild<QLabel*>("blockedName")->text(), "Bea Nováková");
  EXPECT_EQ(gone->findChild<QLabel*>("blockedName")->text(), l10n().blockedUserGone());
  EXPECT_EQ(gone->findChild<internal::UserAvatar*>()->letter(), internal::avatarInitial(l10n().blockedUserGone()));
  test::renderToPng(screen, "blocked_users_screen", 420, 760);

  gone->findChild<QPushButton*>("unblockButton")->click();
  settleUi();
  EXPECT_EQ(platform::ui::NoteHost::of(scope_.get())->currentText(), l10n().userUnblocked());
  EXPECT_EQ(screen->shownUids(), QStringList{"B"});
  EXPECT_FALSE(serverDocument("users/" + a + "/blocks/gone"));

  screen->findChild<QWidget*>("blockedTile_B")->findChild<QPushButton*>("unblockButton")->click();
  settleUi();
  EXPECT_TRUE(screen->shownUids().isEmpty());
  EXPECT_NE(screen->findChild<QWidget*>("blockedUsersEmpty"), nullptr);
  test::renderToPng(screen, "blocked_users_screen_empty", 420, 500);
}

AppUser person(const char* uid, const char* name, const char* email = "") {
  AppUser u;
  u.uid = QString::fromUtf8(uid);
  u.displayName = QString::fromUtf8(name);
  u.email = QString::fromUtf8(email);
  return u;
}

QStringList uidsOf(const QList<AppUser>& users) {
  QStringList out;
  for (const AppUser& u : users) out << u.uid;
  return out;
}

TEST(UsersFilterTest, FiltersTheDirectoryAndAddsRemoteUsers) {
  const QList<AppUser> directory = {person("z", "Zuzana"), person("a", "Anna Kova", "ak@x.sk"), person("m", "Marek", "ANN@x.sk"),
                                    person("a", "Anna Nová")};
  const QList<AppUser> remote = {person("b", "Annabel"), person("a", "Anna Old"), person("c", "Cyril")};
  struct Case {
    const char* name;
    QString query;
    QStringList uids;
  };
  const Case cases[] = {
      {"empty query keeps the directory in its order", "", {"z", "a", "m", "a"}},
      {"case ignored, name or e-mail, remote added, sorted", "ann", {"a", "b", "m"}},
      {"one letter still filters", "z", {"z"}},
      {"a trailing blank must be in the name", "anna ", {"a"}},
      {"nobody", "qq", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(uidsOf(filterUsers(directory, remote, c.query)), c.uids) << c.name;
  EXPECT_EQ(filterUsers(directory, remote, "ann").front().displayName, "Anna Nová") << "the later copy replaces the earlier";
}

TEST_F(OtherUsersScreensTest, UsersScreenListsEveryoneButTheHiddenAndSearchesAfterAPause) {
  const QString a = signInAs("Ada", "ada@example.com");
  serverWrite({Write::set("users/B", Map{{"uid", "B"}, {"displayName", "Bea Nováková"}, {"email", "bea@x.sk"}}),
               Write::set("users/C", Map{{"uid", "C"}, {"displayName", "Cyril Horák"}, {"email", "cyril@x.sk"}}),
               Write::set("users/X", Map{{"uid", "X"}, {"displayName", "Xaver"}, {"email", "x@x.sk"}}),
               Write::set("blockIndex/" + a + "__X", Map{{"blocker", "X"}, {"blocked", a}})});
  auto* screen = new UsersScreen;
  show(screen);
  EXPECT_EQ(screen->listedUids().size(), 3) << screen->listedUids().join(',').toStdString();
  EXPECT_TRUE(screen->listedUids().contains(a)) << "the signed-in user is listed too";
  EXPECT_FALSE(screen->listedUids().contains("X")) << "a user who blocked me is not";
  test::renderToPng(screen, "users_screen", 420, 760);

  auto* field = screen->findChild<QLineEdit*>("usersSearch");
  QTest::keyClicks(field, "cy");
  settle();
  EXPECT_EQ(screen->query(), "cy");
  EXPECT_EQ(screen->searchQuery(), "") << "the remote search waits";
  EXPECT_EQ(screen->listedUids(), QStringList{"C"}) << "the directory is filtered at once";
  advance(std::chrono::milliseconds(UsersScreen::kDebounceMs));
  settleUi();
  EXPECT_EQ(screen->searchQuery(), "cy");
  QTest::keyClicks(field, "q");
  settleUi();
  EXPECT_TRUE(screen->listedUids().isEmpty());
  EXPECT_EQ(screen->findChild<QLabel*>("usersEmpty")->text(), l10n().usersNoResult("cyq"));
}

}  // namespace
}  // namespace dorv::users
