// The app-shell pieces the shell's widgets dress themselves with: the catalogue, the theme's
// colours, the desktop-layout marker and the confirmation dialog. Each is read through one function
// here, so the shell's widgets do not care where the app shell keeps them.
#pragma once

#include <QColor>
#include <QString>

#include <memory>

#include "l10n/app_localizations.h"
#include "platform/ui/completion.h"

class QWidget;

namespace dorv::home {

// The ten colours of the theme the shell uses.
struct ShellColors {
  QColor background, card, text, textSecondary, textMuted, border, glass, accent, success, warning;
  bool dark = false;
  static ShellColors light();
  static ShellColors darkSet();
  bool operator==(const ShellColors&) const = default;
};

// Whether a widget lies below the desktop frame's marker (a window at least 900 pixels wide).
struct DesktopLayoutMarker {
  bool active = false;
  bool operator==(const DesktopLayoutMarker&) const = default;
};

// The catalogue of the widget's language (the app shell's current one when none is handed down).
const l10n::AppLocalizations& shellL10n(const QWidget* widget);
// The colours of the theme handed down to the widget (light when none is).
ShellColors shellColors(const QWidget* widget);
// Whether the desktop layout is active at the widget; a ConsumerWidget asking refreshes on change.
bool shellDesktopLayout(const QWidget* widget);

// The modal confirmation; answers true only when the user confirms.
platform::ui::CompletionPtr showShellConfirm(QWidget* context, const QString& title, const QString& body,
                                             const QString& confirmLabel, const QString& cancelLabel,
                                             const QString& iconName);

}  // namespace dorv::home
