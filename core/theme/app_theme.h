// The light and dark themes: the colour set, the text styles and the component rules every widget
// draws with. The application root hands the current theme down the view tree
// (platform::state::Scope<AppTheme>) and animates a change of mode through ThemeTransition.
#pragma once

#include "core/theme/app_colors.h"
#include "platform/ui/blur.h"

#include <QFont>
#include <QList>
#include <QObject>

class QWidget;

namespace dorv::platform::ui {
struct NoteStyle;
struct DialogOptions;
struct SheetOptions;
struct ControlColours;
class Switch;
}  // namespace dorv::platform::ui

namespace dorv::platform::router {
struct PageTransition;
}

namespace dorv::platform::ui {
class TextView;
}

namespace dorv::core {

struct TextStyle {
  double size = 14;
  int weight = 400;          // 100..900
  double letterSpacing = 0;  // logical pixels
  double lineHeight = 0;     // multiple of the size; 0: the font's own
  QColor colour;

  QFont font() const;
  TextStyle withColour(QColor c) const {
    TextStyle s = *this;
    s.colour = c;
    return s;
  }
  TextStyle withSize(double px) const {
    TextStyle s = *this;
    s.size = px;
    return s;
  }
  TextStyle withWeight(int w) const {
    TextStyle s = *this;
    s.weight = w;
    return s;
  }
  // Applies size, weight and colour to a text view.
  void applyTo(platform::ui::TextView* view) const;
};

struct AppTheme {
  AppColors colors;
  bool dark = false;

  TextStyle headlineLarge, headlineMedium, headlineSmall, titleLarge, titleMedium;
  TextStyle bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium;

  static const AppTheme& lightTheme();
  static const AppTheme& darkTheme();
  static const AppTheme& of(ThemeMode mode) { return mode == ThemeMode::dark ? darkTheme() : lightTheme(); }
  // A theme with another colour set (a step of the mode animation); the styles follow the colours.
  static AppTheme build(const AppColors& colors, bool dark);

  // One shadow for raised cards: the brand blue at 9 %, offset (0, 3), blur radius 10.
  static QList<platform::ui::Shadow> cardShadow();

  // The component rules as the toolkit's options.
  platform::ui::NoteStyle noteStyle() const;
  platform::ui::DialogOptions dialogOptions() const;
  platform::ui::SheetOptions sheetOptions() const;
  platform::ui::ControlColours controlColours() const;
  // Switches: brand thumb and 30 % track when on; off, muted thumb on a border track (dark) or the
  // toolkit's defaults (light).
  void applySwitchColours(platform::ui::Switch* control) const;

  bool operator==(const AppTheme& other) const { return colors == other.colors && dark == other.dark; }

  // The theme at a widget: the nearest one handed down the view tree, else the process-wide
  // current one (light until the application root sets another).
  static AppTheme at(const QWidget* widget);
  static const AppTheme& current();
  // Sets the process-wide theme and tells ThemeSignals listeners.
  static void setCurrent(const AppTheme& theme);
};

// Told whenever the process-wide theme changes, so that widgets that keep colours in child views
// can apply them again (painted widgets read the theme in paintEvent and need only an update).
class ThemeSignals final : public QObject {
  Q_OBJECT
 public:
  static ThemeSignals& instance();
 signals:
  void themeChanged();
};

// The page transition of the themes: 200 ms in, 160 ms back, eased out/in cubic, a fade with a slide
// from 6 % of the width to the right; only the fade when reduced animations are asked for.
platform::router::PageTransition dorvPageTransition(bool reduceAnimations);

// Style of the platform's system bars for a dark or light theme: whether their icons are light.
struct SystemUiOverlayStyle {
  bool lightStatusIcons = false;
  bool lightNavigationIcons = false;
  bool enforceContrast = false;
  bool operator==(const SystemUiOverlayStyle&) const = default;
};
SystemUiOverlayStyle systemOverlayFor(bool dark);
// Nothing to do on a desktop; kept so that start-up reads the same on every platform.
inline void enableEdgeToEdge() {}

}  // namespace dorv::core
