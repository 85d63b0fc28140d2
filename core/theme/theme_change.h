// Keeps the colours of open widgets in the theme in force, through every step of the 200 ms blend.
//
//   onThemeChange(this, [this] { icon_->setColor(AppColorsX::col(this).textMuted); });
//   setThemedStyleSheet(field, [](const AppTheme& t) { return QStringLiteral("color: %1;").arg(...); });
//
// Widgets that paint themselves read AppColorsX::col in paintEvent and need neither. A colour put
// into a child view (a palette, a style sheet, an icon) goes through a hook, so that no colour is
// fixed when the widget is built.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace dorv::core {

struct AppTheme;

// Runs `apply` now and after every change of the process-wide theme, as long as `owner` lives.
void onThemeChange(QWidget* owner, std::function<void()> apply);

// The widget's style sheet made from the theme at the widget, now and after every change.
void setThemedStyleSheet(QWidget* widget, std::function<QString(const AppTheme&)> sheet);

// The toolkit's own controls (text fields, combo boxes, menus, tool tips, scroll bars, check boxes,
// standard dialogs) in the theme: the application palette and the few rules the palette cannot say.
void applyToolkitLook(const AppTheme& theme);

}  // namespace dorv::core
