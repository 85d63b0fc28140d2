/*
 * Turns the two colour sets into complete themes, finds the theme that applies at a widget, and
 * translates it into the option structs of the platform's controls. Colours flow from AppColors
 * through build() into the shared light and dark themes; at() then picks a scoped theme, a scoped
 * mode or the process-wide current theme, in that order. setCurrent() replaces that last fallback
 * and announces the change through ThemeSignals.
 */
#include "core/theme/app_theme.h"

#include "platform/router/page_transition.h"
#include "platform/state/scope.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_layer.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/note_host.h"
#include "platform/ui/text.h"

namespace dorv::core {

QColor withOpacity(QColor colour, double opacity) {
  // The alpha is replaced, not multiplied: a colour that is already translucent gets exactly the
  // given opacity. Values outside 0..1 are clamped first.
  colour.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
  return colour;
}

const AppColors& AppColors::light() {
  // The values follow the member order of AppColors, so a new member must be added at the same
  // place in both sets. fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor
  // would drop; `glass` needs it, at 0xE0 or about 88 % here.
  static const AppColors c{QColor::fromRgba(0xFFEBF1FB), QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFF16203A),
                           QColor::fromRgba(0xFF55627F), QColor::fromRgba(0xFF606C89), QColor::fromRgba(0xFFD9E2F2),
                           QColor::fromRgba(0xE0F3F7FE), QColor::fromRgba(0xFF1769CC), QColor::fromRgba(0xFF047857),
                           QColor::fromRgba(0xFFC2410C), QColor::fromRgba(0xFFD9E2F2)};
  return c;
}

const AppColors& AppColors::dark() {
  static const AppColors c{QColor::fromRgba(0xFF0F1120), QColor::fromRgba(0xFF1A1D2E), QColor::fromRgba(0xFFF0F1F8),
                           QColor::fromRgba(0xFF9BA3B8), QColor::fromRgba(0xFF8A90A6), QColor::fromRgba(0xFF262A3E),
                           QColor::fromRgba(0xD1151828), QColor::fromRgba(0xFF6AA6F0), QColor::fromRgba(0xFF34D399),
                           QColor::fromRgba(0xFFFB923C), QColor::fromRgba(0xFF262A3E)};
  return c;
}

namespace {
QColor lerpColour(const QColor& a, const QColor& b, double t) {
  // Rounds to the nearest step: from 235 to 15 at 0.5 gives 125. The factor is not clamped, and a
  // channel pushed outside 0..255 makes the QColor invalid, so callers keep it within 0..1.
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}
}  // namespace

AppColors AppColors::lerp(const AppColors& o, double t) const {
  // Positional as well: the order must match the members, or two colours would silently swap.
  return {lerpColour(background, o.background, t),
          lerpColour(card, o.card, t),
          lerpColour(text, o.text, t),
          lerpColour(textSecondary, o.textSecondary, t),
          lerpColour(textMuted, o.textMuted, t),
          lerpColour(border, o.border, t),
          lerpColour(glass, o.glass, t),
          lerpColour(accent, o.accent, t),
          lerpColour(success, o.success, t),
          lerpColour(warning, o.warning, t),
          lerpColour(divider, o.divider, t)};
}

AppColors AppColorsX::col(const QWidget* widget) { return AppTheme::at(widget).colors; }

ThemeMode themeModeFromStored(const QString* stored) {
  return stored && *stored == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light;
}
bool AppColorsX::isDark(const QWidget* widget) { return AppTheme::at(widget).dark; }

