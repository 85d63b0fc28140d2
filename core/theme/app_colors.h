// The ten named colours of the light and the dark theme, and the fixed colours of both.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace dorv::core {

enum class ThemeMode { light, dark };

inline constexpr QRgb kBrandBlue = 0xFF1769CC;
inline constexpr QRgb kErrorRed = 0xFFEF4444;
inline constexpr QRgb kSnackDarkFill = 0xFF252839;
inline constexpr QRgb kSnackDarkAction = 0xFF4490E0;

// A colour with its alpha replaced by `opacity` (0..1).
QColor withOpacity(QColor colour, double opacity);

struct AppColors {
  QColor background;
  QColor card;
  QColor text;
  QColor textSecondary;
  QColor textMuted;
  QColor border;
  QColor glass;
  QColor accent;
  QColor success;
  QColor warning;
  // The colour of dividers: the border colour, named for the places that draw lines.
  QColor divider;

  static const AppColors& light();
  static const AppColors& dark();
  static const AppColors& forMode(ThemeMode mode) { return mode == ThemeMode::dark ? dark() : light(); }
  // Each colour blended towards the other set's by the factor (0: this set, 1: the other).
  AppColors lerp(const AppColors& other, double t) const;
  bool operator==(const AppColors&) const = default;
};

// The colours of the theme in force at a widget (the light set when none is).
struct AppColorsX {
  static AppColors col(const QWidget* widget);
  static bool isDark(const QWidget* widget);
};

// "dorv_theme_mode" == "dark" selects the dark theme; anything else, or nothing, the light one.
ThemeMode themeModeFromStored(const QString* stored);

}  // namespace dorv::core
