/*
 * Reads the stored theme once, then keeps the state in memory and writes each change back. A
 * missing or failing store still ends in a completed loaded_, so nobody awaiting loaded() hangs.
 */
#include "core/providers/theme_provider.h"

#include "core/providers/shared_preferences_provider.h"

namespace dorv::core {

ThemeMode ThemeModeNotifier::build(platform::state::Ref& ref) {
  // A rebuild keeps the mode the user has chosen since, without reading the store again.
  if (built_) return state();
  built_ = true;
  ThemeMode mode = ThemeMode::light;
  try {
    PreferencesStore* prefs = ref.read(sharedPreferencesProvider);
    const std::optional<QString> stored = prefs ? prefs->getString(QLatin1String(kPreferenceKey)) : std::nullopt;
    mode = themeModeFromStored(stored ? &*stored : nullptr);
  } catch (...) {
    mode = ThemeMode::light;  // an unreadable store keeps the light theme
  }
  // The light theme leaves systemUi_ as it was constructed.
  if (mode == ThemeMode::dark) applySystemUi(mode);
  loaded_.tryComplete();
  return mode;
}

platform::async::Task<void> ThemeModeNotifier::setMode(ThemeMode mode) {
  setState(mode);
  applySystemUi(mode);
  PreferencesStore* prefs = ref().read(sharedPreferencesProvider);
  co_await prefs->setString(QLatin1String(kPreferenceKey),
                            mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

// Dark turns light; whatever else is current turns dark.
platform::async::Task<void> ThemeModeNotifier::toggle() {
  return setMode(state() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
}

const platform::state::NotifierProvider<ThemeModeNotifier> themeModeProvider;

}  // namespace dorv::core
