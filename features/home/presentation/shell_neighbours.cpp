/*
 * Connects the shell to the sign-in state, the router and the operations of other features. The
 * providers at the end wrap the functions above them, and what those functions watch decides when
 * a value is computed again. DefaultShellServices forwards its calls, except that the upload of
 * device flags checks its preconditions and keeps failures to itself.
 */
#include "features/home/presentation/shell_neighbours.h"

#include "core/auth/auth_state.h"
#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/services/account_dismissals.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/competitions/presentation/organizer/organizer_access_sheet.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/friends/presentation/friends_toast.h"
#include "core/router/app_router.h"
#include "core/updater/update_views.h"
#include "platform/async/scheduler.h"

namespace dorv::home {

std::optional<QString> signedInUid(platform::state::Ref& ref) {
  const auto state = ref.watch(core::authStateProvider);
  // Two tests: the first fails when the state has no value, the second when the value is known but
  // nobody is signed in.
  if (const auto* user = state.valueOrNull(); user && *user) return (*user)->uid;
  return std::nullopt;
}

platform::router::Router* appRouterOf(platform::state::Ref& ref) { return ref.watch(core::routerProvider).get(); }

std::shared_ptr<ShellServices> sessionShellServices(platform::state::Ref& ref) {
  platform::device::PreferencesStore* preferences = nullptr;
  try {
    preferences = ref.watch(core::sharedPreferencesProvider);
  } catch (const core::UnimplementedError&) {
    // A container without the start-up's store (a test of the shell alone): the flags stay here.
  }
  // If the store was missing, preferences is still null here; only uploadDeviceFlags uses it, and
  // it then does nothing.
  return std::make_shared<DefaultShellServices>(ref.watch(core::databaseProvider), preferences);
}

platform::async::Task<void> DefaultShellServices::uploadDeviceFlags(const QString& uid) {
  // Must come before the dereferences below, since either pointer may be null.
  if (!database_ || !preferences_ || uid.isEmpty()) co_return;
  // Repairs what a lost write of the trust disclaimer, the welcome guide or the consent left out.
  core::AccountDismissals dismissals(*database_);
  // dismissals is a local of this coroutine and so outlives the awaited upload; no exception from
  // the upload reaches whoever awaits this task.
  try {
    platform::async::Task<void> uploading = dismissals.uploadDeviceFlags(uid, *preferences_);
    co_await uploading;
  } catch (...) {
    // Tried again at the next start of the shell.
  }
}

// Not a coroutine: the callee's task is handed on as it is, so unlike the upload above, a failure
// in it is not caught here.
platform::async::Task<void> DefaultShellServices::checkForUpdateAndPrompt(QWidget* context) {
  return core::UpdateCheckService::checkAndPrompt(context);
}

platform::async::Task<bool> DefaultShellServices::mayOpenCompPanel(platform::state::ProviderContainer& container) {
  return competitions::mayOpenCompPanel(container);
}

platform::async::Task<void> DefaultShellServices::showOrganizerAccessSheet(QWidget* context) {
  return competitions::showOrganizerAccessSheet(context);
}

void DefaultShellServices::showFriendsToast(QWidget* context, const QString& name,
                                            const std::optional<QString>& photoUrl) {
  friends::FriendsToast::show(context, name, photoUrl);
}

const platform::state::Provider<std::optional<QString>> currentUserIdProvider([](platform::state::Ref& ref) {
  return signedInUid(ref);
});

// Each computation makes a new object, so code that awaits one of its tasks should hold its own
// shared_ptr meanwhile.
const platform::state::Provider<std::shared_ptr<ShellServices>> shellServicesProvider(&sessionShellServices);

const platform::state::Provider<platform::router::Router*> appRouterProvider([](platform::state::Ref& ref) {
  return appRouterOf(ref);
});

}  // namespace dorv::home
