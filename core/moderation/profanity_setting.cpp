/*
 * Decides whether a text is masked and applies that decision where it is shown. The stored choice
 * becomes the notifier's state, a scope carries a value down the widget tree, and the censor
 * helpers look that value up from a widget before they call the filter. Where the store or the
 * scope gives no value, texts are masked.
 */
#include "core/moderation/profanity_setting.h"

#include "core/moderation/profanity_filter.h"
#include "core/providers/shared_preferences_provider.h"
#include "platform/state/scope.h"

namespace dorv::core {

bool ProfanityFilterNotifier::build(platform::state::Ref& ref) {
  try {
    platform::device::PreferencesStore* prefs = ref.read(sharedPreferencesProvider);
    // A missing store and a missing key both give an empty optional, so only a stored false turns
    // masking off.
    const std::optional<bool> stored = prefs ? prefs->getBool(QLatin1String(kPreferenceKey)) : std::nullopt;
    return stored.value_or(true);
  } catch (...) {
    return true;  // an unreadable store masks, like a fresh install
  }
}

platform::async::Task<void> ProfanityFilterNotifier::set(bool enabled) {
  setState(enabled);
  try {
    platform::device::PreferencesStore* prefs = ref().read(sharedPreferencesProvider);
    if (prefs) co_await prefs->setBool(QLatin1String(kPreferenceKey), enabled);
  } catch (...) {
    // The choice holds for this session; the next start reads the last stored one.
  }
}

void ProfanityScope::provide(QWidget* host, bool enabled) {
  platform::state::Scope<ProfanityScope>::provide(host, ProfanityScope{enabled});
}

bool ProfanityScope::enabledOf(const QWidget* context) {
  const ProfanityScope* scope = context ? platform::state::Scope<ProfanityScope>::of(context) : nullptr;
  return scope ? scope->enabled : true;
}

QString CensorContext::censor(const QWidget* context, const QString& text) {
  return ProfanityScope::enabledOf(context) ? ProfanityFilter::censor(text) : text;
}

std::optional<QString> CensorContext::censorOrNull(const QWidget* context, const std::optional<QString>& text) {
  // An absent text stays absent instead of becoming an empty one, so callers can still tell the
  // two apart.
  if (!text) return std::nullopt;
  return censor(context, *text);
}

const platform::state::NotifierProvider<ProfanityFilterNotifier> profanityFilterProvider;

}  // namespace dorv::core
