// The profile's screens as the embedded backend serves them: a signed-in session's container with
// the route table's stubs for the pages the profile opens (home, the own profile, a route), the
// grade scale the application root hands down, and helpers that seed statistics and routes.
#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "core/constants/grade_scales.h"
#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/roles/register_roles.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "tests/support/screen_fixture.h"

namespace dorv::profile::test {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::state::ProviderContainer;

// Gives a test a signed-in session without the whole program: the constructor builds the router
// and the scope, show() puts one screen into that scope, and c(), l() and me() read from the
// session behind it.
class ProfileScreenTest : public ::dorv::test::ScreenTest {
 protected:
  // The order matters: backend_ needs its auth, and router_ must exist, before makeScope() hands
  // both to the container.
  ProfileScreenTest() {
    roles::registerRoles();
    backend_.auth = auth_.get();
    platform::router::RouterConfig config;
    config.initialLocation = "/home";
    // The inner function keeps its own copy of the name, because the router calls it after this
    // lambda's argument is gone.
    const auto stub = [](const QString& name) {
      return [name](const platform::router::RouteState&) -> QWidget* { return new QLabel(name); };
    };
    config.routes = {platform::router::Route{"/home", stub("home")},
                     platform::router::Route{"/profile", stub("profile")},
                     platform::router::Route{"/walls/:wallId/route/:routeId", stub("route")}};
    router_ = std::make_shared<platform::router::Router>(std::move(config));
    makeScope();
  }
  ~ProfileScreenTest() override {
    // The subscriptions listen to the container inside the scope, so they are dropped before it.
    keep_.clear();
    scope_.reset();
  }
  // Can be called again for a new session over the same database and preferences. A reference
  // taken from c() before that is no longer valid.
  void makeScope() {
    keep_.clear();
    scope_.reset();
    // The override wants a shared_ptr while repository_ stays the owner. The aliasing constructor
    // with an empty owner gives a pointer that never deletes the repository.
    auth::AuthRepository* repository = repository_.get();
    auto container = std::make_unique<ProviderContainer>(std::vector<platform::state::Override>{
        auth::accountsBackendProvider.overrideWithValue(&backend_), core::databaseProvider.overrideWithValue(db_.get()),
        auth::authRepositoryProvider.overrideWithValue(
            std::shared_ptr<auth::AuthRepository>(std::shared_ptr<void>(), repository)),
        core::sharedPreferencesProvider.overrideWithValue(&prefs_), core::routerProvider.overrideWithValue(router_)});
    scope_ = std::make_unique<platform::state::ProviderScope>(std::move(container));
    // The callback is empty on purpose: the held subscription alone gives currentUserProvider a
    // listener for as long as the scope lives.
    keep_.push_back(scope_->container().listen(auth::currentUserProvider, [](const auto*, const auto&) {}));
    // The grade scale the application root hands down.
    platform::state::Scope<core::GradeScale>::provide(scope_.get(), core::GradeScale::font);
    scope_->resize(420, 900);
    scope_->show();
  }
  void show(QWidget* screen, int width = 420, int height = 900) {
    scope_->resize(width, height);
    // The scope has its new size by now, and the screen takes its size from it; settling lets the
    // first data and layout arrive before a test looks.
    scope_->setChild(screen);
    screen->resize(scope_->size());
    settleUi();
  }
  ProviderContainer& c() { return scope_->container(); }
  const l10n::AppLocalizations& l() { return core::l10nOf(scope_.get()); }
  std::optional<auth::AppUser> me() { return c().read(auth::currentUserProvider); }

  static Map stat(const QString& uid, const char* routeId, int attempts, bool sent, const char* grade = "6A",
                  qint64 sentSeconds = 1'767'000'000) {
    Map m{{"uid", uid},
          {"routeId", routeId},
          {"wallId", "w1"},
          {"attempts", attempts},
          {"sent", sent},
          {"originalGrade", grade},
          {"routeName", QStringLiteral("Route ") + routeId}};
    // An unsent record has no sentAt key at all. Seconds become microseconds, and the default is
    // the same for each call, so a test of the order must pass its own times.
    if (sent) m.insert("sentAt", Timestamp::fromMicros(sentSeconds * 1'000'000));
    return m;
  }
  static Map route(const char* name, const char* creator, QStringList tags = {}) {
    Array t;
    for (const QString& tag : tags) t.append(tag);
    return Map{{"name", name},  {"creatorId", creator},
               {"grade", "6A"}, {"hidden", false},
               {"tags", t},     {"createdAt", Timestamp::fromMicros(1'767'000'000'000'000)}};
  }
  QString value(QWidget* root, const char* name) {
    QWidget* w = root->findChild<QWidget*>(QString::fromLatin1(name));
    if (!w) return "<none>";
    QLabel* v = w->findChild<QLabel*>(QString::fromLatin1(name).startsWith("stat") ? "statValue" : "metricValue");
    return v ? v->text() : QString("<none>");
  }

  // The container keeps plain pointers to prefs_ and backend_. Members are destroyed in reverse
  // order, so these two must stay declared above scope_.
  platform::device::MemoryPreferencesStore prefs_;
  auth::AccountsBackend backend_;
  std::shared_ptr<platform::router::Router> router_;
  std::unique_ptr<platform::state::ProviderScope> scope_;
  std::vector<platform::state::ProviderSubscription> keep_;
};

// Whether a label with exactly `text` shows under `root`.
inline bool showsText(QWidget* root, const QString& text) {
  // isVisibleTo() asks whether the label would show if root did, so a hidden label is passed over
  // even when its text matches, and root itself need not be on screen.
  for (QLabel* l : root->findChildren<QLabel*>())
    if (l->text() == text && l->isVisibleTo(root)) return true;
  return false;
}

}  // namespace dorv::profile::test
