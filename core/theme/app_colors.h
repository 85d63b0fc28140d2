// The colours of the two looks and the way widgets reach the current one. A small stand-in for the
// theme: the named colours that the app shell's screens use, in a light and a dark set.
#pragma once

#include <QColor>

class QWidget;

namespace dorv::core {

enum class ThemeMode { light, dark };

inline constexpr QRgb kBrandBlue = 0xFF1769CC;
inline constexpr QRgb kErrorRed = 0xFFEF4444;

struct AppColors {
  QColor background;
  QColor card;
  QColor text;
  QColor textSecondary;
  QColor textMuted;
  QColor accent;
  QColor divider;

  static const AppColors& light();
  static const AppColors& dark();
  static const AppColors& forMode(ThemeMode mode) { return mode == ThemeMode::dark ? dark() : light(); }
  // The colours of the look handed down to `widget` (light when none is).
  static const AppColors& of(const QWidget* widget);
};

// "dorv_theme_mode" == "dark" selects the dark look; anything else the light one.
ThemeMode themeModeFromStored(const QString* stored);

}  // namespace dorv::core
