/*
 * Keeps a per-user yes/no flag as reactive state. build loads it from the preferences store for
 * the watched user and remembers uid and store; markTried raises the flag in memory first, then
 * writes it in the background with what build remembered.
 */
#include "features/home/presentation/generator_tried.h"

#include "core/providers/shared_preferences_provider.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/async/task.h"
#include "platform/device/preferences_store.h"
#include "platform/state/provider_container.h"

namespace dorv::home {

bool GeneratorTriedNotifier::build(platform::state::Ref& ref) {
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  uid_ = user ? std::optional<QString>(user->uid) : std::nullopt;
  // Cleared before the read, so a provider that throws cannot leave the store of an earlier build
  // behind.
  preferences_ = nullptr;
  try {
    preferences_ = ref.watch(core::sharedPreferencesProvider);
  } catch (...) {
    // No store in this container: the flag lives only in memory.
  }
  if (!uid_ || !preferences_) return false;
  try {
    return preferences_->getBool(prefKey(*uid_)).value_or(false);
  } catch (...) {
    return false;
  }
}

void GeneratorTriedNotifier::markTried() {
  if (!uid_) return;
  setState(true);
  if (!preferences_) return;
  // Store and key go in as parameters, which the coroutine frame copies; captures would live in
  // the temporary lambda, gone after this statement.
  platform::async::detach([](platform::device::PreferencesStore* store, QString key) -> platform::async::Task<void> {
    try {
      platform::async::Task<void> writing = store->setBool(key, true);
      co_await writing;
    } catch (...) {
      // The flag stays set for this run.
    }
  }(preferences_, prefKey(*uid_)));
}

const platform::state::NotifierProvider<GeneratorTriedNotifier> generatorTriedProvider;

void markGeneratorTried(platform::state::ProviderContainer* container) {
  if (!container) return;
  container->notifier(generatorTriedProvider).markTried();
}

}  // namespace dorv::home
