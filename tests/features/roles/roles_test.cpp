/*
 * Checks how a climber's role and owner status are worked out, first with plain values and then
 * through the live providers. The first two tests run tables through roleFromData and
 * isOwnerAccount, with no backend. The others use a fixture that registers the roles feature,
 * points a container at the embedded accounts and database, and reads core's role providers while
 * role documents change on the server. Doubtful input falls to the lowest standing: climber, and
 * no owner.
 */
#include <gtest/gtest.h>

#include "core/data/database_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "core/providers/admin_provider.h"
#include "features/roles/presentation/role_providers.h"
#include "features/roles/register_roles.h"
#include "platform/auth/user.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "tests/features/auth/accounts_fixture.h"

namespace dorv::roles {
namespace {

using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;
using platform::state::ProviderContainer;

TEST(RolesRepositoryTest, OnlyTheExactNamesGiveARole) {
  struct Case {
    const char* name;
    // No value stands for a missing document and an empty map for a document without the field;
    // both must give climber.
    std::optional<Map> data;
    UserRole role;
  };
  const Case cases[] = {
      {"no document", std::nullopt, UserRole::climber},
      {"no field", Map{}, UserRole::climber},
      {"admin", Map{{"role", "admin"}}, UserRole::admin},
      {"organizer", Map{{"role", "organizer"}}, UserRole::organizer},
      {"other letter case", Map{{"role", "Admin"}}, UserRole::climber},
      {"blanks around", Map{{"role", " admin "}}, UserRole::climber},
      {"not a text", Map{{"role", 1}}, UserRole::climber},
      {"unknown role", Map{{"role", "setter"}}, UserRole::climber},
  };
  for (const Case& c : cases) EXPECT_EQ(RolesRepository::roleFromData(c.data), c.role) << c.name;
}

TEST(RolesRepositoryTest, OwnerAccountsCountOnlyWithAVerifiedAddress) {
  // Builds a signed-in user wrapped in an optional, so that the signed-out case can sit in the
  // same table as std::nullopt.
  const auto user = [](const char* email, bool verified) {
    platform::auth::User u;
    u.uid = "u1";
    u.email = QString::fromLatin1(email);
    u.emailVerified = verified;
    return std::optional<platform::auth::User>(u);
  };
  const QStringList owners{"owner@dorv.sk"};
  struct Case {
    const char* name;
    std::optional<platform::auth::User> user;
    QStringList owners;
    bool owner;
  };
  // Letter case and outer blanks are ignored when addresses are compared, unlike role names, which
  // must match exactly. An unverified address fails even when it is listed, and an empty list
  // makes no one an owner.
  const Case cases[] = {
      {"verified owner", user("owner@dorv.sk", true), owners, true},
      {"case and blanks", user("  Owner@Dorv.SK ", true), owners, true},
      {"unverified owner address", user("owner@dorv.sk", false), owners, false},
      {"someone else", user("climber@dorv.sk", true), owners, false},
      {"empty owner list", user("owner@dorv.sk", true), {}, false},
      {"signed out", std::nullopt, owners, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOwnerAccount(c.user, c.owners), c.owner) << c.name;
}

class RoleProvidersTest : public auth::test::AccountsTest {
 protected:
  // The feature is registered before a container is made, because core's role providers are what
  // the tests read. The backend borrows the fixture's auth client.
  RoleProvidersTest() {
    registerRoles();
    backend_.auth = auth_.get();
  }
  std::unique_ptr<ProviderContainer> container(QStringList owners = {}) {
    // The fixture owns the repository. The shared_ptr below is made from an empty owner and a raw
    // pointer, so it never deletes the repository, and the container must not outlive the fixture.
    auth::AuthRepository* repository = repository_.get();
    return std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        ownerAccountsProvider.overrideWithValue(owners)});
  }
  // Handed to the containers by address. They are locals of the tests, so they are gone before
  // this member is.
  auth::AccountsBackend backend_;
};

TEST_F(RoleProvidersTest, SignedOutIsAClimberAtOnce) {
  auto c = container();
  // The subscription is held until the test ends, so the role is being watched while it is read.
  auto sub = c->listen(core::currentRoleProvider, [](const auto*, const auto&) {});
  settle();
  const auto role = c->read(core::currentRoleProvider);
  // Signed out there is no document to wait for, so the role must be a ready value and not a
  // loading state.
  ASSERT_TRUE(role.hasValue());
  EXPECT_EQ(*role.valueOrNull(), UserRole::climber);
  EXPECT_FALSE(c->read(core::isOrganizerProvider));
  EXPECT_FALSE(c->read(core::isAdminProvider));
}

TEST_F(RoleProvidersTest, RoleFollowsTheDocumentLive) {
  const QString uid = signInAs("Ada", "ada@example.com");
  auto c = container();
  auto sub = c->listen(core::currentRoleProvider, [](const auto*, const auto&) {});
  auto subAdmin = c->listen(core::adminRoleFlagsProvider, [](const auto*, const auto&) {});
  settle();
  EXPECT_EQ(*c->read(core::currentRoleProvider).valueOrNull(), UserRole::climber);

  // No settle follows the write, so the new role must have reached the providers by the time
  // serverWrite returns.
  serverWrite({Write::set("roles/" + uid, Map{{"role", "organizer"}})});
  EXPECT_TRUE(c->read(core::isOrganizerProvider));
  EXPECT_FALSE(c->read(core::isAdminProvider));

  serverWrite({Write::set("roles/" + uid, Map{{"role", "admin"}})});
  EXPECT_TRUE(c->read(core::isOrganizerProvider));  // an admin counts as an organizer
  EXPECT_TRUE(c->read(core::isAdminProvider));
  EXPECT_TRUE(c->read(core::adminRoleFlagsProvider).isAdmin);

  // Removing the document takes the role away at once; the last known one, admin, must not linger.
  serverWrite({Write::remove("roles/" + uid)});
  EXPECT_EQ(*c->read(core::currentRoleProvider).valueOrNull(), UserRole::climber);
  EXPECT_FALSE(c->read(core::isOrganizerProvider));
  EXPECT_FALSE(c->read(core::isAdminProvider));
}

// The address is on the owner list, yet all three flags stay false, because a match counts only
// once the address is verified.
TEST_F(RoleProvidersTest, LocalAccountWithAnOwnerAddressIsNoOwner) {
  signInAs("Mallory", "owner@dorv.sk");  // local accounts choose their address freely
  auto c = container({"owner@dorv.sk"});
  EXPECT_FALSE(c->read(core::isOwnerAccountProvider));
  EXPECT_FALSE(c->read(core::adminRoleFlagsProvider).isOwnerAccount);
  EXPECT_FALSE(c->read(core::adminSessionActiveProvider));
}

}  // namespace
}  // namespace dorv::roles
