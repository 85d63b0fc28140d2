// The language the user chose ("app_locale"), or none to follow the system's language.
#pragma once

#include <optional>

#include "l10n/locale.h"
#include "platform/async/task.h"
#include "platform/state/notifier_provider.h"

namespace dorv::core {

class LocaleNotifier : public platform::state::Notifier<std::optional<l10n::Locale>> {
 public:
  static constexpr const char* kKey = "app_locale";
  std::optional<l10n::Locale> build(platform::state::Ref& ref);
  // The state changes at once; then the choice is stored (none removes "app_locale").
  // Finishes when the choice is stored.
  platform::async::Task<void> setLocale(std::optional<l10n::Locale> locale);
};

extern const platform::state::NotifierProvider<LocaleNotifier> localeProvider;

}  // namespace dorv::core
