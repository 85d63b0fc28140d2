// The look in use, read from the stored "dorv_theme_mode".
#pragma once

#include "core/platform/shared_preferences_provider.h"
#include "core/theme/app_colors.h"

namespace dorv::core {

inline const auto themeModeProvider = platform::state::Provider<ThemeMode>([](platform::state::Ref& ref) {
  const auto stored = ref.read(sharedPreferencesProvider)->getString(QStringLiteral("dorv_theme_mode"));
  return themeModeFromStored(stored ? &*stored : nullptr);
});

}  // namespace dorv::core
