// Another user's program beside the test's window, for the flows two people take part in: their
// own sign-in (the ID token the account service issued them), their own database client over the
// test backend, and a session scope in which they are signed in with a role.
//
//   test::OtherUserSession olga(backend, account("Olga", "olga@example.org"), "Olga",
//                               core::UserRole::organizer, QSize(420, 860));
//   olga.open(new CompOrganizerDetailScreen("c1"));
//   click(olga.find<QPushButton>("startCompetition"));
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "core/utils/server_clock.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/async/errors.h"
#include "platform/async/task.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/note_host.h"
#include "tests/platform/async/capture.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/screen_fixture.h"

namespace dorv::test {

struct OtherUserSession {
  OtherUserSession(TestBackend& backend, const platform::backend::accounts::SignInResult& signedInAs,
                   const QString& name, core::UserRole role, QSize size)
      : uid(signedInAs.account.uid),
        tokens(uid, signedInAs.tokens.idToken),
        client(backend.makeClient(tokens, uid + QStringLiteral(".cache"))) {
    auth::AppUser user;
    user.uid = uid;
    user.displayName = name;
    const std::optional<auth::AppUser> signedIn = user;
    scope = std::make_unique<platform::state::ProviderScope>(
        std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
            core::databaseProvider.overrideWithValue(core::DatabaseHandle(client->db.get())),
            core::storageProvider.overrideWithValue(core::StorageHandle(nullptr)),
            auth::authStateProvider.overrideWithValue(signedIn), auth::currentUserProvider.overrideWithValue(signedIn),
            core::currentRoleProvider.overrideWithValue(platform::state::AsyncValue<core::UserRole>::data(role))}));
    scope->resize(size);
  }

  // Shows `page` as the session's screen.
  template <typename W>
  W* open(W* page) {
    scope->setChild(page);
    scope->show();
    return page;
  }
  // The visible widget of that name in the session's window.
  template <typename W = QWidget>
  W* find(const QString& name) const {
    for (W* w : scope->findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // The note shown in the session's window now.
  QString note() const { return platform::ui::NoteHost::of(scope.get())->currentText(); }

  QString uid;
  FakeTokenSource tokens;
  std::unique_ptr<BackendClient> client;
  std::unique_ptr<platform::state::ProviderScope> scope;
};

// A screen test in which other users' programs take part beside the test's window. The backend's
// rules judge times by the server's real clock, so the devices' clock starts there too.
class TwoUsersScreenTest : public ScreenTest {
 protected:
  TwoUsersScreenTest() {
    fake_.setNow(QDateTime::currentDateTimeUtc());
    core::ServerClock::reset();
  }
  ~TwoUsersScreenTest() override { core::ServerClock::reset(); }

  // A new account of `name`, signed in with a Google credential.
  platform::backend::accounts::SignInResult account(const QString& name, const QString& email) {
    const platform::auth::AuthCredential google = googleCredentialFor(name, email);
    return accounts_->signInWithIdp(google.providerId, google.idToken);
  }
  // Runs the task while the program settles (at most 5 s of its time); it must end, without error.
  template <typename T>
  void run(platform::async::Task<T>&& task) {
    auto out = platform::async::test::capture(std::move(task));
    for (int i = 0; i < 50 && !out->done; ++i) advanceUi(std::chrono::milliseconds(100));
    EXPECT_TRUE(out->done);
    EXPECT_FALSE(out->error) << platform::async::describeError(out->error).toStdString();
  }
};

}  // namespace dorv::test
