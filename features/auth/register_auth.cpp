#include "features/auth/register_auth.h"

#include "core/data/database_provider.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/theme_provider.h"
#include "core/router/screen_registry.h"
#include "core/services/account_display_sync_bindings.h"
#include "core/session/session_overrides.h"
#include "core/updater/docdb_app_version_source.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/trust_disclaimer_screen.h"
#include "platform/device/directories.h"

namespace dorv::auth {

namespace {

// The signed-in uid alone: a new value of the same user (a renamed account, a new photo) is equal
// here and does not restart the display sync, which would drop a local change made meanwhile.
const platform::state::Provider<std::optional<QString>> displaySyncUidProvider(
    [](platform::state::Ref& ref) -> std::optional<QString> {
      const std::optional<AppUser> user = ref.watch(currentUserProvider);
      if (!user) return std::nullopt;
      return user->uid;
    });

}  // namespace

void registerAuth() {
  core::ScreenRegistry::add(QStringLiteral("LoginScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new LoginScreen; });
  core::ScreenRegistry::add(QStringLiteral("TrustDisclaimerScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new TrustDisclaimerScreen; });
  AccountsBackend::setConnector([](AccountsBackend& backend) { return connectProgramBackend(backend); });
  // The theme, rude-word masking and grade scale of the signed-in user follow their preferences
  // document (userPrefs/{uid}) in every session.
  core::SessionOverrides::add(QStringLiteral("auth.displaySync"), [] {
    auto bindings = core::makeAccountDisplaySyncBindings(
        core::themeModeProvider, core::profanityFilterProvider,
        [](platform::state::Ref& ref) { return ref.watch(displaySyncUidProvider); },
        [](platform::state::Ref&, const QString& uid) -> std::shared_ptr<core::UserPrefsDocument> {
          platform::docdb::Database* db = core::ProgramHandles::process().db;
          if (!db) return nullptr;
          return core::databaseUserPrefsDocument(*db, uid);
        });
    return std::vector<platform::state::Override>{core::accountDisplaySyncBindingsProvider.overrideWithValue(bindings)};
  });
  // The update check and the update notices read `config/app_version` from the session's database.
  core::SessionOverrides::add(QStringLiteral("auth.appVersion"), [] {
    return std::vector<platform::state::Override>{core::appVersionSourceProvider.overrideWith(
        [](platform::state::Ref& ref) -> std::shared_ptr<core::AppVersionSource> {
          platform::docdb::Database* db = ref.watch(core::databaseProvider);
          if (!db) return std::make_shared<core::MemoryAppVersionSource>();
          return std::make_shared<core::DocdbAppVersionSource>(*db);
        })};
  });
}

}  // namespace dorv::auth
