/*
 * Keeps a light and a dark colour set, each built once on first use and returned by reference, and
 * chooses between them by the ThemeMode scoped at a widget, with light as the fallback when no
 * mode is found.
 */
#include "core/theme/app_colors.h"

#include <QString>

#include "platform/state/scope.h"

namespace dorv::core {

const AppColors& AppColors::light() {
  static const AppColors colors{QColor(0xFFF5F7FB), QColor(0xFFFFFFFF), QColor(0xFF111827), QColor(0xFF4B5563),
                                QColor(0xFF9CA3AF), QColor(kBrandBlue), QColor(0xFFE5E7EB)};
  return colors;
}

const AppColors& AppColors::dark() {
  static const AppColors colors{QColor(0xFF0F1120), QColor(0xFF1A1D2E), QColor(0xFFF3F4F6), QColor(0xFFB0B6C3),
                                QColor(0xFF7A8194), QColor(0xFF5B9BEA), QColor(0xFF2A2E42)};
  return colors;
}

const AppColors& AppColors::of(const QWidget* widget) {
  return forMode(platform::state::Scope<ThemeMode>::of(widget, ThemeMode::light));
}

ThemeMode themeModeFromStored(const QString* stored) {
  // The match is exact and case-sensitive, so "Dark" gives the light theme.
  return stored && *stored == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light;
}

}  // namespace dorv::core