QFont TextStyle::font() const {
  QFont f;
  // QFont accepts only pixel sizes above zero, so a size that rounds to 0 is raised to 1.
  f.setPixelSize(std::max(1, int(std::lround(size))));
  f.setWeight(QFont::Weight(weight));
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

void TextStyle::applyTo(platform::ui::TextView* view) const {
  // Only size, weight and colour reach the view; letter spacing is applied in font() alone.
  view->setPixelSize(int(std::lround(size)));
  view->setWeight(QFont::Weight(weight));
  view->setColour(colour);
}

AppTheme AppTheme::build(const AppColors& c, bool dark) {
  AppTheme t;
  t.colors = c;
  t.dark = dark;
  t.headlineLarge = {32, 800, -0.5, 1.2, c.text};
  t.headlineMedium = {24, 700, -0.3, 1.3, c.text};
  t.headlineSmall = {20, 600, 0, 1.3, c.text};
  t.titleLarge = {18, 600, 0, 0, c.text};
  t.titleMedium = {16, 600, 0, 0, c.text};
  t.bodyLarge = {16, 400, 0, 1.5, c.text};
  t.bodyMedium = {14, 400, 0, 1.5, c.textSecondary};
  t.bodySmall = {12, 400, 0, 1.4, c.textMuted};
  // White in both themes, unlike the other styles, which take their colour from the set passed in.
  t.labelLarge = {14, 600, 0.3, 0, Qt::white};
  t.labelMedium = {12, 500, 0, 0, c.textSecondary};
  return t;
}

const AppTheme& AppTheme::lightTheme() {
  static const AppTheme t = build(AppColors::light(), false);
  return t;
}

const AppTheme& AppTheme::darkTheme() {
  static const AppTheme t = build(AppColors::dark(), true);
  return t;
}

QList<platform::ui::Shadow> AppTheme::cardShadow() {
  // Uses the brand blue, not a colour of the set, so the shadow is the same in light and dark.
  return {platform::ui::Shadow{withOpacity(QColor::fromRgba(kBrandBlue), 0.09), QPointF(0, 3), 10, 0}};
}

platform::ui::NoteStyle AppTheme::noteStyle() const {
  platform::ui::NoteStyle s;
  // The dark theme gives notes a fill and action colour of their own instead of the card and brand
  // colours, and a fainter border.
  s.background = dark ? QColor::fromRgba(kSnackDarkFill) : colors.card;
  s.text = dark ? QColor(Qt::white) : colors.text;
  s.action = dark ? QColor::fromRgba(kSnackDarkAction) : QColor::fromRgba(kBrandBlue);
  s.border = withOpacity(colors.border, dark ? 0.4 : 0.8);
  s.cornerRadius = 12;
  s.horizontalInset = 16;
  s.bottomInset = 14;
  return s;
}

platform::ui::DialogOptions AppTheme::dialogOptions() const {
  platform::ui::DialogOptions o;
  o.background = colors.card;
  // Looks the card colour up from the panel at the time of the call. It captures nothing, so it
  // does not depend on this theme object still existing, whereas `background` is fixed now.
  o.backgroundOf = [](const QWidget* panel) { return AppColorsX::col(panel).card; };
  o.cornerRadius = 24;
  o.minWidth = 280;
  o.maxWidth = 520;
  return o;
}

platform::ui::SheetOptions AppTheme::sheetOptions() const {
  platform::ui::SheetOptions o;
  o.background = colors.card;
  o.backgroundOf = [](const QWidget* sheet) { return AppColorsX::col(sheet).card; };
  o.cornerRadius = 24;
  o.maxWidth = 640;
  o.showDragHandle = true;
  o.handleColour = withOpacity(colors.textMuted, 0.4);
  return o;
}

platform::ui::ControlColours AppTheme::controlColours() const {
  // The first colour is the fixed brand blue, not `accent`, so it does not lighten in the dark
  // theme.
  return {QColor::fromRgba(kBrandBlue), colors.card, colors.text, colors.textMuted, colors.border};
}

void AppTheme::applySwitchColours(platform::ui::Switch* control) const {
  platform::ui::Switch::Colours c;
  c.thumbOn = QColor::fromRgba(kBrandBlue);
  c.trackOn = withOpacity(QColor::fromRgba(kBrandBlue), 0.3);
  // In the light theme the off colours keep the defaults of Switch::Colours.
  if (dark) {
    c.thumbOff = colors.textMuted;
    c.trackOff = colors.border;
  }
  control->setColours(c);
}

namespace {
AppTheme& currentTheme() {
  // This is a copy, so assigning to it in setCurrent() leaves the shared light theme unchanged.
  static AppTheme t = AppTheme::lightTheme();
  return t;
}
}  // namespace

AppTheme AppTheme::at(const QWidget* widget) {
  if (widget) {
    // A complete scoped theme is asked for before a scoped mode, which can only select one of the
    // two standard themes. A null widget goes straight to the current theme.
    if (const AppTheme* t = platform::state::Scope<AppTheme>::of(widget)) return *t;
    if (const ThemeMode* mode = platform::state::Scope<ThemeMode>::of(widget)) return of(*mode);
  }
  return currentTheme();
}

const AppTheme& AppTheme::current() { return currentTheme(); }

void AppTheme::setCurrent(const AppTheme& theme) {
  // Setting an equal theme emits nothing, so listeners are not made to refresh for no change.
  if (currentTheme() == theme) return;
  // Assigned before the signal, so that a slot reading current() already sees the new theme.
  currentTheme() = theme;
  emit ThemeSignals::instance().themeChanged();
}

ThemeSignals& ThemeSignals::instance() {
  static ThemeSignals s;
  return s;
}

platform::router::PageTransition dorvPageTransition(bool reduceAnimations) {
  using namespace platform::router;
  const TransitionCurve curve{QEasingCurve(QEasingCurve::OutCubic), QEasingCurve(QEasingCurve::InCubic)};
  PageTransition t = PageTransition::fadeIn(200, 160, curve);
  // Reduced animations drop only the sideways movement; the fade stays.
  if (!reduceAnimations) t.slide = PageTransition::Slide{QPointF(0.06, 0), curve};
  return t;
}

SystemUiOverlayStyle systemOverlayFor(bool dark) { return {dark, dark, false}; }

}  // namespace dorv::core
