// What the shell's widgets take from the app shell to dress themselves: the catalogue, the theme's
// colours, the desktop-layout marker and the confirmation dialog, each read through one function.
#pragma once

#include <QString>

#include "core/theme/app_colors.h"
#include "l10n/app_localizations.h"
#include "platform/ui/completion.h"

class QWidget;

namespace dorv::home {

// The catalogue of the widget's language.
const l10n::AppLocalizations& shellL10n(const QWidget* widget);
// The colours of the theme in force at the widget.
core::AppColors shellColors(const QWidget* widget);
// Whether the desktop layout is active at the widget; a ConsumerWidget asking refreshes on change.
bool shellDesktopLayout(const QWidget* widget);

// The standard confirmation; answers true only when the user confirms.
platform::ui::CompletionPtr showShellConfirm(QWidget* context, const QString& title, const QString& body,
                                             const QString& confirmLabel, const QString& cancelLabel,
                                             const QString& iconName);

}  // namespace dorv::home
