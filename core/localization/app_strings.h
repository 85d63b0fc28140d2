// The language in use and its catalogue, for code that has no widget to ask (repositories,
// background jobs, default names). The application root keeps it in step with the screens.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "l10n/app_localizations.h"
#include "l10n/locale.h"

namespace dorv::core {

class AppStrings {
 public:
  AppStrings() = delete;
  // Slovak until the first update.
  static l10n::Locale locale();
  static const l10n::AppLocalizations& current();
  static std::shared_ptr<const l10n::AppLocalizations> currentShared();
  // Resolves the chosen locale against the platform's and switches when the result differs.
  static void update(const std::optional<l10n::Locale>& chosen);
  // Where the platform's language comes from (tests set a fixed one; empty: the system's).
  static void setPlatformLocaleSource(std::function<l10n::Locale()> source);
  static l10n::Locale currentPlatformLocale();
};

}  // namespace dorv::core
