/*
 * Keeps the fixed list of languages and matches the user's choice and the platform's language
 * against it by language code alone.
 */
#include "core/localization/supported_locales.h"

#include <QLocale>

namespace dorv::core {

const std::vector<SupportedLocale>& supportedAppLocales() {
  static const std::vector<SupportedLocale> locales{
      {l10n::Locale::fromSubtags("sk"), QStringLiteral("🇸🇰"), QStringLiteral("Slovenčina")},
      {l10n::Locale::fromSubtags("cs"), QStringLiteral("🇨🇿"), QStringLiteral("Čeština")},
      {l10n::Locale::fromSubtags("en"), QStringLiteral("🇬🇧"), QStringLiteral("English")},
      {l10n::Locale::fromSubtags("uk"), QStringLiteral("🇺🇦"), QStringLiteral("Українська")},
      {l10n::Locale::fromSubtags("pl"), QStringLiteral("🇵🇱"), QStringLiteral("Polski")},
      {l10n::Locale::fromSubtags("ru"), QStringLiteral("🇷🇺"), QStringLiteral("Русский")},
      {l10n::Locale::fromSubtags("fr"), QStringLiteral("🇫🇷"), QStringLiteral("Français")},
      {l10n::Locale::fromSubtags("es"), QStringLiteral("🇪🇸"), QStringLiteral("Español")},
  };
  return locales;
}

// A candidate that is absent or has no match passes the turn on: no choice with platform "en_US"
// gives en, while no choice with "de_AT" matches nothing and gives the first entry, sk. The list's
// own entry is returned, so the country is dropped.
l10n::Locale resolveAppLocale(const std::optional<l10n::Locale>& chosen, const std::optional<l10n::Locale>& platform) {
  for (const auto* candidate : {&chosen, &platform}) {
    if (!candidate->has_value()) continue;
    const QString language = (*candidate)->languageCode();
    for (const SupportedLocale& entry : supportedAppLocales()) {
      if (entry.locale.languageCode() == language) return entry.locale;
    }
  }
  return supportedAppLocales().front().locale;
}

// Asks QLocale::system() because useToolkitTranslations() changes the default QLocale to the
// language in use.
l10n::Locale platformLocale() { return l10n::Locale::parse(QLocale::system().name()); }

}  // namespace dorv::core
