// The features' repositories reach the database through core's providers: a session without a
// database fails each of them with an error that names what is missing, instead of following a
// null pointer.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "core/data/database_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/invites/presentation/invite_providers.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/roles/presentation/role_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/users/presentation/user_providers.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "platform/state/provider_container.h"

namespace dorv {
namespace {

// Reading a provider makes its repository, and with a null database that must throw
// std::logic_error. A quiet success is reported by ADD_FAILURE, and an exception of another type
// isn't caught here, so it fails the test too.
TEST(RepositoryHandles, WithoutADatabaseEveryRepositoryFailsSayingSo) {
  struct Case {
    const char* name;
    // The providers have different types, so each read is wrapped in a function of one common type
    // to fit in a single table. The value read is dropped, as the throw is what counts.
    std::function<void(platform::state::ProviderContainer&)> read;
  };
  const Case cases[] = {
      {"walls", [](auto& c) { c.read(walls::wallRepositoryProvider); }},
      {"users", [](auto& c) { c.read(users::userRepositoryProvider); }},
      {"routes", [](auto& c) { c.read(routes::routeRepositoryProvider); }},
      {"ascents", [](auto& c) { c.read(ascents::ascentRepositoryProvider); }},
      {"outdoor ascents", [](auto& c) { c.read(ascents::outdoorAscentRepositoryProvider); }},
      {"moderation", [](auto& c) { c.read(moderation::moderationRepositoryProvider); }},
      {"roles", [](auto& c) { c.read(roles::rolesRepositoryProvider); }},
      {"invites", [](auto& c) { c.read(invites::invitesRepositoryProvider); }},
  };
  // The containers hold a pointer to this object, so it is declared outside the loop and outlives
  // them.
  auth::AccountsBackend accounts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new container, so nothing made or failed in one case is kept for the next.
    platform::state::ProviderContainer container({auth::accountsBackendProvider.overrideWithValue(&accounts),
                                                  core::databaseProvider.overrideWithValue(nullptr),
                                                  core::storageProvider.overrideWithValue(nullptr)});
    try {
      c.read(container);
      ADD_FAILURE() << "a repository was made without a database";
    } catch (const std::logic_error& e) {
      // The type alone isn't enough, since another logic_error could come from elsewhere; the text
      // has to name the missing database.
      EXPECT_NE(std::string(e.what()).find("document database is not available"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace dorv
