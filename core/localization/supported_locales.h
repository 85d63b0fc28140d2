// The eight languages of the application, in their fixed order, and the rule that picks the one in
// use from the user's choice and the platform's language.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "l10n/locale.h"

namespace dorv::core {

struct SupportedLocale {
  l10n::Locale locale;  // a language code only
  QString flag;
  QString nativeName;
};

// sk, cs, en, uk, pl, ru, fr, es: the order of the picker and of matching.
const std::vector<SupportedLocale>& supportedAppLocales();

// The supported locale of the first candidate (chosen, then platform) whose language matches one;
// Slovak when none does. Country and script are ignored.
l10n::Locale resolveAppLocale(const std::optional<l10n::Locale>& chosen, const std::optional<l10n::Locale>& platform);

// The platform's language, as the window would hand it to the application.
l10n::Locale platformLocale();

}  // namespace dorv::core
