/*
 * Keeps the language in use and its catalogue in one process-wide state that update() switches and
 * the readers return, loading the catalogue on first use.
 */
#include "core/localization/app_strings.h"

#include "core/localization/supported_locales.h"
#include "l10n/app_localizations_delegate.h"

namespace dorv::core {

namespace {
struct State {
  l10n::Locale locale = l10n::Locale::fromSubtags("sk");
  std::shared_ptr<const l10n::AppLocalizations> current;
  std::function<l10n::Locale()> platform;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

l10n::Locale AppStrings::locale() { return state().locale; }

std::shared_ptr<const l10n::AppLocalizations> AppStrings::currentShared() {
  State& s = state();
  if (!s.current) s.current = l10n::lookupAppLocalizations(s.locale);
  return s.current;
}

// The state keeps its own share of the catalogue, so the reference holds until an update()
// switches languages; code that needs it longer keeps currentShared().
const l10n::AppLocalizations& AppStrings::current() { return *currentShared(); }

void AppStrings::update(const std::optional<l10n::Locale>& chosen) {
  const l10n::Locale resolved = resolveAppLocale(chosen, currentPlatformLocale());
  State& s = state();
  // An equal locale alone is no reason to stop: before the first read or update, sk is set but no
  // catalogue is loaded.
  if (resolved == s.locale && s.current) return;
  s.locale = resolved;
  s.current = l10n::lookupAppLocalizations(resolved);
}

void AppStrings::setPlatformLocaleSource(std::function<l10n::Locale()> source) { state().platform = std::move(source); }

l10n::Locale AppStrings::currentPlatformLocale() {
  const State& s = state();
  return s.platform ? s.platform() : platformLocale();
}

}  // namespace dorv::core
