// The user's choice between the light and the dark theme, stored under "dorv_theme_mode".
//
//   const ThemeMode mode = ref.watch(themeModeProvider);
//   co_await ref.notifier(themeModeProvider).setMode(ThemeMode::dark);
//   co_await ref.notifier(themeModeProvider).loaded();   // the stored mode has been read
#pragma once

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "platform/async/completer.h"
#include "platform/state/notifier_provider.h"

namespace dorv::core {

class ThemeModeNotifier : public platform::state::Notifier<ThemeMode> {
 public:
  static constexpr const char* kPreferenceKey = "dorv_theme_mode";

  ThemeMode build(platform::state::Ref& ref);
  // Sets the mode at once, applies the system-bar style, then stores "dark" or "light". A failed
  // write surfaces to the caller; the mode stays changed.
  platform::async::Task<void> setMode(ThemeMode mode);
  platform::async::Task<void> toggle();
  // Completes (once) when the stored mode has been read, successfully or not.
  platform::async::Task<void> loaded() const { return loaded_.future(); }
  bool isLoaded() const { return loaded_.isCompleted(); }
  // The style last applied to the system bars.
  const SystemUiOverlayStyle& appliedSystemUi() const { return systemUi_; }

 private:
  void applySystemUi(ThemeMode mode) { systemUi_ = systemOverlayFor(mode == ThemeMode::dark); }
  platform::async::Completer<void> loaded_;
  SystemUiOverlayStyle systemUi_;
  bool built_ = false;
};

extern const platform::state::NotifierProvider<ThemeModeNotifier> themeModeProvider;

}  // namespace dorv::core
