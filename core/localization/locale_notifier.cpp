#include "core/localization/locale_notifier.h"

#include "core/platform/shared_preferences_provider.h"

namespace dorv::core {

std::optional<l10n::Locale> LocaleNotifier::build(platform::state::Ref& ref) {
  // A store that cannot be read means: follow the system's language.
  try {
    const auto stored = ref.read(sharedPreferencesProvider)->getString(QString::fromLatin1(kKey));
    if (stored && !stored->isEmpty()) return l10n::Locale::fromSubtags(*stored);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

void LocaleNotifier::setLocale(std::optional<l10n::Locale> locale) {
  setState(locale);
  const auto store = ref().read(sharedPreferencesProvider);
  if (!locale)
    store->remove(QString::fromLatin1(kKey));
  else
    store->setString(QString::fromLatin1(kKey), locale->languageCode());
}

}  // namespace dorv::core
