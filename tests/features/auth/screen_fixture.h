// Feature screens on their own over the screen fixture (tests/support/screen_fixture.h): a provider
// scope whose accounts handles are the fixture's database and authentication, a router at
// "/walls", preferences in memory, the signed-in user kept watched and the English texts; the
// fixture's settleUi() settles them.
#pragma once

#include <QLabel>

#include <memory>
#include <vector>

#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "platform/device/preferences_store.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "tests/support/scoped_language.h"
#include "tests/support/screen_fixture.h"

namespace dorv::auth::test {

class ScreenTest : public ::dorv::test::ScreenTest {
 protected:
  // `images`: the loader the scope's views load through (the device layer's when none).
  explicit ScreenTest(std::shared_ptr<core::ImageLoader> images = nullptr) {
    imageLoader_ = std::move(images);
    backend_.auth = auth_.get();
    platform::router::RouterConfig config;
    config.initialLocation = "/walls";
    config.routes = {
        platform::router::Route{"/walls", [](const platform::router::RouteState&) -> QWidget* { return new QLabel; }}};
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    AuthRepository* repository = repository_.get();
    std::vector<platform::state::Override> overrides{
        accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        authRepositoryProvider.overrideWithValue(std::shared_ptr<AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_)};
    if (imageLoader_) overrides.push_back(core::imageLoaderProvider.overrideWithValue(imageLoader_));
    auto container = std::make_unique<platform::state::ProviderContainer>(std::move(overrides));
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    keep_.push_back(scope_->container().listen(currentUserProvider, [](const auto*, const auto&) {}));
  }
  ~ScreenTest() override {
    keep_.clear();
    scope_.reset();
  }

  const ::dorv::test::ScopedLanguage english_{"en"};
  platform::device::MemoryPreferencesStore prefs_;
  AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
};

}  // namespace dorv::auth::test
