// The screens of other users over the embedded backend: the blocked users list.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "core/providers/shared_preferences_provider.h"
#include "core/utils/catalogue.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/users/presentation/blocked_users_screen.h"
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

}  // namespace
}  // namespace dorv::users
