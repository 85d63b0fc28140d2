#include "core/localization/locale_notifier.h"

#include "core/providers/shared_preferences_provider.h"
#include "platform/async/task.h"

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

platform::async::Task<void> LocaleNotifier::setLocale(std::optional<l10n::Locale> locale) {
  setState(locale);
  PreferencesStore* store = ref().read(sharedPreferencesProvider);
  // A failed write leaves the new choice in force until the next start.
  if (!locale)
    co_await store->remove(QString::fromLatin1(kKey));
  else
    co_await store->setString(QString::fromLatin1(kKey), locale->languageCode());
}

const platform::state::NotifierProvider<LocaleNotifier> localeProvider;

}  // namespace dorv::core
