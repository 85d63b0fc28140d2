// The catalogue of the language in force at a widget, for the shared widgets.
#pragma once

#include "l10n/app_localizations.h"

class QWidget;

namespace dorv::core {

// The catalogue handed down to `widget` (Scope<std::shared_ptr<const AppLocalizations>>), else the
// process-wide one. Never null.
const l10n::AppLocalizations& catalogueOf(const QWidget* widget);
// Whether a catalogue was handed down to `widget` (a language is known at that spot).
bool hasCatalogue(const QWidget* widget);

}  // namespace dorv::core
