// Another user's program beside the test's window, for the flows two people take part in: their
// own sign-in (the ID token the account service issued them), their own database client over the
// test backend, and a session scope in which they are signed in with a role.
//
//   test::OtherUserSession olga(backend, account("Olga", "olga@example.org"), "Olga",
//                               core::UserRole::organizer, QSize(420, 860));
//   olga.open(new CompOrganizerDetailScreen("c1"));
//   click(olga.find<QPushButton>("startCompetition"));
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/auth/user_role.h"
#include "core/data/database_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/note_host.h"
#include "tests/support/backend_fixture.h"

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

}  // namespace dorv::test
