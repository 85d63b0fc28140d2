// The display sync bound to the providers of a provider container: the theme mode notifier
// (setMode, loaded), the rude-word setting notifier (set) and the grade scale. Templates over the
// two providers, so the session root binds the sync to them where it knows them:
//
//   container overrides: accountDisplaySyncBindingsProvider.overrideWithValue(
//       makeAccountDisplaySyncBindings(themeModeProvider, profanityFilterProvider,
//           [](Ref& ref) { return uidOf(ref.watch(currentUserProvider)); },
//           [&database](Ref&, const QString& uid) { return databaseUserPrefsDocument(database, uid); }))
#pragma once

#include "core/grade/grade_scale_provider.h"
#include "core/services/account_display_sync.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"
#include "platform/state/ref.h"

#include <type_traits>
#include <vector>

namespace dorv::core {

template <typename ThemeP, typename ProfanityP>
class ContainerDisplaySettings final : public DisplaySettings {
 public:
  using Mode = typename ThemeP::State;

  ContainerDisplaySettings(platform::state::ProviderContainer& container, const ThemeP& theme,
                           const ProfanityP& profanity)
      : container_(&container), theme_(&theme), profanity_(&profanity) {}

  platform::async::Task<void> loaded() override { return container_->notifier(*theme_).loaded(); }
  QString theme() const override {
    return container_->read(*theme_) == Mode::dark ? QStringLiteral("dark") : QStringLiteral("light");
  }
  bool profanity() const override { return container_->read(*profanity_); }
  QString gradeScale() const override { return gradeScaleId(container_->read(gradeScaleProvider)); }
  void setTheme(bool dark) override {
    settle([&] { return container_->notifier(*theme_).setMode(dark ? Mode::dark : Mode::light); });
  }
  void setProfanity(bool masked) override {
    settle([&] { return container_->notifier(*profanity_).set(masked); });
  }
  void setGradeScale(const QString& id) override { container_->notifier(gradeScaleProvider).set(gradeScaleFromId(id)); }

  std::shared_ptr<void> listen(ChangeListener listener) override {
    auto subscriptions = std::make_shared<std::vector<platform::state::ProviderSubscription>>();
    subscriptions->push_back(container_->listen(*theme_, [listener](const Mode*, const Mode& mode) {
      listener(AccountDisplaySync::kTheme, mode == Mode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }));
    subscriptions->push_back(container_->listen(*profanity_, [listener](const bool*, const bool& masked) {
      listener(AccountDisplaySync::kProfanity, masked);
    }));
    subscriptions->push_back(container_->listen(gradeScaleProvider, [listener](const GradeScale*, const GradeScale& s) {
      listener(AccountDisplaySync::kGradeScale, gradeScaleId(s));
    }));
    return subscriptions;
  }

 private:
  // The setters of the notifiers may be asynchronous (their writes to the device); the sync does
  // not wait for them, and their failures leave the state set as it is.
  template <typename F>
  static void settle(F call) {
    if constexpr (std::is_void_v<decltype(call())>)
      call();
    else
      platform::async::detach(quietly(call()));
  }
  static platform::async::Task<void> quietly(platform::async::Task<void> task) {
    try {
      co_await task;
    } catch (...) {
    }
  }

  platform::state::ProviderContainer* container_;
  const ThemeP* theme_;
  const ProfanityP* profanity_;
};

template <typename ThemeP, typename ProfanityP, typename UidFn, typename DocumentFn>
std::shared_ptr<const AccountDisplaySyncBindings> makeAccountDisplaySyncBindings(const ThemeP& theme,
                                                                                 const ProfanityP& profanity,
                                                                                 UidFn watchUid, DocumentFn document) {
  auto bindings = std::make_shared<AccountDisplaySyncBindings>();
  bindings->watchUid = std::move(watchUid);
  bindings->settings = [&theme, &profanity](platform::state::Ref& ref) -> std::shared_ptr<DisplaySettings> {
    return std::make_shared<ContainerDisplaySettings<ThemeP, ProfanityP>>(ref.container(), theme, profanity);
  };
  bindings->document = std::move(document);
  return bindings;
}

}  // namespace dorv::core
